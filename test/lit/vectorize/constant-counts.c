// A constant count comes from the signed distance between the index's start and its limit, whatever the signedness
// of the comparison: a 64-bit index from -700 until it equals 2100 runs 2800 times, and reaches a threshold of 2800.
// One fewer is too small. An equality test with a step other than one may step over its limit, and keeps the loop
// scalar.
// RUN: qx-clang -fsimdgen -O2 -fdiag-vector=2 -msimdgen-options -qP2OPT_vec_threshold=2800 -S %s -o %t.s 2>&1 \
// RUN:   | FileCheck %s --implicit-check-not="vec( 1"

// CHECK: vec( 101): {{.*}}constant-counts.c, line [[@LINE+4]]: Vectorized loop.
// CHECK: vec( 126): {{.*}}constant-counts.c, line [[@LINE+3]]: Idiom detected.: Sum
__attribute__((noinline)) long until_equal(const long* p) {
  long total = 0;
  for (long i = -700; i != 2100; i++) total += p[i] * i;
  return total;
}

// CHECK: vec( 103): {{.*}}constant-counts.c, line [[@LINE+4]]: Unvectorized loop.
// CHECK: vec( 107): {{.*}}constant-counts.c, line [[@LINE+3]]: Iteration count is too small.
__attribute__((noinline)) long one_fewer(const long* p) {
  long total = 0;
  for (long i = -700; i != 2099; i++) total += p[i] * i;
  return total;
}

// CHECK: vec( 103): {{.*}}constant-counts.c, line [[@LINE+4]]: Unvectorized loop.
// CHECK: vec( 108): {{.*}}constant-counts.c, line [[@LINE+3]]: Unvectorizable loop structure.
__attribute__((noinline)) long until_equal_by_fours(const long* p) {
  long total = 0;
  for (long i = -10000; i != 10000; i += 4) total += p[i] * i;
  return total;
}
