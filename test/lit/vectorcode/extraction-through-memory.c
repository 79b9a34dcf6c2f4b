// Under the replacement of element extractions by a store and a load, each type of element has its work variable,
// numbered from the routine's last extraction backwards, and the shared area is as wide as its widest element.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s -msimdgen-options -qP2OPT_vec_opt_reduction_lvs=false \
// RUN:   -msimdgen-options -qP2OPT_vec_replace_lvs=true -msimdgen-options -qP2OPT_show_graph_post_lvs_opt=true \
// RUN:   2>%t.dump
// RUN: FileCheck %s < %t.dump
// RUN: FileCheck %s --check-prefix=WIDE < %t.s
// RUN: qx-clang -fsimdgen -O2 -S %s -o - -DNARROW -msimdgen-options -qP2OPT_vec_replace_lvs=true 2>&1 \
// RUN:   | FileCheck %s --check-prefix=NARROW

long la[1000];
int ia[1000];

#if defined(NARROW)
int narrow(long n) {
  int s = 0;
  for (long i = 0; i < n; i++) s += ia[i];
  return s;
}
#else
// CHECK-LABEL: Flow graph (post-lvs-opt)
// CHECK: VSTORE.NV.C.NT.I32 {{.*}} 4=0x4(SI64) ?2lvs_wk.2 {{.*}} 1 [4=0x4(SI64)]
// CHECK-NEXT: ALD.NV.ND.I32 {{.*}} ?2lvs_wk.2
// CHECK: VSTORE.NV.C.NT.I64 {{.*}} 8=0x8(SI64) ?2lvs_wk.1 {{.*}} 1 [8=0x8(SI64)]
// CHECK-NEXT: ALD.NV.ND.I64 {{.*}} ?2lvs_wk.1
// Two of one type share their variable.
// CHECK: VSTORE.NV.C.NT.I64 {{.*}} ?2lvs_wk.1
// CHECK-NOT: lvs_wk.3
long both(long n) {
  int s = 0;
  long t = 0, u = 0;
  for (long i = 0; i < n; i++) s += ia[i];
  for (long i = 0; i < n; i++) t += la[i];
  for (long i = 0; i < n; i++) u ^= la[i];
  return s * t * u;
}
#endif
// NARROW: .comm LVS_PACK,4,4
// WIDE: .comm LVS_PACK,8,8
