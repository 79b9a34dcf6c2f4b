// Each fixed point of the phase sequence dumps the flow graph under its own setting and header, in the sequence's
// order: with the loop group at level 3 and its repeat loops labelled by pass, and at level 0 only the points that
// do not look at the level.
// RUN: qx-clang -fsimdgen -O3 -S -emit-llvm %s -o %t.ll
// RUN: simdgen -O2 -qP2OPT_opt_level=3 -fcse-after-vectorization -o %t.s %t.ll \
// RUN:   -qP2OPT_show_graph_pre_phase2=true -qP2OPT_show_graph_pre_rvd=true -qP2OPT_show_graph_post_rvd=true \
// RUN:   -qP2OPT_show_graph_post_memory_ops=true -qP2OPT_show_graph_pre_cse=true -qP2OPT_show_graph_post_cse=true \
// RUN:   -qP2OPT_show_graph_post_cprop=true -qP2OPT_show_graph_post_dcr=true \
// RUN:   -qP2OPT_show_graph_post_temp_rename=true -qP2OPT_show_graph_pre_vector=true \
// RUN:   -qP2OPT_show_graph_real_post_vector=true -qP2OPT_show_graph_post_vector=true \
// RUN:   -qP2OPT_show_graph_post_lvs_opt=true -qP2OPT_show_graph_post_peephole1=true \
// RUN:   -qP2OPT_show_graph_post_protect=true -qP2OPT_show_graph_post_aag=true -qP2OPT_show_graph_post_deriv=true \
// RUN:   -qP2OPT_show_graph_post_lim=true -qP2OPT_show_graph_pre_ivr=true -qP2OPT_show_graph_post_ivr=true \
// RUN:   -qP2OPT_show_graph_post_ivs=true -qP2OPT_show_graph_post_ivr2=true -qP2OPT_show_graph_post_ivr3=true \
// RUN:   -qP2OPT_show_graph_post_select=true -qP2OPT_show_graph_post_profile=true \
// RUN:   -qP2OPT_show_graph_post_intermediate_memory_ops=true -qP2OPT_show_graph_post_peephole_cse=true \
// RUN:   -qP2OPT_show_graph_post_peephole_polynomial=true -qP2OPT_show_graph_post_arithmetic_ops=true \
// RUN:   -qP2OPT_show_graph_post_fma=true -qP2OPT_show_graph_post_vreg=true -qP2OPT_show_graph_post_phase2=true \
// RUN:   -qP2OPT_show_graph_post_eliminate_conversion=true -qP2OPT_show_graph_pre_final_lt_compute=true \
// RUN:   -qP2OPT_show_graph_pre_phase3=true -qP2OPT_show_graph_post_phase3=true -qP2OPT_peephole_cse=true \
// RUN:   -qP2OPT_peephole_generate_polynomial=true -qP2OPT_generate_compound_operation=true \
// RUN:   -qP2OPT_profile_instrument_functions=true \
// RUN:   2>&1 | FileCheck %s --check-prefix=LOOPS --implicit-check-not="Flow graph ("
// RUN: simdgen -O2 -qP2OPT_opt_level=0 -fcse-after-vectorization -o %t.s %t.ll \
// RUN:   -qP2OPT_show_graph_pre_phase2=true -qP2OPT_show_graph_pre_rvd=true -qP2OPT_show_graph_post_rvd=true \
// RUN:   -qP2OPT_show_graph_post_memory_ops=true -qP2OPT_show_graph_pre_cse=true -qP2OPT_show_graph_post_cse=true \
// RUN:   -qP2OPT_show_graph_post_cprop=true -qP2OPT_show_graph_post_dcr=true \
// RUN:   -qP2OPT_show_graph_post_temp_rename=true -qP2OPT_show_graph_pre_vector=true \
// RUN:   -qP2OPT_show_graph_real_post_vector=true -qP2OPT_show_graph_post_vector=true \
// RUN:   -qP2OPT_show_graph_post_lvs_opt=true -qP2OPT_show_graph_post_peephole1=true \
// RUN:   -qP2OPT_show_graph_post_protect=true -qP2OPT_show_graph_post_aag=true -qP2OPT_show_graph_post_deriv=true \
// RUN:   -qP2OPT_show_graph_post_lim=true -qP2OPT_show_graph_pre_ivr=true -qP2OPT_show_graph_post_ivr=true \
// RUN:   -qP2OPT_show_graph_post_ivs=true -qP2OPT_show_graph_post_ivr2=true -qP2OPT_show_graph_post_ivr3=true \
// RUN:   -qP2OPT_show_graph_post_select=true -qP2OPT_show_graph_post_profile=true \
// RUN:   -qP2OPT_show_graph_post_intermediate_memory_ops=true -qP2OPT_show_graph_post_peephole_cse=true \
// RUN:   -qP2OPT_show_graph_post_peephole_polynomial=true -qP2OPT_show_graph_post_arithmetic_ops=true \
// RUN:   -qP2OPT_show_graph_post_fma=true -qP2OPT_show_graph_post_vreg=true -qP2OPT_show_graph_post_phase2=true \
// RUN:   -qP2OPT_show_graph_post_eliminate_conversion=true -qP2OPT_show_graph_pre_final_lt_compute=true \
// RUN:   -qP2OPT_show_graph_pre_phase3=true -qP2OPT_show_graph_post_phase3=true -qP2OPT_peephole_cse=true \
// RUN:   -qP2OPT_peephole_generate_polynomial=true -qP2OPT_generate_compound_operation=true \
// RUN:   -qP2OPT_profile_instrument_functions=true \
// RUN:   2>&1 | FileCheck %s --check-prefix=NONE --implicit-check-not="Flow graph ("

// LOOPS: {{^}}Flow graph (pre-phase2):
// LOOPS: {{^}}Flow graph (pre-rvd):
// LOOPS: {{^}}Flow graph (post-rvd):
// LOOPS: {{^}}Flow graph (post-expand-memory-ops):
// LOOPS: {{^}}Flow graph (pre-cse#0):
// LOOPS: {{^}}Flow graph (post-cse#0):
// LOOPS: {{^}}Flow graph (pre-cse#1):
// LOOPS: {{^}}Flow graph (post-cse#1):
// LOOPS: {{^}}Flow graph (post-cprop):
// LOOPS: {{^}}Flow graph (post-dcr):
// LOOPS: {{^}}Flow graph (post-temp-rename):
// LOOPS: {{^}}Flow graph (post-temp-rename):
// LOOPS: {{^}}Flow graph (post-peephole):
// LOOPS: {{^}}Flow graph (post-loop-protect):
// LOOPS: {{^}}Flow graph (post-aag):
// LOOPS: {{^}}Flow graph (post-deriv):
// LOOPS: {{^}}Flow graph (post-lim):
// LOOPS: {{^}}Flow graph (pre-ivr#1-0):
// LOOPS: {{^}}Flow graph (post-ivr#1-0):
// LOOPS: {{^}}Flow graph (post-ivs-0):
// LOOPS: {{^}}Flow graph (post-ivs-1):
// LOOPS: {{^}}Flow graph (post-deriv#2):
// LOOPS: {{^}}Flow graph (post-lim#2):
// LOOPS: {{^}}Flow graph (pre-cse#2):
// LOOPS: {{^}}Flow graph (post-cse#2):
// LOOPS: {{^}}Flow graph (post-ivr#2):
// LOOPS: {{^}}Flow graph (pre-vector):
// LOOPS: {{^}}Flow graph (real-post-vector):
// LOOPS: {{^}}Flow graph (post-vector):
// LOOPS: {{^}}Flow graph (post-lvs-opt):
// LOOPS: {{^}}Flow graph (post-cprop):
// LOOPS: {{^}}Flow graph (post-dcr):
// LOOPS: {{^}}Flow graph (post-temp-rename):
// LOOPS: {{^}}Flow graph (post-select):
// LOOPS: {{^}}Flow graph (post-ivr#3):
// LOOPS: {{^}}Flow graph (pre-cse#3):
// LOOPS: {{^}}Flow graph (post-cse#3):
// LOOPS: {{^}}Flow graph (post-profile):
// LOOPS: {{^}}Flow graph (post-expand-intermediate-memory-ops):
// LOOPS: {{^}}Flow graph (pre-cse#4):
// LOOPS: {{^}}Flow graph (post-cse#4):
// LOOPS: {{^}}Flow graph (post-peephole-cse):
// LOOPS: {{^}}Flow graph (post-peephole-polynomial):
// LOOPS: {{^}}Flow graph (post-expand-arithmetic-ops):
// LOOPS: {{^}}Flow graph (pre-cse#5):
// LOOPS: {{^}}Flow graph (post-cse#5):
// LOOPS: {{^}}Flow graph (post-fma):
// LOOPS: {{^}}Flow graph (post-vreg):
// LOOPS: {{^}}Flow graph (post-phase2):
// LOOPS: {{^}}Flow graph (post-eliminate-arithmetic-conversion):
// LOOPS: {{^}}Flow graph (pre-final-lt-compute):
// LOOPS: {{^}}Flow graph (pre-phase3):
// LOOPS: {{^}}Flow graph (post-phase3):

// NONE: {{^}}Flow graph (pre-phase2):
// NONE: {{^}}Flow graph (post-expand-memory-ops):
// NONE: {{^}}Flow graph (post-temp-rename):
// NONE: {{^}}Flow graph (post-vector):
// NONE: {{^}}Flow graph (post-profile):
// NONE: {{^}}Flow graph (post-expand-intermediate-memory-ops):
// NONE: {{^}}Flow graph (post-expand-arithmetic-ops):
// NONE: {{^}}Flow graph (post-phase2):
// NONE: {{^}}Flow graph (pre-final-lt-compute):
// NONE: {{^}}Flow graph (pre-phase3):
// NONE: {{^}}Flow graph (post-phase3):

double x[256], y[256];

void axpy(int n, double a) {
  for (int i = 0; i < n; i++) y[i] = a * x[i] + y[i];
}
