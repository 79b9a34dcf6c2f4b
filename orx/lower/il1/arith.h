// Scalar arithmetic, comparisons and conversions in IL-1.
//
// IL1_New_* returns an operation for the caller to place. IL1_Gen_* appends to the current block (emit.h) and returns
// the result; its `type` is that of the source expression. Conversions of operands also go to the current block.
#pragma once

#include "const/value.h"
#include "oper/operation_word.h"

struct OPER;
struct STAT;

OPER* IL1_New_Assign(VALUE* dest, VALUE* value);
// CONV, FIX or ILFLOAT. An unsigned source of fewer than 64 bits is widened first when the result is floating.
OPER* IL1_New_Conversion(VALUE* dest, VALUE* source);
OPER* IL1_New_Gadd(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Gimul(VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Gbandor(logic_kind selector, VALUE* dest, VALUE* a, VALUE* b);
OPER* IL1_New_Shift(shift_kind kind, VALUE* dest, VALUE* value, VALUE* count);
// These balance their operands.
OPER* IL1_New_If_Eqt(VALUE* a, VALUE* b, comparison_code predicate, float probability);
OPER* IL1_New_If_Rel(VALUE* a, VALUE* b, comparison_code predicate, float probability);

// Conversions by value. Constants are folded, except floating ones.
VALUE* IL1_Convert(DTYPE type, VALUE* value);
void IL1_Promote_To_Int(VALUE*& value);
// The usual arithmetic conversions; a pointer is not turned into an integer.
void IL1_Balance_Operands(VALUE*& a, VALUE*& b);
VALUE* IL1_Gen_Int_Cast(DTYPE type, VALUE* value);
VALUE* IL1_Gen_To_Float(DTYPE type, VALUE* value);
VALUE* IL1_Gen_To_Int(DTYPE type, VALUE* value);

// In the operand's own type.
VALUE* IL1_Gen_Negate(VALUE* value);
VALUE* IL1_Gen_Complement(VALUE* value);
VALUE* IL1_Gen_Shift(DTYPE type, bool left, VALUE* value, VALUE* count);
VALUE* IL1_Gen_Copy(DTYPE type, VALUE* value);

// In the operands' common type, and then converted to `type`.
VALUE* IL1_Gen_Add(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Sub(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Mul(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Div(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Rem(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Bit_And(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Bit_Or(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Bit_Xor(DTYPE type, VALUE* a, VALUE* b);

// One n-ary operation in place of a chain. At least one operand has just been produced by a statement of the same
// group, which a sum and a floating product remove. The operands are not balanced.
struct merged_operand {
  VALUE* value;
  STAT* producer = nullptr;
};
VALUE* IL1_Gen_Add_Merged(DTYPE type, merged_operand a, merged_operand b);
VALUE* IL1_Gen_Sub_Merged(DTYPE type, merged_operand a, merged_operand b);
VALUE* IL1_Gen_Mul_Merged(DTYPE type, merged_operand a, merged_operand b);
VALUE* IL1_Gen_Div_Merged(DTYPE type, merged_operand a, merged_operand b);

// Complex and imaginary values.
VALUE* IL1_Gen_Complex_Value(VALUE* real, VALUE* imaginary);
VALUE* IL1_Complex_Part(VALUE* z, bool real);
VALUE* IL1_Gen_Conjugate(VALUE* z);
VALUE* IL1_Gen_Imag_Mul(DTYPE type, VALUE* a, VALUE* b);
// Of a floating and an imaginary value, in either order.
VALUE* IL1_Gen_Complex_Add(DTYPE type, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Complex_Sub(DTYPE type, VALUE* a, VALUE* b);

// Truth values, in SI32.
VALUE* IL1_Gen_Not(VALUE* value);
VALUE* IL1_Gen_Equality(comparison_code predicate, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Relation(comparison_code predicate, VALUE* a, VALUE* b);
VALUE* IL1_Gen_Logical_And(VALUE* a, VALUE* b);
VALUE* IL1_Gen_Logical_Or(VALUE* a, VALUE* b);
// Appends the branch that is taken when the value is not zero.
STAT* IL1_Gen_Test_Nonzero(VALUE* value);

// Into a temp that the caller has made.
STAT* IL1_Emit_Assign(VALUE* dest, VALUE* value);
void IL1_Gen_Assign(DTYPE type, VALUE* dest, VALUE* value);
void IL1_Gen_Neg(VALUE* dest, VALUE* value);
void IL1_Gen_Eqt(VALUE* dest, VALUE* a, VALUE* b, comparison_code predicate);
void IL1_Gen_Rel(VALUE* dest, VALUE* a, VALUE* b, comparison_code predicate);
void IL1_Gen_Andor(VALUE* dest, VALUE* a, VALUE* b, logic_kind selector);
void IL1_Gen_Bandor(VALUE* dest, VALUE* a, VALUE* b, logic_kind selector);
