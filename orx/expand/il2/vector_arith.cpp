// Turns generalised vector arithmetic of two operands into the machine's. An operation may keep one scalar operand; one
// without any vector is computed in scalar code and broadcast.

#include "il1/temps.h"
#include "il2/arith.h"
#include "il2/terms.h"
#include "il2/vector.h"
#include "option/settings.h"
#include "util/fatal.h"

using namespace formula;

namespace {

struct binary_rule {
  VALUE* (*fold)(VALUE*, VALUE*);
  operation_word scalar;
  operation_group plain, packed;
};

constexpr binary_rule ADD = {CONST_Add, OP_ADD, OP_VADD, OP_PVADD};
constexpr binary_rule SUBTRACT = {CONST_Subtract, OP_SUB, OP_VSUB, OP_PVSUB};
constexpr binary_rule MULTIPLY = {CONST_Multiply, OP_MUL, OP_VMUL, OP_PVFMUL};
constexpr binary_rule DIVIDE = {CONST_Divide, OP_DIV, OP_VDIV, OP_PVDIV};
constexpr binary_rule AND = {CONST_And, operation_word(OP_GBANDOR).with_logic(LOGIC_AND), OP_VBAND, OP_PVBAND};
constexpr binary_rule OR = {CONST_Or, operation_word(OP_GBANDOR).with_logic(LOGIC_OR), OP_VBOR, OP_PVBOR};
constexpr binary_rule XOR = {CONST_Xor, OP_GBXOROP, OP_VBXOR, OP_PVBXOR};
constexpr binary_rule EQV = {CONST_Eqv, operation_word(OP_GBXOROP).with_complemented(true), OP_VEQV, OP_PVEQV};

bool is_scalar(const VALUE* value) { return !VALUE_Is_Vector_Temp(value); }

// The group, in the type of the operation if both have one.
Formula same_type(operation_word word, const OPER* op, VALUE* a, VALUE* b = nullptr) {
  if (word.has(MOD_type)) word.set_type(op->type());
  return {word, op->dest()->dtype, {a, b}};
}

// Until scalar arithmetic is expanded, DIV is for integers.
Formula in_scalar_code(const binary_rule& rule, const OPER* op, VALUE* a, VALUE* b) {
  if (&rule != &DIVIDE || !TC_Is_Float(op->type())) return same_type(rule.scalar, op, a, b);
  return IL2_Step({OP_GFMUL, op->type()}, op->dest()->dtype, {a}, {b, /*inverted=*/true});
}

// The machine multiplies only floating values in packed form, and divides nothing; the refinement that stands in for
// a floating division is not exact. Without fast math a plain one mends the lanes that the refinement cannot reach,
// the infinities, zeros and overflows, which the packed one could only do by halves as well.
bool needs_halves(const binary_rule& rule, const OPER* op) {
  if (&rule == &DIVIDE) return !TC_Is_Float(op->type()) || P2OPT_use_vfdiv_instruction || !GLOB_fast_math;
  return &rule == &MULTIPLY && !TC_Is_Float(op->type());
}

void become_binary(STAT* stat, const binary_rule& rule, VALUE* a, VALUE* b) {
  VectorRewriter r(stat, /*expand=*/nullptr);
  const OPER* op = stat->oper;
  a = constant_in(r.dest->dtype, a);
  b = constant_in(r.dest->dtype, b);
  if (is_scalar(a) && is_scalar(b)) {
    VALUE* folded = rule.fold(a, b);
    return r.become_copy(folded ? folded : r.let(in_scalar_code(rule, op, a, b)));
  }
  if (r.packed && needs_halves(rule, op)) {
    const Formula plain = same_type(rule.plain, op, a, b);
    r.become(same_type(rule.packed, op, a, b));
    return IL2_Expand_By_Halves(stat, plain.word);
  }
  // A packed operation that does not care for the order of its operands takes the scalar first.
  const bool commutes = &rule != &SUBTRACT && &rule != &DIVIDE;
  if (r.packed && commutes && is_scalar(b)) std::swap(a, b);
  a = r.operand(a);
  r.become(same_type(r.pick(rule.plain, rule.packed), op, a, r.operand(b)));
}

void IL2_Expand_Vadd2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, ADD, a, b); }
void IL2_Expand_Vmul2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, MULTIPLY, a, b); }
void IL2_Expand_Vdiv2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, DIVIDE, a, b); }
void IL2_Expand_Vband2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, AND, a, b); }
void IL2_Expand_Vbor2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, OR, a, b); }

// Only what is subtracted from may be a scalar. A floating scalar is negated, not subtracted from zero: -0.0 - 0.0 is
// -0.0, but -0.0 + (0.0 - 0.0) is 0.0.
void IL2_Expand_Vsub2(STAT* stat, VALUE* a, VALUE* b) {
  if (is_scalar(a) || !is_scalar(b)) return become_binary(stat, SUBTRACT, a, b);
  Rewriter r(stat);
  const DTYPE dtype = r.dest->dtype;
  b = constant_in(dtype, b);
  VALUE* negated = nullptr;
  if (!DTYPE_Is_Float(dtype))
    negated = r.let(same_type(OP_SUB, stat->oper, CONST_Make(dtype, 0), b));
  else if (!(negated = CONST_Negate(b)))
    negated = r.let(same_type(OP_NEG, stat->oper, b));
  IL2_Expand_Vadd2(stat, negated, a);
}

// 0.0 - 0.0 is not the negative zero, and a product keeps the sign of a NaN: a floating negation flips the sign bit
// of each value, at the top of a lane or of each half of a packed one.
void become_negation(STAT* stat, VALUE* x) {
  const DTYPE dtype = stat->oper->dest()->dtype;
  if (!DTYPE_Is_Float(dtype) || P2OPT_negate_is_zero_minus)
    return IL2_Expand_Vsub2(stat, CONST_Make(dtype, 0), x);
  VectorRewriter r(stat);
  x = constant_in(dtype, x);
  // A scalar operand that is no constant stays a product: the scalar expansion may have run already.
  if (is_scalar(x)) {
    VALUE* folded = CONST_Negate(x);
    return folded ? r.become_copy(folded) : IL2_Expand_Vmul2(stat, CONST_Make(dtype, -1), x);
  }
  VALUE* sign = r.packed ? si32(INT32_MIN) : u64(SIGN_BIT);
  r.become(compute(r.pick(OP_VBXOR, OP_PVBXOR), dtype, r.operand(sign), x));
}

void become_reciprocal(STAT* stat, VALUE* x) { IL2_Expand_Vdiv2(stat, CONST_Make(x->dtype, 1), x); }

// -a, in vector code unless a is a scalar constant, for a sum that goes on to subtract. The sum of the one inverted
// term is built as an operation of its own: a formula of an n-ary group always has two operands.
VALUE* negated_term(VectorRewriter& r, const OPER* op, VALUE* a) {
  if (VALUE* folded = CONST_Negate(constant_in(r.dest->dtype, a))) return folded;
  TEMP* negated = IL_New_Vector_Temp(r.dest->dtype);
  r.emit(OPER_New_Nary(op->word(), negated, {a}, {/*inverted=*/1}, r.lanes));
  return negated;
}

// Whether -a - b may be computed as -(a + b), which is the negative zero where a + b is zero.
bool may_negate_sum(const binary_rule& rule, const OPER* op) {
  return &rule != &ADD || !TC_Is_Float(op->type()) || P2OPT_associative_transformation;
}

using binary_expander = void (*)(STAT*, VALUE*, VALUE*);

// A sum or a product, of which either term may be inverted.
void expand_step(STAT* stat, const binary_rule& rule, binary_expander plain, binary_expander second_inverted,
                 void (*invert)(STAT*, VALUE*)) {
  VectorRewriter r(stat);
  const term_list terms = IL2_Terms(stat->oper);
  nary_term a = terms.front(), b = terms.back();
  if (terms.size() == 1) return a.inverted ? invert(stat, a.value) : r.become_copy(a.value);
  if (a.inverted) std::swap(a, b);

  if (a.inverted && !may_negate_sum(rule, stat->oper))
    second_inverted(stat, negated_term(r, stat->oper, a.value), b.value);
  else if (a.inverted)
    invert(stat, r.let(IL2_Step(stat->oper->word(), r.dest->dtype, {a.value}, {b.value})));
  else if (b.inverted)
    second_inverted(stat, a.value, b.value);
  else
    plain(stat, a.value, b.value);
}

Formula exclusive_or(const VectorRewriter& r, VALUE* a, VALUE* b) {
  return compute(r.pick(OP_VGBXOROP, OP_PVGBXOROP), r.dest->dtype, a, b);
}

// Shifts of 32 bits to the left and arithmetic ones extend their result as their type says; a logical shift to the
// right takes the whole lane.
void become_plain_shift(VectorRewriter& r, operation_word word, VALUE* value, VALUE* count) {
  const bool goes_right = word.shift() == SHIFT_LSR || word.shift() == SHIFT_ASHR;
  DTYPE dtype = goes_right ? value->dtype : r.dest->dtype;
  if (DTYPE_Is_Pointer(dtype)) dtype = DTYPE_SI64;
  if (word.shift() == SHIFT_ASHR && dtype == DTYPE_I64) word.set_shift(SHIFT_LSR);
  if (word.shift() == SHIFT_LSR && dtype == DTYPE_SI32) value = r.let(conversion(OP_VCONV, dtype = DTYPE_I32, value));

  const Formula shifted = compute(word, dtype, value, count);
  const bool fits = dtype == r.dest->dtype || DTYPE_Width(r.dest->dtype) == 64;
  r.become(fits ? shifted : conversion(OP_VCONV, r.dest->dtype, r.let(shifted)));
}

}  // namespace

void IL2_Expand_Vneg(STAT* stat) { become_negation(stat, stat->oper->src1()); }
void IL2_Expand_Vgadd(STAT* stat) { expand_step(stat, ADD, IL2_Expand_Vadd2, IL2_Expand_Vsub2, become_negation); }
void IL2_Expand_Vgfmul(STAT* stat) {
  expand_step(stat, MULTIPLY, IL2_Expand_Vmul2, IL2_Expand_Vdiv2, become_reciprocal);
}
void IL2_Expand_Vgimul(STAT* stat) { expand_step(stat, MULTIPLY, IL2_Expand_Vmul2, nullptr, nullptr); }
void IL2_Expand_Vdiv(STAT* stat) { IL2_Expand_Vdiv2(stat, stat->oper->src1(), stat->oper->src2()); }

namespace {

// The operands of the logical groups are 0 or 1.
void expand_and_or(STAT* stat, binary_expander conjunction, binary_expander disjunction) {
  VectorRewriter r(stat);
  const OPER* op = stat->oper;
  term_list terms = IL2_Terms(op);
  require(terms.size() == 2);
  VALUE* ones = CONST_Int(r.dest->dtype, op->has(OPER_PROP_LOGICAL) ? 1 : -1);
  for (nary_term& term : terms)
    if (term.inverted) term = {r.let(exclusive_or(r, ones, term.value))};
  (op->logic() == LOGIC_AND ? conjunction : disjunction)(stat, terms[0].value, terms[1].value);
}

}  // namespace

void IL2_Expand_Vgandor(STAT* stat) { expand_and_or(stat, IL2_Expand_Vband2, IL2_Expand_Vbor2); }

void IL2_Expand_Vgbxorop(STAT* stat) {
  VectorRewriter r(stat);
  const OPER* op = stat->oper;
  require(op->operands().size() == 2);
  VALUE *a = op->operands()[0], *b = op->operands()[1];
  // The equivalence of whole lanes would fill the upper half with ones.
  if (op->complemented() && !r.packed && r.dest->dtype == DTYPE_I32)
    return become_binary(stat, XOR, CONST_Int(DTYPE_I32, -1), r.let(exclusive_or(r, a, b)));
  become_binary(stat, op->complemented() ? EQV : XOR, a, b);
}

void IL2_Expand_Vshift(STAT* stat) {
  VectorRewriter r(stat);
  const OPER* op = stat->oper;
  VALUE *value = op->src1(), *count = op->src2();
  if (is_scalar(value) && is_scalar(count)) {
    TEMP* shifted = IL_New_Temp(r.dest->dtype);
    IL2_Expand_Shift(r.emit(OPER_New_Binary(op->with_group(OP_SHIFT), shifted, value, count)));
    return r.become_copy(shifted);
  }

  value = r.in_vector(value);
  if (!r.packed) return become_plain_shift(r, op->with_group(OP_VLSHIFT), value, count);
  r.become(Formula{op->with_group(OP_PVLSHIFT), r.dest->dtype, {value, r.operand(count)}});
}

// The F32 whose pattern is every bit but the sign, in both halves, clears the sign of each.
void IL2_Expand_Pvfabs(STAT* stat) {
  VectorRewriter r(stat);
  VALUE* x = r.in_vector(stat->oper->src1());
  VALUE* magnitude_bits = CONST_From_Bits(DTYPE_F32, si32(INT32_MAX));
  r.become(compute(OP_PVBAND, DTYPE_F32, r.operand(magnitude_bits), x));
}

void IL2_Expand_Pvfsqrt(STAT* stat) { IL2_Expand_By_Halves(stat, stat->oper->with_group(OP_VFSQRT)); }

void IL2_Expand_Pvmrg(STAT* stat) { stat->oper->src2() = VectorRewriter(stat).operand(stat->oper->src2()); }

// A packed statement takes the plain group's expander: the rewriter takes the packed forms for it, and the halves
// where the machine has no packed operation.
void IL2_Expand_Pvadd2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, ADD, a, b); }
void IL2_Expand_Pvmul2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, MULTIPLY, a, b); }
void IL2_Expand_Pvdiv2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, DIVIDE, a, b); }
void IL2_Expand_Pvband2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, AND, a, b); }
void IL2_Expand_Pvbor2(STAT* stat, VALUE* a, VALUE* b) { become_binary(stat, OR, a, b); }
// A vector less a scalar adds the negated scalar.
void IL2_Expand_Pvsub2(STAT* stat, VALUE* a, VALUE* b) { IL2_Expand_Vsub2(stat, a, b); }

void IL2_Expand_Pvneg(STAT* stat) { IL2_Expand_Vneg(stat); }
void IL2_Expand_Pvgadd(STAT* stat) {
  expand_step(stat, ADD, IL2_Expand_Pvadd2, IL2_Expand_Pvsub2, become_negation);
}
void IL2_Expand_Pvgimul(STAT* stat) { IL2_Expand_Vgimul(stat); }
void IL2_Expand_Pvgfmul(STAT* stat) {
  expand_step(stat, MULTIPLY, IL2_Expand_Pvmul2, IL2_Expand_Pvdiv2, become_reciprocal);
}
void IL2_Expand_Pvdiv(STAT* stat) { IL2_Expand_Vdiv(stat); }
void IL2_Expand_Pvmax_Pvmin(STAT* stat) { IL2_Expand_Vmax_Vmin(stat); }
void IL2_Expand_Pvgandor(STAT* stat) { expand_and_or(stat, IL2_Expand_Pvband2, IL2_Expand_Pvbor2); }
void IL2_Expand_Pvgbxorop(STAT* stat) { IL2_Expand_Vgbxorop(stat); }
void IL2_Expand_Pvshift(STAT* stat) { IL2_Expand_Vshift(stat); }
