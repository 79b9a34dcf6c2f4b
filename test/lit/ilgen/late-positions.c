// The positions of the module's instructions are placed before the first routine is converted; an instruction that
// the preparation of a routine makes afterwards (here the step to the next element, made again for the store of one
// arm) is placed when it is first asked for, at the line of the instruction that it was made for.
// RUN: qx-clang -fsimdgen -O2 -S %s -o - | FileCheck %s
// CHECK: # line 11
// CHECK: # line 10
// CHECK: # line 13
void arms(double* a, double* b, double* c, double* x, long n) {
  for (long i = 0; i < n; i++)
    if (x[i] > 0)
      a[i + 1] = b[i];
    else
      c[i] = a[i];
}
