// The arithmetic builtins that become straight sequences of operations.

#include "const/const.h"
#include "il1/inline.h"
#include "il1/rewrite.h"
#include "option/settings.h"
#include "util/fatal.h"

#include <cmath>
#include <cstdint>

namespace {

// From here on every float and double is a whole number, and below it each fits a 64-bit integer.
constexpr double kWholeFrom = 0x1p53;

// Arithmetic in one floating type. The New forms return an operation to place, the others emit it into a new temp.
class FloatSequence {
 public:
  FloatSequence(STAT* call, DTYPE type) : r_(call), type_(type) {}

  VALUE* temp() const { return IL1_New_Temp(type_); }
  VALUE* constant(double value) const { return CONST_Float(type_, value); }

  OPER* new_sub(VALUE* dest, VALUE* a, VALUE* b) const { return OPER_New_Nary(typed(OP_GADD), dest, {a, b}, {0, 1}); }
  OPER* new_mul(VALUE* dest, VALUE* a, VALUE* b) const { return OPER_New_Nary(typed(OP_GFMUL), dest, {a, b}); }
  OPER* new_select(VALUE* dest, VALUE* a, comparison_code relation, VALUE* b, VALUE* if_true, VALUE* if_false) const {
    const operation_word word = typed(relation == CMP_EQ ? OP_SLCT_EQT : OP_SLCT_REL).with_comparison(relation);
    return OPER_New_Select(word, dest, a, b, if_true, if_false);
  }

  VALUE* add(VALUE* a, VALUE* b) const { return r_.emit(IL1_New_Gadd(temp(), a, b)); }
  VALUE* sub(VALUE* a, VALUE* b) const { return r_.emit(new_sub(temp(), a, b)); }
  VALUE* mul(VALUE* a, VALUE* b) const { return r_.emit(new_mul(temp(), a, b)); }
  VALUE* div(VALUE* a, VALUE* b) const { return r_.emit(OPER_New_Nary(typed(OP_GFMUL), temp(), {a, b}, {0, 1})); }
  VALUE* abs(VALUE* a) const { return r_.emit(OPER_New_Unary(typed(OP_FABS), temp(), a)); }
  VALUE* select(VALUE* a, comparison_code relation, VALUE* b, VALUE* if_true, VALUE* if_false) const {
    return r_.emit(new_select(temp(), a, relation, b, if_true, if_false));
  }
  VALUE* through_integer(VALUE* a) const {
    VALUE* whole = r_.emit(IL1_New_Conversion(IL1_New_Temp(DTYPE_SI64), a));
    return r_.emit(IL1_New_Conversion(temp(), whole));
  }

 private:
  operation_word typed(operation_group group) const { return {group, IL1_Dtype_Index(type_)}; }

  Il1Rewriter r_;
  DTYPE type_;
};

bool is_float_or_double(const VALUE* value) { return value->dtype == DTYPE_F32 || value->dtype == DTYPE_F64; }

}  // namespace

void IL1_Inline_Bswap16(STAT* call) {
  const Il1Rewriter r(call);
  VALUE *result = call->oper->results()[0], *x = call->oper->arguments()[0];
  if (CONST_Is_Int(x)) return r.finish_with(result, CONST_Int(result->dtype, __builtin_bswap16(CONST_Int_Value(x))));

  VALUE* word = r.converted(DTYPE_SI32, x);
  auto moved_byte = [&](int mask, shift_kind direction) {
    VALUE* byte = r.emit(IL1_New_Gbandor(LOGIC_AND, IL1_New_Temp(DTYPE_SI32), word, CONST_Int(DTYPE_SI32, mask)));
    return r.emit(IL1_New_Shift(direction, IL1_New_Temp(DTYPE_SI32), byte, CONST_Int(DTYPE_SI32, 8)));
  };
  VALUE* low = moved_byte(0xff00, SHIFT_LSR);
  VALUE* high = moved_byte(0x00ff, SHIFT_LSL);
  // Both bytes lie in the low 16 bits, so the join may give the result's type directly.
  VALUE* swapped = r.emit(IL1_New_Gbandor(LOGIC_OR, IL1_New_Temp(result->dtype), low, high));
  r.finish(IL1_New_Conversion(result, swapped));
}

namespace {

// The sequence below in T on the host.
template <typename T>
T sequence_rest(T x, T y) {
  const T quotient = x / y;
  const T whole = std::fabs(quotient) < T(kWholeFrom) ? T(static_cast<int64_t>(quotient)) : quotient;
  return x - whole * y;
}

template <typename T>
bool sequence_is_exact(T x, T y) {
  if (!std::isfinite(x) || !std::isfinite(y) || y == 0) return false;
  const T rest = sequence_rest(x, y), exact = std::fmod(x, y);
  return rest == exact && std::signbit(rest) == std::signbit(exact);
}

// fmod is exact for every quotient, and the sequence only while the quotient's whole part and its product with y are:
// fmod(1e18, 7) is 1, where 1e18 - (1e18 / 7) * 7 is -64, and a quotient past what an integer or the fraction's bits
// hold says nothing of the rest at all. A straight sequence cannot fall back on the call for such operands, so the call
// stays unless both are constants for which the sequence is seen to give fmod's own answer, to the sign of a zero.
bool fmod_sequence_is_exact(const VALUE* x, const VALUE* y) {
  if (!CONST_Is_Float(x) || !CONST_Is_Float(y)) return false;
  const double a = CONST_Double_Value(x), b = CONST_Double_Value(y);
  return x->dtype == DTYPE_F32 ? sequence_is_exact(static_cast<float>(a), static_cast<float>(b))
                               : sequence_is_exact(a, b);
}

}  // namespace

// x - trunc(x / y) * y. The whole part goes through a 64-bit integer also for a float, whose quotient may pass 2^31
// below the limit.
void IL1_Inline_Fmod(STAT* call) {
  VALUE *result = call->oper->results()[0], *x = call->oper->arguments()[0], *y = call->oper->arguments()[1];
  if (result->dtype == DTYPE_F128) return;
  require(is_float_or_double(result));
  if (x->dtype != result->dtype || y->dtype != result->dtype || !fmod_sequence_is_exact(x, y)) return;
  const FloatSequence f(call, result->dtype);
  VALUE* quotient = f.div(x, y);
  VALUE* magnitude = f.abs(quotient);
  VALUE* whole = f.select(magnitude, CMP_LT, f.constant(kWholeFrom), f.through_integer(quotient), quotient);
  Il1Rewriter(call).finish(f.new_sub(result, x, f.mul(whole, y)));
}

OPER* IL1_Inline_Trunc(VALUE* result, VALUE* x, STAT* call) {
  require(is_float_or_double(x), "Unexpected floating type.");
  const FloatSequence f(call, x->dtype);
  VALUE* whole = f.through_integer(x);
  return f.new_select(result, f.abs(x), CMP_GT, f.constant(kWholeFrom), x, whole);
}

OPER* IL1_Inline_Floor(VALUE* result, VALUE* x, STAT* call) {
  require(is_float_or_double(result), "Unexpected floating type");
  const FloatSequence f(call, result->dtype);
  VALUE* zero = f.constant(0);
  VALUE* whole = Il1Rewriter(call).emit(IL1_Inline_Trunc(f.temp(), x, call));
  VALUE* rounded_up = f.select(f.sub(whole, x), CMP_GT, zero, f.constant(1), zero);
  // A zero keeps its sign, and minus infinity and a NaN pass through.
  VALUE* floor = f.select(x, CMP_EQ, zero, x, f.sub(whole, rounded_up));
  return f.new_select(result, x, CMP_GT, CONST_Infinity(result->dtype, true), floor, x);
}

// Halves round away from zero. Adding a half to x and truncating would round twice: 0.49999999999999994 + 0.5 is 1.0,
// and 2^52 + 1.5 is 2^52 + 2. The whole part and the fraction are both exact, and so is the step between them.
OPER* IL1_Inline_Nint(VALUE* result, VALUE* x, STAT* call) {
  require(is_float_or_double(x), "Unexpected floating type");
  const FloatSequence f(call, x->dtype);
  VALUE* whole = Il1Rewriter(call).emit(IL1_Inline_Trunc(f.temp(), x, call));
  VALUE* fraction = f.sub(x, whole);
  VALUE* down = f.select(fraction, CMP_LE, f.constant(-0.5), f.constant(-1), f.constant(0));
  VALUE* step = f.select(fraction, CMP_GE, f.constant(0.5), f.constant(1), down);
  return IL1_New_Conversion(result, f.add(whole, step));
}

// A whole number that is no NaN, finite and not below zero, within the range of a 64-bit integer. -0.0 is not below
// zero: x to the power of either zero is 1, also for a NaN x.
bool IL1_Pow_Exponent(VALUE* value, int64_t* n) {
  if (!CONST_Is_Float(value)) return false;
  const int width = DTYPE_Width(value->dtype);
  require(width == 64 || width == 128 || width == 32);
  if (CONST_Is_NaN(value) || CONST_Infinity_Sign(value) != 0 || CONST_Sign(value) < 0) return false;
  VALUE* whole = CONST_Convert(DTYPE_SI64, value);
  if (!whole || CONST_Compare(CONST_Convert(value->dtype, whole), value) != 0) return false;
  *n = CONST_Int_Value(whole);
  return true;
}

// By repeated squaring. Until the lowest set bit of n, the square is the product itself; from there on the square Q
// runs ahead and the product P takes it in at each set bit. x^3 is P = x; Q = P; Q = Q * Q; P = P * Q.
void IL1_Inline_Pow(STAT* call) {
  int64_t n;
  if (!GLOB_fast_math || !IL1_Pow_Exponent(call->oper->arguments()[1], &n)) return;
  VALUE *result = call->oper->results()[0], *x = call->oper->arguments()[0];
  const int width = DTYPE_Width(result->dtype);
  require(DTYPE_Is_Float(result->dtype) && (width == 64 || width == 128 || width == 32));
  const Il1Rewriter r(call);
  const FloatSequence f(call, result->dtype);
  if (n == 1) return r.finish(IL1_New_Assign(result, x));
  if (n == 0) return r.finish(IL1_New_Assign(result, CONST_Make(result->dtype, 1)));
  if (n == 2) return r.finish(f.new_mul(result, x, x));

  VALUE* product = r.emit(IL1_New_Assign(f.temp(), x));
  VALUE *square = product, *last = product;
  for (bool first = true;; n >>= 1) {
    if (n & 1) {
      if (!first) {
        last = r.emit(f.new_mul(product, product, square));
      } else if (n > 1) {
        last = square = r.emit(IL1_New_Assign(f.temp(), product));
      }
      first = false;
    }
    if (n < 2) break;
    last = r.emit(f.new_mul(square, square, square));
  }
  r.finish(IL1_New_Assign(result, last));
}
