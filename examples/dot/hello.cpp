// C++ through the same road; the C++ library has no streams, so it prints with printf.
#include <stdio.h>
struct Greeter {
  const char* who;
  void greet() const { printf("hello, %s\n", who); }
};
int main() { Greeter{"qx"}.greet(); }
