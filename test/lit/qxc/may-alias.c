// An access through a typedef marked may_alias may reach an object of any type, so its loop is not vectorised when
// it reads what the loop writes through another type; a plain typedef keeps the rules of its type.
// RUN: qxc -O2 -fdiag-vector=2 -qP1OPT_show_graph_post_il1_generator=true %s -o %t.s 2>&1 | FileCheck %s

long w[1000];
typedef int __attribute__((may_alias)) any_int;
typedef int plain_int;

void upper_halves(long n) {
  for (long i = 0; i < n; i++) w[i + 1] = ((any_int*)w)[2 * i + 1] + (1l << 40);
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK:       STLOAD.NV.ND.SI32  t{{[0-9]+}}(SI32) t{{[0-9]+}}(P64) W.any_int
// CHECK:       vec( 103): {{.*}}, line 10: Unvectorized loop.
// CHECK-NEXT:  vec( 120): {{.*}}, line 10: Unvectorizable dependency.: w

void plain_halves(long n) {
  for (long i = 0; i < n; i++) w[i + 1] = ((plain_int*)w)[2 * i + 1] + (1l << 40);
}
// CHECK-LABEL: Flow graph (post-il1-generator):
// CHECK:       STLOAD.NV.ND.SI32  t{{[0-9]+}}(SI32) t{{[0-9]+}}(P64) W.int
// CHECK:       vec( 101): {{.*}}, line 18: Vectorized loop.
