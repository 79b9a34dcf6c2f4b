// The fixed sequence of phases that takes a routine from IL-1 to assembly text.

#include "analysis/live_temps.h"
#include "const/value.h"
#include "disamb/alias.h"
#include "dump_graph/dump_graph.h"
#include "il/dominators.h"
#include "il/phase.h"
#include "il1/lower_vector.h"
#include "option/settings.h"
#include "p2mem/p2mem.h"
#include "phase2/steps.h"
#include "symtab/pack.h"
#include "symtab/routine_state.h"
#include "util/scoped_value.h"
#include "util/streams.h"

namespace {

void show_symbols(bool wanted, const char* point) {
  if (!wanted) return;
  fprintf(info_output_file, "\nSymbol table (%s):\n\n", point);
  dump_symbol_record();
}

void verify_symbols(bool wanted, const char* point) {
  if (!wanted) return;
  trace_major_state(format_text("\nVerifying symbol table (%s).\n", point));
  PHASE2_Verify_Symbol_Table();
}

void verify_graph(bool wanted, const char* point) {
  if (!wanted) return;
  trace_major_state(format_text("\nVerifying flow graph (%s).\n", point));
  PHASE2_Verify_Flow_Graph();
}

void show_input() {
  show_symbols(P2OPT_show_routine_symtab_pre_phase2, "pre-phase2");
  show_graph(P2OPT_show_graph_pre_phase2, "pre-phase2");
  if (P2OPT_show_digraph_pre_phase2) dump_flow_graph_dot("pre_phase2");
  verify_symbols(P2OPT_verify_routine_symtab_pre_phase2, "pre-phase2");
  verify_graph(P2OPT_verify_graph_pre_phase2, "pre-phase2");
}

void expand_il1() {
  IL_Lower_Vector_Ops();
  run_phase(PHASE_IL2_Expand_Entries_And_Returns);
  if (P2OPT_compute_address_taken) SYMTAB_Mark_Address_Taken();
  run_phase(PHASE_IL2_Expand_Memory_Ops);
  show_graph(P2OPT_show_graph_post_memory_ops, "post-expand-memory-ops");
  run_phase(PHASE_IL2_Expand_Intrinsic_Functions);
  show_graph(P2OPT_show_graph_post_temp_rename, "post-temp-rename");
}

void expand_calls() {
  run_phase(PHASE_IL2_Expand_Calls);
  if (instrumentation_is_wanted()) {
    insert_function_instrumentation();
    invalidate_data_infos();
    show_graph(P2OPT_show_graph_post_profile, "post-profile");
  }
}

void lay_out_storage() {
  if (P2OPT_suppress_phase3) return;
  PHASE2_Print_Begin_Banner();
  PHASE2_Layout_Symbols();
}

void expand_operations() {
  run_phase(PHASE_IL2_Expand_Intermediate_Memory_Ops);
  show_graph(P2OPT_show_graph_post_intermediate_memory_ops, "post-expand-intermediate-memory-ops");
  run_phase(PHASE_IL2_Expand_Arithmetic_Ops);
  show_graph(P2OPT_show_graph_post_arithmetic_ops, "post-expand-arithmetic-ops");
  run_phase(PHASE_IL2_Expand_Multiple_Return);

  show_symbols(P2OPT_show_routine_symtab_post_phase2, "post-phase2");
  show_graph(P2OPT_show_graph_post_phase2, "post-phase2");
  if (P2OPT_show_digraph_post_phase2) dump_flow_graph_dot("post_phase2");
}

void compute_final_live_temps() {
  show_graph(P2OPT_show_graph_pre_final_lt_compute, "pre-final-lt-compute");
  if (!P2OPT_lt_compute_phase3) return require_phase_info(INFO_LT_Compute);

  scoped_value short_lived(LT_short_lived_mode, P2OPT_reuse_short_lived_temps);
  P2OPT_lt_remove_vector_read_written_from_live_in = true;
  require_phase_info(INFO_LT_Compute);
  P2OPT_lt_remove_vector_read_written_from_live_in = false;
}

void expand_to_il3() {
  run_phase(PHASE_IL3_Expand_IL2);
  run_phase(PHASE_QLOOPOP_Insert);
  if (P2OPT_compute_live_temps) compute_final_live_temps();

  show_symbols(P2OPT_show_routine_symtab_pre_phase3, "pre-phase3");
  show_graph(P2OPT_show_graph_pre_phase3, "pre-phase3");
  verify_symbols(P2OPT_verify_routine_symtab_pre_phase3, "pre-phase3");
}

// The scheduler reorders accesses without any of the optimiser's assumptions about aliasing.
void generate_code() {
  scoped_value in_phase3(PHASE2_in_phase3, true);
  scoped_value strict_aliasing(P2OPT_dis_strict_aliasing, false);
  scoped_value named_alias(P2OPT_dis_named_alias, true);
  scoped_value argument_alias(P2OPT_dis_argument_alias, true);
  scoped_value compact(P3OPT_compact);
  run_phase(PHASE_PHASE3_Routine_End);
}

void show_result() {
  show_symbols(P2OPT_show_routine_symtab_post_phase3, "post-phase3");
  verify_symbols(P2OPT_verify_routine_symtab_post_phase3, "post-phase3");
  show_graph(P2OPT_show_graph_post_phase3, "post-phase3");
  verify_graph(P2OPT_verify_graph_post_phase3, "post-phase3");
}

}  // namespace

void PHASE2_Run_Routine_Phases() {
  show_input();
  p2mem_begin_analysis_pools(TEMP_Count(), BBLOCK_Count(), STAT_Count());
  reset_phase_infos();

  expand_il1();
  expand_calls();
  lay_out_storage();
  expand_operations();
  expand_to_il3();
  if (!P2OPT_suppress_phase3) {
    generate_code();
    run_phase(PHASE_PHASE2_Mark_Routine_End);
  }

  show_result();
  p2mem_end_analysis_pools();
}
