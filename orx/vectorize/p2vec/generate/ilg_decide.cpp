// Prepares a loop's statements for the analyses, takes the last decision on the loop, and reports the outcome.
#include <string>

#include "diophantine/diophantine.h"
#include "il/dominators.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/generator.h"
#include "p2vec/records/queries.h"
#include "report/report.h"
#include "util/text.h"

namespace {

// Readies the statements of a loop for analysis, settles whether the loop becomes vector code, and
// turns the outcome into messages and a listing. ILG_Prepare_Loop_Vstats resets the kinds and
// rejections of the statements that the later decision reads. ILG_Analyse_Inner_Loops then goes
// through the nest from the outside in and has ILG_Decide_Loop record a refusal in
// `unvectorizable`. The two result functions work from the inside out, because an outer loop's
// outcome depends on its inner loops. ILG_Build_List_Tree must have run before
// ILG_Record_List_Result, which uses the nodes it stores.
auto loops_from(QLOOP* first) { return LinkWalk<QLOOP, &QLOOP::next_sibling>(first); }

void report(const QLOOP* loop, int number, const char* text = nullptr) {
  report_loop_vector_diag(loop, number, VEC_Loop_Position(loop), text);
}

void ILG_Report_Assumed_Count(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  if (VALUE_Is_Const(info->loop_length) || !info->loop_length || !info->need_assumed_len_msg) return;
  report(loop, MSG_ITERATION_COUNT_ASSUMED, std::to_string(info->estimated_count).c_str());
}

// ---- The decision

bool is_long_enough(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  const int64_t threshold = info->directives->vector_threshold;
  // A threshold of 0 in the directives means the general one. With 5, an estimate of 5 passes and
  // 4 does not. The comparison is unsigned, so a negative estimate would count as huge and pass.
  if (uint64_t(threshold ? threshold : P2OPT_vec_threshold) <= uint64_t(info->estimated_count)) return true;
  // Set first, because ILG_Report_Assumed_Count is silent without it.
  info->need_assumed_len_msg = true;
  ILG_Report_Assumed_Count(loop);
  report(loop, MSG_ITERATION_COUNT_TOO_SMALL);
  return false;
}

// Asked only of loops that are divided into pieces. Some refusals are silent: those by the general
// setting, by has_2_cond_def, and for an exit in an outer loop.
bool may_be_divided(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  if (P2OPT_vec_vwork_none) return false;
  if (info->directives->vwork.has(OFF_BY_DIRECTIVE)) {
    report(loop, MSG_NOVWORK_SPECIFIED);
    return false;
  }
  if (info->has_2_cond_def) return false;
  if (info->loop_exit && !loop->first_child) report(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE);
  return !info->loop_exit;
}

// What precedes the exit of a search runs for the whole strip. Past the exit, an address that was loaded may be wild.
bool gathers_past_exit(QLOOP* loop) {
  if (!loop->info->loop_exit || ILG_Loads_May_Run_Early(loop)) return false;
  // Only the header is searched, as the exit is its last statement. A load from a[i] has a linear
  // address and passes; one from a[b[i]] makes the loop be refused.
  for (STAT* stat : loop->header->stats()) {
    if (!OPER_Is_Load(stat->oper) || stat->vstat->is(VS_NOP)) continue;
    const ScratchSums scratch;
    SUM* sum;
    int count;
    if (VDIS_Vstat_Invariant(loop, stat->vstat) || ILG_Address_Is_Linear(loop, stat, &sum, &count)) continue;
    report(loop, MSG_UNVECTORIZABLE_LOOP_STRUCTURE);
    return true;
  }
  return false;
}

bool is_real_work(const QLOOP* loop, const VSTAT* vstat) {
  if (vstat->is(VS_NOP) || vstat->loop_last) return false;
  // An index update counts in an innermost loop. In a loop with inner loops it counts only if its
  // block does not dominate the latch, that is, if some iterations may skip it.
  if (vstat->is(VS_INDEX))
    return !vstat->block()->qloop->first_child || !DOM_Dominates(vstat->block(), loop->info->latch_block);
  const Span<TDEF*> defs = vstat->stat->tdefs;
  // A copy that nobody reads is no work; any other operation is.
  return !vstat->oper()->is(OP_ASSIGN) || (!defs.empty() && !defs[0]->reached_uses.empty());
}

// Pieces in front of the first that has any become scalar.
bool has_vector_work(const QLOOP* loop) {
  for (PLOOP* ploop : loop->info->ploops) {
    if (!ploop->vector) continue;
    for (const VSTAT* vstat : ploop->vstats())
      if (is_real_work(loop, vstat)) return true;
    // The walk stops at the first piece with work, so later pieces keep their flag even without
    // any. If no piece has work, all flags are cleared and the loop is refused.
    ploop->vector = false;
  }
  return false;
}

// ---- The outcome

bool is_on_lines_of_inner_loop(const QLOOP* loop, int line) {
  for (const QLOOP* inner : loop->children())
    if (line >= inner->info->first_line && line <= inner->info->last_line) return true;
  return false;
}

// The scalar pieces of an outer loop do not count against it if they only run its vectorised inner loops.
bool ILG_Is_Fully_Vectorized(const QLOOP* loop, bool inner_ok) {
  if (!loop->info->is_divided()) return true;
  // A divided innermost loop is at best partially vectorized.
  if (!loop->first_child || !inner_ok) return false;
  for (const PLOOP* ploop : loop->info->ploops) {
    if (ploop->vector) continue;
    for (const VSTAT* vstat : ploop->vstats()) {
      const int line = ILG_Stat_Line(vstat->oper());
      if (vstat->is(VS_INDEX, VS_NOP) || line == 0 || vstat->block()->qloop != loop) continue;
      // Outside the lines of the inner loops, only branches, copies and conversions may stay
      // scalar. A scalar multiplication there makes the outer loop partial.
      if (!is_on_lines_of_inner_loop(loop, line) && !vstat->oper()->is(OP_IF_REL, OP_ASSIGN, OP_CONV)) return false;
    }
  }
  return true;
}

int outcome_of(const QLOOP* loop, bool inner_ok) {
  if (!VEC_Is_Attempted(loop)) return MSG_UNVECTORIZED_LOOP;
  return ILG_Is_Fully_Vectorized(loop, inner_ok) ? MSG_VECTORIZED_LOOP : MSG_PARTIALLY_VECTORIZED_LOOP;
}

void report_counts(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  auto report_pair = [&](int number, long first, long second) {
    report(loop, number, format_text("%2ld, %2ld.", first, second).c_str());
  };
  report_pair(MSG_VGT_VSC_COUNT, info->n_vgt, info->n_vsc);
  report_pair(MSG_VLOAD_VSTORE_COUNT, info->n_vload, info->n_vstore);
  // The first two pairs are printed even when they are zero, this one only if either count is not.
  if (info->n_vcompress || info->n_vexpand)
    report_pair(MSG_VCOMPRESS_VEXPAND_COUNT, info->n_vcompress, info->n_vexpand);
}

// That an outer loop stays scalar goes without saying, unless it was a matter of cost.
bool is_worth_saying_unvectorized(const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  if (info->has_matrix_multiply_call) return false;
  // An outer loop refused for division overhead is mentioned only if its first inner loop starts
  // on another line.
  return !loop->first_child ||
         (info->large_loop_division_overhead && loop->first_child->info->first_line != info->first_line);
}

void add_list_nodes(QLOOP* first, vector_list_node* node) {
  for (QLOOP* loop : loops_from(first)) {
    // The caller has already made the node for the first loop, so only its siblings add one. A
    // child node is made only where there is an inner loop to fill it.
    if (loop != first) node = REPORT_Vector_List_Add_Sibling(node);
    loop->info->list_node = node;
    REPORT_Vector_List_Set_Position(node, VEC_Loop_Position(loop));
    if (loop->first_child) add_list_nodes(loop->first_child, REPORT_Vector_List_Add_Child(node));
  }
}

}  // namespace

void ILG_Build_List_Tree(QLOOP* first) {
  if (first) add_list_nodes(first, REPORT_Vector_List_Root());
}

void ILG_Prepare_Loop_Vstats(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  for (VSTAT* vstat : info->vstats()) {
    const OPER* op = vstat->oper();
    for (VALUE* value : op->values())
      if (TEMP* temp = VALUE_As_Temp(value)) VTEMP_Info_For(loop, temp);
    vstat->marks() = {};
    vstat->deps = {};
    // A statement that is rejected anyway keeps its kind.
    vstat->rejected = info->unvectorizable || vstat->unsupported;
    if (vstat->rejected) continue;
    // This also resets index and exit statements marked by an earlier run, so both kinds must be
    // assigned after this loop.
    if (!vstat->is(VS_NOP, VS_CALL, VS_TCALL, VS_ARG_LD, VS_ARG_ST, VS_READ, VS_WRITE)) vstat->vs_type = VS_NORMAL;
    vstat->rejected = op->is(OP_ALD) && op->dismissable();
  }
  for (INDEX_INFO* index : info->index_infos) {
    index->Def_Stat->vstat->vs_type = VS_INDEX;
    // An update that does not dominate the latch may be skipped in some iterations.
    index->conditional = !DOM_Dominates(index->Def_Stat->bblock, info->latch_block);
  }
  if (info->loop_exit) loop->header->last_stat->vstat->vs_type = VS_EXIT;
}

void ILG_Decide_Loop(QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  if (info->unvectorizable) return;
  // The tests stop at the first refusal, so later ones add no further messages. has_vector_work
  // also clears flags on pieces, and so runs only for loops that passed the tests before it.
  info->unvectorizable = info->directives->vector.off() || !is_long_enough(loop) ||
                         (info->is_divided() && !may_be_divided(loop)) || !has_vector_work(loop) ||
                         gathers_past_exit(loop);
}

void ILG_Analyse_Inner_Loops(QLOOP* first) {
  for (QLOOP* loop : loops_from(first)) {
    if (VEC_Is_Attempted(loop)) {
      VEC_Analyse_Loop(loop);
      if (P2OPT_vec_move_out_vmem) VEC_Move_Out_Vmem(loop);
      VEC_Work_Area_Demand(loop);
      ILG_Decide_Loop(loop);
      PACKED_Check_Loop(loop);
      PACKED_Stencil_Confirm(loop);
      VEC_Detach_Temp_Infos(loop);
    }
    // Inner loops are analysed even if this one was not attempted or has just been refused.
    ILG_Analyse_Inner_Loops(loop->first_child);
  }
}

// Loads are moved to a pre-header of the scalar nest, which is gone if a loop around is generated anew.
void ILG_Mark_Inner_Vstats(QLOOP* first, const QLOOP_INFO* outer, bool inside_vector_loop) {
  // The parameter is passed by value, so the answer builds up on the way down: one vectorized loop
  // anywhere around is enough.
  inside_vector_loop |= !outer->unvectorizable;
  for (QLOOP* loop : loops_from(first)) {
    QLOOP_INFO* info = loop->info;
    ILG_Mark_Inner_Vstats(loop->first_child, info, inside_vector_loop);
    // The order of the two tests matters: the flag is cleared only inside a vector loop, and
    // elsewhere the moved loads stay as they are.
    if (!inside_vector_loop || !std::exchange(info->vmem_moved_out, false)) continue;
    for (VSTAT* vstat : info->vstats()) {
      vstat->not_movable = true;
      vstat->moved = false;
    }
  }
}

bool ILG_Report_Loop_Result(QLOOP* loop) {
  bool inner_ok = true;
  // `&=` evaluates its right side every time, so each inner loop is reported even after one has
  // failed.
  for (QLOOP* inner : loop->children()) inner_ok &= ILG_Report_Loop_Result(inner);
  const int outcome = outcome_of(loop, inner_ok);
  const bool is_vectorized = outcome != MSG_UNVECTORIZED_LOOP;
  if (is_vectorized) report_counts(loop);

  if (!loop->info->no_message && (is_vectorized || is_worth_saying_unvectorized(loop))) {
    // The reason is given before the outcome that it explains.
    if (outcome != MSG_VECTORIZED_LOOP && loop->info->large_loop_division_overhead)
      report(loop, MSG_DIVISION_OVERHEAD_TOO_LARGE);
    REPORT_Vector_Diag(outcome, VEC_Loop_Position(loop));
    if (is_vectorized) ILG_Report_Assumed_Count(loop);
  }
  // A partially vectorized loop counts as a failure for the loop around it.
  return outcome == MSG_VECTORIZED_LOOP;
}

bool ILG_Record_List_Result(QLOOP* loop) {
  bool inner_ok = true;
  for (QLOOP* inner : loop->children()) inner_ok &= ILG_Record_List_Result(inner);
  const int outcome = outcome_of(loop, inner_ok);
  REPORT_Vector_List_Loop_Transforms(loop->info->list_node, outcome, loop->info->directives);
  return outcome == MSG_VECTORIZED_LOOP;
}
