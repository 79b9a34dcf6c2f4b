// C++ through the same road, printing with printf.
#include <stdio.h>
struct Greeter {
  const char* who;
  void greet() const { printf("hello, %s\n", who); }
};
int main() { Greeter{"qx"}.greet(); }
