// The atomic library adds and subtracts integers, so an atomic fetch-and-add on a floating object is refused rather than
// added to its bits; an update through the operators stays, since it retries an exchange of the computed value.
// RUN: %exits 1 qxc -O0 %s -o %t.s 2>&1 | FileCheck %s --implicit-check-not=error:

_Atomic double total;
double plain;

int main(void) {
  total += 0.5;
// CHECK: refused-floating-atomic-arithmetic.c:[[@LINE+1]]:3: error: an atomic arithmetic operation on a floating value is not supported
  __c11_atomic_fetch_add(&total, 1.5, __ATOMIC_SEQ_CST);
// CHECK: refused-floating-atomic-arithmetic.c:[[@LINE+1]]:3: error: an atomic arithmetic operation on a floating value is not supported
  __atomic_sub_fetch(&plain, 2.5, __ATOMIC_SEQ_CST);
  return 0;
}
