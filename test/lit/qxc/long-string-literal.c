// A string literal of 100,000 characters compiles and keeps every character, used or thrown away; an assembly comment
// that names it shows only its start.
// RUN: qxc -O0 %s -o %t0.s && qx-clang -fsimdgen %t0.s -o %t0 && qxsim %t0 | FileCheck %s
// RUN: qxc -O2 %s -o %t2.s && qx-clang -fsimdgen %t2.s -o %t2 && qxsim %t2 | FileCheck %s
// CHECK: 100000 5000050000 b
#include <stdio.h>
#include <string.h>

#define e0 "a"
#define e1 e0 e0 e0 e0 e0 e0 e0 e0 e0 e0
#define e2 e1 e1 e1 e1 e1 e1 e1 e1 e1 e1
#define e3 e2 e2 e2 e2 e2 e2 e2 e2 e2 e2
#define e4 e3 e3 e3 e3 e3 e3 e3 e3 e3 e3
#define e5 e4 e4 e4 e4 e4 e4 e4 e4 e4 e4

static const char text[] = e5 "b";

__attribute__((noinline)) char at(int index) { return (e5 "b")[index]; }

int main(void) {
  (void)(e5);
  const size_t length = strlen(text);
  long long sum = 0;
  for (size_t i = 0; i < length; ++i) sum += (long long)(i + 1) * (text[i] == 'a');
  printf("%zu %lld %c\n", length - 1, sum, at(100000));
  return 0;
}
