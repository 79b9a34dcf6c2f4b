#include "oper/operation_word.h"

#include "const/const.h"
#include "oper/op_field.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

struct ComparisonRow {
  comparison_code swapped, negated_integer, negated_float;
};

constexpr ComparisonRow comparison_rows[] = {
    {CMP_EQ, CMP_NE, CMP_NENAN},  // EQ
    {CMP_NE, CMP_EQ, CMP_EQNAN},  // NE
    {CMP_LT, CMP_LE, CMP_LENAN},  // GT
    {CMP_LE, CMP_LT, CMP_LTNAN},  // GE
    {CMP_GT, CMP_GE, CMP_GENAN},  // LT
    {CMP_GE, CMP_GT, CMP_GTNAN},  // LE
    {CMP_EQNAN, CMP_NE, CMP_NE},  // EQNAN
    {CMP_NENAN, CMP_EQ, CMP_EQ},  // NENAN
    {CMP_LTNAN, CMP_LE, CMP_LE},  // GTNAN
    {CMP_LENAN, CMP_LT, CMP_LT},  // GENAN
    {CMP_GTNAN, CMP_GE, CMP_GE},  // LTNAN
    {CMP_GENAN, CMP_GT, CMP_GT},  // LENAN
};

const ComparisonRow& row_of(comparison_code code) {
  require(code < std::size(comparison_rows), "Unknown COMP value.");
  return comparison_rows[code];
}

void append_value(std::string& text, std::string_view names, int value) {
  const std::string_view name = nth_listed_name(names, value);
  text += name.empty() ? std::to_string(value) : name;
}

}  // namespace

comparison_code OPER_Comp_Swap(comparison_code code) { return row_of(code).swapped; }
comparison_code OPER_Comp_Negate_Int(comparison_code code) { return row_of(code).negated_integer; }
comparison_code OPER_Comp_Negate_Float(comparison_code code) { return row_of(code).negated_float; }

bool OPER_Comp_Holds(comparison_code code, int order) {
  const bool unordered = order == CONST_UNORDERED;
  if (code == CMP_CNAN || code == CMP_CNUM) return unordered == (code == CMP_CNAN);
  const bool or_unordered = code >= CMP_EQNAN;
  if (unordered) return or_unordered;
  switch (or_unordered ? code - CMP_EQNAN : code) {
    case CMP_EQ: return order == 0;
    case CMP_NE: return order != 0;
    case CMP_GT: return order > 0;
    case CMP_GE: return order >= 0;
    case CMP_LT: return order < 0;
    case CMP_LE: return order <= 0;
    default: internal_error("Illegal COMP op field.");
  }
}

comparison_code OPER_Comp_Negate_In_IL(comparison_code code, operand_type_code type) {
  return TC_Is_Float(type) && code > CMP_NE ? OPER_Comp_Negate_Float(code) : OPER_Comp_Negate_Int(code);
}

void OPER_Append_Opcode_Name(std::string& text, operation_group group) { text += operation_group_names[group]; }
void OPER_Append_Type_Name(std::string& text, operand_type_code type) { append_value(text, operand_type_names, type); }

void OP_Format(std::string& text, operation_word word) {
  require(word.is_known_group(), "OP_Format error.");
  OPER_Append_Opcode_Name(text, word.group());
  for (size_t id = 0; id < std::size(modifier_fields); ++id) {
    if (!word.has(modifier_id(id))) continue;
    text += '.';
    append_value(text, modifier_fields[id].value_names, word.field(modifier_id(id)));
  }
}

char* OP_Format(char* end, char* limit, operation_word word) {
  return buf_append_text_of(
      end, limit, [](std::string& text, operation_word w) { OP_Format(text, w); }, word);
}

char* OPER_Append_Opcode_Name(char* end, char* limit, operation_group group) {
  return buf_append_string(end, limit, operation_group_names[group]);
}

void op_field::out_of_range(int raw) { internal_error(format_text("Case out of range %d", raw).c_str()); }
