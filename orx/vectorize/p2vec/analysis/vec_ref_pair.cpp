// Decides how two memory statements of a loop relate: by their variables, their subscripts and their whole addresses.
#include <algorithm>

#include "diophantine/diophantine.h"
#include "disamb/derivation.h"
#include "disamb/disamb.h"
#include "intrin/intrin.h"
#include "p2vec/analysis/vec_disamb.h"
#include "symtab/var.h"

namespace {

constexpr dep_mem_flags conflict_flags = DI_NO_CONFLICT | DI_DEFINITE_CONFLICT | DI_POSSIBLE_CONFLICT;
constexpr dep_mem_flags uncertain_direction = DI_COND_CARRIED | DI_UNKNOWN_CARRIED;
constexpr dep_mem_flags both_directions = uncertain_direction | DI_DEFINITE_CARRIED;
constexpr dep_mem_flags carried_flags = both_directions | DI_NO_CARRIED | DI_PRED_CARRIED | DI_SUCC_CARRIED;

// The ways of meeting that no test has ruled out so far. Two accesses meet only if all their subscripts do at once.
struct Meetings {
  void narrow(const pair_answer& answer) {
    together &= !answer.flags.has(DI_NO_CONFLICT);
    forward &= answer.flags.has(both_directions | DI_PRED_CARRIED);
    backward &= answer.flags.has(both_directions | DI_SUCC_CARRIED);
    beyond_strip |= answer.beyond_strip;
  }

  bool any() const { return together || forward || backward; }

  dep_mem_flags applied_to(dep_mem_flags flags) const {
    if (!together) {
      flags.remove(conflict_flags);
      flags.add(DI_NO_CONFLICT);
    }
    if (!forward || !backward) {
      flags.remove(carried_flags);
      flags.add(forward ? DI_PRED_CARRIED : backward ? DI_SUCC_CARRIED : DI_NO_CARRIED);
    }
    return flags;
  }

  bool together = true;
  bool forward = true;
  bool backward = true;
  bool beyond_strip = false;
};

bool is_open_to_ivdep(const pair_answer& answer) {
  return answer.flags.has(uncertain_direction) || answer.VDIS_far_successor;
}

// Where the array starts, as far as the access tells; null when its subscripts do not say which element is meant.
const SUM* array_start(const OPER* op) {
  const Span<iinfo_node> subscripts = op->derivation()->iinfo_nodes;
  const SUM* start = op->derivation()->address;
  for (const iinfo_node& node : subscripts) {
    // LLVM writes a walk through a whole matrix as a[0][k], with k beyond the row.
    if (&node != &subscripts.back() && node.absolute_index->is_constant()) return nullptr;
    std::vector<SUM_PAIR> stride(node.stride->pairs.begin(), node.stride->pairs.end());
    for (SUM_PAIR& pair : stride) pair.coefficient >>= op->subscript_shift();
    const SUM* skipped = DE_Multiply_Sums(DERIV_scratch_pool, DE_UNLIMITED, DE_Make_Sum(DERIV_scratch_pool, stride),
                                          node.absolute_index);
    start = DE_Subtract_Sums(DERIV_scratch_pool, DE_UNLIMITED, start, skipped);
  }
  return start;
}

// A template stands for every array of its type, so the variable alone does not show that the array is the same.
bool subscripts_are_comparable(const OPER* a, const OPER* b, const QLOOP* loop) {
  const derivation *of_a = a->derivation(), *of_b = b->derivation();
  if (!DIS_compare_subscripts || a->var() != b->var() || of_a->size < DIS_WORD_BYTES || of_a->size != of_b->size)
    return false;
  if (of_a->iinfo_nodes.size() < 2 || of_a->iinfo_nodes.size() != of_b->iinfo_nodes.size()) return false;
  if (!std::equal(of_a->iinfo_nodes.begin(), of_a->iinfo_nodes.end(), of_b->iinfo_nodes.begin(),
                  [](const iinfo_node& x, const iinfo_node& y) { return DE_Sums_Equal(x.stride, y.stride); }))
    return false;
  ScratchSums intermediates;
  const SUM *start_a = array_start(a), *start_b = array_start(b);
  return start_a && start_b && DE_Sums_Equal(start_a, start_b) && VDIS_Sum_Invariant(loop, start_a);
}

// Two records of one type are the same or apart. Those of different types may lie at any distance.
bool are_different_members(const OPER* a, const OPER* b) {
  const VAR *var_a = a->var(), *var_b = b->var();
  return var_a->parent && var_b->parent && VAR_Outermost(var_a) == VAR_Outermost(var_b) &&
         DIS_Fields_Disjoint(var_a->pack, var_b->pack, var_a, var_b, DIS_Access_Size(a), DIS_Access_Size(b));
}

bool passes_arguments_in_memory(const STAT* call) { return call->oper->args() != ARGS_REGS; }

}  // namespace

dep_mem_flags VDIS_Reference_Pair_Test(const STAT* a, const STAT* b, QLOOP* loop) {
  if (DIS_Refs_Disjoint(a->oper, b->oper) || are_different_members(a->oper, b->oper)) return VDIS_NO_DEPENDENCE;
  const name_verdict by_name = VDIS_Name_Rules(a, b);
  if (by_name.independent) return VDIS_NO_DEPENDENCE;

  const derivation *of_a = a->oper->derivation(), *of_b = b->oper->derivation();
  const pair_answer whole =
      VDIS_Sum_Pair_Test(loop, {of_a->address, of_a->size, a->bblock}, {of_b->address, of_b->size, b->bblock});
  // A value that passes from a store to a load without going through memory must keep its kind.
  if (whole.flags.has(DI_DEFINITE_CARRIED) && TC_Is_Float(a->oper->type()) != TC_Is_Float(b->oper->type()))
    return VDIS_ASSUMED_DEPENDENCE;
  if (whole.VDIS_safe_loads) a->vstat->safe_load = b->vstat->safe_load = true;

  Meetings meetings;
  meetings.narrow(whole);
  bool open_to_ivdep = is_open_to_ivdep(whole);
  if (meetings.any() && subscripts_are_comparable(a->oper, b->oper, loop)) {
    open_to_ivdep = false;
    for (int i = 0; i < of_a->iinfo_nodes.size(); ++i) {
      const pair_answer subscript = VDIS_Sum_Pair_Test(loop, {of_a->iinfo_nodes[i].absolute_index, 1, a->bblock},
                                                       {of_b->iinfo_nodes[i].absolute_index, 1, b->bblock});
      meetings.narrow(subscript);
      open_to_ivdep |= is_open_to_ivdep(subscript);
    }
  }
  // Strips run one after the other, but only as long as the loop is neither divided nor packed.
  if (meetings.beyond_strip && !loop->first_child) {
    loop->info->needs_whole_strips = true;
    return VDIS_NO_DEPENDENCE;
  }
  if (!meetings.any()) return VDIS_NO_DEPENDENCE;
  dep_mem_flags answer = meetings.applied_to(whole.flags);
  answer.set(DI_NODEP_SPECIFIED, open_to_ivdep && (VDIS_Strict_Ivdep(loop) || by_name.complex_value));
  return answer;
}

dep_mem_flags VDIS_Call_Memory_Test(const VSTAT* /*access*/, const VSTAT* call_vstat, const QLOOP* /*loop*/) {
  const STAT* call = call_vstat->stat;
  const builtin_kind builtin = INTRIN_Kind(STAT_Callee(call));
  const bool harmless = builtin != bfk_none && INTRIN_Has_Vector_Variant(builtin) && !passes_arguments_in_memory(call);
  return harmless ? VDIS_NO_DEPENDENCE : VDIS_ASSUMED_DEPENDENCE;
}

dep_mem_flags VDIS_Call_Pair_Test(const STAT* a, const STAT* b, const QLOOP* /*loop*/) {
  const bool unknown = INTRIN_Kind(STAT_Callee(a)) == bfk_none || INTRIN_Kind(STAT_Callee(b)) == bfk_none;
  return unknown || (passes_arguments_in_memory(a) && passes_arguments_in_memory(b)) ? VDIS_ASSUMED_DEPENDENCE
                                                                                     : VDIS_NO_DEPENDENCE;
}
