// What the vector expression generators share among themselves.
#pragma once

#include "const/value.h"
#include "il1/generate.h"
#include "il1/vector.h"
#include "kit/il.h"

namespace vector_gen {

inline kit::an_expr_node* first_operand(const kit::an_expr_node* node) { return node->operation.operands; }
inline kit::an_expr_node* second_operand(const kit::an_expr_node* node) { return first_operand(node)->next; }
inline kit::an_expr_node* third_operand(const kit::an_expr_node* node) { return second_operand(node)->next; }

kit::a_type* plain_type(kit::a_type* type);
bool is_vector_type(kit::a_type* type);
bool is_mask_type(kit::a_type* type);
// The type of a vector type's elements; the type itself for any other.
kit::a_type* element_type(kit::a_type* type);

// The value of an operand: one of a vector or mask type, or an operation on vectors, is generated here whatever
// operand kind the front end gave it (a broadcast has a scalar operand); any other by the expression generator.
VALUE* operand_value(kit::an_expr_node* node);

// A scalar is any value that is neither a vector nor a mask temp.
inline bool is_scalar(const VALUE* value) { return !VALUE_Is_Vector_Temp(value) && !VALUE_Is_Mask_Temp(value); }

// Stops the compilation at a use of a vector mask that the language does not allow.
[[noreturn]] void refuse(const char* text);

// A mask operand becomes a vector of 1 and 0 elements of the given element type; any other value stays.
VALUE* mask_as_vector(VALUE* value, DTYPE element);
// A scalar operand becomes a vector of the other operand's element type; two vectors are left alone.
void balance(VALUE*& a, VALUE*& b);
// A scalar is broadcast (every lane, then under the current mask); a vector or mask is returned as it is.
VALUE* scalar_as_vector(VALUE* value);

// Loads the vector that an operand denotes: its address is read with a vector load of its type, and a value that is
// already a vector is taken as it is.
VALUE* load_vector(kit::an_expr_node* operand);

// Runs `body` with the current vector mask set to `mask`, and puts the old one back.
template <class Body>
void under_mask(VALUE* mask, Body body) {
  VALUE* const outer = current_vector_mask();
  set_current_vector_mask(mask);
  body();
  set_current_vector_mask(outer);
}

// The vector operation of a binary operator (add ... remainder, and, or, xor) on two values, which a mask joins as a
// vector of the node's element type.
VALUE* combined(kit::an_expr_node* node, kit::an_expr_operator_kind kind, VALUE* a, VALUE* b);
// The value shifted by the count that the node gives; the count stays scalar when the front end broadcast it.
VALUE* shifted(kit::an_expr_node* node, bool left, VALUE* value, kit::an_expr_node* count);

}  // namespace vector_gen
