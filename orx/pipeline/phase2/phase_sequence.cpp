// The fixed sequence of phases that takes a routine from IL-1 to assembly text.

#include "analysis/live_temps.h"
#include "analysis/loop_nest.h"
#include "const/value.h"
#include "disamb/alias.h"
#include "disamb/deriv.h"
#include "dump_graph/dump_graph.h"
#include "il/dominators.h"
#include "il/verify.h"
#include "il1/passes.h"
#include "il2/expand.h"
#include "il2/vector.h"
#include "option/settings.h"
#include "p2copy_prop/copy_prop.h"
#include "p2cse/cse.h"
#include "p2ivr/ivn.h"
#include "p2mem/p2mem.h"
#include "p2peephole/peephole.h"
#include "p2vec/normalize.h"
#include "phase2/steps.h"
#include "pipeline_phases.h"
#include "symtab/pack.h"
#include "symtab/routine_state.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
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

bool optimizing() { return P2OPT_opt_level > 0; }
// Values may not move between temps and memory in a routine that can be re-entered behind the flow graph's back.
bool optimizing_data_flow() { return optimizing() && !PHASE2_routine_no_optimize; }

void remove_dead_code() { run_phase(PHASE_DCR_Remove_Dead_Code); }
void rename_temps() { run_phase(PHASE_TREN_Rename_Temps); }

void run_and_clean_up(const phase_record& phase) {
  run_phase(phase);
  remove_dead_code();
}

// Propagation leaves copies that nothing reads any more. Dead code therefore goes before the
// renaming, which then has only the remaining temps to deal with.
void propagate_copies() {
  run_phase(PHASE_CPROP_Propagate_Copies);
  show_graph(P2OPT_show_graph_post_cprop, "post-cprop");
  remove_dead_code();
  show_graph(P2OPT_show_graph_post_dcr, "post-dcr");
  rename_temps();
  show_graph(P2OPT_show_graph_post_temp_rename, "post-temp-rename");
}

// The places at which common subexpressions are eliminated, numbered as in the dumps.
enum CseRun {
// The list of runs is included twice, here for the names and below for the parameters, so a name's
// value is also its index in CSE_RUNS. Reordering the list renumbers the dumps, and changes which
// runs count as coming after the vectorizer in cse_is_wanted.
#define CSE_RUN(name, ...) name,
#include "phase2/cse_runs.def"
};

// Each row is set out in the member order of cse_parameters, not in that of the list:
// `chain_limit` moves from first to last, and `dag_and_intrinsics` fills two members.
constexpr cse_parameters CSE_RUNS[] = {
#define CSE_RUN(name, chain_limit, memory, dag_and_intrinsics, increments, folding) \
  {memory, dag_and_intrinsics, dag_and_intrinsics, increments, folding, chain_limit},
#include "phase2/cse_runs.def"
};

// Runs are compared by number, so P2OPT_suppress_cse_post_vector stops CSE_AFTER_VECTORIZER and
// every run listed after it, and leaves the earlier ones alone. Apart from that, a run needs level
// 2 or more and a routine whose data flow may be optimized.
bool cse_is_wanted(CseRun run) {
  if (run >= CSE_AFTER_VECTORIZER && P2OPT_suppress_cse_post_vector) return false;
  return P2OPT_opt_level > 1 && optimizing_data_flow() && !P2OPT_suppress_cse;
}

// The derivations that the run disambiguates memory by, with the assertions, contexts and ranges that sharpen them.
// Once set, the switches stay on for the routines that follow.
void run_cse_with_derivations(CseRun run) {
  run_phase(PHASE_DERIVOP_Insert_Fences);
  // Lives until the function returns, because the elimination at the end still disambiguates
  // memory by the derivations held here. The fences are there only while the derivations are
  // computed.
  const DerivationPools pools;
  DERIV_use_assertions = DERIV_disamb_by_context = DERIV_disamb_by_range = true;
  run_phase(PHASE_DERIV_Compute);
  DERIVOP_keep_live_temps = true;
  run_phase(PHASE_DERIVOP_Remove_Fences);
  CSE_run = CSE_RUNS[run];
  run_phase(PHASE_CSE_Eliminate_Common_Subexpressions);
}

void eliminate_common_subexpressions(CseRun run) {
  if (!cse_is_wanted(run)) return;
  show_graph(P2OPT_show_graph_pre_cse, format_text("pre-cse#%d", run));
  if (CSE_RUNS[run].memory_disambiguation) {
    run_cse_with_derivations(run);
  } else {
    CSE_run = CSE_RUNS[run];
    run_phase(PHASE_CSE_Eliminate_Common_Subexpressions);
  }
  // The other runs are followed by phases that clean up at some later point. After the last one,
  // the next certain clean-up comes only once IL-3 has been expanded, so this run removes its own
  // dead code.
  if (run == CSE_LAST) remove_dead_code();
  show_graph(P2OPT_show_graph_post_cse, format_text("post-cse#%d", run));
}

void expand_entries() {
  IL_Lower_Vector_Ops();
  run_phase(PHASE_IL2_Expand_Entries_And_Returns);
  if (optimizing()) remove_dead_code();
  // Holds for this routine alone: PHASE2_Run_Routine_Phases keeps the old value in a scoped_value
  // and puts it back. It is set before the first elimination, so no run takes place in a routine
  // with asm.
  if (PHASE2_routine_has_asm) P2OPT_suppress_cse = true;
  if (P2OPT_compute_address_taken) SYMTAB_Mark_Address_Taken();
}

// Says no, without computing anything, for a routine whose data flow may not be optimized, which
// also switches off the loop phases that depend on the answer. The caller asks once and keeps the
// result, since the loop information may be lost and computed again later.
bool has_loop_to_optimize() {
  if (!optimizing_data_flow()) return false;
  require_phase_info(INFO_DFO_Compute);
  return DFO_has_loop;
}

// Register variables are looked for first, while the memory operations are still unexpanded.
void expand_memory() {
  if (optimizing_data_flow()) {
    show_graph(P2OPT_show_graph_pre_rvd, "pre-rvd");
    run_and_clean_up(PHASE_RVD_Find_Register_Variables);
    show_graph(P2OPT_show_graph_post_rvd, "post-rvd");
  }
  run_phase(PHASE_IL2_Expand_Memory_Ops);
  show_graph(P2OPT_show_graph_post_memory_ops, "post-expand-memory-ops");
}

// Level 0 only expands the intrinsic functions. At level 1 both eliminations return at once and
// the copies are still propagated; from level 2 the eliminations may run too.
void optimize_scalars() {
  eliminate_common_subexpressions(CSE_FIRST);
  eliminate_common_subexpressions(CSE_DERIVED);
  if (optimizing_data_flow()) propagate_copies();
  run_phase(PHASE_IL2_Expand_Intrinsic_Functions);
  if (optimizing()) {
    remove_dead_code();
    rename_temps();
  }
  show_graph(P2OPT_show_graph_post_temp_rename, "post-temp-rename");
}

// With a null `dump_suffix` the graph is not shown.
void move_invariants(const char* dump_suffix) {
  auto show = [&](bool wanted, const char* point) {
    if (dump_suffix) show_graph(wanted, std::string(point) + dump_suffix);
  };
  run_phase(PHASE_DERIVOP_Insert_Fences);
  // Has to outlive the motion of invariants, which comes last in this function. The fences are
  // taken out before that, so nothing is moved while they stand.
  const DerivationPools pools;
  DERIV_Compute();
  show(P2OPT_show_graph_post_deriv, "post-deriv");
  run_phase(PHASE_DERIVOP_Remove_Fences);
  P2OPT_use_dismis_ops = true;
  run_phase(PHASE_LIM_Move_Loop_Invariants);
  show(P2OPT_show_graph_post_lim, "post-lim");
}

// Setting the flag beforehand forces the first pass, and clearing it before each pass makes only
// that pass's own changes ask for another. With a limit of 5, if passes 0 and 1 change something
// and pass 2 does not, three passes run. With a limit of 0 none runs, and the flag stays set.
template <class Pass>
void repeat_while_variables_change(Pass pass) {
  IVR_changed = true;
  for (int number = 0; IVR_changed && number < P2OPT_ivr_iteration_limit; ++number) {
    IVR_changed = false;
    pass(number);
  }
}

void recognize_induction_variables(int pass) {
  show_graph(P2OPT_show_graph_pre_ivr, format_text("pre-ivr#1-%d", pass));
  run_and_clean_up(PHASE_IVR_Optimization1);
  show_graph(P2OPT_show_graph_post_ivr, format_text("post-ivr#1-%d", pass));
}

// Assertions go in either case; the setting decides only whether the derivations go with them.
// Those kept here are removed by clean_up_after_loops.
void remove_assertions() {
  if (!P2OPT_ivs_remove_derivations) return run_phase(PHASE_DCR_Remove_Assertions_Not_Derivations);
  run_phase(PHASE_DCR_Remove_Derivations);
  run_phase(PHASE_DCR_Remove_Assertions);
}

// The assertions are stripped within each pass, so only pass 0 works with those that
// optimize_loops generated.
void simplify_induction_variables(int pass) {
  run_phase(PHASE_IVS_Simplify_Induction_Variables);
  remove_assertions();
  show_graph(P2OPT_show_graph_post_ivs, format_text("post-ivs-%d", pass));
}

void remove_redundant_induction_variables() {
  require_phase_info(INFO_DFO_Compute);
  repeat_while_variables_change([](int) { run_and_clean_up(PHASE_IVR_Optimization3); });
  show_graph(P2OPT_show_graph_post_ivr3, "post-ivr#3");
}

// What the phase takes out of a loop may leave more behind that is invariant.
void move_out_of_loops(const phase_record& phase, bool& changed) {
  // `changed` refers to the phase's own global flag. Clearing it keeps a value left by an earlier
  // routine from causing another round of motion. If the phase reports no change, both the motion
  // and the clean-up are skipped.
  changed = false;
  run_phase(phase);
  if (!changed) return;
  // No dumps here, so the points "post-deriv" and "post-lim" appear only for the two calls in
  // optimize_loops, told apart by their suffixes.
  move_invariants(nullptr);
  remove_dead_code();
}

void shape_loops_for_vectorizer() {
  if (P2OPT_peephole_aggressive_outerloop) run_and_clean_up(PHASE_PEEPHOLE_Optimization13);
  if (P2OPT_peephole_remove_redundant_ast) {
    // The flag covers this one phase and is put back at the closing brace, so the phases below do
    // not run as part of the vectorizer.
    scoped_value in_vectorizer(PHASE2_in_vectorizer, true);
    run_phase(PHASE_PEEPHOLE_Optimization14);
  }
  if (P2OPT_peephole_move_allocate_stack) move_out_of_loops(PHASE_PEEPHOLE_Optimization15, PEEPHOLE15_changed);
  if (P2OPT_peephole_move_invariant_ast) move_out_of_loops(PHASE_PEEPHOLE_Optimization16, PEEPHOLE16_changed);
  if (P2OPT_peephole_supply_definition) run_phase(PHASE_PEEPHOLE_Optimization20);
}

// The order matters: assertions are generated before the induction variables are simplified, and
// invariants are moved both before and after that, since the simplified loops may hold new ones.
// The common subexpressions are taken out before the second induction variable optimization, whose
// clean-up also removes what the elimination left dead.
void optimize_loops() {
  run_and_clean_up(PHASE_PEEPHOLE_Optimization1);
  show_graph(P2OPT_show_graph_post_peephole1, "post-peephole");
  run_phase(PHASE_LUR_Protect_Loops);
  show_graph(P2OPT_show_graph_post_protect, "post-loop-protect");
  run_phase(PHASE_AAG_Generate_Assertions);
  show_graph(P2OPT_show_graph_post_aag, "post-aag");
  move_invariants("");

  if (P2OPT_ivr_preprocess_before_ivs) repeat_while_variables_change(recognize_induction_variables);
  run_and_clean_up(PHASE_PEEPHOLE_Optimization19);
  repeat_while_variables_change(simplify_induction_variables);
  // The assertions are for the loop phases alone, and nothing after them would accept one.
  if (P2OPT_ivr_iteration_limit <= 0) remove_assertions();
  move_invariants("#2");

  eliminate_common_subexpressions(CSE_IN_LOOPS);
  if (P2OPT_peephole_replace_gadd_assign) run_phase(PHASE_PEEPHOLE_Optimization17);
  run_and_clean_up(PHASE_IVR_Optimization2);
  show_graph(P2OPT_show_graph_post_ivr2, "post-ivr#2");
  shape_loops_for_vectorizer();
}

void vectorize_loops() {
  show_graph(P2OPT_show_graph_pre_vector, "pre-vector");
  IL_Verify_Vectorizer_Input(BlockOrder().all_stats());
  {
    // Scoped to the inner block, so the flag is back to its old value before the graph is shown.
    scoped_value in_vectorizer(PHASE2_in_vectorizer, true);
    run_phase(PHASE_VEC_Vectorize_Loops);
  }
  show_graph(P2OPT_show_graph_real_post_vector, "real-post-vector");
}

void keep_reductions_in_vectors() {
  {
    scoped_value in_vectorizer(PHASE2_in_vectorizer, true);
    run_phase(PHASE_ILG_Optimize_LVS);
  }
  show_graph(P2OPT_show_graph_post_lvs_opt, "post-lvs-opt");
}

// Also called for routines without loops and at level 0; the tests inside pick the steps that
// apply. The derivations go first, as the phases that work from them are over.
void clean_up_after_loops(bool has_loop) {
  run_phase(PHASE_DCR_Remove_Derivations);
  const bool copies_next = optimizing_data_flow() && (P2OPT_suppress_vector || !has_loop);
  if (copies_next)
    remove_dead_code();
  else if (optimizing())
    remove_dead_code();
  if (!P2OPT_suppress_vector) {
    show_graph(P2OPT_show_graph_post_vector, "post-vector");
    if (has_loop) keep_reductions_in_vectors();
  }
  if (optimizing_data_flow()) {
    propagate_copies();
    run_phase(PHASE_SEL_Transform_Ifs_Into_Selects);
    show_graph(P2OPT_show_graph_post_select, "post-select");
  }
  if (P2OPT_opt_level > 2 && P2OPT_ivr_remove_redundant_induction_variable) remove_redundant_induction_variables();
}

void expand_calls() {
  run_phase(PHASE_IL2_Expand_Calls);
  if (cse_is_wanted(CSE_AFTER_VECTORIZER)) run_phase(PHASE_IL2_Expand_Polynomial_Vector_Arithmetic_Ops);
  eliminate_common_subexpressions(CSE_AFTER_VECTORIZER);
  if (instrumentation_is_wanted()) {
    // The hook calls come after PHASE_IL2_Expand_Calls and are not seen by it, which is why the
    // instrumenter builds them with their saves and stack pointer already in place.
    insert_function_instrumentation();
    // The inserted statements have no records of definitions and uses. Without this, later phases
    // would go on working from records that do not know of them.
    invalidate_data_infos();
    show_graph(P2OPT_show_graph_post_profile, "post-profile");
  }
}

void lay_out_storage() {
  if (P2OPT_suppress_phase3) return;
  PHASE2_Print_Begin_Banner();
  PHASE2_Layout_Symbols();
}

void regroup_sums() {
  run_and_clean_up(PHASE_PEEPHOLE_Optimization5_1);
  run_and_clean_up(PHASE_PEEPHOLE_Optimization5_2);
  run_phase(PHASE_PEEPHOLE_Optimization6);
  show_graph(P2OPT_show_graph_post_peephole_cse, "post-peephole-cse");
}

// Sits between the expansion of memory operations and that of arithmetic, so the peepholes still
// see the arithmetic in its unexpanded form.
void simplify_vector_code() {
  if (P2OPT_opt_level > 1 && P2OPT_peephole_generate_polynomial) {
    rename_temps();
    // Set before the optimization that follows, which is given the expansion as a function
    // pointer.
    PEEPHOLE_expand_polynomial = IL2_Expand_Polynomial_Op;
    run_phase(PHASE_PEEPHOLE_Optimization7);
    show_graph(P2OPT_show_graph_post_peephole_polynomial, "post-peephole-polynomial");
    remove_dead_code();
  }
  run_phase(PHASE_PEEPHOLE_Optimization8);
  if (P2OPT_peephole_eliminate_vassign) run_phase(PHASE_PEEPHOLE_Optimization10);
  if (P2OPT_peephole_combine_sqrt_div) run_phase(PHASE_PEEPHOLE_Optimization11);
}

void finish_vector_code() {
  if (P2OPT_generate_compound_operation) {
    run_and_clean_up(PHASE_COMP_Compound_Code);
    show_graph(P2OPT_show_graph_post_fma, "post-fma");
  }
  if (P2OPT_vreg_directive) {
    run_and_clean_up(PHASE_PEEPHOLE_Optimization3);
    show_graph(P2OPT_show_graph_post_vreg, "post-vreg");
  }
}

// The mode stays on for all four phases and ends with the function, so the propagation in
// propagate_copies is not affected. The second propagation works on what the two peepholes between
// made of the addresses.
void fold_address_calculations() {
  scoped_value address_mode(CPROP_fold_address_mode, true);
  run_phase(PHASE_CPROP_Propagate_Copies);
  run_phase(PHASE_PEEPHOLE_Optimization4);
  run_phase(PHASE_PEEPHOLE_Optimization9);
  run_and_clean_up(PHASE_CPROP_Propagate_Copies);
}

// At level 0 this comes down to the expansions, which every routine needs; the optimizations are
// placed between them according to the form of operation that they work on. Memory operations are
// expanded first, then arithmetic, and multiple returns last.
void expand_operations() {
  run_phase(PHASE_IL2_Expand_Vector_Memory_Ops);
  run_phase(PHASE_IL2_Expand_Intermediate_Memory_Ops);
  if (optimizing()) remove_dead_code();
  show_graph(P2OPT_show_graph_post_intermediate_memory_ops, "post-expand-intermediate-memory-ops");
  eliminate_common_subexpressions(CSE_AFTER_MEMORY);
  if (optimizing() && P2OPT_peephole_cse) regroup_sums();
  if (optimizing()) simplify_vector_code();

  run_phase(PHASE_IL2_Expand_Vector_Arithmetic_Ops);
  run_phase(PHASE_IL2_Expand_Arithmetic_Ops);
  if (optimizing()) {
    if (P2OPT_peephole_folding_address_calculation) {
      remove_dead_code();
      fold_address_calculations();
    } else {
      remove_dead_code();
    }
    if (routine_uses_vector_regs && P2OPT_common_vgt_address) run_and_clean_up(PHASE_VAC_Commonalize_Vgt_Addresses);
  }
  show_graph(P2OPT_show_graph_post_arithmetic_ops, "post-expand-arithmetic-ops");
  eliminate_common_subexpressions(CSE_LAST);
  // Depends on the use of vector registers and on the settings inside, not on the optimization
  // level.
  if (routine_uses_vector_regs) finish_vector_code();
  run_phase(PHASE_IL2_Expand_Multiple_Return);

  show_symbols(P2OPT_show_routine_symtab_post_phase2, "post-phase2");
  show_graph(P2OPT_show_graph_post_phase2, "post-phase2");
  if (P2OPT_show_digraph_post_phase2) dump_flow_graph_dot("post_phase2");
}

void compute_final_live_temps() {
  show_graph(P2OPT_show_graph_pre_final_lt_compute, "pre-final-lt-compute");
  if (!P2OPT_lt_compute_phase3) return require_phase_info(INFO_LT_Compute);

  LT_short_lived_mode = P2OPT_reuse_short_lived_temps;
  P2OPT_lt_remove_vector_read_written_from_live_in = true;
  require_phase_info(INFO_LT_Compute);
  // Both switches are meant for this one computation. They are cleared rather than put back, so a
  // later computation of live temps finds them off.
  LT_short_lived_mode = P2OPT_lt_remove_vector_read_written_from_live_in = false;
}

void expand_to_il3() {
  if (optimizing() && P2OPT_eliminate_arithmetic_conversion) {
    rename_temps();
    run_and_clean_up(PHASE_ACE_Eliminate_Arithmetic_Conversion);
    show_graph(P2OPT_show_graph_post_eliminate_conversion, "post-eliminate-arithmetic-conversion");
  }
  run_phase(PHASE_IL3_Expand_IL2);
  if (optimizing()) {
    if (P2OPT_eliminate_common_ltconst) run_phase(PHASE_CLE_Eliminate_Common_Ltconst);
    remove_dead_code();
    rename_temps();
  }
  run_phase(PHASE_QLOOPOP_Insert);
  // Comes after the last phase here that changes statements. The code generator reads these live
  // temps, so a phase added below this point would have to keep them current.
  if (P2OPT_compute_live_temps) compute_final_live_temps();

  show_symbols(P2OPT_show_routine_symtab_pre_phase3, "pre-phase3");
  show_graph(P2OPT_show_graph_pre_phase3, "pre-phase3");
  verify_symbols(P2OPT_verify_routine_symtab_pre_phase3, "pre-phase3");
}

// True only if not one of the analyses named is still valid. Those named together share pools, so
// a single valid one must keep all of their memory in place.
template <class... Infos>
bool all_lost(const Infos&... infos) {
  return (!phase_info_valid(infos) && ...);
}

// The code generator reads the loops and the live temps, and none of the optimiser's other records. Those that are
// lost by now give their memory back, so that the code generator's pools take it over instead of touching new pages:
// on a long routine the records of definitions and uses and the reachability sets come to tens of megabytes. So does
// what the numbering tables grew through.
void release_lost_records() {
  if (all_lost(INFO_TDU_Create_Tdefs_And_Tuses, INFO_TDEF_Compute_Reaching_Tdefs, INFO_TUSE_Compute_Reaching_Tuses,
               INFO_TDU_Collect_Defining_Tdefs, INFO_TDU_Collect_Using_Tdefs, INFO_RTC_Compute))
    p2mem_release_def_use_pools();
  if (all_lost(INFO_DOM_Compute, INFO_DOM_Reverse_Dominate_Compute, INFO_DOM_Reachable_Compute,
               INFO_DOM_All_Reachable_Compute))
    p2mem_release_dominator_pool();
  // The short-lived temps have just been dropped, and the table of temps grew through many more than remain.
  slot_table_shrink_alone(temp_table);
  slot_table_shrink_alone(STAT_table);
}

// The scheduler reorders accesses without any of the optimiser's assumptions about aliasing.
void generate_code() {
  scoped_value in_phase3(PHASE2_in_phase3, true);
  scoped_value strict_aliasing(P2OPT_dis_strict_aliasing, false);
  scoped_value named_alias(P2OPT_dis_named_alias, true);
  scoped_value argument_alias(P2OPT_dis_argument_alias, true);
  // Given no new value, this only saves the setting, so that a change made during code generation
  // ends when the function returns.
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
  scoped_value suppress_cse(P2OPT_suppress_cse);
  // While this is in force the phases' kept records can be checked against fresh ones, and
  // TDU_Check_Kept_Records stops at a difference. Null turns the check off.
  scoped_value check_kept(phase_check_kept_infos, P2OPT_verify_kept_analyses ? TDU_Check_Kept_Records : nullptr);
  show_input();
  // Given the counts of the routine as the producer's lowered IL left it, before any phase here
  // adds temps, blocks or statements.
  p2mem_begin_analysis_pools(TEMP_Count(), BBLOCK_Count(), STAT_Count());
  // Analyses marked valid for the previous routine describe pools that have ended, so the marks
  // are dropped before a phase can rely on them.
  reset_phase_infos();

  expand_entries();
  const bool has_loop = has_loop_to_optimize();
  expand_memory();
  optimize_scalars();
  if (has_loop && !P2OPT_suppress_vector) VEC_Normalize_Loops();
  if (has_loop) QLOOP_Supply_Loop_Begins();
  // Only this step asks for level 3. At level 2 a routine with a loop is still normalized, given
  // its loop begins and vectorized, but skips the loop optimizations.
  if (has_loop && P2OPT_opt_level >= 3) optimize_loops();
  if (has_loop && !P2OPT_suppress_vector) vectorize_loops();
  clean_up_after_loops(has_loop);
  expand_calls();
  lay_out_storage();
  expand_operations();
  expand_to_il3();
  if (!P2OPT_suppress_phase3) {
    release_lost_records();
    generate_code();
    // The code generator has consumed the statements, so no analysis describes what it leaves.
    invalidate_all_infos();
    run_phase(PHASE_PHASE2_Mark_Routine_End);
  }

  show_result();
  p2mem_end_analysis_pools();
  // The remembered order is that of this routine's blocks, and must not be taken for the next
  // routine's.
  TDU_Forget_Block_Order();
}
