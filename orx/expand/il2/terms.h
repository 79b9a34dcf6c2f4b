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

// Drops the terms whose value has been set to null. Each gap is filled from the end, so the order changes.
void OPER_Compact_Operands(term_list& terms);

// Removes the terms that `wanted` accepts, compacts the rest, and gives the removed ones in their order.
template <class Predicate>
term_list IL2_Take_Terms(term_list& terms, Predicate wanted) {
  term_list taken;
  for (nary_term& term : terms)
    if (wanted(term)) taken.push_back(std::exchange(term, {}));
  OPER_Compact_Operands(terms);
  return taken;
}

// One step of two terms, in the n-ary group of `word`.
inline Formula IL2_Step(operation_word word, DTYPE dtype, nary_term a, nary_term b) {
  return {word, dtype, {a.value, b.value}, {a.inverted, b.inverted}};
}
