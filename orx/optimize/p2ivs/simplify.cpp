// Strength reduction: replaces the linear functions of a loop's counters by counters of their own. This file decides
// which functions are needed, and which of them can share a temp.

#include <algorithm>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2dcr/dcr.h"
#include "p2ivs/ivs.h"
#include "p2mem/levels.h"
#include "symtab/pack.h"
#include "symtab/var.h"
#include "util/pool_allocator.h"

namespace {

constexpr uint64_t largest_shared_distance = 0x7fff;

bool are_near(int64_t a, int64_t b) {
  return uint64_t(std::max(a, b)) - uint64_t(std::min(a, b)) <= largest_shared_distance;
}

bool is_constant(const SUM* sum, int64_t n) { return sum->is_constant() && sum->constant() == n; }

DTYPE dtype_of_derived(const BasicVariable& variable, const Base& base) {
  if (!base.wide) return DTYPE_SI32;
  const bool counts_addresses = P2OPT_ivs_preserve_expression_data_type && DTYPE_Is_Pointer(variable.temp->dtype) &&
                                is_constant(base.function.coefficient, 1);
  return counts_addresses || IVS_Pointer_Term(base.function.offset) ? DTYPE_P64 : DTYPE_SI64;
}

// Walks back from what the loop must do to the functions that this takes.
class NeedWalk {
 public:
  explicit NeedWalk(LoopReduction& reduction) : reduction_(reduction) {}

  void run() {
    // A temp that the loop leaves behind is needed as it is: one that holds a function is set from its derived temp.
    for (STAT* stat : QLOOP_Stats(reduction_.loop)) {
      if (DCR_Is_Essential(stat)) visit(stat);
      for (const VALUE* defined : stat->oper->defs())
        if (is_result(defined)) need(defined);
    }
    while (!work_.empty()) {
      STAT* stat = work_.back();
      work_.pop_back();
      need_operands(stat);
    }
  }

 private:
  bool is_result(const VALUE* defined) const {
    const QLOOP* loop = reduction_.loop;
    if (!VALUE_Is_Temp(defined)) return false;
    for (const BBLOCK* exit : BBLOCK_table.members(loop->exits))
      for (const BBLOCK* after : exit->succs)
        if (!loop->contains(after) && TEMP_Set_Member(after->live_temps_in, VALUE_As_Temp(defined))) return true;
    return false;
  }

  void visit(STAT* stat) {
    // What vector and pseudo operations read keeps its own computation.
    const bool stops = OPER_Is_Pseudo(stat->oper) || OPER_Is_Vector(stat->oper);
    if (!stops && visited_.insert(stat).second) work_.push_back(stat);
  }

  void need(const VALUE* value) {
    if (!value || !needed_.insert(value).second) return;
    for (STAT* definer : reduction_.definitions.of(value)) {
      const auto function = reduction_.functions.find(definer);
      if (function == reduction_.functions.end()) {
        visit(definer);
        continue;
      }
      auto [base, derived] = function->second;
      base->used = derived->needed = true;
      derived->replaces.push_back(definer);
    }
  }

  // Subscripts only describe an access, and go away with it.
  void need_operands(STAT* stat) {
    const OPER* op = stat->oper;
    if (const auto access = reduction_.accesses.find(stat); access != reduction_.accesses.end()) {
      access->second->used = true;
      access->second->accesses.push_back(stat);
      need(op->value_in(SLOT_src1));
    } else if (op->is(OP_ALD, OP_AST)) {
      for (slot_id operand : {SLOT_src1, SLOT_base, SLOT_array_displacement, SLOT_offset}) need(op->value_in(operand));
    } else if (const auto comparison = reduction_.comparisons.find(stat); comparison != reduction_.comparisons.end()) {
      // What a rewritten comparison selects keeps its own computation.
      comparison->second->used = true;
    } else {
      for (const VALUE* operand : op->uses()) need(operand);
    }
  }

  LoopReduction& reduction_;
  // The walk is made for each loop: its sets take their nodes from a pool of their own.
  scoped_pool pool_{FREE_LIST_POOL};
  pool_hash_set<const STAT*> visited_{pool_hash_set<const STAT*>::allocator_type(pool_)};
  pool_hash_set<const VALUE*> needed_{pool_hash_set<const VALUE*>::allocator_type(pool_)};
  std::vector<STAT*> work_;
};

// The bases from which a group's address can be reached by adding something unchanging: from the whole address to the
// one that most groups can share.
std::vector<Base*> candidate_bases(BasicVariable& variable, const MemoryGroup& group) {
  std::vector<Base*> bases;
  auto add = [&](const SUM* offset) {
    bases.push_back(&IVS_Find_Or_Add_Base(variable, {group.address.coefficient, offset}, true));
  };
  const SUM* rest = group.address.offset;
  add(rest);
  if (const SUM_PAIR* pointer = IVS_Pointer_Term(rest)) {
    const SUM* alone = DE_Make_Term_Sum(IVS_pool, pointer->term);
    rest = IVS_Strip_Symbol(rest, alone);
    add(rest);
    if (!rest->is_constant()) add(alone);
  }
  if (!rest->is_constant()) add(DE_Make_Constant_Sum(IVS_pool, 0));
  return bases;
}

struct Choice {
  MemoryGroup* group;
  std::vector<Base*> bases;

  Base* whole() const { return bases.front(); }
  Base* split() const { return bases.back(); }

  void take(Base* base) const {
    group->base = base;
    base->used = true;
    const int64_t constant = group->address.offset->constant();
    if (base == whole()) base->smallest_constant = std::min(base->smallest_constant.value_or(constant), constant);
  }
};

// A needed temp replaces a computation, or serves an access or a comparison that is rewritten for it; without one the
// rewrite leaves the loop as it was.
bool rewrites_anything(const BasicVariable& variable) {
  for (const Base& base : variable.bases)
    for (const DerivedTemp& derived : base.derived)
      if (derived.needed) return true;
  return false;
}

// What a pass did to the routine's statements.
struct Changes {
  bool edited = false;
  bool sunk = false;
};

void simplify_loop(const QLOOP* loop, Changes& changes) {
  LoopReduction reduction(loop);
  IVS_Collect(reduction);
  changes.sunk |= reduction.sunk;
  if (reduction.variables.empty()) {
    changes.edited |= reduction.edited;
    return;
  }
  IVS_Mark_Needed(reduction);
  // Each step goes over all the variables before the next begins, so the statements that they place in the
  // pre-header come step by step.
  for (BasicVariable& variable : reduction.variables) IVS_Choose_Bases(variable);
  for (BasicVariable& variable : reduction.variables) IVS_Prepare_Comparisons(variable);
  // Left alone, an access keeps its address, and the functions that only it needs keep their computations.
  if (P2OPT_ivs_rewrite_mem_refs)
    for (BasicVariable& variable : reduction.variables) IVS_Rewrite_Memory_References(loop, variable);
  for (BasicVariable& variable : reduction.variables) IVS_Rewrite_Comparisons(variable);
  for (BasicVariable& variable : reduction.variables) {
    IVS_Rewrite(loop, variable);
    reduction.edited |= rewrites_anything(variable);
  }
  changes.edited |= reduction.edited;
}

}  // namespace

namespace {

// A load-time constant that is not yet a number stands in a sum as a factor of its own. The addresses of the frame's
// variables, and of those of an argument block, wait for the frame's layout, as they validly do in this phase; the
// variables of any other template packet are reached through pointers and have their offsets when made.
void require_factor(const LTCONST* ltconst) {
  switch (ltconst->lttype) {
    case LTCONST_RDECL:
    case LTCONST_auto_size:
    case LTCONST_plus:
    case LTCONST_minus: return;
    case LTCONST_var: {
      const PACK* pack = ltconst->var->pack;
      if (pack->alloc > ALLOC_TEMPLATE) internal_error("Unknown allocation.");
      // A frame variable is this routine's own: another's frame has no address here.
      require(pack->alloc != ALLOC_AUTO || pack->level == current_pool_level,
              "Not supported here until unseeded versions are available.");
      return require(pack->alloc != ALLOC_TEMPLATE || pack->parg_block, "Unresolved template var ltconst.");
    }
    case LTCONST_neg: internal_error("LTCONST_NEG is not currently supported.");
    case LTCONST_times: internal_error("LTCONST_TIMES is not currently supported.");
    default: internal_error("Unknown load-time constant type.");
  }
}

}  // namespace

const SUM* IVS_Value_Sum(VALUE* value, DTYPE dtype) {
  if (CONST_Is_Int(value)) return DE_Make_Constant_Sum(IVS_pool, signed_amount(value, dtype));
  if (const LTCONST* ltconst = VALUE_As_Ltconst(value)) {
    if (ltconst->value_resolved) return DE_Make_Constant_Sum(IVS_pool, ltconst->value);
    require_factor(ltconst);
  }
  return DE_Make_Factor_Sum(IVS_pool, DE_Factor_Temp(value));
}

const SUM_PAIR* IVS_Pointer_Term(const SUM* sum) {
  const SUM_PAIR* found = nullptr;
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    const Span<DE_FACTOR*> factors = pair.term->factors;
    const bool is_pointer =
        pair.coefficient == 1 && factors.size() == 1 && DTYPE_Is_Pointer(factors.front()->temp->dtype);
    if (is_pointer && std::exchange(found, &pair)) return nullptr;
  }
  return found;
}

const SUM* IVS_Strip_Symbol(const SUM* sum, const SUM* symbol) {
  const SUM* rest = DE_Subtract_Sums(IVS_pool, DE_UNLIMITED, sum, symbol);
  require(rest && rest->pairs.size() + 1 == sum->pairs.size(), "Diophantine expression failure.");
  return rest;
}

Base& IVS_Find_Or_Add_Base(BasicVariable& variable, LinearFunction function, bool wide) {
  for (Base& base : variable.bases)
    if (base.wide == wide && are_near(base.function.offset->constant(), function.offset->constant()) &&
        DE_Sums_Same_Variables(base.function.offset, function.offset) &&
        DE_Sums_Equal(base.function.coefficient, function.coefficient))
      return base;
  return variable.bases.emplace_back(Base{function, wide});
}

DerivedTemp& IVS_Find_Or_Add_Derived(const BasicVariable& variable, Base& base, LinearFunction function) {
  for (DerivedTemp& derived : base.derived)
    if (derived.function.offset->constant() == function.offset->constant()) return derived;
  DerivedTemp& derived = base.derived.emplace_back(DerivedTemp{function, dtype_of_derived(variable, base)});
  const bool same_width = DTYPE_Width(derived.dtype) == DTYPE_Width(variable.temp->dtype);
  if (same_width && is_constant(function.coefficient, 1) && is_constant(function.offset, 0))
    derived.temp = variable.temp;
  return derived;
}

DerivedTemp& IVS_Base_Derived(const BasicVariable& variable, Base& base) {
  const SUM* offset = base.function.offset;
  const int64_t constant = base.smallest_constant.value_or(base.largest_constant.value_or(offset->constant()));
  offset = DE_Add_Constant(IVS_pool, offset, constant - offset->constant());
  DerivedTemp& derived = IVS_Find_Or_Add_Derived(variable, base, {base.function.coefficient, offset});
  derived.needed = true;
  return derived;
}

void IVS_Mark_Needed(LoopReduction& reduction) { NeedWalk(reduction).run(); }

// A group prefers a base that exists anyway, then one that it shares, and only then a base of its own.
void IVS_Choose_Bases(BasicVariable& variable) {
  std::vector<Choice> choices;
  for (MemoryGroup& group : variable.groups)
    if (group.used) choices.push_back({&group, candidate_bases(variable, group)});
  auto for_undecided = [&](auto decide) {
    for (const Choice& choice : choices)
      if (!choice.group->base) decide(choice);
  };

  for_undecided([](const Choice& choice) {
    if (choice.whole()->used) return choice.take(choice.whole());
    ++choice.whole()->use_count;
  });
  for_undecided([](const Choice& choice) {
    if (choice.whole()->use_count >= 2) return choice.take(choice.whole());
    ++choice.split()->use_count;
  });
  for_undecided([](const Choice& choice) {
    if (choice.split()->use_count >= 2) choice.take(choice.split());
  });
  for_undecided([](const Choice& choice) {
    const auto in_use =
        std::find_if(choice.bases.begin(), choice.bases.end(), [](const Base* base) { return base->used; });
    choice.take(in_use != choice.bases.end() ? *in_use : choice.whole());
  });
}

void IVS_Prepare_Comparisons(BasicVariable& variable) {
  for (Comparison& comparison : variable.comparisons) {
    if (!comparison.used) continue;
    Base& base = IVS_Find_Or_Add_Base(variable, comparison.difference, true);
    const int64_t constant = comparison.difference.offset->constant();
    base.used = true;
    base.largest_constant = std::max(base.largest_constant.value_or(constant), constant);
    comparison.base = &base;
  }
}

void IVS_Simplify_Induction_Variables() {
  require_phase_info(INFO_DOM_Compute);
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  DerivationPools pools;
  DE_Init();
  Changes changes;
  for (const QLOOP* loop : routine_qloops_reversed()) {
    pool_rewind(IVS_pool);
    if (QLOOP_Has_Single_Entry(loop)) simplify_loop(loop, changes);
  }
  pool_release(IVS_pool);
  DE_Release_Tables();
  if (changes.edited) return invalidate_data_infos();
  // A second pass finds most counters already in place and only moves their increments down. The records of
  // definitions follow the order of the statements and go; the live temps stay.
  if (!changes.sunk) return;
  invalidate_tdu_infos();
  for (const phase_info* info : {&INFO_RTC_Compute, &INFO_TDU_Collect_Defining_Tdefs, &INFO_TDU_Collect_Using_Tdefs})
    invalidate_phase_info(*info);
}
