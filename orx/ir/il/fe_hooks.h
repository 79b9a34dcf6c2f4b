// The back end's only way to ask the producer of the IL about the producer's own types.
#pragma once

#include "symtab/sym_info.h"

// Carries the back end's questions about types to the producer through a table of function
// pointers, with inline wrappers that each pass their arguments on to one entry. Types travel as
// fe_entity pointers, which nothing here looks into. FEHOOK_Install has to run before the first
// wrapper is called, since the wrappers do not test their entry for null. The table is an inline
// variable, so all translation units that include it share the one installed.
struct fe_query_table {
  fe_entity* (*skipTypeReferences)(fe_entity*);
  bool (*isFunctionType)(fe_entity*);
  bool (*isVoidStarType)(fe_entity*);
  bool (*isIntegerType)(fe_entity*);
  bool (*isCharacterType)(fe_entity*);
  bool (*isComplextType)(fe_entity*);
  bool (*isPointerType)(fe_entity*);
  bool (*isPtrOrRefType)(fe_entity*);
  bool (*isArrayType)(fe_entity*);
  bool (*isVLAType)(fe_entity*);
  bool (*isClassStructUnionType)(fe_entity*);
  fe_entity* (*arrayElementType)(fe_entity*);
  fe_entity* (*underlyingArrayElementType)(fe_entity*);  // the innermost element type that is no array
  fe_entity* (*typePointedTo)(fe_entity*);
  bool (*identicalTypes)(fe_entity*, fe_entity*);
  bool (*identicalTypesIgnoringQualifiers)(fe_entity*, fe_entity*);
  bool (*integralTypesTheSameExceptForSignedness)(fe_entity*, fe_entity*);
};

// Empty until the producer installs its table.
inline fe_query_table fe_query_hooks;

// Copies the table, so the argument need not outlive the call, though the functions it points to
// must. A later call replaces every entry, and one left null in the new table does not keep its
// old function.
inline void FEHOOK_Install(const fe_query_table& table) { fe_query_hooks = table; }

// The answer is again an fe_entity, so it can be handed to the other wrappers.
inline fe_entity* FEHOOK_Skip_Type_References(fe_entity* type) { return fe_query_hooks.skipTypeReferences(type); }
inline bool FEHOOK_Is_Integer_Type(fe_entity* type) { return fe_query_hooks.isIntegerType(type); }
inline bool FEHOOK_Is_Character_Type(fe_entity* type) { return fe_query_hooks.isCharacterType(type); }
inline bool FEHOOK_Is_Pointer_Type(fe_entity* type) { return fe_query_hooks.isPointerType(type); }
inline bool FEHOOK_Is_Ptr_Or_Ref_Type(fe_entity* type) { return fe_query_hooks.isPtrOrRefType(type); }
inline bool FEHOOK_Is_Array_Type(fe_entity* type) { return fe_query_hooks.isArrayType(type); }
inline bool FEHOOK_Is_VLA_Type(fe_entity* type) { return fe_query_hooks.isVLAType(type); }
inline fe_entity* FEHOOK_Array_Element_Type(fe_entity* type) { return fe_query_hooks.arrayElementType(type); }
inline fe_entity* FEHOOK_Underlying_Array_Element_Type(fe_entity* type) {
  return fe_query_hooks.underlyingArrayElementType(type);
}
inline fe_entity* FEHOOK_Type_Pointed_To(fe_entity* type) { return fe_query_hooks.typePointedTo(type); }
// Asks identicalTypes; the comparison that ignores qualifiers has a hook of its own, so the two
// must not be swapped.
inline bool FEHOOK_Same_Type(fe_entity* a, fe_entity* b) { return fe_query_hooks.identicalTypes(a, b); }
inline bool FEHOOK_Identical_Types_Ignoring_Qualifiers(fe_entity* a, fe_entity* b) {
  return fe_query_hooks.identicalTypesIgnoringQualifiers(a, b);
}
inline bool FEHOOK_Integral_Types_Same_Except_Signedness(fe_entity* a, fe_entity* b) {
  return fe_query_hooks.integralTypesTheSameExceptForSignedness(a, b);
}
