// Builds the dependence graph of a loop. This file has the dependences through temps; vec_dep_memory.cpp the others.
//
// Vector code runs each statement for a whole strip of iterations before the next statement. So a dependence is
// harmless when its source comes first in the list, and a temp must never take a value from one iteration to the next.
#include <unordered_set>

#include "il/dominators.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/dep_edges.h"
#include "p2vec/analysis/dep_walks.h"
#include "p2vec/analysis/vec_disamb.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "util/pool_allocator.h"
#include "util/small_vector.h"
#include "util/text.h"

namespace {

constexpr int first_debug_level = 3;
constexpr size_t longest_note = 255;

bool is_in(const QLOOP* loop, const TUSE* use) { return loop->contains(use->stat->bblock); }

// ---- From a definition to its readers

// A fence hands on the value that reaches it; its uses are those of the definition behind it.
bool passes_through(const TUSE* use, const TDEF* def) {
  const OPER* op = use->stat->oper;
  return op->is(OP_DERIV_FENCE) || (op->is(OP_DERIV_ASSIGN) && op->dest() == def->value());
}

// The subscripts of an access only describe its address.
bool needs_value(const TUSE* use) {
  const OPER* op = use->stat->oper;
  return !OPER_Is_Memref(op) || VEC_Reads_As_Operand(op, use->value());
}

bool is_conditional_index(const QLOOP* loop, const VALUE* value) {
  const INDEX_INFO* index = VEC_Index_Info_Of(loop, value);
  return index && index->conditional;
}

// Whether the temp is an index of the innermost loop around the block, which that loop steps itself.
bool is_own_plain_index(const BBLOCK* block, const VALUE* value) {
  return block->qloop->info && VEC_Index_Is_Plain(block->qloop, value);
}

// A temp that is carried stays a scalar, so those who read it join the statements that carry it.
void keep_with_carried_reader(const QLOOP* loop, const TDEF* def, const TUSE* carried_use, VSTAT* carried_reader) {
  const VSTAT* definer = def->stat->vstat;
  for (const TUSE* use : def->reached_uses) {
    if (use == carried_use || !is_in(loop, use) || passes_through(use, def)) continue;
    if (VSTAT* reader = use->stat->vstat; reader != definer)
      VEC_Block_Edge(reader, LIST_Find_Or_Add_Node(reader, carried_reader), DI_UNVEC_DEP_TEMP);
  }
}

// A carried reader that another definition of its temp reaches in the same iteration reads that one's value under
// its mask and the carried one elsewhere. Only scalar code can merge the two, so that definition joins the reader:
// vector code would hand over a strip in which the lanes of the other iterations were never written.
void keep_with_same_iteration_definers(const QLOOP* loop, const TUSE* carried_use, const VSTAT* carrier) {
  VSTAT* reader = carried_use->stat->vstat;
  std::unordered_set<const TDEF*> seen;
  for (std::vector<const TDEF*> pending(carried_use->reaching_defs.begin(), carried_use->reaching_defs.end());
       !pending.empty();) {
    const TDEF* def = pending.back();
    pending.pop_back();
    const STAT* stat = def->stat;
    if (!seen.insert(def).second || !loop->contains(stat->bblock)) continue;
    if (VEC_Is_Fence(stat)) {
      // The loop's own fence hands over the value of the iteration before; the others pass on what reaches them.
      if (!(stat->oper->is(OP_DERIV_FENCE) && stat->bblock == loop->header))
        for (const TUSE* use : stat->tuses)
          if (use->slot == &stat->oper->dest())
            pending.insert(pending.end(), use->reaching_defs.begin(), use->reaching_defs.end());
      continue;
    }
    VSTAT* definer = stat->vstat;
    if (definer == carrier || definer == reader || definer->is(VS_NOP)) continue;
    VEC_Block_Edge(definer, LIST_Find_Or_Add_Node(definer, reader), DI_UNVEC_DEP_TEMP);
  }
}

bool may_be_reduction(dep_flag mask) { return mask == DI_NO_MASK || mask == DI_SAME_MASK || mask == DI_DOMINATED_MASK; }

// `through` tells that the value has come round the loop's back edge: the use reads it an iteration later. `visited`
// holds the statements met behind fences, each followed once.
void VEC_Flow_Dependence(const QLOOP* loop, const TDEF* def, const TUSE* use, bool through, bit_set* visited) {
  const STAT *definer = def->stat, *user = use->stat;
  const BBLOCK *from = definer->bblock, *to = user->bblock;
  // Two tests of one condition give the two blocks the same lanes, so the value stays in its lane.
  if (through && from != to && VEC_Same_Condition_Blocks(from, to)) through = false;
  if (!loop->contains(to)) return;
  if (passes_through(use, def)) {
    const bool onward = through || to->qloop == loop;
    for (const TUSE* next : user->tdefs[0]->reached_uses)
      if (is_in(loop, next) && !STAT_Set_Contains(visited, next->stat)) {
        STAT_Set_Add(visited, next->stat);
        VEC_Flow_Dependence(loop, def, next, onward, visited);
      }
    return;
  }
  VSTAT *source = definer->vstat, *target = user->vstat;
  if (VEC_Same_Inner_Loop(from, to) || target->is(VS_NOP)) return;

  // The values of an index are known without running the loop, those of a conditional one only under its own mask.
  const VALUE* temp = def->value();
  const bool reach = DOM_Stat_Strictly_Reaches(definer, user);
  const bool ix = is_own_plain_index(to, temp);
  const dep_flag mask = VEC_Dep_Mask_Relation(loop, from, to);
  const INDEX_INFO* index = VEC_Index_Info_Of(loop, temp);
  if (index && source == target) return;
  const bool safe = index && !index->conditional, same = index && index->conditional && mask == DI_SAME_MASK;
  bool spread = false, mac = false;
  if (!safe && !same && !ix) {
    spread = through;
    mac = through && may_be_reduction(mask);
  } else if (same && !ix && through) {
    mac = may_be_reduction(mask);
  }

  if (!needs_value(use)) {
    if (!reach) return;
    spread = false;
  } else if (spread) {
    keep_with_carried_reader(loop, def, use, target);
    keep_with_same_iteration_definers(loop, use, source);
  }

  DEP_INFO* dep = LIST_Find_Or_Add_Node(source, target);
  bool unvec = spread, temp_reason = spread;
  if (definer->oper->is(OP_ASSIGN) && is_conditional_index(loop, definer->oper->src1()) && from != to) {
    unvec = temp_reason = true;
    mac = false;
  } else if (!spread) {
    unvec = dep->has(DI_UNVEC_DEP);
    temp_reason = dep->has(DI_UNVEC_DEP_TEMP);
  }
  // The value passes through a temp, so no reordering of the two within their block removes the dependence.
  dep->Dep_Flags.add(DEF_REF_TEMP | mask);
  if (reach) dep->Dep_Flags.add(DI_ORDER);
  dep->Dep_Flags.set(DI_UNVEC_DEP, unvec);
  dep->Dep_Flags.set(DI_UNVEC_MAC, mac);
  dep->Dep_Flags.remove(DI_UNVEC_MOVE | DI_UNVEC_ITER);
  dep->Dep_Flags.set(DI_UNVEC_DEP_TEMP, temp_reason);
  if (!unvec) return;
  VEC_Block_Edge(source, dep, DI_UNVEC_DEP_TEMP);
  VEC_Note_Decision(loop, MSG_DECIDE_UNVECTORIZABLE, DECISION_CARRIED_TEMP, source, target);
}

void add_flow_dependences(const QLOOP* loop, const TDEF* def, bit_set* visited) {
  for (const TUSE* use : def->reached_uses)
    if (is_in(loop, use)) {
      BITSET_Clear(visited);
      VEC_Flow_Dependence(loop, def, use, false, visited);
    }
}

// ---- What the loop leaves in its temps

void note_uses_after_loop(const QLOOP* loop, const TDEF* def) {
  for (const TUSE* use : def->reached_uses)
    if (!is_in(loop, use)) VTEMP_Info_Of(def->value())->live_out = true;
}

bool may_keep_old_value(const OPER* op) {
  return op->is(OP_SLCT_EQT, OP_SLCT_REL) && (op->dest() == op->if_true() || op->dest() == op->if_false());
}

// `settled` gets the temps of which one definition already tells whether they are conditional.
void note_definition(const QLOOP* loop, const TDEF* def, bit_set* settled) {
  VTEMP_INFO* info = VTEMP_Info_Of(def->value());
  const bool always = VEC_Block_Runs_Always(loop, def->stat->bblock) && !may_keep_old_value(def->stat->oper);
  if (always || VEC_Single_Def_Temp(loop, info->temp)) {
    info->cond_def = !always;
    TEMP_Set_Add(settled, info->temp);
  }
  if (!info->def_blocks) info->def_blocks = BBLOCK_Set_New_Sparse(VEC_Pools().per_loop);
  BBLOCK_Set_Add(info->def_blocks, def->stat->bblock);
  note_uses_after_loop(loop, def);
}

bool is_defined_on_every_path(const QLOOP* loop, const VTEMP_INFO* info) {
  if (loop->info->loop_exit && !BBLOCK_Set_Contains(info->def_blocks, loop->header)) return false;
  BITSET_Unite(VEC_Dep_Walk_Fresh_Visited(), info->def_blocks);
  return VEC_No_Path_To_Header(loop->info->latch_block);
}

void mark_conditional_definitions(QLOOP* loop, const bit_set* settled) {
  for (VTEMP_INFO* info : loop->info->temp_infos) {
    if (!info->def_blocks) continue;
    const bool lives_on_from_several = info->live_out && BITSET_Count(info->def_blocks) > 1;
    if (loop->info->loop_exit && lives_on_from_several && BBLOCK_Set_Contains(info->def_blocks, loop->header))
      info->exit_two_def = loop->info->gen_all_0_mask = true;

    if (TEMP_Set_Member(settled, info->temp) || info->vtemp_class == VTEMP_INDUCTION) continue;
    info->cond_def = !is_defined_on_every_path(loop, info);
    if (info->cond_def && lives_on_from_several) info->two_cond_def = loop->info->has_2_cond_def = true;
  }
}

// ---- Messages

bool is_call(const VSTAT* vstat) { return vstat->is(VS_CALL, VS_TCALL, VS_READ, VS_WRITE); }

void report_once(const QLOOP* loop, VSTAT* vstat, int message, const char* name = nullptr) {
  if (!std::exchange(vstat->dep_reported, true))
    report_loop_vector_diag(loop, message, VEC_Vstat_Position(vstat), name);
}

void report_memory_dependence(const QLOOP* loop, VSTAT* source, const DEP_INFO* dep) {
  VSTAT* writer = dep->has(DEF_REF_MEM | DEF_DEF_MEM) ? source : dep->target;
  const char* name = VEC_Memory_Symbol_Name(writer->oper());
  const bool is_known =
      dep->has(DI_DEFINITE_CARRIED) || dep->has(source->isn < dep->target->isn ? DI_SUCC_CARRIED : DI_PRED_CARRIED);
  if (is_known)
    report_once(loop, writer, name ? MSG_UNVECTORIZABLE_DEPENDENCY : MSG_UNVECTORIZABLE_UNNAMED_DEPENDENCY, name);
  else
    report_once(loop, writer, MSG_DEPENDENCY_UNKNOWN, name ? name : " ");
}

}  // namespace

void VEC_Note_Decision(const QLOOP* loop, int message, dep_decision decision, const VSTAT* first, const VSTAT* second) {
  if (P1OPT_report_diag_vector < first_debug_level) return;
  std::string text = format_text("p2vec/vec_dep_anal:%d (STAT #%d", decision, first->stat->number);
  if (second) text += format_text("->#%d", second->stat->number);
  text += ")\n";
  if (text.size() > longest_note) text.resize(longest_note);
  report_loop_vector_diag(loop, message, VEC_Vstat_Position(first), text.c_str());
}

void VEC_Dependence_Analysis(QLOOP* loop) {
  pool_mark_record mark;
  pool_save_mark(VEC_Pools().dependence, &mark);
  VEC_Dep_Walks_Enter(loop, VEC_Pools().dependence);
  // A loop that is forced has no dependences, but its last values are still wanted.
  const bool with_edges = !VEC_Is_Forced(loop);
  bit_set* settled = TEMP_Set_New_Sparse(VEC_Pools().dependence);
  bit_set* visited = STAT_Set_New_Sparse(VEC_Pools().dependence);
  if (with_edges) VDIS_Find_Safe_Loads(loop);

  for (VSTAT* vstat : loop->info->vstats()) {
    const STAT* stat = vstat->stat;
    if (VEC_Is_Fence(stat)) note_uses_after_loop(loop, stat->tdefs[0]);
    if (vstat->is(VS_NOP)) continue;
    for (const TDEF* def : stat->tdefs) note_definition(loop, def, settled);
    if (!with_edges) continue;
    for (const TDEF* def : stat->tdefs) {
      add_flow_dependences(loop, def, visited);
      VEC_Dep_Walk_Fresh_Visited();
      VEC_Add_Temp_Dependences(vstat, VTEMP_Info_Of(def->value()), vstat);
    }
    if (OPER_Is_Memref(stat->oper) || OPER_Is_Call(stat->oper)) VEC_Memory_Dependences(loop, vstat);
  }
  if (with_edges) VEC_Invariant_Location_Dependences(loop);
  mark_conditional_definitions(loop, settled);
  pool_restore_mark(VEC_Pools().dependence, mark);
}

void VEC_Report_Dependences(QLOOP* loop) {
  if (loop->info->no_message || loop->first_child) return;
  for (VSTAT* source : loop->info->vstats())
    for (const DEP_INFO* dep : source->deps) {
      if (!dep->has(DI_UNVEC_DEP) || (is_call(source) && is_call(dep->target))) continue;
      if (dep->has(DI_MEMORY_KINDS)) report_memory_dependence(loop, source, dep);
      if (dep->has(DI_UNVEC_DEP_TEMP))
        report_once(loop, dep->has(DEF_REF_TEMP | DEF_DEF_TEMP) ? source : dep->target,
                    MSG_UNVECTORIZABLE_UNNAMED_DEPENDENCY);
    }
}
