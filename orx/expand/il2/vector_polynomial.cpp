// Splits long vector sums and products into steps of two operands. The scalar operands are combined in scalar code, and
// enter last:
//
//   A + p - B + q + C   becomes   (p + q) + ((A - B) + C)

#include <algorithm>

#include "il1/temps.h"
#include "il2/terms.h"
#include "il2/vector.h"
#include "oper/group_forms.h"
#include "option/settings.h"

namespace {

// Takes the scalars out of `terms` and gives the one term that stands for them, which has no value if there are none.
// A single scalar keeps its flag; a combination of several has none.
nary_term IL2_Combine_Scalar_Operands_Flagged(Rewriter& r, operation_word word, term_list& terms) {
  const auto first = std::stable_partition(terms.begin(), terms.end(),
                                           [](nary_term term) { return VALUE_Is_Vector_Temp(term.value); });
  const term_list scalars(first, terms.end());
  terms.erase(first, terms.end());
  if (scalars.size() < 2) return scalars.empty() ? nary_term{} : scalars.front();

  std::vector<VALUE*> values;
  std::vector<int32_t> inverted;
  for (const nary_term& term : scalars) {
    values.push_back(term.value);
    if (!word.is(OP_GIMUL)) inverted.push_back(term.inverted);
  }
  TEMP* combined = IL_New_Temp(r.dest->dtype);
  r.emit(OPER_New_Nary(word, combined, values, inverted));
  return {combined};
}

// A product of integers has no flags.
VALUE* IL2_Combine_Scalar_Operands(Rewriter& r, operation_word word, term_list& terms) {
  return IL2_Combine_Scalar_Operands_Flagged(r, word, terms).value;
}

// Every step but the last goes to a new vector temp and leads the next one; the scalar term, when there is one, is
// the first operand of the last step. With no vector left, the term is broadcast.
void IL2_Build_Vector_Chain_Flagged(VectorRewriter& r, operation_word word, const term_list& terms, nary_term scalar) {
  if (terms.empty()) return r.become_copy(scalar.value);
  const auto step = [&](nary_term a, nary_term b) { return IL2_Step(word, r.dest->dtype, a, b); };
  nary_term lead = terms.front();
  for (size_t i = 1; i + (scalar.value ? 0 : 1) < terms.size(); ++i) lead = {r.let(step(lead, terms[i]))};
  r.become(scalar.value ? step(scalar, lead) : step(lead, terms.back()));
}

void IL2_Build_Vector_Chain(VectorRewriter& r, operation_word word, const term_list& terms, VALUE* scalar) {
  IL2_Build_Vector_Chain_Flagged(r, word, terms, {scalar});
}

bool is_split(const STAT* stat, operation_group group) {
  return stat->oper->is(group) && stat->oper->operands().size() >= 3;
}

// The step keeps the operation's word: its volatility, its type and, for a packed group, its half.
void split_flagged(STAT* stat) {
  const OPER* op = stat->oper;
  VectorRewriter r(stat, /*expand=*/nullptr);
  term_list terms = IL2_Terms(op);
  nary_term scalar;
  if (P2OPT_associative_transformation)
    scalar = IL2_Combine_Scalar_Operands_Flagged(r, op->with_group(OP_Scalar_Of_Vector(op->group())), terms);
  IL2_Build_Vector_Chain_Flagged(r, op->word(), terms, scalar);
}

void split_product(STAT* stat) {
  const OPER* op = stat->oper;
  VectorRewriter r(stat, /*expand=*/nullptr);
  term_list terms = IL2_Terms(op);
  VALUE* scalar = nullptr;
  if (P2OPT_associative_transformation)
    scalar = IL2_Combine_Scalar_Operands(r, op->with_group(OP_Scalar_Of_Vector(op->group())), terms);
  IL2_Build_Vector_Chain(r, op->word(), terms, scalar);
}

}  // namespace

void IL2_Expand_Polynomial_Op(STAT* stat) {
  if (is_split(stat, OP_VGADD)) split_flagged(stat);
}
void IL2_Expand_Polynomial_Vgfmul(STAT* stat) {
  if (is_split(stat, OP_VGFMUL)) split_flagged(stat);
}
void IL2_Expand_Polynomial_Vgimul(STAT* stat) {
  if (is_split(stat, OP_VGIMUL)) split_product(stat);
}
void IL2_Expand_Polynomial_Pvgadd(STAT* stat) {
  if (is_split(stat, OP_PVGADD)) split_flagged(stat);
}
void IL2_Expand_Polynomial_Pvgfmul(STAT* stat) {
  if (is_split(stat, OP_PVGFMUL)) split_flagged(stat);
}
void IL2_Expand_Polynomial_Pvgimul(STAT* stat) {
  if (is_split(stat, OP_PVGIMUL)) split_product(stat);
}

void IL2_Split_Polynomial(STAT* stat) {
  switch (stat->oper->group()) {
    case OP_VGADD: return IL2_Expand_Polynomial_Op(stat);
    case OP_VGFMUL: return IL2_Expand_Polynomial_Vgfmul(stat);
    case OP_VGIMUL: return IL2_Expand_Polynomial_Vgimul(stat);
    case OP_PVGADD: return IL2_Expand_Polynomial_Pvgadd(stat);
    case OP_PVGFMUL: return IL2_Expand_Polynomial_Pvgfmul(stat);
    case OP_PVGIMUL: return IL2_Expand_Polynomial_Pvgimul(stat);
    default: return;
  }
}
