/*
 * Tries to replace an operation of two operands by a plain assignment or a negation, through
 * constant arithmetic and identities such as x + 0 or x * 1. IL1_Fold turns away the shapes it
 * does not handle, reads both sides as Operands and lets fold_operands pick the rules for the
 * operation's group. The rule answers with a Folded: one of the operands or a new constant,
 * perhaps still to be negated. IL1_Fold then checks that the value suits the result's type before
 * it builds the new operation. The old operation is only read, so a caller that gets null still
 * has it unchanged.
 */
#include "il1/fold.h"

#include "const/const.h"
#include "il1/arith.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "option/settings.h"

namespace {

struct Operand {
  VALUE* value;
  bool inverted = false;  // subtracted, or a divisor
};

struct Folded {
  VALUE* value = nullptr;  // null: no rule applies
  // Set when the answer is minus the value, as for 0 - x, where the value is x.
  bool negated = false;
};

// Holds for 0.0 and -0.0 alike. A rule that must tell them apart also asks for the sign, as
// adds_nothing does.
bool is_zero(const VALUE* value) { return VALUE_Is_Const(value) && CONST_Sign(value) == 0; }
bool is_one(const VALUE* value) {
  return CONST_Is_Int(value, 1) || (CONST_Is_Float(value) && CONST_Compare(value, CONST_Make(value->dtype, 1)) == 0);
}
bool is_all_ones(const VALUE* value) {
  // The -1 is made in the constant's own type, so the test follows that type's width.
  return CONST_Is_Int(value) && CONST_Int_Value(value) == CONST_Int_Value(CONST_Int(value->dtype, -1));
}
bool both_constant(Operand a, Operand b) { return VALUE_Is_Const(a.value) && VALUE_Is_Const(b.value); }

// The identities of the real numbers fail for infinities, NaNs and the sign of zero.
bool obeys_algebra(DTYPE type) { return DTYPE_Is_Integer_Or_Pointer(type) || GLOB_fast_math; }

// Only -0.0 leaves every floating value as it is.
bool adds_nothing(Operand term) {
  // In strict floating point x + -0.0 and x - 0.0 give x, but x + 0.0 turns -0.0 into 0.0. So the
  // zero must be negative when added and positive when subtracted.
  return is_zero(term.value) &&
         (obeys_algebra(term.value->dtype) || CONST_Is_Negative_Zero(term.value) != term.inverted);
}

Folded fold_sum(DTYPE type, Operand a, Operand b) {
  if (both_constant(a, b)) {
    // Two subtracted constants are added and the sum marked as negated: -3 - 4 gives 7 with the
    // mark. With one subtracted, the next line takes that one from the other.
    if (a.inverted == b.inverted) return {CONST_Add(a.value, b.value), a.inverted};
    return {b.inverted ? CONST_Subtract(a.value, b.value) : CONST_Subtract(b.value, a.value)};
  }
  if (adds_nothing(a)) return {b.value, b.inverted};
  if (adds_nothing(b)) return {a.value, a.inverted};
  // x - x. For an infinity or a NaN the difference is a NaN and not 0, hence the test of the type.
  if (a.value == b.value && a.inverted != b.inverted && obeys_algebra(type)) return {CONST_Make(type, 0)};
  return {};
}

Folded fold_product(DTYPE type, Operand a, Operand b) {
  // Brings a lone divisor into b, so that the rules below need to look for it only there. Two
  // divisors, 1 / a / b, have no rule.
  if (a.inverted) std::swap(a, b);
  if (a.inverted) return {};
  if (both_constant(a, b)) return {b.inverted ? CONST_Divide(a.value, b.value) : CONST_Multiply(a.value, b.value)};
  // Right for x * 1 and x / 1 alike, so it comes before divisors are set apart.
  if (is_one(b.value)) return {a.value};
  // A divisor must not get past this line: the rules below take both operands as factors, and
  // would turn 1 / b into b.
  if (b.inverted) return {a.value == b.value && obeys_algebra(type) ? CONST_Make(type, 1) : nullptr};
  if (is_one(a.value)) return {b.value};
  return {(is_zero(a.value) || is_zero(b.value)) && obeys_algebra(type) ? CONST_Make(type, 0) : nullptr};
}

Folded fold_quotient(DTYPE type, Operand a, Operand b) {
  if (both_constant(a, b)) return {CONST_Divide(a.value, b.value)};
  if (is_zero(a.value) && obeys_algebra(type)) return {CONST_Make(type, 0)};
  return {is_one(b.value) ? a.value : nullptr};
}

Folded fold_logical(DTYPE type, bool is_and, Operand a, Operand b) {
  if (a.inverted || b.inverted) return {};
  if (both_constant(a, b)) return {is_and ? CONST_Logical_And(a.value, b.value) : CONST_Logical_Or(a.value, b.value)};
  const VALUE* constant = VALUE_Is_Const(a.value) ? a.value : b.value;
  // Only a constant that decides the result by itself helps: 0 for "and", nonzero for "or". x && 1
  // stays, since its value is the truth of x and not x. A NaN is neither case.
  if (!VALUE_Is_Const(constant) || CONST_Sign(constant) == CONST_UNORDERED || is_zero(constant) != is_and) return {};
  return {CONST_Make(type, !is_and)};
}

Folded fold_bitwise(bool is_and, Operand a, Operand b) {
  // With unequal widths a mask of all ones in the narrower type need not keep each bit of the
  // wider operand.
  if (a.inverted || b.inverted || DTYPE_Width(a.value->dtype) != DTYPE_Width(b.value->dtype)) return {};
  if (both_constant(a, b)) return {is_and ? CONST_And(a.value, b.value) : CONST_Or(a.value, b.value)};
  if (VALUE_Is_Const(a.value)) std::swap(a, b);
  if (CONST_Is_Int(b.value, 0)) return {is_and ? b.value : a.value};
  if (is_all_ones(b.value)) return {is_and ? a.value : b.value};
  return {};
}

Folded fold_operands(const OPER* op, DTYPE type, Operand a, Operand b) {
  switch (op->group()) {
    case OP_GADD: return fold_sum(type, a, b);
    case OP_GIMUL:
    case OP_GFMUL: return fold_product(type, a, b);
    case OP_DIV: return fold_quotient(type, a, b);
    case OP_GANDOR: return fold_logical(type, op->logic() == LOGIC_AND, a, b);
    case OP_GBANDOR: return fold_bitwise(op->logic() == LOGIC_AND, a, b);
    default: return {op->complemented() ? CONST_Eqv(a.value, b.value) : CONST_Xor(a.value, b.value)};
  }
}

// An integer constant takes part in the type of the result, where it wraps as the machine would make it.
VALUE* in_type(DTYPE type, VALUE* value) {
  return CONST_Is_Int(value) && DTYPE_Is_Integer_Or_Pointer(type) ? CONST_Int(type, CONST_Int_Value(value)) : value;
}

Operand operand_of(const OPER* op, int index) {
  VALUE* value = op->is(OP_DIV) ? (index == 0 ? op->src1() : op->src2()) : op->operands()[index];
  return {op->has(OPER_PROP_TYPED) ? in_type(op->dest()->dtype, value) : value,
          op->has(SLOT_inverted) && op->inverted()[index]};
}

// Pointers and integers of their width are alike in a register.
bool can_assign(DTYPE to, DTYPE from) {
  auto is_word = [](DTYPE type) { return DTYPE_Is_Integer_Or_Pointer(type) && DTYPE_Width(type) == 64; };
  return to == from || (is_word(to) && is_word(from));
}

}  // namespace

OPER* IL1_Fold(const OPER* op) {
  const bool is_nary = op->is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GANDOR, OP_GBANDOR, OP_GBXOROP);
  if (is_nary ? op->operands().size() != 2 : !op->is(OP_DIV)) return nullptr;
  VALUE* result = op->dest();
  const DTYPE type = result->dtype;
  if (DTYPE_Is_Complex(type)) return nullptr;

  const Folded folded = fold_operands(op, type, operand_of(op, 0), operand_of(op, 1));
  VALUE* value = in_type(type, folded.value);
  // A rule may hand back an operand in its own type. If that cannot be assigned to the result as
  // it is, the operation stays.
  if (!value || !can_assign(type, value->dtype)) return nullptr;
  if (!folded.negated) return IL1_New_Assign(result, value);
  // Two subtracted constants end here with null, so they remain unfolded.
  return VALUE_Is_Ltconst(value) ? nullptr : OPER_New_Unary({OP_NEG, op->type()}, result, value);
}
