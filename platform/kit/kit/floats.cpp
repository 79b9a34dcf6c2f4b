/*
 * Does IEEE arithmetic in software through LLVM's APFloat, so results don't depend on the host's
 * floating-point unit. Values travel as raw bit patterns: each operation unpacks its operands into
 * APFloat, computes there and packs the result again. No state is kept between calls, so the kind
 * passed in must match the one that produced the bits.
 */
#include "kit/floats.h"

#include <llvm/ADT/APFloat.h>
#include <llvm/ADT/APSInt.h>
#include <llvm/ADT/SmallString.h>

namespace kit {
namespace {

using llvm::APFloat;
using llvm::APInt;

constexpr auto kRounding = APFloat::rmNearestTiesToEven;

const llvm::fltSemantics& semantics(FloatKind kind) {
  return kind == FloatKind::Single   ? APFloat::IEEEsingle()
         : kind == FloatKind::Double ? APFloat::IEEEdouble()
                                     : APFloat::IEEEquad();
}

APFloat unpack(FloatKind kind, FloatValue value) {
  const uint64_t words[] = {value.low, value.high};
  // APInt keeps just the format's width, so for Single the upper half of low and all of high are
  // ignored.
  return APFloat(semantics(kind), APInt(float_width(kind), words));
}

FloatValue pack(const APFloat& value) {
  // Widening to 128 bits keeps the second extraction in range for narrow formats and zeroes the
  // unused bits: Single 1.0 gives low 0x3F800000, high 0.
  const APInt bits = value.bitcastToAPInt().zextOrSelf(128);
  return {bits.extractBitsAsZExtValue(64, 0), bits.extractBitsAsZExtValue(64, 64)};
}

using Operation = APFloat::opStatus (APFloat::*)(const APFloat&, APFloat::roundingMode);

FloatResult apply(Operation operation, FloatKind kind, FloatValue a, FloatValue b) {
  APFloat result = unpack(kind, a);
  const APFloat::opStatus status = (result.*operation)(unpack(kind, b), kRounding);
  // Inexact and underflow don't count as failures: 1/3 succeeds rounded, while 1/0 returns
  // infinity with failed set.
  return {pack(result), (status & (APFloat::opInvalidOp | APFloat::opDivByZero | APFloat::opOverflow)) != 0};
}

}  // namespace

int float_width(FloatKind kind) { return APFloat::getSizeInBits(semantics(kind)); }

bool float_is_nan(FloatKind kind, FloatValue value) { return unpack(kind, value).isNaN(); }
bool float_is_infinite(FloatKind kind, FloatValue value) { return unpack(kind, value).isInfinity(); }
bool float_is_finite(FloatKind kind, FloatValue value) { return unpack(kind, value).isFinite(); }
bool float_is_zero(FloatKind kind, FloatValue value) { return unpack(kind, value).isZero(); }
bool float_sign_bit(FloatKind kind, FloatValue value) { return unpack(kind, value).isNegative(); }

// Compares numerically, so +0 and -0 give 0 though their bit patterns differ; a NaN on either side
// gives nullopt.
std::optional<int> float_compare(FloatKind kind, FloatValue a, FloatValue b) {
  switch (unpack(kind, a).compare(unpack(kind, b))) {
    case APFloat::cmpLessThan: return -1;
    case APFloat::cmpEqual: return 0;
    case APFloat::cmpGreaterThan: return 1;
    default: return std::nullopt;
  }
}

FloatResult float_add(FloatKind kind, FloatValue a, FloatValue b) { return apply(&APFloat::add, kind, a, b); }
FloatResult float_subtract(FloatKind kind, FloatValue a, FloatValue b) { return apply(&APFloat::subtract, kind, a, b); }
FloatResult float_multiply(FloatKind kind, FloatValue a, FloatValue b) { return apply(&APFloat::multiply, kind, a, b); }
FloatResult float_divide(FloatKind kind, FloatValue a, FloatValue b) { return apply(&APFloat::divide, kind, a, b); }
FloatValue float_negate(FloatKind kind, FloatValue value) { return pack(-unpack(kind, value)); }

FloatResult float_convert(FloatKind to, FloatKind from, FloatValue value) {
  APFloat result = unpack(from, value);
  bool inexact = false;
  const APFloat::opStatus status = result.convert(semantics(to), kRounding, &inexact);
  // Lost precision is accepted; Double 1e300 to Single overflows to infinity and sets failed.
  return {pack(result), (status & APFloat::opOverflow) != 0};
}

FloatValue float_from_integer(FloatKind kind, uint64_t value, bool is_signed) {
  APFloat result(semantics(kind));
  result.convertFromAPInt(APInt(64, value), is_signed, kRounding);
  return pack(result);
}

std::optional<uint64_t> float_to_integer(FloatKind kind, FloatValue value, bool is_signed) {
  // APSInt's second argument means unsigned, hence the negation.
  llvm::APSInt result(64, !is_signed);
  bool exact = false;
  // A dropped fraction is merely inexact: unsigned -0.5 gives 0, but -1.0, NaN and infinity give
  // nullopt.
  if (unpack(kind, value).convertToInteger(result, APFloat::rmTowardZero, &exact) & APFloat::opInvalidOp)
    return std::nullopt;
  return result.getZExtValue();
}

std::string float_to_decimal(FloatKind kind, FloatValue value) {
  llvm::SmallString<64> text;
  unpack(kind, value).toString(text);
  return std::string(text);
}

}  // namespace kit
