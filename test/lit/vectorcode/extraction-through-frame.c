// When routines may run in parallel, the work variables of extractions through memory are in each routine's frame,
// and each routine numbers its own from 1.
// RUN: qx-clang -fsimdgen -O2 -S %s -o %t.s -msimdgen-options -qGLOB_parallel=true \
// RUN:   -msimdgen-options -qP2OPT_vec_opt_reduction_lvs=false -msimdgen-options -qP2OPT_vec_replace_lvs=true \
// RUN:   -msimdgen-options -qP2OPT_show_graph_post_lvs_opt=true 2>%t.dump
// RUN: FileCheck %s < %t.dump
// RUN: FileCheck %s --check-prefix=ASM < %t.s

long la[1000];
int ia[1000];

// CHECK-LABEL: Flow graph (post-lvs-opt):
// CHECK: VSTORE.NV.C.NT.I64 {{v[0-9]+}}(I64) fp(P64) offset([[WIDE:.*lvs_wk.1]])(SI64) {{.*}} 8=0x8(SI64) [[WIDE]]
// CHECK-NEXT: ALD.NV.ND.I64 {{t[0-9]+}}(I64) fp(P64) offset([[WIDE]])(SI64)
long wide(long n) {
  long t = 0;
  for (long i = 0; i < n; i++) t += la[i];
  return t;
}

// CHECK-LABEL: Flow graph (post-lvs-opt):
// CHECK: VSTORE.NV.C.NT.I32 {{v[0-9]+}}(I32) fp(P64) offset([[NARROW:.*lvs_wk.1]])(SI64) {{.*}} 4=0x4(SI64) [[NARROW]]
// CHECK-NEXT: ALD.NV.ND.I32 {{t[0-9]+}}(I32) fp(P64) offset([[NARROW]])(SI64)
int narrow(long n) {
  int s = 0;
  for (long i = 0; i < n; i++) s += ia[i];
  return s;
}
// ASM-NOT: LVS_PACK
