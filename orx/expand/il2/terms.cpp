#include "il2/terms.h"

term_list IL2_Terms(const OPER* op) {
  term_list terms;
  for (int i = 0; i < op->operands().size(); ++i)
    terms.push_back({op->operands()[i], op->has(SLOT_inverted) && op->inverted()[i]});
  return terms;
}

void OPER_Compact_Operands(term_list& terms) {
  for (size_t i = 0; i < terms.size();) {
    if (terms[i].value) {
      ++i;
    } else {
      terms[i] = terms.back();
      terms.pop_back();
    }
  }
}
