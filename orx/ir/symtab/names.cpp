#include "symtab/names.h"

#include <string>

#include "symtab/level.h"

using std::to_string;

const char* SYMTAB_Concat(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (std::string_view piece : pieces) text += piece;
  return pool_strdup(current_symbol_pool(), text);
}

const char* SYMTAB_Make_Qualified_Name(std::string_view prefix, std::string_view name, int n) {
  return SYMTAB_Concat(prefix, "?2", name, ".", to_string(n));
}

const char* SYMTAB_Make_Routine_Qualified_Name(std::string_view prefix, std::string_view name, int routine, int n) {
  return SYMTAB_Concat(prefix, "?2", name, ".", to_string(routine), ".", to_string(n));
}

const char* SYMTAB_Make_Unique_Name(std::string_view name, int n) {
  const std::string prefix = current_pool_level == MODULE_LEVEL ? "" : "?2." + to_string(PHASE2_module_routine_count);
  return SYMTAB_Make_Qualified_Name(prefix, name, n);
}

const char* SYMTAB_Make_Label_Name(std::string_view name) {
  if (current_pool_level == MODULE_LEVEL) return SYMTAB_Concat(".L", name);
  return SYMTAB_Concat(".L.", to_string(PHASE2_module_routine_count), ".2", name);
}
