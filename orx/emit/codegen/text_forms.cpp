/*
 * Gives the IL's appending printers a form that returns a string. Each wrapper passes its printer
 * and a length limit to one template, which lets the printer fill an empty string and then cuts
 * it. The position, location and branch helpers at the end bypass that template and its limits.
 */
#include "codegen/text_forms.h"

#include "const/value_text.h"
#include "oper/oper.h"
#include "source_info/position.h"
#include "symtab/var.h"
#include "vom/directives.h"

namespace {

constexpr size_t VALUE_LIMIT = 63;
constexpr size_t OPERATION_LIMIT = 511;
constexpr size_t NAME_LIMIT = 255;
constexpr size_t TEMP_LIMIT = 1023;

template <class T>
std::string printed(void (*printer)(std::string&, T), T what, size_t limit) {
  std::string text;
  printer(text, what);
  // Checked first because resize would pad a shorter text with null characters. With a limit of
  // 63, a text of 70 characters loses its last 7.
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

std::string Format_IL_Value(const VALUE* value) { return printed(VALUE_Append, value, VALUE_LIMIT); }
std::string Format_IL_Operation(const OPER* op) { return printed(OPER_Format, op, OPERATION_LIMIT); }
std::string Format_Ltconst(const LTCONST* ltconst) { return printed(LTCONST_Append, ltconst, NAME_LIMIT); }
std::string Format_Constant(const VALUE* constant) { return printed(CONST_Append, constant, NAME_LIMIT); }
std::string Format_Ltconst_Asm(const LTCONST* ltconst) { return printed(LTCONST_Append_Asm, ltconst, NAME_LIMIT); }
std::string Format_Opcode_Name(operation_group group) { return printed(OPER_Append_Opcode_Name, group, NAME_LIMIT); }
std::string Format_IL_Symbol(const VAR* var) { return printed(VAR_Append_Name, var, NAME_LIMIT); }
std::string Format_Temp(const TEMP* temp) { return printed(TEMP_Append, temp, TEMP_LIMIT); }

std::string Position_File_Name(const POSITION* position) {
  if (POSITION_Is_Unknown(position)) return {};
  const char* name = POSITION_Get_Location(position).file_name;
  // A std::string must not be built from a null pointer.
  return name ? name : "";
}

std::string LOC_Format_Bracketed(LOC loc) { return "[ " + LOC_Format(LOC_Resolve(loc)) + " ]"; }

void TS_Emit_Long_Branch(const std::string& label) { VOM_Instruction("br.l\t." + label); }
