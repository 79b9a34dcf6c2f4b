// An integer division by zero stops the program with the status of the host's signal, in scalar and in vector code.
// A division that a guard keeps from a zero divisor, vectorised under a mask, does not stop it.

// RUN: clang -w %s -o %t.host
// RUN: qx-clang -fsimdgen -O0 %s -o %t.O0
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 %s -o %t.O2 2>&1 | FileCheck %s --check-prefix=VEC
// RUN: %t.host > %t.expected
// RUN: qxsim %t.O0 | diff %t.expected -
// RUN: qxsim %t.O2 | diff %t.expected -
// RUN: for way in wide narrow vector; do %exits 136 %t.host $way > /dev/null 2>&1 || exit 1; \
// RUN:   for level in O0 O2; do %exits 136 qxsim %t.$level $way > /dev/null || exit 1; done; done 2> %t.stops
// RUN: FileCheck %s < %t.stops
// CHECK-COUNT-6: qxsim: error: integer division by zero (pc 0x{{[0-9a-f]+}}, in main+0x{{[0-9a-f]+}})
// CHECK-NOT: error

#include <stdio.h>
#include <string.h>

long a[300], b[300], c[300];
int ia[300], ib[300], ic[300];

int main(int argc, char** argv) {
  for (int i = 0; i < 300; i++) {
    a[i] = ia[i] = 1000 + i;
    b[i] = ib[i] = i % 7 == 3 ? 0 : i % 5 + 1;
  }
  long sum = 0;
  // VEC: line [[@LINE+1]]: Vectorized loop.
  for (int i = 0; i < 300; i++)
    if (b[i] != 0) c[i] = a[i] / b[i];
  for (int i = 0; i < 300; i++) sum += c[i];
  // VEC: line [[@LINE+1]]: Vectorized loop.
  for (int i = 0; i < 300; i++)
    if (ib[i] != 0) ic[i] = (unsigned)ia[i] / (unsigned)ib[i];
  for (int i = 0; i < 300; i++) sum += ic[i];
  printf("%ld\n", sum);
  fflush(stdout);
  if (argc < 2) return 0;
  if (!strcmp(argv[1], "vector")) {
    // VEC: line [[@LINE+1]]: Vectorized loop.
    for (int i = 0; i < 300; i++) c[i] = a[i] / b[i];
  } else if (!strcmp(argv[1], "narrow")) {
    ic[0] = (unsigned)ia[argc] / (unsigned)ib[argc + 1];
  } else {
    c[0] = a[argc] / b[argc + 1];
  }
  printf("%ld %d\n", c[0], ic[0]);
  return 0;
}
