#include "il1/support_symbols.h"

#include <string>

#include "const/const.h"
#include "option/settings.h"
#include "p2mem/levels.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr int STRING_ALIGN = 16;

// How a literal is named in diagnostics.
const char* quoted_excerpt(std::string_view text) {
  constexpr size_t LONGEST_WHOLE = 14, LONGEST_EXCERPT = 16;
  return SYMTAB_Concat("\"", text.substr(0, LONGEST_EXCERPT), text.size() > LONGEST_WHOLE ? "..." : "", "\"");
}

}  // namespace

namespace {
int64_t string_count = 0;
}  // namespace

int64_t IL1_Next_String_Number() { return string_count++; }
void IL1_Reset_String_Numbers() { string_count = 0; }

VAR* IL1_Pack_String_Literal(std::string_view text) {
  const module_level_scope module_level;
  const std::string name = "__string." + std::to_string(IL1_Next_String_Number());
  const uint64_t length = text.size() + 1;

  PACK* pack = PACK_Create(SYMTAB_Concat(".LP.", name), STRING_ALIGN, length, ALLOC_STATIC, LINFO_INTERN, length);
  pack->rodata = true;
  for (uint64_t i = 0; i < length; ++i)
    pack->init_items[i] = {int64_t(i), 1, CONST_Int(DTYPE_SI8, i < text.size() ? text[i] : 0)};

  VAR* var = VAR_Create_Scalar(SYMTAB_Concat("C.V.", name), length, 0, 1, 1, DTYPE_SI8);
  var->user_defined_name = quoted_excerpt(text);
  var->dinfo[0] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, length - 1)};
  VAR_Set_Pack(pack, var);
  return SYM_New_Constant_Info(var);
}

VAR* IL1_Pack_Parameter_Area(int64_t words) {
  const uint64_t size = WORD_BYTES * words;
  PACK* pack =
      PACK_Create(SYMTAB_Concat(".LP.ParameterArea.", GLOB_routine_name), WORD_BYTES, size, ALLOC_AUTO, LINFO_INTERN);
  pack->offset = PHASE2_register_save_area_size;
  pack->allocated = pack->parg_block = pack->entry_args_mem = true;

  VAR* var = VAR_Create_Record(SYMTAB_Concat("V.ParameterArea.", GLOB_routine_name), size, 0, size, 0, WORD_BYTES);
  VAR_Set_Pack(pack, var);
  return var;
}

VAR* IL1_Pack_F128_Half(const VAR* var, F128_HALF half) {
  VAR* part = VAR_Create_Scalar(nullptr, WORD_BYTES, 0, WORD_BYTES, 0, DTYPE_I64);
  if (var) {
    require(half == F128_UPPER || half == F128_LOWER, "Unexpected floating-point format.");
    part->name = SYMTAB_Concat(var->name, half == F128_UPPER ? ".upper" : ".lower");
    part->user_defined_name = var->user_defined_name;
  } else {
    part->name = SYMTAB_Concat("V.f128_dummy.", std::to_string(half));
    part->user_defined_name = SYMTAB_Concat("F128_DUMMY.", std::to_string(half));
  }
  return part;
}
