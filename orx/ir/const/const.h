// Constants of the target's types, and the arithmetic that is folded at compile time.
//
// The operations take any VALUE. One that cannot be folded, because an operand is no constant or the result cannot be
// formed, gives null. Constants are never changed once made, as the common ones are shared.
#pragma once

#include <cstdint>

#include "const/value.h"
#include "kit/floats.h"

struct const_value : VALUE {
  // An integer is in `bits.low`, masked to its width and, for P and SI, sign-extended. A floating or imaginary value,
  // or the real part of a complex one, is here as its bit pattern.
  kit::FloatValue bits;
  kit::FloatValue imaginary_bits;
  const char* chars = nullptr;  // of a string
  uint64_t length = 0;
};

// Null for a value of another kind, and for none.
inline const const_value* VALUE_As_Const(const VALUE* value) {
  return VALUE_Is_Const(value) ? static_cast<const const_value*>(value) : nullptr;
}

// The 64-bit word of a constant: an integer's value, or the pattern of an F32 (in the low half) or F64.
// Anything but a constant is an internal error.
int64_t CONST_Int_Value(const VALUE* constant);
uint64_t CONST_Unsigned_Value(const VALUE* constant);
// The value of a floating constant, rounded to double.
double CONST_Double_Value(const VALUE* constant);

inline bool CONST_Is_Int(const VALUE* value) {
  return VALUE_Is_Const(value) && DTYPE_Is_Integer_Or_Pointer(value->dtype);
}
inline bool CONST_Is_Int(const VALUE* value, int64_t n) { return CONST_Is_Int(value) && CONST_Int_Value(value) == n; }
inline bool CONST_Is_Float(const VALUE* value) { return VALUE_Is_Const(value) && DTYPE_Is_Float(value->dtype); }

// Creation. Except for the CONST_New_ forms, a common value (0 and 1 of most types, small powers of two, the usual
// masks; well_known_constants.def) is one record for the whole run, so `v == CONST_Int(DTYPE_I64, 0)` is a valid test.

void CONST_Init_Shared();

// `value` wraps to the width. With a floating type it is a bit pattern, and a common one gives the unsigned constant.
VALUE* CONST_Int(DTYPE dtype, int64_t value);
// The same operation under the names of 64-bit and index values.
VALUE* CONST_Long(DTYPE dtype, int64_t value);
VALUE* CONST_Index(DTYPE dtype, int64_t value);
VALUE* CONST_New_Int(DTYPE dtype, int64_t value);
VALUE* CONST_Float(DTYPE dtype, double value);
VALUE* CONST_Float_From_Single(DTYPE dtype, float value);
VALUE* CONST_Float_Pattern(DTYPE dtype, kit::FloatValue bits);
VALUE* CONST_New_Wide(DTYPE dtype, kit::FloatValue bits);
VALUE* CONST_New_Complex(DTYPE dtype, kit::FloatValue real, kit::FloatValue imaginary);
// Copies the characters.
VALUE* CONST_New_String(const char* chars, uint64_t length);

// The number `n` in any numeric type; an imaginary type gives the floating constant of its width.
VALUE* CONST_Make(DTYPE dtype, int64_t n);
VALUE* CONST_Make_Truth(DTYPE dtype, bool truth);
// All ones but for `width` zeros from bit `shift` up.
VALUE* CONST_Bit_Mask(DTYPE dtype, int shift, int width);

VALUE* CONST_Infinity(DTYPE dtype, bool negative = false);
VALUE* CONST_Quiet_NaN(DTYPE dtype);
VALUE* CONST_Signalling_NaN(DTYPE dtype);
VALUE* CONST_Record_Zero();
// The mask operand of a vector operation that works on all elements.
VALUE* CONST_No_Mask(bool packed = false);

// Conversion, by value.

VALUE* CONST_Convert(DTYPE dtype, VALUE* constant);
// As CONST_Convert, but also takes a load-time constant: its resolved value, or null while it has none.
VALUE* CONST_Cast(DTYPE dtype, VALUE* constant);
// Brings two integer or two floating constants to their common type.
bool CONST_Unify_Types(VALUE** a, VALUE** b);

// Arithmetic. Integers wrap; a floating result that is not finite gives null. An integer operand that changes nothing
// (x + 0, x * 1) gives back the other operand, in its own type.

VALUE* CONST_Add(VALUE* a, VALUE* b);
VALUE* CONST_Subtract(VALUE* a, VALUE* b);
VALUE* CONST_Multiply(VALUE* a, VALUE* b);
VALUE* CONST_Divide(VALUE* a, VALUE* b);
VALUE* CONST_Remainder(VALUE* a, VALUE* b);
// Null for the most negative value of a signed type.
VALUE* CONST_Negate(VALUE* a);

// Null where the plain forms would wrap.
VALUE* CONST_Add_Checked(VALUE* a, VALUE* b);
VALUE* CONST_Subtract_Checked(VALUE* a, VALUE* b);
VALUE* CONST_Multiply_Checked(VALUE* a, VALUE* b);

// A load-time constant and an integer, in the type of the former: a constant if its value is known, else a new
// symbolic sum. An integer minus an address that is still symbolic gives null.
VALUE* CONST_Add_Address_Offset(VALUE* a, VALUE* b);
VALUE* CONST_Subtract_Address_Offset(VALUE* a, VALUE* b);

// Bit operations, in the type of `a`. They work on register images, where an F32 lies in the upper half.

VALUE* CONST_Bit_Not(VALUE* a);
inline VALUE* CONST_Complement(VALUE* a) { return CONST_Bit_Not(a); }
VALUE* CONST_And(VALUE* a, VALUE* b);
VALUE* CONST_Or(VALUE* a, VALUE* b);
VALUE* CONST_Xor(VALUE* a, VALUE* b);
VALUE* CONST_Eqv(VALUE* a, VALUE* b);
VALUE* CONST_And_Not(VALUE* a, VALUE* b);
VALUE* CONST_Or_Not(VALUE* a, VALUE* b);

// The count is taken modulo 32, or 64 for a type wider than 32 bits. Right shifts are arithmetic for SI only.
VALUE* CONST_Shift_Left(VALUE* a, int64_t count);
VALUE* CONST_Shift_Right(VALUE* a, int64_t count);
// Null unless the count is a 32-bit integer constant.
VALUE* CONST_Shift_Left_By(VALUE* a, VALUE* count);
VALUE* CONST_Shift_Right_By(VALUE* a, VALUE* count);

// Truth values: SI32 from the first two, the type of `a` from the rest.
VALUE* CONST_Zero_Test(VALUE* a);
VALUE* CONST_Logical_Not(VALUE* a);
VALUE* CONST_Logical_And(VALUE* a, VALUE* b);
VALUE* CONST_Logical_Or(VALUE* a, VALUE* b);
VALUE* CONST_Logical_And_Not(VALUE* a, VALUE* b);
VALUE* CONST_Logical_Or_Not(VALUE* a, VALUE* b);

// Comparison and tests.

// What CONST_Compare and CONST_Sign say, in place of -1, 0 or 1, of a NaN or of something that is no real number.
constexpr int CONST_UNORDERED = -2;
// What CONST_Equal and CONST_Greater then say in place of 0 or 1. It is not zero: compare their answer with 1.
constexpr int CONST_UNDECIDED = -1;

int CONST_Compare(const VALUE* a, const VALUE* b);
int CONST_Equal(const VALUE* a, const VALUE* b);
int CONST_Greater(const VALUE* a, const VALUE* b);
// 0 for both floating zeros.
int CONST_Sign(const VALUE* value);
// The sign of a load-time constant whose value is known.
int CONST_Address_Offset_Sign(const VALUE* value);

// One record, or two constants of the same type and bits. Unlike CONST_Equal it tells 0.0 from -0.0.
bool VALUE_Identical(const VALUE* a, const VALUE* b);
// An integer zero or +0.0.
bool CONST_Is_All_Zero_Bits(const VALUE* value);
bool CONST_Is_NaN(const VALUE* value);
bool CONST_Is_Negative_Zero(const VALUE* value);
// 1 or -1 for an infinity, else 0.
int CONST_Infinity_Sign(const VALUE* value);
bool CONST_Float_Sign_Bit(const VALUE* constant);

// The lowest bit is number 1.
bool CONST_Test_Bit(const VALUE* constant, int n);
// The bits that the value needs in its own signedness; 0 for anything but a constant.
int CONST_Significant_Bits(const VALUE* value);
// The bits that the value needs as a signed number; -1 when that is not known. Takes load-time constants too.
int CONST_Signed_Width(const VALUE* value);

// Whether the 64-bit word is `count` copies of `bit` above copies of its complement: the immediate "(count)bit".
// The word of an F32 is not its register image; take CONST_Float_Bits first.
bool CONST_Word_Mask_Form(uint64_t word, int* count, int* bit);
bool CONST_Mask_Form(const VALUE* value, int* count, int* bit);
bool CONST_Is_Mask_Immediate(const VALUE* value);

// Parts of constants.

// SI32 halves of an integer.
VALUE* CONST_Get_High_Half(const VALUE* constant);
VALUE* CONST_Get_Low_Half(const VALUE* constant);
// I64 halves of a 128-bit value.
VALUE* CONST_Get_High_Qword(const VALUE* constant);
VALUE* CONST_Get_Low_Qword(const VALUE* constant);
// The register image of an F32 or F64, as I64.
VALUE* CONST_Float_Bits(const VALUE* constant);
// The F32 or F64 whose pattern is the low 4 or 8 bytes of an integer.
VALUE* CONST_From_Bits(DTYPE dtype, const VALUE* constant);

// The format of a floating or imaginary type, or of the parts of a complex one.
kit::FloatKind DTYPE_Float_Kind(DTYPE dtype);
