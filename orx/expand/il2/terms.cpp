/*
 * Lists an operation's operands as terms; an expansion uses one up by setting its value to null,
 * and compaction then closes the gaps in place.
 */
#include "il2/terms.h"

#include <utility>

term_list IL2_Terms(const OPER* op) {
  term_list terms;
  for (int i = 0; i < op->operands().size(); ++i)
    terms.push_back({op->operands()[i], op->has(SLOT_inverted) && op->inverted()[i]});
  return terms;
}

namespace {

int compact(term_list& terms, bool with_flags) {
  size_t front = 0, back = terms.size();
  for (;;) {
    while (front < back && terms[front].value) ++front;
    while (back > front && !terms[back - 1].value) --back;
    // Otherwise terms[front] is a gap and terms[back - 1] has a value: {a, null, b, null, c}
    // becomes {a, c, b}, and 3 is returned.
    if (front == back) break;
    nary_term& last = terms[--back];
    if (with_flags)
      std::swap(terms[front], last);
    else
      std::swap(terms[front].value, last.value);
    ++front;
  }
  while (terms.size() > front) terms.pop_back();
  return int(front);
}

}  // namespace

int OPER_Compact_Flagged_Operands(term_list& terms) { return compact(terms, /*with_flags=*/true); }
int OPER_Compact_Operands(term_list& terms) { return compact(terms, /*with_flags=*/false); }

// The result points into `terms`, so it is good only until the list changes.
const nary_term* OPER_Last_Operand_Differing(const term_list& terms, bool (*is_identity)(const VALUE*)) {
  for (size_t i = terms.size(); i-- > 0;)
    if (!is_identity(terms[i].value)) return &terms[i];
  return nullptr;
}
