// How the symbol makers of IL-1 shape the variables of a type: what the template, the variable and the pointee
// symbols of the same type have in common.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "symtab/sym_info.h"

struct VAR;

namespace il1_shapes {

inline bool is_record_kind(kit::a_type_kind kind) {
  return kind == kit::tk_class || kind == kit::tk_struct || kind == kit::tk_union;
}
inline bool is_scalar_kind(kit::a_type_kind kind) {
  return kind == kit::tk_void || kind == kit::tk_integer || kind == kit::tk_float || kind == kit::tk_imaginary ||
         kind == kit::tk_pointer || kind == kit::tk_ptr_to_member;
}

kit::a_type* innermost_element(kit::a_type* type);
bool has_variable_level(kit::a_type* type);

// What a packet reserves for the type, and what a variable of it covers; SIZE_UNKNOWN for a variable length.
uint64_t type_size(kit::a_type* type);
uint64_t var_size(kit::a_type* type);
int32_t type_alignment(kit::a_type* type);

// A variable of the type's shape at `offset`, outside any packet; null for a type without storage or of a variable
// length.
VAR* new_shaped_var(kit::a_type* type, const char* name, int64_t offset);
// The same for an array type whose levels all have a fixed length.
VAR* create_array_var(kit::a_type* array, const char* name, int64_t offset);

sym_info_kind info_kind_of(const VAR* var, bool is_type);
sym_info* attach_info(VAR* var, sym_info_kind kind, kit::a_type* entity, void* origin);

// The parts of complex values and the fields of records below the variable, also those of an array's innermost
// element. The fields of a type's own template become the symbols of the front end's fields.
void add_members(VAR* var, kit::a_type* type, bool in_template);

void mark_may_alias(VAR* var);
bool may_alias_through(const kit::a_type* type);

// The symbols of what the pointer variable points to, from `depth` on.
void add_pointees(VAR* pointer, kit::a_type* pointer_type, int depth);

}  // namespace il1_shapes
