// The text of an operation: its word, its position and its slots, as in "ADD.NV.SI32  t3(SI32) t1(SI32) t2(SI32)".

#include "const/value_text.h"
#include "il/directive_text.h"
#include "oper/oper.h"
#include "option/settings.h"
#include "source_info/position.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/text.h"

namespace {

void append(std::string& text, const VALUE* value) { VALUE_Append(text, value); }
void append(std::string& text, const VAR* var) { VAR_Append_Name(text, var); }
void append(std::string& text, const RDECL* routine) { RDECL_Append_Name(text, routine); }
void append(std::string& text, const derivation*) { text += '*'; }
void append(std::string& text, const loop_directive_set* set) { format_loop_directives(text, set); }
void append(std::string& text, const char* string) { text += string; }
void append(std::string& text, operand_type_code type) { OPER_Append_Type_Name(text, type); }
void append(std::string& text, asm_operand_flags flags) { text += std::to_string(flags.bits()); }
void append(std::string& text, bool flag) { OPER_Append_Bool(text, flag); }
void append(std::string& text, int32_t number) { text += std::to_string(number); }
void append(std::string& text, int64_t number) { text += std::to_string(number); }
void append(std::string& text, float number) { append_format(text, "%g", number); }

// Parallel arrays follow one another; their length is printed before the first.
template <class Element>
void append_array(std::string& text, Span<Element> elements, bool with_count) {
  if (with_count) append_format(text, "%d ", elements.size());
  text += '[';
  for (const Element& element : elements) {
    if (&element != elements.begin()) text += ',';
    if constexpr (std::is_same_v<Element, int32_t>)
      OPER_Append_Bool(text, element);
    else
      append(text, element);
  }
  text += ']';
}

void append_slot(std::string& text, const OPER* op, slot_id slot, bool with_count) {
  // clang-format off
  switch (slot) {
#define SLOT(name, Type, word) case SLOT_##name: return append(text, op->name());
#define ARRAY(name, Element, word, count_word) case SLOT_##name: return append_array(text, op->name(), with_count);
#include "oper/slots.def"
  }
  // clang-format on
}

void append_position(std::string& text, const POSITION* position) {
  char id[16];
  text.append(id, POSITION_Append_Id(id, std::end(id), position));
}

}  // namespace

void OPER_Append_Bool(std::string& text, bool flag) { text += flag ? 'T' : 'F'; }

void OPER_Format(std::string& text, const OPER* op) {
  require(op->is_known_group(), "OPER_Format error.");
  OP_Format(text, op->word());
  text += ' ';
  append_position(text, op->position);

  int previous_count_word = 0;
  for (slot_id slot : op->properties().printed) {
    if (slot == SLOT_derivation && !P2OPT_star_nonprinting_oper_parts) continue;
    text += ' ';
    append_slot(text, op, slot, slot_places[slot].count_word != previous_count_word);
    previous_count_word = slot_places[slot].count_word;
  }
}

char* OPER_Format(char* end, char* limit, const OPER* op) {
  return buf_append_text_of(
      end, limit, [](std::string& text, const OPER* o) { OPER_Format(text, o); }, op);
}

char* OPER_Append_Bool(char* end, char* limit, bool flag) { return buf_append_bool(end, limit, flag); }

std::string OPER_Text(const OPER* op) {
  std::string text;
  OPER_Format(text, op);
  return text;
}
