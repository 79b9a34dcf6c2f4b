// The operands of an n-ary operation, as a list that an expansion can take apart.
#pragma once

#include <utility>
#include <vector>

#include "rewrite/formula.h"
#include "util/small_vector.h"

struct nary_term {
  VALUE* value = nullptr;
  bool inverted = false;  // subtracted, or dividing
};
// Most operations have two or three terms: their lists stay on the stack.
using term_list = SmallVector<nary_term, 4>;

term_list IL2_Terms(const OPER* op);

// Drop the terms whose value has been set to null and give the number left: the first gap from the front takes the
// last term from the back that has a value, until the two meet, so the order changes. The flagged form moves each
// term's flag with it; the plain one is for the groups without flags and moves the values alone.
int OPER_Compact_Flagged_Operands(term_list& terms);
int OPER_Compact_Operands(term_list& terms);

// The last term that is not `is_identity`, or null.
const nary_term* OPER_Last_Operand_Differing(const term_list& terms, bool (*is_identity)(const VALUE*));

// Removes the terms that `wanted` accepts, compacts the rest, and gives the removed ones in their order.
template <class Predicate>
term_list IL2_Take_Terms(term_list& terms, Predicate wanted) {
  term_list taken;
  for (nary_term& term : terms)
    if (wanted(term)) taken.push_back(std::exchange(term, {}));
  OPER_Compact_Flagged_Operands(terms);
  return taken;
}

// One step of two terms, in the n-ary group of `word`.
inline Formula IL2_Step(operation_word word, DTYPE dtype, nary_term a, nary_term b) {
  return {word, dtype, {a.value, b.value}, {a.inverted, b.inverted}};
}
