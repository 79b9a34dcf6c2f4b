// C++ through the same road; the run-time library has C's headers only.
#include <stdio.h>
struct Greeter {
  const char* who;
  void greet() const { printf("hello, %s\n", who); }
};
int main() { Greeter{"qx"}.greet(); }
