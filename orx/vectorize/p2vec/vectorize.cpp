// The loop vectoriser: prepares the routine, then takes each nest from analysis to generated code.
//
// The analyses of the routine are computed once. Generated code is linked in place of a loop whose blocks stay as they
// are, unreachable, until the end, so what is known about the loops that are still to come remains true.
#include "analysis/loop_nest.h"
#include "const/const.h"
#include "disamb/deriv.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/generator.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "report/report.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/scoped_value.h"
#include "vectorize_phases.h"

namespace {

void require_loop_nest() {
  require_phase_info(INFO_DFO_Compute);
  VEC_Number_Blocks();
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_DOM_Compute_Immediates);
  require_phase_info(INFO_QLOOP_Compute);
  VEC_Keep_Loops_Together();
}

// An exit that is also a back edge of an enclosing loop gets a block of its own, so that the inner loop can be replaced
// without touching the outer one. The block must hold something to stay.
void separate_exits_from_back_edges() {
  std::vector<std::pair<BBLOCK*, BBLOCK*>> edges;
  for (QLOOP* loop : routine_qloops())
    for (BBLOCK* exit : BBLOCK_table.members(loop->exits))
      for (QLOOP* outer = loop->parent; outer && exit->qloop == loop; outer = outer->parent)
        for (BBLOCK* succ : exit->succs)
          if (succ == outer->header) edges.emplace_back(exit, succ);
  if (edges.empty()) return;

  for (auto [exit, header] : edges) {
    OPER* filler = OPER_New_Assign(TEMP_Create(DTYPE_SI64, "v_S_p2vec_dummy"), CONST_Int(DTYPE_SI64, 0));
    filler->position = UNKNOWN_POSITION;
    BBLOCK_Append_Stat(BBLOCK_Split_Edge(exit, header), new_stat(filler));
  }
  invalidate_all_infos();
  require_loop_nest();
}

void require_definitions() {
  require_def_use_chains();
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
}

// Few temps and statements have a record of the vectoriser: the walk reads each link, asked for ahead, and writes only
// those that are set, which spares a long routine the write of every temp's and every statement's record.
template <class Record, class Link>
void forget_links(const slot_table<Record>& table, Link* Record::*link) {
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), table.size(),
      [&](int at) {
        if (Record* record = table[at]; record && record->*link) record->*link = nullptr;
      },
      [&](int ahead) {
        if (const Record* record = table[ahead]) prefetch(&(record->*link));
      });
}

void forget_temp_infos() { forget_links(temp_table, &TEMP::vtemp_info); }

template <class Visit>
void for_each_variable(Visit visit) {
  for (int level = MODULE_LEVEL; level <= current_pool_level; ++level)
    for (PACK* pack : symbol_levels[level].packs)
      for (VAR* var : PACK_All_Vars(pack)) visit(var);
}

void forget_vector_register_variables() {
  for_each_variable([](VAR* var) {
    if (var->is_vreg || var->is_pvreg) var->reg_temp = nullptr;
  });
}

void report_vector_register_variables() {
  vreg_temps.clear();
  for_each_variable([](VAR* var) {
    if (!(var->is_vreg || var->is_pvreg) || !var->reg_temp) return;
    REPORT_Vector_Diag(MSG_VECTOR_REGISTER_ASSIGNED, nullptr,
                       var->user_defined_name ? var->user_defined_name : var->name);
    vreg_temps.push_back(var->reg_temp);
  });
}

void screen_loops() {
  const LoopStatements statements;
  for (QLOOP* loop : routine_qloops()) loop->info = QLOOP_INFO_New(loop, statements);
  if (QLOOP_first) ILG_Build_List_Tree(QLOOP_first);
  VEC_Check_Loop_Structures();
  if (phase_check_kept_infos) phase_check_kept_infos("VEC_Check_Loop_Structures");

  require_definitions();
  require_phase_info(INFO_DOM_Reachable_Compute);
  VEC_Find_Loop_Indexes();
}

void derive_addresses() {
  run_phase(PHASE_DERIV_Compute);
  require_definitions();
  DERIV_Compute_Loop_Sums();
  // A length that has only now become a constant may be that of a loop whose first test already fails.
  for (QLOOP* loop : routine_qloops())
    if (VALUE*& length = loop->info->loop_length; VALUE_Is_Const(length) && CONST_Sign(length) <= 0)
      length = CONST_Int(length->dtype, 1);
}

void vectorize_nest(QLOOP* loop) {
  VEC_Create_Loop_Vstats(loop);
  VEC_Analyse_Loop(loop);
  VEC_Work_Area_Demand(loop);
  if (loop->first_child) {
    VEC_Detach_Temp_Infos(loop);
    ILG_Analyse_Inner_Loops(loop->first_child);
    VEC_Attach_Temp_Infos(loop);
  }
  ILG_Decide_Loop(loop);
  if (loop->first_child) ILG_Mark_Inner_Vstats(loop->first_child, loop->info, false);
  PACKED_Check_Loop(loop);
  PACKED_Stencil_Confirm(loop);

  VEC_Generate_Nest(loop);
  PACKED_Stencil_Forward_Copies(loop);
  ILG_Report_Loop_Result(loop);
  ILG_Record_List_Result(loop);
  VEC_Detach_Temp_Infos(loop);
}

void vectorize_loop_nest(QLOOP* first, const pool_mark_record& routine_sets) {
  for (QLOOP* loop = first; loop; loop = loop->next_sibling) {
    if (VEC_Is_Attempted(loop)) {
      vectoriser_pools& pools = VEC_Pools();
      for (pool_record* pool : {&pools.per_loop, &pools.dependence, &pools.scratch}) pool_rewind(*pool);
      pool_restore_mark(TEMP_vec_set_pool, routine_sets);
      vectorize_nest(loop);
      continue;
    }
    REPORT_Vector_List_Loop_Transforms(loop->info->list_node, MSG_UNVECTORIZED_LOOP, loop->info->directives);
    if (VEC_Has_Vob_Directive(loop)) VEC_Insert_Vobs(loop);
    if (loop->first_child)
      vectorize_loop_nest(loop->first_child, routine_sets);
    else
      REPORT_Vector_Diag(MSG_UNVECTORIZED_LOOP, VEC_Loop_Position(loop));
  }
}

// The derivations are kept from their computation to the removal of the fences, and their pools are given back only
// then; the derivation phases are told that the vectoriser runs them while they do.
void vectorize_derived_loops() {
  run_phase(PHASE_DERIVOP_Insert_Fences);
  {
    DerivationPools pools;
    {
      scoped_value<bool> keep_derivations(DERIV_for_vectorizer, true);
      derive_addresses();
    }
    require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
    require_phase_info(INFO_DOM_Compute_Reverse_Dominate_Immediates);
    require_phase_info(INFO_DOM_Reachable_Compute);

    pool_mark_record routine_sets;
    pool_save_mark(TEMP_vec_set_pool, &routine_sets);
    forget_temp_infos();
    vectorize_loop_nest(QLOOP_first, routine_sets);
    forget_temp_infos();

    DERIV_for_vectorizer = true;
    run_phase(PHASE_DERIVOP_Remove_Fences);
    DERIV_Release_Pools();
  }
  DERIV_for_vectorizer = false;
}

// Until now, the records of definitions and uses pointed to these statements.
void finish_remainder_loops() {
  for (QLOOP* loop : routine_qloops()) {
    if (!loop->info->runs_remainder) continue;
    STAT_Remove(loop->info->closing_test());
    if (loop->info->loop_begin_stat) STAT_Remove(loop->info->loop_begin_stat);
  }
}

}  // namespace

void VEC_Analyse_Loop(QLOOP* loop) {
  ILG_Prepare_Loop_Vstats(loop);
  PACKED_Stencil_Screen(loop);
  VEC_Dependence_Analysis(loop);
  VEC_Recognize_Idioms(loop);
  VEC_Exchange_Statements(loop);
  VEC_Report_Dependences(loop);
  VEC_Partial_Vectorize(loop);
}

void VEC_Vectorize_Loops() {
  require_loop_nest();
  separate_exits_from_back_edges();
  VEC_Begin_Pools();
  // Each routine has its own frame packet for the extractions through memory.
  if (GLOB_parallel) VEC_Reset();
  ILG_Forget_Index_Terms();
  if (P2OPT_vec_vreg_directive) forget_vector_register_variables();

  screen_loops();
  vectorize_derived_loops();
  finish_remainder_loops();

  if (P2OPT_vec_vreg_directive) report_vector_register_variables();
  forget_links(STAT_table, &STAT::vstat);
  VEC_End_Pools();
  invalidate_all_infos();
  BBLOCK_Remove_Unreachable();
}
