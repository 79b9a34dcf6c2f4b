// Arithmetic and logic on constants, with the results that the target would give.

#include "const/const.h"
#include "const/ltconst.h"
#include "kit/integers.h"
#include "util/fatal.h"
#include "util/numeric.h"

namespace {

using IntegerOperation = kit::IntegerResult (*)(uint64_t a, uint64_t b, bool is_signed);
using FloatOperation = kit::FloatResult (*)(kit::FloatKind kind, kit::FloatValue a, kit::FloatValue b);

// Lets fold serve all five operations: it picks one of the two functions by the unified type of
// the operands.
struct Arithmetic {
  IntegerOperation on_integers;
  FloatOperation on_floats;  // null: integers only
  bool keeps_pointer;        // else the result of two pointers is SI64
};

constexpr Arithmetic ADDITION = {kit::integer_add, kit::float_add, true};
constexpr Arithmetic SUBTRACTION = {kit::integer_subtract, kit::float_subtract, true};
constexpr Arithmetic MULTIPLICATION = {kit::integer_multiply, kit::float_multiply, false};
constexpr Arithmetic DIVISION = {kit::integer_divide, kit::float_divide, false};
constexpr Arithmetic REMAINDER = {kit::integer_remainder, nullptr, false};

// The operand must be a plain constant, as the cast is dereferenced unchecked; callers rule out
// load time constants first.
kit::FloatValue bits_of(const VALUE* constant) { return VALUE_As_Const(constant)->bits; }

// Brings both operands to one type, then computes in it. Null means the operation stays unfolded:
// the types do not unify, an integer divisor is zero, the type is neither integer, pointer nor
// plain float, or a floating result fails or is not finite.
VALUE* fold(const Arithmetic& operation, VALUE* a, VALUE* b) {
  if (!CONST_Unify_Types(&a, &b)) return nullptr;
  const DTYPE dtype = a->dtype;

  if (DTYPE_Is_Integer_Or_Pointer(dtype)) {
    // A pointer is not of an unsigned basic type, so its bits are computed with as signed.
    const kit::IntegerResult result = operation.on_integers(bits_of(a).low, bits_of(b).low, !DTYPE_Is_Unsigned(dtype));
    if (result.division_by_zero) return nullptr;
    // Sums and differences of P64 operands stay P64, while a product, quotient or remainder of
    // them becomes SI64.
    return CONST_Int(DTYPE_Is_Pointer(dtype) && !operation.keeps_pointer ? DTYPE_SI64 : dtype, result.value);
  }

  if (!DTYPE_Is_Float(dtype) || !operation.on_floats) return nullptr;
  const kit::FloatKind kind = DTYPE_Float_Kind(dtype);
  const kit::FloatResult result = operation.on_floats(kind, bits_of(a), bits_of(b));
  if (result.failed || !kit::float_is_finite(kind, result.value)) return nullptr;
  return CONST_Float_Pattern(dtype, result.value);
}

// Reads the bits by the constant's own signedness, so that the checked operations compare
// mathematical values and not wrapped bit patterns.
wide_int exact_value(const VALUE* constant) {
  return DTYPE_Is_Unsigned(constant->dtype) ? wide_int(CONST_Unsigned_Value(constant)) : wide_int(CONST_Int_Value(constant));
}

// An F32 lies in the upper half of a register.
int register_shift(DTYPE dtype) { return dtype == DTYPE_F32 ? 32 : 0; }

// Keeps load time constants and 128-bit values out of fold_bits, which works on a single word.
bool fits_a_register(const VALUE* value) {
  return (CONST_Is_Int(value) || CONST_Is_Float(value)) && DTYPE_Width(value->dtype) <= 64;
}

// Lines both operands up as registers hold them, so that an F32 can meet a 64-bit operand bit for
// bit. The result takes the type of `a`, whatever `b` is.
template <class Operation>
VALUE* fold_bits(const VALUE* a, const VALUE* b, Operation operation) {
  if (!fits_a_register(a) || !fits_a_register(b)) return nullptr;
  auto image = [](const VALUE* constant) { return bits_of(constant).low << register_shift(constant->dtype); };
  // Shifting back also drops the lower half that a complement fills with ones: F32 1.0 is
  // 0x3F800000, its image 0x3F80000000000000, and the complement comes back as 0xC07FFFFF.
  const uint64_t word = operation(image(a), image(b)) >> register_shift(a->dtype);
  return DTYPE_Is_Float(a->dtype) ? CONST_Float_Pattern(a->dtype, {word}) : CONST_Int(a->dtype, word);
}

// The count wraps as the mask dictates: 33 shifts an SI32 by 1 but an SI64 by 33, and -1 becomes
// 31 or 63. Types narrower than 32 bits also use the mask 31, so an SI8 can be shifted by more
// than its width.
unsigned effective_shift_count(const VALUE* shifted, int64_t count) {
  require(CONST_Is_Int(shifted), "Unexpected constant kind.");
  return count & (DTYPE_Width(shifted->dtype) <= 32 ? 31 : 63);
}

// A count constant of any other width leaves the shift unfolded.
bool is_shift_count(const VALUE* count) { return CONST_Is_Int(count) && DTYPE_Width(count->dtype) == 32; }

// NaN has no known sign, and neither has a load time constant.
bool signs_are_known(const VALUE* a, const VALUE* b) {
  return CONST_Sign(a) != CONST_UNORDERED && CONST_Sign(b) != CONST_UNORDERED;
}

// Address arithmetic must not wrap: an overflow breaks the requirement here instead of giving
// null.
VALUE* fold_offset(IntegerOperation operation, DTYPE dtype, int64_t a, int64_t b) {
  const kit::IntegerResult result = operation(a, b, true);
  require(!result.overflow);
  return CONST_Int(dtype, result.value);
}

// Keeps sums flat: (x + 8) + 4 becomes x + 12.
VALUE* displace(LTCONST* address, int64_t offset) {
  // An address that is already a number gives a plain integer constant, not another sum.
  if (address->value_resolved) return fold_offset(kit::integer_add, address->dtype, address->value, offset);
  const DTYPE dtype = address->dtype;
  // Unsigned, so that collecting and negating steps wraps instead of overflowing a signed type.
  uint64_t total = offset;
  // Stops at the first left operand that is not itself a sum with an integer on its right. For (x
  // - 8) + 4 the total goes from 4 to -4 and the result is x plus -4.
  for (; address->left && CONST_Is_Int(address->right); address = address->left) {
    const uint64_t step = CONST_Unsigned_Value(address->right);
    total += address->lttype == LTCONST_plus ? step : -step;
  }
  return LTCONST_Create_Binary(dtype, LTCONST_plus, address, CONST_Int(DTYPE_SI64, total));
}

// Whether `zero` is a zero that leaves the other operand of an addition (or of a subtraction, as the subtrahend)
// unchanged. Only numbers have a sign to ask for.
bool is_zero_identity(const VALUE* zero, bool of_addition) {
  if (CONST_Is_Int(zero)) return CONST_Sign(zero) == 0;
  if (!CONST_Is_Float(zero) || DTYPE_Is_Complex(zero->dtype) || CONST_Sign(zero) != 0) return false;
  return CONST_Is_Negative_Zero(zero) == of_addition;
}

}  // namespace

// A zero, as its sign tells, leaves the other operand as it is; but of the floating zeros only -0.0 is an identity
// of addition and only +0.0 one of subtraction: -0.0 + +0.0 and -0.0 - -0.0 are +0.0.
VALUE* CONST_Add(VALUE* a, VALUE* b) {
  // The surviving operand is returned as it is, before any unification, so it also keeps its own
  // type.
  if (is_zero_identity(a, true) && VALUE_Is_Const(b)) return b;
  if (is_zero_identity(b, true) && VALUE_Is_Const(a)) return a;
  return fold(ADDITION, a, b);
}

VALUE* CONST_Subtract(VALUE* a, VALUE* b) {
  // Only the subtrahend can be dropped, since 0 - x is not x.
  return is_zero_identity(b, false) && VALUE_Is_Const(a) ? a : fold(SUBTRACTION, a, b);
}

VALUE* CONST_Multiply(VALUE* a, VALUE* b) {
  if (CONST_Is_Int(a, 1) && VALUE_Is_Const(b)) return b;
  if (CONST_Is_Int(b, 1) && VALUE_Is_Const(a)) return a;
  return fold(MULTIPLICATION, a, b);
}

// Like multiplication, this has a shortcut only for the integer 1; a floating 1.0 goes through
// fold.
VALUE* CONST_Divide(VALUE* a, VALUE* b) { return CONST_Is_Int(b, 1) && VALUE_Is_Const(a) ? a : fold(DIVISION, a, b); }

VALUE* CONST_Remainder(VALUE* a, VALUE* b) { return fold(REMAINDER, a, b); }

VALUE* CONST_Negate(VALUE* a) {
  if (CONST_Is_Float(a))
    return CONST_Float_Pattern(a->dtype, kit::float_negate(DTYPE_Float_Kind(a->dtype), bits_of(a)));
  if (!CONST_Is_Int(a)) return nullptr;
  VALUE* negated = CONST_Int(a->dtype, kit::integer_negate(bits_of(a).low).value);
  // Unsigned negation may wrap, but a signed one must be exact: the lowest SI64, -2^63, negates to
  // its own bits, which do not equal 2^63, so the result is null.
  return DTYPE_Is_Unsigned(a->dtype) || exact_value(negated) == -exact_value(a) ? negated : nullptr;
}

// Folds first and then compares with the exact sum, for integer results only. SI64 2^63 - 1 plus 1
// wraps to -2^63 and is refused.
VALUE* CONST_Add_Checked(VALUE* a, VALUE* b) {
  VALUE* sum = CONST_Add(a, b);
  return !CONST_Is_Int(sum) || exact_value(sum) == exact_value(a) + exact_value(b) ? sum : nullptr;
}

VALUE* CONST_Subtract_Checked(VALUE* a, VALUE* b) {
  VALUE* difference = CONST_Subtract(a, b);
  return !CONST_Is_Int(difference) || exact_value(difference) == exact_value(a) - exact_value(b) ? difference : nullptr;
}

VALUE* CONST_Multiply_Checked(VALUE* a, VALUE* b) {
  VALUE* product = CONST_Multiply(a, b);
  // A zero `a` must leave here, because the check below divides by it.
  if (!CONST_Is_Int(product) || CONST_Is_Int(a, 0)) return product;
  const wide_int value = exact_value(product);
  // Verifies by division, so the exact product is never formed. SI64 2^62 times 4 wraps to 0, and
  // 0 / 2^62 is 0, not 4: null.
  return value % exact_value(a) == 0 && value / exact_value(a) == exact_value(b) ? product : nullptr;
}

VALUE* CONST_Add_Address_Offset(VALUE* a, VALUE* b) {
  // Addition commutes, so the address may come on either side; two addresses fail the requirement
  // that follows.
  if (VALUE_Is_Ltconst(b)) std::swap(a, b);
  require(VALUE_Is_Ltconst(a) && CONST_Is_Int(b), "Unexpected addition.");
  return displace(VALUE_As_Ltconst(a), CONST_Int_Value(b));
}

VALUE* CONST_Subtract_Address_Offset(VALUE* a, VALUE* b) {
  // The amount is negated as unsigned, which is defined even for the lowest 64-bit value.
  if (VALUE_Is_Ltconst(a) && CONST_Is_Int(b)) return displace(VALUE_As_Ltconst(a), -CONST_Unsigned_Value(b));
  const LTCONST* address = VALUE_As_Ltconst(b);
  require(address && CONST_Is_Int(a), "Unexpected subtraction.");
  // An integer minus an address has no form as a sum on that address, so it folds only once the
  // address is a number.
  if (!address->value_resolved) return nullptr;
  return fold_offset(kit::integer_subtract, address->dtype, CONST_Int_Value(a), address->value);
}

VALUE* CONST_Bit_Not(VALUE* a) {
  return fold_bits(a, a, [](uint64_t x, uint64_t) { return ~x; });
}
VALUE* CONST_And(VALUE* a, VALUE* b) {
  return fold_bits(a, b, [](uint64_t x, uint64_t y) { return x & y; });
}
VALUE* CONST_Or(VALUE* a, VALUE* b) {
  return fold_bits(a, b, [](uint64_t x, uint64_t y) { return x | y; });
}
VALUE* CONST_Xor(VALUE* a, VALUE* b) {
  return fold_bits(a, b, [](uint64_t x, uint64_t y) { return x ^ y; });
}
VALUE* CONST_Eqv(VALUE* a, VALUE* b) { return CONST_Bit_Not(CONST_Xor(a, b)); }
VALUE* CONST_And_Not(VALUE* a, VALUE* b) { return CONST_And(a, CONST_Bit_Not(b)); }
VALUE* CONST_Or_Not(VALUE* a, VALUE* b) { return CONST_Or(a, CONST_Bit_Not(b)); }

VALUE* CONST_Shift_Left(VALUE* a, int64_t count) {
  // A load time constant gives null, but a floating constant fails the requirement in
  // effective_shift_count.
  if (!VALUE_Is_Const(a)) return nullptr;
  return CONST_Int(a->dtype, kit::integer_shift_left(bits_of(a).low, effective_shift_count(a, count)).value);
}

VALUE* CONST_Shift_Right(VALUE* a, int64_t count) {
  if (!VALUE_Is_Const(a)) return nullptr;
  const unsigned by = effective_shift_count(a, count);
  // A signed type shifts in copies of the sign bit, so SI64 -8 by 1 gives -4; other types shift in
  // zeros.
  return CONST_Int(a->dtype, kit::integer_shift_right(bits_of(a).low, by, DTYPE_Is_Signed(a->dtype)));
}

VALUE* CONST_Shift_Left_By(VALUE* a, VALUE* count) {
  return is_shift_count(count) ? CONST_Shift_Left(a, CONST_Int_Value(count)) : nullptr;
}

VALUE* CONST_Shift_Right_By(VALUE* a, VALUE* count) {
  return is_shift_count(count) ? CONST_Shift_Right(a, CONST_Int_Value(count)) : nullptr;
}

// NaN has an unordered sign, not 0, and so counts as nonzero.
VALUE* CONST_Zero_Test(VALUE* a) { return CONST_Make_Truth(DTYPE_SI32, CONST_Sign(a) == 0); }

// The kind is checked first because the zero test would answer false for an address whose value is
// not known.
VALUE* CONST_Logical_Not(VALUE* a) { return CONST_Is_Int(a) || CONST_Is_Float(a) ? CONST_Zero_Test(a) : nullptr; }

VALUE* CONST_Logical_And(VALUE* a, VALUE* b) {
  // The truth value has the type of `a`, whereas a zero test gives SI32. A NaN on either side
  // prevents folding, even if the other operand is zero.
  return signs_are_known(a, b) ? CONST_Make_Truth(a->dtype, CONST_Sign(a) != 0 && CONST_Sign(b) != 0) : nullptr;
}

VALUE* CONST_Logical_Or(VALUE* a, VALUE* b) {
  return signs_are_known(a, b) ? CONST_Make_Truth(a->dtype, CONST_Sign(a) != 0 || CONST_Sign(b) != 0) : nullptr;
}

VALUE* CONST_Logical_And_Not(VALUE* a, VALUE* b) { return CONST_Logical_And(a, CONST_Logical_Not(b)); }
VALUE* CONST_Logical_Or_Not(VALUE* a, VALUE* b) { return CONST_Logical_Or(a, CONST_Logical_Not(b)); }
