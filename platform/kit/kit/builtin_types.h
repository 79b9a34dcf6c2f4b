// The typedef names that every translation unit starts with: the QX processor's vector registers and its mask
// register. The front end enters them into the file scope as typedefs of vector types (tk_vector); whoever fills the
// front end's IL from another parser maps the same names onto these types.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "kit/startup.h"

namespace kit {

// The element of a builtin vector type: a pointer to void, or an integer or floating type of the given kind.
struct a_builtin_vector_element {
  a_type_kind kind;  // tk_pointer, tk_integer or tk_float
  uint8_t subkind;   // ik_* of an integer, fk_* of a floating type; 0 for the pointer
};

struct a_builtin_vector_type {
  const char* name;
  a_builtin_vector_element element;
  uint32_t number_of_elements;
  bool is_mask;  // the type's vector.is_mask: its unsigned long elements hold one bit a lane
};

// In the order in which they are entered. The size of each is the number of elements times the element's size, and
// its alignment is the element's.
inline constexpr a_builtin_vector_type builtin_vector_types[] = {
    {"vr256p", {tk_pointer, 0}, 256, false},
    {"vr256si", {tk_integer, ik_int}, 256, false},
    {"vr256sl", {tk_integer, ik_long}, 256, false},
    {"vr256ui", {tk_integer, ik_unsigned_int}, 256, false},
    {"vr256ul", {tk_integer, ik_unsigned_long}, 256, false},
    {"vr256sf", {tk_float, fk_float}, 256, false},
    {"vr256df", {tk_float, fk_double}, 256, false},
    {"vm256", {tk_integer, ik_unsigned_long}, 4, true},
};

// What the IL-1 generator expects of expressions on these types (operation.type_kind tk_vector, or a vector type):
//   a scalar made a vector (an implicit splat)   eok_vector_broadcast, the scalar as its operand
//   v[i]                                          eok_vector_subscript: the vector (an lvalue when it is an object),
//                                                 then the index; the node is an lvalue when it is assigned to
//   a == b ... a <= b                             eok_vector_eq ... eok_vector_le; the result is a mask
//   !v, a && b, a || b                            eok_vector_not, eok_vector_land, eok_vector_lor; masks as well
//   m ? a : b with a mask condition               eok_vector_question
//   an element conversion (a cast between         eok_cast to the target vector type
//   vector types, __builtin_convertvector)
//   arithmetic, shifts, bit operations,           the scalar operators (eok_add ..., eok_assign ...)
//   assignments
// A mask that meets arithmetic or is stored into a vector becomes 1 in the lanes that it selects and 0 elsewhere.

// The typedef that the front end entered for a name of the table; null for any other name, and before the types are
// entered (enter_predefinitions, macros.h).
a_type* builtin_vector_typedef(const char* name);

}  // namespace kit
