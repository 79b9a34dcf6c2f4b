// Computations that have no destination yet. A Rewriter gives them one: `r.let(add(a, b))`.
//
// A formula computes in the type of its first operand unless it is told another.
#pragma once

#include "const/const.h"
#include "oper/construct.h"

struct Formula {
  operation_word word;
  DTYPE dtype;  // of a temp that is made for its result
  // In the order of the group's slots; for a conditional move, the tested and the moved value.
  VALUE* operands[3] = {};
  bool inverted[2] = {};  // for an n-ary group, of which a formula has two operands
  VALUE* mask = nullptr;  // null: that of the statement being rewritten

  // The same operation, with a result of another type.
  Formula giving(DTYPE result) const {
    Formula copy = *this;
    copy.dtype = result;
    return copy;
  }
  // The same operation computed in another type, which is also that of its result.
  Formula in(DTYPE type) const {
    Formula copy = giving(type);
    copy.word.set_field(word.has(MOD_type) ? MOD_type : MOD_second_type, dtype_value_kind(type));
    return copy;
  }
  Formula under(VALUE* lanes) const {
    Formula copy = *this;
    copy.mask = lanes;
    return copy;
  }
};

namespace formula {

inline VALUE* si32(int32_t n) { return CONST_Int(DTYPE_SI32, n); }
inline VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }
inline VALUE* u64(uint64_t n) { return CONST_Int(DTYPE_I64, n); }

constexpr uint64_t SIGN_BIT = uint64_t{1} << 63;
constexpr uint64_t LOW_HALF = UINT32_MAX;
// The weight of an upper half, and the least F64 that a signed 64-bit integer cannot hold.
constexpr double TWO_TO_THE_32 = 0x1p32, TWO_TO_THE_63 = 0x1p63;

// Any group, scalar or vector: `compute(OP_VFMADD, DTYPE_F64, a, b, c)`. A group without a type ignores `dtype`, but
// for the temp that takes its result.
inline Formula compute(operation_word word, DTYPE dtype, VALUE* a = nullptr, VALUE* b = nullptr, VALUE* c = nullptr) {
  const Formula untyped{word, dtype, {a, b, c}};
  return word.has(MOD_type) || word.has(MOD_second_type) ? untyped.in(dtype) : untyped;
}

// Any group that goes from the type of `a` to another.
inline Formula conversion(operation_word word, DTYPE to, VALUE* a) {
  return {word.with_result_type(dtype_value_kind(to)).with_type(VALUE_Type_Code(a)), to, {a}};
}

inline Formula copy(VALUE* a) { return compute(OP_ASSIGN, a->dtype, a); }
inline Formula convert(DTYPE to, VALUE* a) { return a->dtype == to ? copy(a) : conversion(OP_CONV, to, a); }
inline Formula fix(DTYPE to, VALUE* a) { return conversion(OP_FIX, to, a); }
inline Formula to_float(DTYPE to, VALUE* a) { return conversion(OP_ILFLOAT, to, a); }

inline Formula add(VALUE* a, VALUE* b) { return compute(OP_ADD, a->dtype, a, b); }
inline Formula sub(VALUE* a, VALUE* b) { return compute(OP_SUB, a->dtype, a, b); }
inline Formula mul(VALUE* a, VALUE* b) { return compute(OP_MUL, a->dtype, a, b); }
inline Formula divide(VALUE* a, VALUE* b) { return compute(OP_DIV, a->dtype, a, b); }

// These work on whole registers.
inline Formula bit_and(VALUE* a, VALUE* b) {
  return compute(operation_word(OP_BANDOR).with_logic(LOGIC_AND), a->dtype, a, b);
}
inline Formula bit_or(VALUE* a, VALUE* b) {
  return compute(operation_word(OP_BANDOR).with_logic(LOGIC_OR), a->dtype, a, b);
}
inline Formula bit_xor(VALUE* a, VALUE* b) {
  return compute(operation_word(OP_BEQVOP).with_equivalence(LOGIC_NEQV), a->dtype, a, b);
}
inline Formula shift(shift_kind kind, VALUE* a, int count) {
  const DTYPE dtype = kind == SHIFT_ASHR ? DTYPE_SI64 : DTYPE_I64;
  return compute(operation_word(OP_LSHIFT).with_shift(kind), dtype, a, si32(count));
}

// The two words of an F128.
inline Formula high_word(VALUE* a) { return compute(OP_GETHI, DTYPE_I64, a); }
inline Formula low_word(VALUE* a) { return compute(OP_GETLO, DTYPE_I64, a); }
inline Formula combine(VALUE* high, VALUE* low) { return compute(OP_COMB, DTYPE_F128, high, low); }

// The type of a value that stands to zero as two values of `type` stand to each other.
inline DTYPE comparison_dtype(operand_type_code type) {
  if (TC_Is_Float(type)) return type == TC_F32 ? DTYPE_F32 : DTYPE_F64;
  return TC_Is_Integer(type) && TC_Width(type) < 64 ? DTYPE_SI32 : DTYPE_SI64;
}
inline Formula compare(operand_type_code type, VALUE* a, VALUE* b) {
  return {{OP_CMP, type}, comparison_dtype(type), {a, b}};
}

// The destination takes `value` if `tested` stands in that relation to zero, and else keeps what it has.
inline Formula move_if(VALUE* tested, comparison_code code, VALUE* value) {
  const DTYPE type = comparison_dtype(VALUE_Type_Code(tested));
  return compute(operation_word(OP_CMOV).with_comparison(code), type, tested, value).giving(value->dtype);
}

}  // namespace formula
