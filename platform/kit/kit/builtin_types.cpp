/*
 * Finds the typedef of a builtin vector name: the name must be in the table, then the file scope's
 * types are searched for a typedef of a tk_vector. Failure gives null.
 */
#include "kit/builtin_types.h"

#include <cstring>

namespace kit {

a_type* builtin_vector_typedef(const char* name) {
  const a_scope* file_scope = il_header().primary_scope;
  if (!file_scope || !name) return nullptr;
  bool known = false;
  for (const a_builtin_vector_type& row : builtin_vector_types) known = known || std::strcmp(row.name, name) == 0;
  if (!known) return nullptr;
  for (a_type* type = file_scope->types; type; type = type->next)
    if (type->kind == tk_typeref && type->name && std::strcmp(type->name, name) == 0 && type->type &&
        type->type->kind == tk_vector)
      return type;
  return nullptr;
}

}  // namespace kit
