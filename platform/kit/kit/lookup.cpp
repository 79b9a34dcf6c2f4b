// Ordinary identifier lookup from a scope outwards. In C, tags (struct, union and enum names) live apart from the
// ordinary identifiers, so a named record or enumeration is never found here; a typedef name is.

#include <cstring>

#include "kit/operations.h"

namespace kit {
namespace {

a_scope* current = nullptr;
a_scope* current_routine = nullptr;

bool named(const a_source_correspondence* entry, const char* name) {
  return entry->name && std::strcmp(entry->name, name) == 0;
}

a_symbol find_in(const a_scope* scope, const char* name) {
  a_symbol symbol{};
  for (a_variable* variable = scope->variables; variable; variable = variable->next)
    if (named(variable, name)) {
      symbol.kind = sk_variable;
      symbol.variable = variable;
      return symbol;
    }
  // The parameters of a routine are on its own list, not on its scope's.
  if (scope->kind == sck_function && scope->routine)
    for (a_variable* parameter = scope->routine->parameters; parameter; parameter = parameter->next)
      if (named(parameter, name)) {
        symbol.kind = sk_variable;
        symbol.variable = parameter;
        return symbol;
      }
  for (a_routine* routine = scope->routines; routine; routine = routine->next)
    if (named(routine, name)) {
      symbol.kind = sk_routine;
      symbol.routine = routine;
      return symbol;
    }
  for (a_type* type = scope->types; type; type = type->next) {
    if (type->kind == tk_typeref && named(type, name)) {
      symbol.kind = sk_type;
      symbol.type = type;
      return symbol;
    }
    // An enumeration's constants belong to the scope that declares the enumeration.
    if (type->kind == tk_integer && type->integer.is_enum && type->integer.enum_info)
      for (a_constant* constant = type->integer.enum_info->constant_list; constant; constant = constant->next)
        if (named(constant, name)) {
          symbol.kind = sk_constant;
          symbol.constant = constant;
          return symbol;
        }
  }
  for (a_constant* constant = scope->constants; constant; constant = constant->next)
    if (constant->type && skip_typedefs(constant->type)->integer.is_enum && named(constant, name)) {
      symbol.kind = sk_constant;
      symbol.constant = constant;
      return symbol;
    }
  for (a_namespace* nspace = scope->namespaces; nspace; nspace = nspace->next)
    if (named(nspace, name)) {
      symbol.kind = sk_namespace;
      symbol.nspace = nspace;
      return symbol;
    }
  return symbol;
}

}  // namespace

a_symbol lookup_identifier_in_scope(const char* name, a_scope* scope) {
  if (name)
    for (; scope; scope = scope->parent) {
      const a_symbol symbol = find_in(scope, name);
      if (symbol.kind != sk_none) return symbol;
    }
  return a_symbol{};
}

a_symbol lookup_identifier_in_namespace(const char* name, a_namespace* nspace) {
  while (nspace && nspace->is_namespace_alias) nspace = nspace->aliased;
  if (!name || !nspace || !nspace->assoc_scope) return a_symbol{};
  return find_in(nspace->assoc_scope, name);
}

a_symbol lookup_identifier(const char* name) { return lookup_identifier_in_scope(name, current_scope()); }

a_scope* current_scope() { return current ? current : il_header().primary_scope; }

void set_current_scope(a_scope* scope) { current = scope; }

a_scope* current_routine_scope() { return current_routine; }

void set_current_routine_scope(a_scope* scope) { current_routine = scope; }

}  // namespace kit
