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
nary_term IL2_Combine_Scalar_Operands(Rewriter& r, operation_word word, term_list& terms) {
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

void IL2_Build_Vector_Chain(VectorRewriter& r, operation_word word, const term_list& terms, nary_term scalar) {
  if (terms.empty()) return r.become_copy(scalar.value);
  const auto step = [&](nary_term a, nary_term b) { return IL2_Step(word, r.dest->dtype, a, b); };
  nary_term lead = terms.front();
  for (size_t i = 1; i + (scalar.value ? 0 : 1) < terms.size(); ++i) lead = {r.let(step(lead, terms[i]))};
  r.become(scalar.value ? step(scalar, lead) : step(lead, terms.back()));
}

}  // namespace

void IL2_Expand_Polynomial_Op(STAT* stat) {
  const OPER* op = stat->oper;
  if (!op->is(OP_VGADD, OP_VGIMUL, OP_VGFMUL, OP_PVGADD, OP_PVGIMUL, OP_PVGFMUL) || op->operands().size() < 3) return;

  VectorRewriter r(stat, /*expand=*/nullptr);
  term_list terms = IL2_Terms(op);
  nary_term scalar;
  if (P2OPT_associative_transformation)
    scalar = IL2_Combine_Scalar_Operands(r, op->with_group(OP_Scalar_Of_Vector(op->group())), terms);
  IL2_Build_Vector_Chain(r, op->word(), terms, scalar);
}
