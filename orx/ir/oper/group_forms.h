// Finds one form of an operation from another, in the table of group_forms.def.
#pragma once

#include "oper/operation_word.h"

// Where the table has no such form. It is no group's number.
constexpr operation_group OP_NONE = static_cast<operation_group>(operation_group_count);

struct group_forms {
  operation_group scalar, vector, packed;
};

inline constexpr group_forms operation_group_forms[] = {
#define GROUP_FORMS(scalar, vector, packed) {OP_##scalar, OP_##vector, OP_##packed},
#include "oper/group_forms.def"
};

// Each gives OP_NONE for a group that the table does not have in the first column named.
constexpr operation_group OP_Vector_Of_Scalar(operation_group scalar) {
  if (scalar == OP_NONE) return OP_NONE;
  for (const group_forms& forms : operation_group_forms)
    if (forms.scalar == scalar) return forms.vector;
  return OP_NONE;
}
constexpr operation_group OP_Packed_Of_Vector(operation_group vector) {
  for (const group_forms& forms : operation_group_forms)
    if (forms.vector == vector) return forms.packed;
  return OP_NONE;
}
// Of a vector or a packed group; the first of the rows that have it.
constexpr operation_group OP_Scalar_Of_Vector(operation_group vector) {
  for (const group_forms& forms : operation_group_forms)
    if (forms.vector == vector || forms.packed == vector) return forms.scalar;
  return OP_NONE;
}
