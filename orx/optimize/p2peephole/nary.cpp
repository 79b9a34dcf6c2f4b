// Peepholes that regroup sums and products: chains become one operation, and what sums share is added once.

#include <vector>

#include "const/const.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "option/settings.h"
#include "p2peephole/peephole.h"

namespace {

constexpr int largest_shift = 5;

// The operands of an n-ary operation that is being put together.
struct Terms : nary_operands {
  using nary_operands::add;
  void add(const OPER* op, int index, bool invert = false) {
    add(op->operands()[index], invert != (op->has(SLOT_inverted) && op->inverted()[index]));
  }
  void add_all(const OPER* op, bool invert) {
    for (int i = 0; i < op->operands().size(); ++i) add(op, i, invert);
  }

  OPER* like(const OPER* model, VALUE* dest) const {
    return OPER_Inherit(OPER_New_Nary(model->word(), dest, values, inverted), model);
  }
  // Of the word alone, at the model's position.
  OPER* like(operation_word word, VALUE* dest, const OPER* model) const {
    OPER* op = OPER_New_Nary(word, dest, values, inverted);
    op->position = model->position;
    return op;
  }
  void replace(STAT* stat) const { STAT_Replace_Oper(stat, like(stat->oper, stat->oper->dest())); }
};

bool may_regroup(const OPER* op) {
  return !OPER_Is_Volatile(op) && (!op->has(MOD_type) || !TC_Is_Float(op->type()) || P2OPT_associative_transformation);
}

bool is_address_sum(const OPER* op) {
  return op->is(OP_GADD) && !OPER_Is_Volatile(op) && (op->type() == TC_P64 || op->type() == TC_SI64);
}

// Whether `later` could read the operand of `first` in its place.
bool operand_lasts(const STAT* first, const STAT* later, const VALUE* operand) {
  return operand != first->oper->dest() && PEEPHOLE_Value_Holds(first, later, operand);
}

// Whether the operands of `inner` can stand for its result in `outer`, which alone reads it. The words must agree in
// every field, not only the group: a conjunction is no disjunction, and a narrower sum wraps where a wider one does
// not.
bool can_merge(const STAT* inner, const STAT* outer) {
  if (inner == outer || inner->oper->word() != outer->oper->word()) return false;
  const Span<VALUE*> operands = inner->oper->operands();
  return std::all_of(operands.begin(), operands.end(), [&](VALUE* v) { return operand_lasts(inner, outer, v); });
}

// A user above the sum in its block reads it only round a loop, and, on the first trip, what came before the loop.
void merge_into_user(const STAT* sum) {
  const TUSE* use = TDEF_Only_Use(sum->tdefs.back());
  if (!use || !STAT_Is_After(sum, use->stat) || !can_merge(sum, use->stat)) return;
  STAT* user_stat = use->stat;
  const OPER* user = user_stat->oper;
  Terms terms;
  for (int i = 0; i < user->operands().size(); ++i) {
    if (user->operands()[i] == sum->oper->dest())
      terms.add_all(sum->oper, user->inverted()[i]);
    else
      terms.add(user, i);
  }
  STAT_Replace_Oper(user_stat, terms.like(operation_word(OP_GADD, user->type()), user->dest(), user));
  user_stat->tdefs.back()->slot = &user_stat->oper->dest();
}

bool is_associative(const OPER* op) {
  return op->is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GANDOR, OP_GBANDOR) || (op->is(OP_GBXOROP) && !op->complemented());
}

void merge_producers(STAT* stat) {
  const OPER* op = stat->oper;
  Terms terms, kept;
  std::vector<STAT*> merged;
  for (int i = 0; i < op->operands().size(); ++i) {
    const TUSE* use = STAT_Tuse_At(stat, &op->operands()[i]);
    const TDEF* def = use ? TUSE_Only_Def(use) : nullptr;
    const bool invert = op->has(SLOT_inverted) && op->inverted()[i];
    // The complement of a conjunction is no conjunction.
    if (def && !(invert && op->has(MOD_logic)) && STAT_Defs_Single_Use(def->stat) && can_merge(def->stat, stat)) {
      terms.add_all(def->stat->oper, invert);
      merged.push_back(def->stat);
    } else {
      kept.add(op, i);
    }
  }
  // Producers of one operand each would leave the count as it is, and such a merge is not made.
  if (terms.values.size() == merged.size()) return;

  for (size_t i = 0; i < kept.values.size(); ++i) terms.add(kept.values[i], kept.inverted[i]);
  terms.replace(stat);
  for (STAT* producer : merged) STAT_Remove(producer);
  PEEPHOLE_changed = true;
}

constexpr int no_position = -1;

// The one place in which a later sum of the same type differs from the first.
int differing_position(const OPER* a, const OPER* b) {
  if (!b->is(OP_GADD) || a->type() != b->type() || a->operands().size() != b->operands().size()) return no_position;
  int position = no_position;
  for (int i = 0; i < a->operands().size(); ++i) {
    if (a->operands()[i] == b->operands()[i] && a->inverted()[i] == b->inverted()[i]) continue;
    if (position != no_position) return no_position;
    position = i;
  }
  return position;
}

bool other_operands_last(const STAT* first, const STAT* later, int position) {
  const Span<VALUE*> operands = first->oper->operands();
  for (int i = 0; i < operands.size(); ++i)
    if (i != position && !operand_lasts(first, later, operands[i])) return false;
  return true;
}

// A sum that has been handled, as the first or as one of the later ones, is not taken up again.
void share_common_part(STAT* first, bit_set* handled) {
  if (STAT_Set_Contains(handled, first) || !std::all_of(first->tuses.begin(), first->tuses.end(), TUSE_Only_Def))
    return;
  STAT_Set_Add(handled, first);
  auto position_in = [&](const STAT* stat) { return differing_position(first->oper, stat->oper); };

  std::vector<STAT*> sums;
  for (STAT* later : stats_from(first->next))
    if (position_in(later) != no_position) sums.push_back(later);
  if (sums.empty()) return;
  // The lowest-numbered fixes the place even where its own operands do not last; a later sum takes part only where
  // the shared part still holds at it.
  auto by_number = [](const STAT* a, const STAT* b) { return a->number < b->number; };
  const int position = position_in(*std::min_element(sums.begin(), sums.end(), by_number));
  auto left_out = [&](const STAT* stat) {
    return position_in(stat) != position || !other_operands_last(first, stat, position);
  };
  sums.erase(std::remove_if(sums.begin(), sums.end(), left_out), sums.end());
  if (sums.empty()) return;
  sums.push_back(first);

  Terms common;
  for (int i = 0; i < first->oper->operands().size(); ++i)
    if (i != position) common.add(first->oper, i);
  TEMP* shared = IL_New_Temp(first->oper->dest()->dtype);
  STAT_Insert_Before(first,
                     new_stat(common.like(operation_word(OP_GADD, first->oper->type()), shared, first->oper)));

  for (STAT* sum : sums) {
    Terms terms;
    terms.add(shared, false);
    terms.add(sum->oper, position);
    terms.replace(sum);
    STAT_Set_Add(handled, sum);
  }
}

// Tells whether it made the shift.
bool multiply_by_shifting(STAT* stat) {
  const OPER* op = stat->oper;
  for (int i : {0, 1}) {
    for (int count = 1; count <= largest_shift; ++count) {
      if (!CONST_Is_Int(op->operands()[i], 1 << count)) continue;
      const operation_word word = operation_word(OP_LSHIFT, TC_SI64).with_shift(SHIFT_ASHL);
      OPER* shift = OPER_New_Binary(word, op->dest(), op->operands()[1 - i], CONST_Int(DTYPE_SI32, count));
      STAT_Replace_Oper(stat, OPER_Inherit(shift, op));
      return true;
    }
  }
  return false;
}

// Null where a step overflows: the sum is then left as it is.
VALUE* fold_term(VALUE* folded, VALUE* term, bool subtract) {
  if (!folded) return subtract ? CONST_Negate(term) : term;
  return subtract ? CONST_Subtract_Checked(folded, term) : CONST_Add_Checked(folded, term);
}

// Tells whether it folded.
bool fold_constant_terms(STAT* stat) {
  const OPER* op = stat->oper;
  Terms terms;
  VALUE* folded = nullptr;
  int constants = 0;
  for (int i = 0; i < op->operands().size(); ++i) {
    VALUE* term = op->operands()[i];
    if (!VALUE_Is_Const(term) || term->dtype != DTYPE_SI64) {
      terms.add(op, i);
    } else if (!(folded = fold_term(folded, term, op->inverted()[i]))) {
      return false;
    } else {
      ++constants;
    }
  }
  if (constants < 2) return false;

  // The one term left, copied or negated, in a 64-bit signed operation whatever the sum's own type.
  if (terms.values.size() == 1 && CONST_Is_Int(folded, 0)) {
    const operation_word word =
        terms.inverted[0] ? operation_word(OP_NEG, TC_SI64) : operation_word(OP_ASSIGN, TC_SI64);
    STAT_Replace_Oper(stat, OPER_Inherit(OPER_New_Unary(word, op->dest(), terms.values[0]), op));
    return true;
  }
  terms.add(folded, false);
  STAT_Replace_Oper(stat, terms.like(operation_word(OP_GADD, op->type()), op->dest(), op));
  return true;
}

}  // namespace

void PEEPHOLE_Optimization2() {
  do {
    PEEPHOLE_changed = false;
    PEEPHOLE_Require_Data_Flow();
    for (STAT* stat : routine_stats())
      if (is_associative(stat->oper) && may_regroup(stat->oper)) merge_producers(stat);
    invalidate_data_infos();
  } while (PEEPHOLE_changed);
}

void PEEPHOLE_Optimization5_1() {
  PEEPHOLE_Require_Data_Flow();
  for (const STAT* stat : routine_stats())
    if (is_address_sum(stat->oper)) merge_into_user(stat);
  invalidate_data_infos();
}

void PEEPHOLE_Optimization5_2() {
  PEEPHOLE_Require_Data_Flow();
  bit_set* handled = STAT_Set_New_Empty(STAT_temp_set_pool);
  for (STAT* stat : routine_stats())
    if (stat->oper->is(OP_GADD) && stat->oper->operands().size() > 2 && may_regroup(stat->oper))
      share_common_part(stat, handled);
  pool_release(STAT_temp_set_pool);
  invalidate_data_infos();
}

void PEEPHOLE_Optimization6() {
  bool changed = false;
  for (STAT* stat : routine_stats()) {
    const OPER* op = stat->oper;
    if (is_address_sum(op))
      changed |= fold_constant_terms(stat);
    else if (op->word() == operation_word(OP_GIMUL, TC_SI64) && op->operands().size() == 2)
      changed |= multiply_by_shifting(stat);
  }
  // Records that nothing touched are those that building them again would give.
  if (changed) invalidate_data_infos();
}
