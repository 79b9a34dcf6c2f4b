// Recognises searches for an extreme:
//
//   if (x > f(m)) { m = v; ... }      where x = f(v)
//
// f is nothing, an absolute value, or the element at an index. The compared value then only ever grows, so the guarded
// block can be run once, behind the loop, for the iteration that wins.
#include <algorithm>
#include <array>
#include <initializer_list>

#include "const/const.h"
#include "diophantine/diophantine.h"
#include "disamb/deriv.h"
#include "il/dominators.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/idiom.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

namespace {

// Whether the comparison holds when its first operand is the greater one; none for one that does not order them.
std::optional<bool> holds_if_greater(comparison_code code) {
  if (code == CMP_GT || code == CMP_GE || code == CMP_GTNAN || code == CMP_GENAN) return true;
  if (code == CMP_LT || code == CMP_LE || code == CMP_LTNAN || code == CMP_LENAN) return false;
  return std::nullopt;
}

// One that spans more than a strip has no edge, but matters to an access that is put off until after the loop.
bool has_memory_dependence(const QLOOP* loop, const VSTAT* access) {
  if (loop->info->needs_whole_strips && !VDIS_Vstat_Invariant(loop, access)) return true;
  for (const VSTAT* vstat : loop->info->vstats())
    for (const DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_MEMORY_KINDS) && (vstat == access || dep->target == access)) return true;
  return false;
}

std::vector<VSTAT*> working_statements(const BBLOCK* block) {
  std::vector<VSTAT*> vstats;
  for (const STAT* stat : block->stats())
    if (!stat->vstat->is(VS_NOP)) vstats.push_back(stat->vstat);
  return vstats;
}

// A value as one statement reads it, traced back through the loop's copies.
struct Operand {
  Operand(const QLOOP* loop, const STAT* reader, VALUE* read) : value(read) {
    for (;;) {
      const STAT* stat = VEC_Only_Reaching_Stat(reader, value);
      definition = stat && loop->contains(stat->bblock) ? stat : nullptr;
      if (!definition || !definition->oper->is(OP_ASSIGN) || !IDIOM_Keeps_Value(definition->oper)) return;
      reader = definition;
      value = definition->oper->src1();
    }
  }

  bool is(operation_group group) const { return definition && definition->oper->is(group); }
  bool operator==(const Operand& other) const { return definition && definition == other.definition; }

  VALUE* value;
  const STAT* definition;  // the only one, if it is in the loop
};

// Of the definitions of a value that reach the reader, the only one made in the loop itself; null for none or two.
const STAT* IDIOM_Unique_Loop_Def(const QLOOP* loop, const STAT* reader, const VALUE* value) {
  const TUSE* use = VEC_Use_Of_Value(reader, value);
  const STAT* unique = nullptr;
  for (const TDEF* def : use ? use->reaching_defs : Span<TDEF* const>{}) {
    if (def->stat->bblock->qloop != loop) continue;
    if (unique) return nullptr;
    unique = def->stat;
  }
  return unique;
}

// The load that gives a value, through its copies; or null.
const VSTAT* IDIOM_Load_Of_Def(const Operand& value) { return value.is(OP_ALD) ? value.definition->vstat : nullptr; }

// The value that the search keeps and compares: the head's own, or the one that the chain hands to the comparison.
VALUE* IDIOM_Find_Compared_Value(const IdiomCandidate& candidate, const VSTAT* test) {
  const OPER* compare = test->oper();
  VALUE* kept = candidate.head->oper()->value_in(SLOT_dest);
  if (candidate.start->has(DEF_REF_MEM)) {
    if (!OPER_Is_Load(candidate.first()->oper())) internal_error("STAT is not LD, ALD, LD2, nor ALD2.");
  } else if (!candidate.start->has(DEF_REF_TEMP)) {
    internal_error("This dependency is not DEF_REF.");
  } else if (compare->src1() == kept || compare->src2() == kept) {
    return kept;
  }
  for (VALUE* comparand : {compare->src1(), compare->src2()})
    if (const TUSE* use = VEC_Use_Of_Value(test->stat, comparand))
      for (const TDEF* def : use->reaching_defs)
        if (def->stat->vstat && def->stat->vstat->idiom.in_chain) return comparand;
  internal_error("Max/Min value cannot be found.");
}

// The negation that `x > 0 ? x : -x` selects when x is not positive; null for any other statement.
const STAT* abs_select_negation(const STAT* stat) {
  const STAT* negation = stat->oper->is(OP_SLCT_REL) ? VEC_Only_Reaching_Stat(stat, stat->oper->if_false()) : nullptr;
  const bool matches = negation && negation->bblock == stat->bblock && negation->oper->is(OP_NEG) &&
                       IDIOM_Abs_Select_Of_Neg(negation->vstat) == stat->vstat;
  return matches ? negation : nullptr;
}

bool is_abs_select(const STAT* stat) { return abs_select_negation(stat); }

// The comparison that leads into a block which nothing else enters: the branch, or the select in
// `c = x > m ? 1 : 0;  d = c && invariant;  if (d != 0)`.
VSTAT* comparison_guarding(const QLOOP* loop, const BBLOCK* guarded) {
  const BBLOCK* block = BBLOCK_Only_Pred(guarded);
  if (!block || block->qloop != loop || !block->last_stat || !block->last_stat->vstat->is(VS_NORMAL)) return nullptr;
  const STAT* branch = block->last_stat;
  if (branch->oper->is(OP_IF_REL)) return branch->vstat;

  const STAT* both = branch->prev;
  if (!both || !both->prev || !VEC_Block_Runs_Always(loop, block) || BBLOCK_First_Succ(block) != guarded)
    return nullptr;
  const OPER *select = both->prev->oper, *conjunction = both->oper, *test = branch->oper;
  // The condition that the test is combined with is an invariant word.
  auto other_is_invariant_word = [&] {
    const VALUE* other = conjunction->operands()[conjunction->operands()[0] == select->dest()];
    return VEC_Is_Invariant(other) && DTYPE_Width(other->dtype) == 32;
  };
  const bool matches =
      select->is(OP_SLCT_REL) && CONST_Is_Int(select->if_true(), 1) && CONST_Is_Int(select->if_false(), 0) &&
      TDEF_Only_Use(both->prev->tdefs[0]) && conjunction->is(OP_GANDOR) && conjunction->logic() == LOGIC_AND &&
      conjunction->operands().size() == 2 && !conjunction->inverted()[0] && !conjunction->inverted()[1] &&
      conjunction->uses().contains(select->dest()) && TDEF_Only_Use(both->tdefs[0]) && other_is_invariant_word() &&
      test->is(OP_IF_EQT) && test->comparison() == CMP_NE && test->src1() == conjunction->dest() &&
      CONST_Is_Int(test->src2(), 0) && !both->vstat->unsupported && !branch->vstat->unsupported;
  return matches ? both->prev->vstat : nullptr;
}

// Whether only the last run of the statement in the guarded block leaves a trace. The head may read the members of the
// chain, which the walk has marked by the time it is asked.
bool can_run_once(const IdiomCandidate& candidate, const BBLOCK* guarded, const VSTAT* vstat) {
  const QLOOP* loop = candidate.loop;
  const VSTAT* head = candidate.head;
  const OPER* op = vstat->oper();
  if (!vstat->is(VS_NORMAL) || vstat->unsupported || vstat->idiom.consumed || OPER_Is_Branch(op)) return false;
  for (const VALUE* used : op->uses())
    if (VEC_Is_Induction(used) && !VEC_Index_Is_Plain(loop, used)) return false;
  if (vstat != head && OPER_Is_Memref(op) && has_memory_dependence(loop, vstat)) return false;
  if (OPER_Is_Store(op)) return VEC_Stat_Address_Invariant(vstat);

  for (const TDEF* def : VALUE_As_Temp(op->dest())->defining_tdefs)
    if (loop->contains(def->stat->bblock) && !VEC_Is_Fence(def->stat) && def->stat->bblock != guarded) return false;
  for (const DEP_INFO* dep : vstat->deps) {
    const VSTAT* target = dep->target;
    const bool stays_inside = target->block() == guarded && !(dep->has(DI_UNVEC_DEP) && dep->has(DEF_REF_TEMP));
    const bool reads_chain = vstat == head && target->idiom.in_chain && target->isn < head->isn;
    if (dep->has(DEF_REF_TEMP) && !stays_inside && !reads_chain) return false;
  }
  return true;
}

class Search {
 public:
  explicit Search(IdiomCandidate& candidate)
      : candidate_(candidate), loop_(candidate.loop), head_(candidate.head), guarded_(head_->block()) {}

  // Everything but what happens when the test fails, once the walk has found the test and the block that it guards.
  bool is_well_formed() {
    test_ = candidate_.if_vstat;
    if (!test_ || candidate_.assign_block != guarded_ || !has_plain_chain() || !is_counted_as_search()) return false;
    return passes_nan_by() && find_compared_values() && chain_is_private() && IDIOM_Owns_Variable(candidate_) &&
           assigns_compared_value() && can_run_once(candidate_, guarded_, head_);
  }

  // The members that compute what the test compares with the new value.
  Span<VSTAT* const> chain() const {
    const auto at = std::find(candidate_.members.begin(), candidate_.members.end(), test_);
    return {candidate_.members.data(), size_t(at - candidate_.members.begin())};
  }

  const VSTAT* test() const { return test_; }
  const BBLOCK* join() const { return BBLOCK_Only_Succ(guarded_); }
  const BBLOCK* other_successor() const {
    return assigns_if_false() ? BBLOCK_First_Succ(test_->block()) : BBLOCK_Second_Succ(test_->block());
  }

  // The test of a search that finds a value alone, whose block assigns nothing but it.
  VS_TYPE kind_of_test() const {
    const bool locates = by_index_ || (by_magnitude_ && magnitude_source_);
    return !locates && working_statements(guarded_).size() == 1 ? VS_MAXMIN : VS_MAXMIN_LOC;
  }

  void record(VS_TYPE of_test) const {
    if (!test_) internal_error("IF_REL VSTAT cannot be found.");
    if (!guarded_) internal_error("Assign block cannot be found.");
    // The chain ends at the comparison, which the head follows.
    if (std::count(chain().begin(), chain().end(), head_))
      internal_error("Assign statement is included IF_REL's block.");
    // A search loads the value that it compares, and its head may load it again: a third load has no place in it.
    const auto loads = std::count_if(candidate_.members.begin(), candidate_.members.end(),
                                     [](const VSTAT* member) { return OPER_Is_Load(member->oper()); });
    if (loads > 2) internal_error("Two ALD, LD, ALD2 or LD2 operations are existing in a macro");
    // The generator walks the group from its test on by this number.
    const int group = test_->isn + 1;
    for (VSTAT* member : chain()) {
      member->vs_type = VS_MAXMIN_INIT;
      member->maxmin_group = group;
    }
    test_->maxmin_group = group;
    for (const STAT* stat : guarded_->stats()) stat->vstat->maxmin_group = group;
    test_->vs_type = of_test;
    test_->running_value = running_value_;
    test_->assigns_if_false = assigns_if_false();
    for (VSTAT* vstat : working_statements(guarded_)) {
      vstat->vs_type = VS_MAXMIN_PARA;
      vstat->macro_next = test_;
    }
    head_->vs_type = by_index_ ? VS_MAXMIN_INDEX : by_magnitude_ ? VS_MAXMIN_ABS_VAL : VS_MAXMIN_VAL;
    // The head names what its value comes from: the value whose magnitude is compared, else the test.
    head_->macro_next = !by_index_ && by_magnitude_ && magnitude_source_ ? magnitude_source_ : test_;
    // The select of an absolute value in the chain runs with the search, whatever the head's value depends on.
    for (DEP_INFO* dep : head_->deps)
      if (dep->target->idiom.in_chain && dep->target->oper()->is(OP_SLCT_REL)) {
        dep->Dep_Flags.remove(DI_UNVEC_DEP);
        dep->target->dep_blocked = false;
      }
  }

 private:
  // The chain's counts: one test, which takes no value of the chain's with a minus sign or as a divisor.
  bool is_counted_as_search() const {
    const std::optional<IdiomCensus> census = IDIOM_Take_Census(candidate_);
    return census && IDIOM_Census_Family(candidate_, *census) == IDIOM_SEARCH;
  }

  bool assigns_if_false() const { return BBLOCK_First_Succ(test_->block()) != guarded_; }

  // Nothing but the test and the head follows the compared chain: the value of a member that the guarded block reads
  // is not computed in the loop.
  bool has_plain_chain() const {
    const size_t compared = chain().size();
    return compared + 2 == candidate_.members.size() && candidate_.members.back() == head_;
  }

  // The vector code passes over a NaN, whereas `if (!(x <= m))` takes it.
  bool passes_nan_by() const {
    const OPER* test = test_->oper();
    const bool takes_nan = TC_Is_Float(test->type()) && (test->comparison() > CMP_LE) != assigns_if_false();
    return !takes_nan || GLOB_fast_math;
  }

  // The kept value and the new one that the comparison reads; the screen above has made sure that there are two.
  bool find_compared_values() {
    const OPER* test = test_->oper();
    running_value_ = IDIOM_Find_Compared_Value(candidate_, test_);
    if (test_->stat->tuses.size() != 2) internal_error("Too many TUSE in IF_REL STAT.");
    new_value_ = test->src1() == running_value_ ? test->src2() : test->src1();
    if (!VEC_Use_Of_Value(test_->stat, new_value_))
      internal_error("Evaluated Temporary's TUSE cannot be found in STAT.");
    if (!IDIOM_Unique_Loop_Def(loop_, test_->stat, new_value_))
      internal_error("Evaluated value has more than two definitions.");
    return Operand(loop_, test_->stat, new_value_).definition;
  }

  // A member of the chain or the test; not the head, which the walk ends at as well.
  bool is_compared_member(const VSTAT* vstat) const { return vstat->idiom.in_chain && vstat->isn <= test_->isn; }

  // The chain is not run in the loop, so nothing else can have its values, and it can have none of the loop's.
  bool chain_is_private() const {
    for (const VSTAT* member : chain()) {
      const OPER* op = member->oper();
      if (!VEC_Control_Equivalent(member->block(), test_->block()) || VTEMP_Info_Of(op->dest())->live_out) return false;
      if (OPER_Is_Load(op) && !VEC_Block_Runs_Always(loop_, member->block())) return false;
      for (const DEP_INFO* dep : member->deps)
        if (dep->has(DEF_REF_TEMP) && !is_compared_member(dep->target)) return false;
      for (const TUSE* use : member->stat->tuses) {
        const STAT* source = VEC_Only_Reaching_Stat(member->stat, use->value());
        const bool is_own = use->value() == head_->oper()->value_in(SLOT_dest) ||
                            (source && loop_->contains(source->bblock) && is_compared_member(source->vstat));
        const bool is_read = !OPER_Is_Memref(op) || VEC_Reads_As_Operand(op, use->value());
        if (is_read && !is_own && !VEC_Is_Invariant(use->value())) return false;
      }
    }
    return true;
  }

  // Whether the chain's load reads, once the head has run, the element that `other` reads in this iteration.
  bool loads_same_element(const VSTAT* load, const Operand& other) const {
    if (!load->oper()->is(OP_ALD, OP_ALD2)) internal_error("The 2nd parameter is not ALD, nor ALD2.");
    const VSTAT* compared = IDIOM_Load_Of_Def(other);
    if (!compared) internal_error("The 1st parameter is not ALD, nor ALD2.");
    if (!compared || compared->oper()->type() != load->oper()->type() || !head_->oper()->is(OP_ASSIGN)) return false;
    if (has_memory_dependence(loop_, load) || has_memory_dependence(loop_, compared)) return false;

    ScratchSums intermediates;
    pool_record& pool = DERIV_scratch_pool;
    const SUM* address = load->oper()->derivation()->address;
    for (const auto [coefficient, term] : address->variable_pairs()) {
      const DE_FACTOR* factor = term->factors[0];
      if (term->factors.size() != 1 || factor->kind != DE_TDEF || !VEC_Is_Fence(factor->tdef->stat) ||
          factor->tdef->stat->bblock != loop_->header || factor->tdef->value() != head_->oper()->dest())
        continue;
      const SUM* change = DE_Subtract_Sums(pool, DE_UNLIMITED, DERIV_Of_Operand(head_->stat, head_->oper()->src1()),
                                           DE_Make_Term_Sum(pool, term));
      return DE_Sums_Equal(DE_Add_Sums(pool, DE_UNLIMITED, address, DE_Scale_Sum(pool, coefficient, change)),
                           compared->oper()->derivation()->address);
    }
    return false;
  }

  // The head may load the value again.
  bool head_assigns(const Operand& value) const {
    if (!head_->oper()->is(OP_ALD)) return value == Operand(loop_, head_->stat, head_->oper()->src1());
    return value.is(OP_ALD) && value.definition->oper->type() == head_->oper()->type() &&
           DE_Sums_Equal(value.definition->oper->derivation()->address, head_->oper()->derivation()->address) &&
           !has_memory_dependence(loop_, head_);
  }

  // Takes the chain's operations off the new value, from the outermost inwards. What remains is what the head assigns.
  bool assigns_compared_value() {
    Operand value(loop_, test_->stat, new_value_);
    for (int i = chain().size() - 1; i >= 0; --i) {
      const VSTAT* member = chain()[i];
      const OPER* op = member->oper();
      if (i == 0 && candidate_.is_in_memory())
        return op->is(OP_ALD) && op->type() == head_->oper()->type() && head_assigns(value);
      if (op->is(OP_ALD)) return by_index_ = loads_same_element(member, value) && only_computes_address(i);
      if ((op->is(OP_ASSIGN) && IDIOM_Keeps_Value(op)) || (op->is(OP_NEG) && IDIOM_Abs_Select_Of_Neg(member))) continue;

      if (!value.definition || value.definition->oper->word() != op->word()) return false;
      if (op->is(OP_FABS) || (is_abs_select(member->stat) && is_abs_select(value.definition))) {
        // The magnitude is taken of the one temp that the negation reads.
        if (!op->is(OP_FABS) && abs_select_negation(value.definition)->tuses.size() != 1)
          internal_error("Number of TUSE in NEG STAT is incorrect.");
        // What the magnitude is taken of: the operand of the FABS, or of the negation that the select chooses from.
        const STAT* magnitude = op->is(OP_FABS) ? value.definition : abs_select_negation(value.definition);
        if (!magnitude_source_)
          if (const STAT* source = IDIOM_Unique_Loop_Def(loop_, magnitude, magnitude->oper->src1()))
            magnitude_source_ = source->vstat;
        by_magnitude_ = true;
      } else if (!IDIOM_Keeps_Value(op)) {
        return false;
      }
      value = Operand(loop_, value.definition, value.definition->oper->src1());
    }
    return head_assigns(value);
  }

  bool only_computes_address(int members) const {
    return std::all_of(chain().begin(), chain().begin() + members,
                       [](const VSTAT* member) { return DERIV_Is_Linear(member->oper()); });
  }

  IdiomCandidate& candidate_;
  const QLOOP* loop_;
  VSTAT* head_;
  const BBLOCK* guarded_;
  VSTAT* test_ = nullptr;
  VALUE* running_value_ = nullptr;
  VALUE* new_value_ = nullptr;
  bool by_index_ = false;
  bool by_magnitude_ = false;
  VSTAT* magnitude_source_ = nullptr;
};

}  // namespace

// Both comparands are temps that the loop defines once, which the test orders.
bool IDIOM_Check_Compare(const QLOOP* loop, const VSTAT* test) {
  const OPER* op = test->oper();
  if (!holds_if_greater(op->comparison()).has_value() || op->src1() == op->src2()) return false;
  for (VALUE* comparand : {op->src1(), op->src2()})
    if (!VALUE_Is_Temp(comparand) || !IDIOM_Unique_Loop_Def(loop, test->stat, comparand)) return false;
  return true;
}

namespace {

// What the absolute value of the compared value is taken of: the operand of the chain's negation or absolute value, or
// of the one that computes a comparand in the loop.
const VALUE* magnitude_taken(const IdiomCandidate& candidate, const VSTAT* test) {
  const STAT* reader = candidate.abs_member ? candidate.abs_member->stat : nullptr;
  for (VALUE* comparand : {test->oper()->src1(), test->oper()->src2()}) {
    const STAT* def = reader ? nullptr : IDIOM_Unique_Loop_Def(candidate.loop, test->stat, comparand);
    if (def && def->oper->is(OP_FABS)) reader = def;
    if (const STAT* negation = def ? abs_select_negation(def) : nullptr) reader = negation;
  }
  return reader ? reader->oper->src1() : nullptr;
}

// A temp that a statement of the guarded block reads comes from the loop's indexes or from outside it, is compared by
// the test, is what the absolute value is taken of, is the head's result when the head has run, or is computed in the
// block before the statement: so the block computes the same when it runs once behind the loop.
bool reads_known_values(const IdiomCandidate& candidate, const BBLOCK* guarded, const VSTAT* test, const VSTAT* vstat) {
  const OPER* compare = test->oper();
  const VSTAT* head = candidate.head;
  const VALUE* magnitude_of = magnitude_taken(candidate, test);
  for (const TUSE* use : vstat->stat->tuses) {
    const VALUE* temp = use->value();
    if (VEC_Is_Induction(temp) || VEC_Is_Invariant(temp) || temp == compare->src1() || temp == compare->src2() ||
        (magnitude_of && temp == magnitude_of) || (vstat->isn > head->isn && temp == head->oper()->value_in(SLOT_dest)))
      continue;
    for (const TDEF* def : use->reaching_defs)
      if (def->stat->bblock != guarded || !def->stat->vstat || def->stat->vstat->isn >= vstat->isn) return false;
  }
  return true;
}

bool is_indexed_or_fixed(const VALUE* part) { return VEC_Is_Invariant(part) || VEC_Is_Induction(part); }

bool has_dependence(const VSTAT* vstat, dep_flags kinds) {
  for (const DEP_INFO* dep : vstat->deps)
    if (dep->has(kinds)) return true;
  return false;
}

// The kinds of statement that the block may hold besides the head: loads of an element that the index or nothing
// moves, stores to one place, and arithmetic, none of which spans a dependence that keeps the loop scalar.
bool is_assignable(const IdiomCandidate& candidate, const BBLOCK* guarded, const VSTAT* test, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (vstat->unsupported || has_dependence(vstat, DI_UNVEC_DEP)) return false;
  switch (op->group()) {
    case OP_ALD:
    case OP_ALD2:
    case OP_LD:
    case OP_LD2: {
      // The base stays put; an index may move the element.
      const VALUE* base = op->value_in(SLOT_base);
      for (slot_id slot : {SLOT_offset, SLOT_array_displacement})
        if (const VALUE* part = op->value_in(slot); part && !is_indexed_or_fixed(part)) return false;
      return (!base || VEC_Is_Invariant(base)) && !has_dependence(vstat, DI_MEMORY_KINDS);
    }
    case OP_AST:
    case OP_AST2:
    case OP_ST:
    case OP_ST2:
      return VEC_Stat_Address_Invariant(vstat) && reads_known_values(candidate, guarded, test, vstat) &&
             !has_dependence(vstat, DI_MEMORY_KINDS);
    default:
      return op->is(OP_ASSIGN, OP_CONV, OP_FIX, OP_ILFLOAT, OP_COMB, OP_GETHI, OP_GETLO, OP_NEG, OP_GADD, OP_GIMUL,
                    OP_GFMUL, OP_DIV, OP_EQT, OP_REL, OP_SHIFT, OP_GBANDOR, OP_GBXOROP, OP_FABS) &&
             reads_known_values(candidate, guarded, test, vstat);
  }
}

}  // namespace

// The head's block, when the test leads into it and nothing else does, and the rest of it can be run once behind the
// loop. The head itself is screened once the walk has found the chain.
BBLOCK* IDIOM_Find_Assign_Block(const IdiomCandidate& candidate, const VSTAT* test) {
  const VSTAT* head = candidate.head;
  BBLOCK* guarded = head->block();
  if (!head->oper()->is(OP_ASSIGN, OP_ST, OP_ST2, OP_AST, OP_AST2) ||
      comparison_guarding(candidate.loop, guarded) != test || guarded->qloop != candidate.loop ||
      !BBLOCK_Only_Succ(guarded))
    return nullptr;
  for (const VSTAT* vstat : working_statements(guarded))
    if (vstat != head && (!is_assignable(candidate, guarded, test, vstat) || !can_run_once(candidate, guarded, vstat)))
      return nullptr;
  return guarded;
}

bool IDIOM_Recognize_Search(IdiomCandidate& candidate) {
  Search search(candidate);
  if (!search.is_well_formed() || search.other_successor() != search.join()) return false;
  search.record(search.kind_of_test());
  return true;
}

// ---- A maximum and a minimum of the same values, kept side by side:
//
//   D:  if (L < O) goto A; else goto E        A:  L = O;  goto J
//   E:  if (W > O) W = O;  or  W = W > O ? O : W;  or  W = fmin(W, O)          J:  ...
//
// While the two start out equal, a value that passes the one cannot pass the other, so the else costs nothing: each
// becomes a reduction of its own, the second generated under the first's mask.

namespace {

// Of the four comparisons that order their operands, whether it holds when `left` is the greater; none for another
// comparison, or one that does not read `left`.
std::optional<bool> holds_if_greater_on_left(const OPER* test, const VALUE* left) {
  const comparison_code code = test->comparison();
  if (code != CMP_GT && code != CMP_GE && code != CMP_LT && code != CMP_LE) return std::nullopt;
  const bool greater = code == CMP_GT || code == CMP_GE;
  if (test->src1() == left) return greater;
  if (test->src2() == left) return !greater;
  return std::nullopt;
}

const STAT* only_reaching_def(const STAT* reader, const VALUE* value) {
  const TUSE* use = VEC_Use_Of_Value(reader, value);
  return use && use->reaching_defs.size() == 1 ? use->reaching_defs[0]->stat : nullptr;
}

std::array<const VALUE*, 3> address_operands(const OPER* op) {
  return {op->value_in(SLOT_base), op->value_in(SLOT_offset),
          op->value_in(op->has(SLOT_index) ? SLOT_machine_displacement : SLOT_array_displacement)};
}

bool is_address_operand(const OPER* load, const VALUE* value) {
  const std::array<const VALUE*, 3> operands = address_operands(load);
  return std::find(operands.begin(), operands.end(), value) != operands.end();
}

// The only statements in the loop that assign the temp are `assignment` and the loop's fences; and the only ones that
// read what `assignment` gives are `readers`. Anything else would see a value that the vector code never makes.
bool keeps_to(const QLOOP* loop, const VSTAT* assignment, std::initializer_list<const VSTAT*> readers) {
  for (const TDEF* def : VALUE_As_Temp(assignment->oper()->dest())->defining_tdefs)
    if (loop->contains(def->stat->bblock) && !VEC_Is_Fence(def->stat) && def->stat != assignment->stat) return false;
  for (const DEP_INFO* dep : assignment->deps)
    if (dep->has(DEF_REF_TEMP) && std::find(readers.begin(), readers.end(), dep->target) == readers.end()) return false;
  return true;
}

// Every dependence of the statement that keeps the loop scalar ends at `target`.
bool unvectorizable_only_into(const VSTAT* vstat, const VSTAT* target) {
  for (const DEP_INFO* dep : vstat->deps)
    if (dep->has(DI_UNVEC_DEP) && dep->target != target) return false;
  return true;
}

void unblock(VSTAT* vstat) {
  vstat->dep_blocked = false;
  for (DEP_INFO* dep : vstat->deps) dep->Dep_Flags.remove(DI_UNVEC_DEP);
}

// D, the block that compares the first extreme L with the new value O and assigns it in its first successor A.
struct FirstExtreme {
  VSTAT* test;
  VSTAT* assignment;  // in A: L = O, or L = the element that O was loaded from
  VSTAT* conversion;  // in A before that load, of the value that the previous iteration loaded; or null
  VALUE* variable;
  const VALUE* value;
  const STAT* value_def;
  const BBLOCK* join;
  bool keeps_maximum;
};

std::optional<FirstExtreme> first_extreme(const BBLOCK* d) {
  const STAT* branch = d->last_stat;
  if (!branch || !branch->oper->is(OP_IF_REL) || !branch->vstat || LIST_Length(d->succs) != 2) return std::nullopt;
  const BBLOCK* a = BBLOCK_First_Succ(d);
  const BBLOCK* e = BBLOCK_Second_Succ(d);
  // Nothing else may enter the two arms, which the vector code takes for D's alone.
  if (a->qloop != d->qloop || e->qloop != d->qloop || a == e || BBLOCK_Only_Pred(a) != d || BBLOCK_Only_Pred(e) != d)
    return std::nullopt;

  const std::vector<VSTAT*> vstats = working_statements(a);
  if (vstats.empty() || vstats.size() > 2) return std::nullopt;
  FirstExtreme first{};
  first.test = branch->vstat;
  first.assignment = vstats.back();
  const OPER* assignment = first.assignment->oper();
  if (vstats.size() == 1 ? !assignment->is(OP_ASSIGN, OP_ALD) : !assignment->is(OP_ALD)) return std::nullopt;
  if (first.test->unsupported || first.assignment->unsupported) return std::nullopt;
  first.variable = assignment->dest();
  if (vstats.size() == 2) {
    // The conversion is not generated, so that nothing may read what it computes.
    first.conversion = vstats[0];
    const OPER* conv = first.conversion->oper();
    const TUSE* use = conv->is(OP_CONV) ? VEC_Use_Of_Value(first.conversion->stat, conv->src1()) : nullptr;
    if (!use || use->reaching_defs.empty() || conv->dest() == first.variable ||
        is_address_operand(assignment, conv->dest()))
      return std::nullopt;
    for (const TDEF* def : use->reaching_defs)
      if (def->stat != first.assignment->stat) return std::nullopt;
    for (const TDEF* def : first.conversion->stat->tdefs)
      if (!def->reached_uses.empty() || VTEMP_Info_Of(def->value())->live_out) return std::nullopt;
  }

  const OPER* test = branch->oper;
  const std::optional<bool> greater = holds_if_greater_on_left(test, first.variable);
  if (!greater || !VALUE_Is_Temp(first.variable)) return std::nullopt;
  first.value = test->src1() == first.variable ? test->src2() : test->src1();
  first.value_def = only_reaching_def(branch, first.value);
  if (!first.value_def || first.value_def->bblock != d) return std::nullopt;
  const OPER* def = first.value_def->oper;
  const bool assigns_value = assignment->is(OP_ASSIGN) ? assignment->src1() == first.value
                                                       : OPER_Is_Load(def) && def->type() == assignment->type() &&
                                                             address_operands(def) == address_operands(assignment);
  first.join = BBLOCK_Only_Succ(a);
  if (!assigns_value || !first.join || first.join->qloop != a->qloop) return std::nullopt;
  // With L on the left, a greater comparison assigns the new value when it is less.
  first.keeps_maximum = !*greater;
  return first;
}

// E, the block that keeps the other extreme W of the same value.
struct SecondExtreme {
  VSTAT* statement;   // E's one statement
  VSTAT* assignment;  // W = O under E's test, or null
  const VALUE* variable;
  bool keeps_maximum;
};

std::optional<SecondExtreme> second_extreme(const FirstExtreme& first, const BBLOCK* e) {
  const std::vector<VSTAT*> vstats = working_statements(e);
  if (vstats.size() != 1) return std::nullopt;
  VSTAT* only = vstats[0];
  const OPER* op = only->oper();
  const VALUE* o = first.value;
  if (op->is(OP_IF_REL)) {
    if (LIST_Length(e->succs) != 2) return std::nullopt;
    const bool assigns_if_true = BBLOCK_Second_Succ(e) == first.join;
    const BBLOCK* guarded = assigns_if_true ? BBLOCK_First_Succ(e) : BBLOCK_Second_Succ(e);
    const BBLOCK* other = assigns_if_true ? BBLOCK_Second_Succ(e) : BBLOCK_First_Succ(e);
    const std::vector<VSTAT*> assigned = working_statements(guarded);
    if (other != first.join || guarded->qloop != e->qloop || BBLOCK_Only_Pred(guarded) != e ||
        BBLOCK_Only_Succ(guarded) != first.join || assigned.size() != 1)
      return std::nullopt;
    VSTAT* assignment = assigned[0];
    const OPER* assign = assignment->oper();
    if (!assign->is(OP_ASSIGN)) return std::nullopt;
    const VALUE* w = assign->dest();
    const std::optional<bool> greater = holds_if_greater_on_left(op, w);
    if (assign->src1() != o || !greater || (op->src1() == w ? op->src2() : op->src1()) != o) return std::nullopt;
    // The search of its own that the first round found there brings the generator what it needs of the test; a test
    // that assigns when it fails takes a NaN, which the vector code would pass by, and the first round refuses it.
    if (!only->is(VS_MAXMIN) || !assignment->is(VS_MAXMIN_VAL) || only->running_value != w) return std::nullopt;
    return SecondExtreme{only, assignment, w, *greater != assigns_if_true};
  }

  if (BBLOCK_Only_Succ(e) != first.join) return std::nullopt;
  const VALUE* w = op->value_in(SLOT_dest);
  if (op->is(OP_SLCT_REL)) {
    // W = (x rel y ? x : y) over W and O: it keeps W when W is on the left and the comparison holds.
    const std::optional<bool> greater = holds_if_greater_on_left(op, w);
    const bool picks_compared = (op->if_true() == op->src1() && op->if_false() == op->src2()) ||
                                (op->if_true() == op->src2() && op->if_false() == op->src1());
    if (!greater || !picks_compared || (op->src1() == w ? op->src2() : op->src1()) != o) return std::nullopt;
    const bool keeps_w_if_greater = (op->if_true() == w) == *greater;
    return only->is(VS_MAXMIN_F) && only->macro_next == only
               ? std::optional<SecondExtreme>(SecondExtreme{only, nullptr, w, keeps_w_if_greater})
               : std::nullopt;
  }
  if (!op->is(OP_MAX, OP_MIN, OP_FMAX, OP_FMIN)) return std::nullopt;
  const bool reads_both = (op->src1() == w && op->src2() == o) || (op->src1() == o && op->src2() == w);
  // The first round has made it a reduction of its own, which is generated as it stands.
  if (!reads_both || !only->is(VS_MAXMIN_F) || only->macro_next != only) return std::nullopt;
  return SecondExtreme{only, nullptr, w, op->is(OP_MAX, OP_FMAX)};
}

// The last statement before the loop that sets either accumulator copies the one into the other. It may lie before
// the pre-header, on the one path that leads to it. A copy of `a = x` into `b` may have become `b = x`, which still
// copies `a` while neither has changed since.
bool start_out_equal(const QLOOP* loop, const VALUE* a, const VALUE* b) {
  const VALUE* copied = nullptr;
  const VALUE* into = nullptr;
  for (const BBLOCK* block = loop->pre_header; block; block = BBLOCK_Only_Pred(block)) {
    for (const STAT* stat : block->reversed_stats()) {
      const OPER* op = stat->oper;
      if (!copied) {
        if (!op->defs().contains(a) && !op->defs().contains(b)) continue;
        if (!op->is(OP_ASSIGN) || !IDIOM_Keeps_Value(op)) return false;
        into = op->dest() == a ? b : a;
        if (op->src1() == into) return true;
        copied = op->src1();
        if (!VALUE_Is_Temp(copied)) return false;
        continue;
      }
      if (!op->defs().contains(into) && !op->defs().contains(copied)) continue;
      return op->is(OP_ASSIGN) && IDIOM_Keeps_Value(op) && op->dest() == into && op->src1() == copied;
    }
    if (block->qloop != loop->parent) return false;
  }
  return false;
}

void record_combined(const FirstExtreme& first, const SecondExtreme& second) {
  // The generator walks the group from its test on by this number.
  const int group = first.test->isn + 1;
  first.assignment->vs_type = VS_MAXMIN_VAL;
  first.assignment->maxmin_group = group;
  first.assignment->macro_next = first.test;
  unblock(first.assignment);
  first.test->vs_type = VS_MAXMIN_COMB;
  first.test->running_value = first.variable;
  first.test->maxmin_group = group;
  first.test->assigns_if_false = false;
  first.test->dep_blocked = false;
  if (first.conversion) {
    first.conversion->vs_type = VS_NOP;
    first.conversion->maxmin_group = group;
  }
  if (second.assignment) {
    unblock(second.assignment);
    second.statement->dep_blocked = false;
  } else {
    unblock(second.statement);
  }
}

}  // namespace

void IDIOM_Combine_Max_Min(QLOOP* loop) {
  const BBLOCK* latch = loop->info->latch_block;
  for (const BBLOCK* d = loop->header; d && loop->contains(d); d = d->dfo_next) {
    if (d == latch || !DOM_Dominates(d, latch)) continue;
    const std::optional<FirstExtreme> first = first_extreme(d);
    if (!first || !first->assignment->is(VS_NORMAL) || !first->test->is(VS_NORMAL)) continue;
    const std::optional<SecondExtreme> second = second_extreme(*first, BBLOCK_Second_Succ(d));
    if (!second || second->keeps_maximum == first->keeps_maximum || first->variable == second->variable) continue;
    // Both orders are those of one type, which the generator's maximum and minimum take from the values.
    const DTYPE dtype = first->variable->dtype;
    if (second->variable->dtype != dtype || first->value->dtype != dtype ||
        first->test->oper()->type() != second->statement->oper()->type())
      continue;
    if (!start_out_equal(loop, first->variable, second->variable)) continue;
    const VSTAT* second_blocker = second->assignment ? second->assignment : second->statement;
    if (!unvectorizable_only_into(first->assignment, first->test) ||
        !unvectorizable_only_into(second_blocker, second->statement) ||
        !keeps_to(loop, first->assignment, {first->test}) || !keeps_to(loop, second_blocker, {second->statement}))
      continue;
    record_combined(*first, *second);
  }
}
