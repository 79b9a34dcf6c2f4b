// What the symbol, routine and initialiser makers of IL-1 share among themselves.
#pragma once

#include <cstdint>

#include "const/dtype.h"
#include "symtab/linkage.h"
#include "kit/il.h"

struct STAT;
struct VAR;

// The name under which the source knows an entry.
inline const char* IL1_Source_Name(const kit::a_source_correspondence* entry) {
  return entry->name_is_mangled && entry->unmangled_name_or_mangled_encoding ? entry->unmangled_name_or_mangled_encoding
                                                                              : entry->name;
}

// The front end's size of a type in bytes; 1 for void and routine types.
uint64_t IL1_Type_Size(kit::a_type* type);

// The symbol that holds a variable's constant aggregate initialiser, or null.
VAR* IL1_Initializer_Symbol_Of(kit::a_variable* variable);

// The symbols of what a pointer variable points to, as if it were a `void *`.
VAR* IL1_Pack_Void_Pointee(VAR* pointer);

// New variables in the routine's frame, of a type or a dtype; and the template of a dtype, or of vectors of it, for
// dtypes that no type of the front end stands for.
VAR* IL1_Pack_Internal_Variable(kit::a_type* type);
VAR* IL1_Pack_Internal_Scalar(DTYPE dtype);
VAR* IL1_Pack_Dtype_Template(DTYPE element, bool vector);

// Whether the statement lies in a loop that holds no other loop.
bool IL1_Stat_In_Innermost_Loop(STAT* stat);

// The back end's visibility of the front end's; unspecified is the default.
VISIBILITY IL1_Visibility_Of(kit::an_elf_visibility_kind kind);

// The floating dtype of either part of a complex type; `unknown` names any other floating kind.
DTYPE IL1_Complex_Part_Dtype(kit::a_type* complex_type, const char* unknown);

// Complex values pass between routines as their two parts: rewrites the entry, calls and returns of the routine.
void IL1_Split_Complex_Linkage();
