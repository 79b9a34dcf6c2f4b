// IL-1 vector and mask operations for the builtin vector types of the source (vr256si, vm256, ...).
//
// Every vector operation runs under the current vector mask and length (generate.h); the constructors stamp them on
// the operation unless they say otherwise. A value is a vector when it is a vector temp, a mask when it is a mask
// temp, and a scalar otherwise.
#pragma once

#include "const/value.h"
#include "kit/il.h"
#include "oper/operation_word.h"

struct OPER;
struct STAT;

// Constructors. Types are front-end types; the operations are not placed.
OPER* IL1_New_Vstload(kit::a_type* type, VALUE* dest, VALUE* address);
OPER* IL1_New_Vststore(kit::a_type* type, VALUE* value, VALUE* address);
OPER* IL1_New_Vbrd(VALUE* dest, VALUE* value);
OPER* IL1_New_Vgadd(VALUE* dest, VALUE* a, VALUE* b, bool subtract);
OPER* IL1_New_Vadd(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vsub(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vgimul(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vdiv(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vgfmul(VALUE* dest, VALUE* a, VALUE* b, bool divide);
OPER* IL1_New_Vfmul(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vfdiv(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vcmp(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vfcmp(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vband(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vbor(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Vbxor(VALUE* dest, VALUE* a, VALUE* b);
// SHIFT_LSL, SHIFT_LSR or SHIFT_ASHR.
OPER* IL1_New_Vlshift(VALUE* dest, VALUE* value, VALUE* count, shift_kind kind);
OPER* IL1_New_Vfix(VALUE* dest, VALUE* source);
OPER* IL1_New_Vilfloat(VALUE* dest, VALUE* source);
OPER* IL1_New_Vfcnv(VALUE* dest, VALUE* source);
// The mask of the lanes where the vector compares with zero as the predicate says. NE on floating elements also
// holds for a NaN.
OPER* IL1_New_Vfm(VALUE* mask, VALUE* vector, comparison_code predicate);
// Mask logic carries only the current vector length.
OPER* IL1_New_Mand(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Mor(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Mxor(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Mneg(VALUE* dest, VALUE* a);
// Element access, under no mask and no length.
OPER* IL1_New_Lsv(VALUE* vector, VALUE* index, VALUE* value);
OPER* IL1_New_Lvs(VALUE* dest, VALUE* vector, VALUE* index);
// dest = 0 | src.
OPER* IL1_New_Vector_Copy(VALUE* dest, VALUE* source);

using mask_constructor = OPER* (*)(VALUE* dest, VALUE* a, VALUE* b);

// Placing forms.
STAT* IL1_Emit_Mand(VALUE* dest, VALUE* a, VALUE* b);
STAT* IL1_Emit_Mneg(VALUE* dest, VALUE* a);
STAT* IL1_Emit_Lsv(VALUE* vector, VALUE* index, VALUE* value);
STAT* IL1_Emit_Lvs(VALUE* dest, VALUE* vector, VALUE* index);
STAT* IL1_Emit_Vector_To_Mask(VALUE* mask, VALUE* vector);
// Places a whole-vector broadcast that ignores the current mask, so that every lane is defined.
STAT* IL1_Emit_Vector_Clear(VALUE* dest, VALUE* value);

// A vector of dest's element type with 1 in the lanes that the mask selects (within the current mask) and 0
// elsewhere.
void IL1_Mask_To_Vector(VALUE* dest, VALUE* mask);

// Handlers of the front end's vector operations, one for each operator; IL1_Vector_Operation_Value (generate.h)
// dispatches to them. Each takes the operation node, generates its operands and returns the result.
VALUE* IL1_Gen_Vector_Cast(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Negate(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Complement(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Not(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Broadcast(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Binary(kit::an_expr_node* node);  // add ... remainder, and, or, xor of vectors
VALUE* IL1_Gen_Vector_Add(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Sub(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Mul(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Div(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Rem(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Shift(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_And(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Or(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Xor(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Compare(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Op_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Add_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Sub_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Mul_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Div_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Rem_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Shift_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_And_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Or_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Xor_Assign(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Logical_And(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Logical_Or(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Comma(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Element(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Select(kit::an_expr_node* node);
VALUE* IL1_Gen_Vector_Call(kit::an_expr_node* node);

// Masks.
VALUE* IL1_Gen_Mask_Cast(kit::an_expr_node* node);
VALUE* IL1_Gen_Mask_Not(kit::an_expr_node* node);
VALUE* IL1_Gen_Mask_Binary(kit::an_expr_node* node, mask_constructor make);
VALUE* IL1_Gen_Mask_Op_Assign(kit::an_expr_node* node, mask_constructor make);

// The initialisation of a vector variable: every element 0, then the initialiser's elements in order.
void IL1_Gen_Vector_Init(kit::a_variable* variable, kit::a_constant* initializer);

// The predicate of a comparison operator (eok_vector_eq ... eok_vector_le) on elements of the given type.
comparison_code IL1_Vector_Compare_Predicate(kit::an_expr_operator_kind kind, kit::a_type* element_type);
