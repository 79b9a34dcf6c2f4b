// Decides how two memory statements of a loop relate: by their variables, their subscripts and their whole addresses.
#include <algorithm>
#include <initializer_list>

#include "diophantine/diophantine.h"
#include "disamb/derivation.h"
#include "disamb/disamb.h"
#include "intrin/intrin.h"
#include "p2vec/analysis/vec_disamb.h"
#include "symtab/var.h"

namespace {

constexpr dep_mem_flags address_classes = DI_LOOP_CONST_ADRS | DI_INDEXED_ADRS | DI_UNKNOWN_ADRS;
constexpr dep_mem_flags conflict_flags = DI_NO_CONFLICT | DI_DEFINITE_CONFLICT | DI_POSSIBLE_CONFLICT;
constexpr dep_mem_flags reuse_flags = DI_PRED_USED | DI_SUCC_USED | DI_UNUSABLE;
constexpr dep_mem_flags uncertain_direction = DI_COND_CARRIED | DI_UNKNOWN_CARRIED;
constexpr dep_mem_flags carried_flags =
    uncertain_direction | DI_DEFINITE_CARRIED | DI_NO_CARRIED | DI_PRED_CARRIED | DI_SUCC_CARRIED;

// The first of `choices` that `flags` has, or none.
dep_mem_flags first_of(dep_mem_flags flags, std::initializer_list<dep_mem_flag> choices) {
  for (dep_mem_flag choice : choices)
    if (flags.has(choice)) return choice;
  return {};
}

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

// A subscript of C may run past its row into the next one, so only the last subscript may tell the two apart, and
// only while the others stay where they are: then the two lie exactly the last subscripts' distance apart.
bool only_last_subscripts_move(const derivation* of_a, const derivation* of_b, const QLOOP* loop) {
  for (int i = 0; i + 1 < of_a->iinfo_nodes.size(); ++i) {
    const SUM *x = of_a->iinfo_nodes[i].absolute_index, *y = of_b->iinfo_nodes[i].absolute_index;
    if (!DE_Sums_Equal(x, y) || !VDIS_Sum_Invariant(loop, x)) return false;
  }
  return true;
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
  if (!only_last_subscripts_move(of_a, of_b, loop)) return false;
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

bool dimension_verdict::add(const pair_answer& r, bool nodep) {
  const dep_mem_flags flags = r.flags;
  if (flags.has(DI_NO_OVERLAP)) return false;
  if ((flags.has(DI_NO_CONFLICT) && seen_.has(DI_NO_CARRIED)) ||
      (flags.has(DI_NO_CARRIED) && seen_.has(DI_NO_CONFLICT)))
    return false;
  nodep_ |= nodep;
  beyond_strip_ |= r.beyond_strip;
  const bool fixed = flags.has(DI_LOOP_CONST_ADRS);
  seen_.add(first_of(flags, {DI_NO_CONFLICT, DI_DEFINITE_CONFLICT, DI_POSSIBLE_CONFLICT}));
  if (const dep_mem_flags carried = first_of(flags, {DI_NO_CARRIED, DI_PRED_CARRIED, DI_SUCC_CARRIED});
      !carried.empty())
    seen_.add(carried);
  else if (!fixed)
    seen_.add(DI_UNKNOWN_CARRIED);
  if (flags.has(DI_PRED_USED) && !fixed)
    seen_.add(DI_PRED_USED);
  else if (flags.has(DI_SUCC_USED) && !fixed)
    seen_.add(DI_SUCC_USED);
  else if (!(flags.has(DI_DEFINITE_CARRIED) && fixed))
    seen_.add(DI_UNUSABLE);
  return true;
}

dep_mem_flags dimension_verdict::verdict() const {
  dep_mem_flags d = DI_POSSIBLE_OVERLAP;
  d.set(DI_NODEP_SPECIFIED, nodep_);
  d.add(first_of(seen_, {DI_NO_CONFLICT, DI_POSSIBLE_CONFLICT}));
  if (!d.has(conflict_flags)) d.add(DI_DEFINITE_CONFLICT);
  if (seen_.has(DI_NO_CARRIED) || seen_.has_all(DI_PRED_CARRIED | DI_SUCC_CARRIED))
    d.add(DI_NO_CARRIED);
  else
    d.add(first_of(seen_, {DI_UNKNOWN_CARRIED, DI_PRED_CARRIED, DI_SUCC_CARRIED}));
  if (!d.has(carried_flags)) d.add(DI_UNKNOWN_CARRIED);
  const dep_mem_flags reuse = seen_ & reuse_flags;
  if (reuse.has(DI_UNUSABLE))
    d.add(DI_UNUSABLE);
  else if (reuse == DI_PRED_USED || reuse == DI_SUCC_USED)
    d.add(reuse);
  return d;
}

dep_mem_flags VDIS_Merge_Verdicts(dep_mem_flags d, dep_mem_flags w) {
  dep_mem_flags answer = w;
  answer.remove(conflict_flags | reuse_flags | carried_flags);
  answer.add(d.has(DI_NO_CONFLICT) ? dep_mem_flags(DI_NO_CONFLICT) : w & conflict_flags);
  auto only_in_d = [&](dep_mem_flag flag) { return d.has(flag) && !w.has(flag); };
  answer.add(only_in_d(DI_PRED_USED)   ? dep_mem_flags(DI_PRED_USED)
             : only_in_d(DI_SUCC_USED) ? dep_mem_flags(DI_SUCC_USED)
                                       : w & reuse_flags);
  answer.add(d.has(DI_NO_CARRIED) || w.has(DI_NO_CARRIED) ? dep_mem_flags(DI_NO_CARRIED)
             : only_in_d(DI_PRED_CARRIED)                 ? dep_mem_flags(DI_PRED_CARRIED)
             : only_in_d(DI_SUCC_CARRIED)                 ? dep_mem_flags(DI_SUCC_CARRIED)
                                                          : w & carried_flags);
  return answer;
}

dep_mem_flags VDIS_Reference_Pair_Test(const STAT* a, const STAT* b, QLOOP* loop) {
  if (DIS_Refs_Disjoint(a->oper, b->oper)) return VDIS_NO_DEPENDENCE;
  const name_verdict by_name = VDIS_Name_Rules(a, b);
  if (by_name.independent) return VDIS_NO_DEPENDENCE;
  auto nodep = [&](const pair_answer& r) {
    return is_open_to_ivdep(r) && (VDIS_Strict_Ivdep(loop) || by_name.complex_value);
  };
  auto note_safe_loads = [&](const pair_answer& r) {
    if (r.VDIS_safe_loads) a->vstat->safe_load = b->vstat->safe_load = true;
  };

  VDIS_pair_test.block_a = a->bblock;
  VDIS_pair_test.block_b = b->bblock;
  const derivation *of_a = a->oper->derivation(), *of_b = b->oper->derivation();
  dep_mem_flags d;
  dimension_verdict subscripts;
  if (subscripts_are_comparable(a->oper, b->oper, loop)) {
    // A subscript counts elements, so one element is its extent.
    for (int i = 0; i < of_a->iinfo_nodes.size(); ++i) {
      VDIS_Sum_Pair_Test(loop, of_a->iinfo_nodes[i].absolute_index, of_b->iinfo_nodes[i].absolute_index, 1, 1);
      const pair_answer r = VDIS_pair_test.found;
      note_safe_loads(r);
      if (!subscripts.add(r, nodep(r))) return VDIS_NO_DEPENDENCE;
    }
    d = subscripts.verdict();
  }
  if (are_different_members(a->oper, b->oper)) return d;

  VDIS_Sum_Pair_Test(loop, of_a->address, of_b->address, of_a->size, of_b->size);
  const pair_answer w = VDIS_pair_test.found;
  note_safe_loads(w);
  dep_mem_flags whole = w.flags;
  dep_mem_flags beyond_class = d;
  beyond_class.remove(address_classes);
  if (d.has(DI_NODEP_SPECIFIED) || (beyond_class.empty() && nodep(w))) whole.add(DI_NODEP_SPECIFIED);
  dep_mem_flags answer = d.empty() ? whole : VDIS_Merge_Verdicts(d, whole);

  // Strips run one after the other, but only as long as the loop is neither divided nor packed.
  if ((w.beyond_strip || subscripts.beyond_strip()) && !loop->first_child) {
    loop->info->needs_whole_strips = true;
    return VDIS_NO_DEPENDENCE;
  }
  // Two that meet neither within an iteration nor across iterations never meet.
  if (answer.has(DI_NO_CONFLICT) && answer.has(DI_NO_CARRIED)) return VDIS_NO_DEPENDENCE;
  // A value that passes from a store to a load without going through memory must keep its kind.
  if (answer.has(DI_DEFINITE_CARRIED) && TC_Is_Float(a->oper->type()) != TC_Is_Float(b->oper->type()))
    return VDIS_ASSUMED_DEPENDENCE;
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
