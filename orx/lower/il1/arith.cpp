/*
 * Builds arithmetic, conversion, comparison and logical operations. The `IL1_New_` functions
 * return an operation that the caller has still to emit, though conversions of its operands may
 * already have been emitted; the `IL1_Gen_` functions emit theirs, and those that return a value
 * return the one holding the result. A typical binary operation brings its operands to a common
 * type, computes in that type and only then converts to the type asked for. A complex operand
 * paired with a real one is split into its parts first. The `_Merged` functions join the operands
 * of earlier operations into one longer operation.
 */
#include "il1/arith.h"

#include <optional>
#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "oper/construct.h"
#include "util/fatal.h"

namespace {

operation_word typed(operation_group group, DTYPE type) { return {group, IL1_Dtype_Index(type)}; }

// Emits the operation and returns its destination, so that calls can nest: an inner operation is
// emitted before the outer one is built.
VALUE* place(OPER* op) { return IL1_Emit(op)->oper->dest(); }

// Floating, complex or imaginary.
bool is_floating_kind(DTYPE type) { return DTYPE_Btype(type) >= BTYPE_F && DTYPE_Btype(type) <= BTYPE_J; }
bool is_word_integer(DTYPE type) { return DTYPE_Is_Integer(type) && DTYPE_Width(type) >= 32; }

// a - b for GADD, a / b for GFMUL.
OPER* new_inverse(operation_word word, VALUE* dest, VALUE* a, VALUE* b) {
  // There is one flag for each operand; the one set on `b` makes it the operand that is subtracted
  // or divided by.
  return OPER_New_Nary(word, dest, {a, b}, {false, true});
}

OPER* new_conversion(operation_group group, VALUE* dest, VALUE* source) {
  // The word carries both types, the source's as its main type and the destination's as the result
  // type.
  return OPER_New_Unary(typed(group, source->dtype).with_result_type(IL1_Dtype_Index(dest->dtype)), dest, source);
}

operation_group conversion_group(DTYPE to, DTYPE from) {
  if (DTYPE_Btype(to) > BTYPE_J) return DTYPE_Is_Float(from) || DTYPE_Is_Imaginary(from) ? OP_FIX : OP_CONV;
  require(DTYPE_Btype(from) <= BTYPE_J);
  // Between two floating kinds, or two types of which neither is one, OP_CONV does; otherwise the
  // direction decides, OP_ILFLOAT into a floating kind and OP_FIX out of one.
  if (is_floating_kind(to) == is_floating_kind(from)) return OP_CONV;
  return is_floating_kind(to) ? OP_ILFLOAT : OP_FIX;
}

operation_word balanced_comparison(operation_group group, VALUE*& a, VALUE*& b, comparison_code predicate) {
  // Changes the caller's operands through the references, so the caller must go on with the
  // balanced ones. The type is read only afterwards, when balancing has settled it.
  IL1_Balance_Operands(a, b);
  return typed(group, a->dtype).with_comparison(predicate);
}

OPER* new_branch(operation_group group, VALUE* a, VALUE* b, comparison_code predicate, float probability) {
  // Needs a statement of its own: inside the call below, `a` and `b` might be read before they are
  // balanced, since the order in which arguments are evaluated is unspecified. The same holds in
  // `compare`.
  const operation_word word = balanced_comparison(group, a, b, predicate);
  return OPER_New_Branch(word, a, b, probability);
}

VALUE* compare(operation_group group, VALUE* dest, VALUE* a, VALUE* b, comparison_code predicate) {
  const operation_word word = balanced_comparison(group, a, b, predicate);
  return place(OPER_New_Binary(word, dest, a, b));
}

VALUE* logical(logic_kind selector, VALUE* a, VALUE* b) {
  VALUE* result = IL1_New_Temp(DTYPE_SI32);
  IL1_Gen_Andor(result, a, b, selector);
  return result;
}

VALUE* bitwise(operation_word word, DTYPE type, VALUE* a, VALUE* b) {
  IL1_Balance_Operands(a, b);
  return IL1_Convert(type, place(OPER_New_Nary(word, IL1_New_Temp(a->dtype), {a, b})));
}

VALUE* negated(VALUE* value, DTYPE type) {
  VALUE* result = IL1_New_Temp(type);
  IL1_Gen_Neg(result, value);
  return result;
}

VALUE* combine(DTYPE type, VALUE* real, VALUE* imaginary) {
  return place(OPER_New_Binary(OP_COMB, IL1_New_Temp(type), real, imaginary));
}

// For results that are numbers and not addresses, such as the distance between two pointers, which
// may be negative.
DTYPE as_integer(DTYPE type) { return DTYPE_Is_Pointer(type) ? DTYPE_SI64 : type; }

// A real operand of a complex operation stays real, as in C: (a + bi)x is ax + bxi, where the product with x + 0i would
// make a NaN of an infinite part, and a + bi + x keeps a negative zero b, which adding 0 would make positive.
struct MixedOperands {
  VALUE* complex;  // in the common type
  VALUE* real;     // in the type of its parts
  bool real_first;
};

std::optional<MixedOperands> mixed_operands(VALUE* a, VALUE* b) {
  const bool complex_first = DTYPE_Is_Complex(a->dtype);
  // Equal answers mean that both operands are complex or neither is; both cases take the ordinary
  // path, as do imaginary and pointer operands next to a complex one.
  if (complex_first == DTYPE_Is_Complex(b->dtype)) return std::nullopt;
  VALUE* real = complex_first ? b : a;
  if (DTYPE_Is_Imaginary(real->dtype) || DTYPE_Is_Pointer(real->dtype)) return std::nullopt;
  // The common type is complex, so the real operand is converted only to the type of one part: for
  // DTYPE_C128, a 64-bit float.
  const DTYPE common = dtype_common(a->dtype, b->dtype);
  return MixedOperands{IL1_Convert(common, complex_first ? a : b), IL1_Convert(DTYPE_Part(common), real),
                       !complex_first};
}

// The part of the complex operand with the real one, in the order of the operation's operands.
VALUE* with_real(VALUE* (*operation)(DTYPE, VALUE*, VALUE*), VALUE* part, const MixedOperands& mixed) {
  // The order matters for x - z, which needs x - a and not a - x. Neither value passed here is
  // complex, so the operation called does not come back to the mixed case.
  return mixed.real_first ? operation(part->dtype, mixed.real, part) : operation(part->dtype, part, mixed.real);
}

VALUE* real_part(const MixedOperands& mixed) { return IL1_Complex_Part(mixed.complex, true); }
VALUE* imaginary_part(const MixedOperands& mixed) { return IL1_Complex_Part(mixed.complex, false); }

VALUE* mixed_result(DTYPE type, const MixedOperands& mixed, VALUE* real, VALUE* imaginary) {
  return IL1_Convert(type, combine(mixed.complex->dtype, real, imaginary));
}

// (a op b) op (c op d) becomes one operation over a, b, c and d.
VALUE* merge(operation_group group, DTYPE type, merged_operand a, merged_operand b, bool invert_b) {
  // A side with a producer contributes that operation's operands, and a side without one its value
  // as a single operand. With no producer there would be nothing to merge.
  require(a.producer || b.producer);
  // OP_GIMUL carries no inversion flags, so for an integer product the list of them stays empty
  // and the producers' flags are not read.
  const bool flagged = group != OP_GIMUL;
  std::vector<VALUE*> operands;
  std::vector<int32_t> inverted;
  auto add = [&](VALUE* operand, bool invert) {
    operands.push_back(operand);
    if (flagged) inverted.push_back(invert);
  };
  for (const auto& [side, invert] : {std::pair{a, false}, std::pair{b, invert_b}}) {
    if (!side.producer) {
      add(side.value, invert);
      continue;
    }
    const OPER* op = side.producer->oper;
    // An operand ends up inverted if exactly one of its own flag and its side's is set: (a - b) -
    // (c - d) gets the flags 0, 1, 1, 0, which is a - b - c + d.
    for (int i = 0; i < op->operands().size(); ++i) add(op->operands()[i], invert != (flagged && op->inverted()[i]));
  }

  // `internal_check` is given the message in the bad case and null in the good one, here as in its
  // other calls.
  internal_check(!flagged && a.producer && b.producer && a.producer->oper->operands().size() == 1 &&
                         b.producer->oper->operands().size() == 1
                     ? "Both products have one operand."
                     : nullptr);
  // Nothing is balanced here: the type of `a` alone decides the type of the operation.
  const DTYPE own = a.value->dtype;
  VALUE* result = place(OPER_New_Nary(typed(group, own), IL1_New_Temp(own), operands, inverted));
  // A producer's result may have a second reader, as in (x = a + b) + c.
  if (flagged && a.producer) IL1_Remove_Stat_If_Unused(a.producer);
  // Both sides may come from the same statement, as in y + y with y = a + b, and it must not be
  // removed twice. The producers of an integer product are left in place.
  if (flagged && b.producer && b.producer != a.producer) IL1_Remove_Stat_If_Unused(b.producer);
  return IL1_Convert(type, result);
}

}  // namespace

OPER* IL1_New_Assign(VALUE* dest, VALUE* value) { return OPER_New_Unary(typed(OP_ASSIGN, dest->dtype), dest, value); }

OPER* IL1_New_Conversion(VALUE* dest, VALUE* source) {
  const operation_group group = conversion_group(dest->dtype, source->dtype);
  // The signed conversion is the cheap one, but only a narrower unsigned value is sure to fit it.
  if (group == OP_ILFLOAT && DTYPE_Is_Unsigned(source->dtype) && source->dtype != DTYPE_I64)
    source = IL1_Convert(DTYPE_SI64, source);
  // The group chosen above still fits if the source has meanwhile become a signed 64-bit integer.
  return new_conversion(group, dest, source);
}

// The operands are taken as they are, here and in the next three functions, whereas the branches
// after them balance theirs.
OPER* IL1_New_Gadd(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Nary(typed(OP_GADD, dest->dtype), dest, {a, b}); }

OPER* IL1_New_Gimul(VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Nary(typed(OP_GIMUL, dest->dtype), dest, {a, b});
}

OPER* IL1_New_Gbandor(logic_kind selector, VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Nary(operation_word(OP_GBANDOR).with_logic(selector), dest, {a, b});
}

OPER* IL1_New_Shift(shift_kind kind, VALUE* dest, VALUE* value, VALUE* count) {
  internal_check(DTYPE_Width(count->dtype) < DTYPE_Width(value->dtype)
                     ? nullptr
                     : "Size of shifted value must be larger than that of shift value.");
  return OPER_New_Binary(typed(OP_SHIFT, value->dtype).with_shift(kind), dest, value, count);
}

OPER* IL1_New_If_Eqt(VALUE* a, VALUE* b, comparison_code predicate, float probability) {
  return new_branch(OP_IF_EQT, a, b, predicate, probability);
}

OPER* IL1_New_If_Rel(VALUE* a, VALUE* b, comparison_code predicate, float probability) {
  return new_branch(OP_IF_REL, a, b, predicate, probability);
}

VALUE* IL1_Convert(DTYPE type, VALUE* value) {
  // The caller may get its own value back and not a fresh temp, so the result must not be written
  // to as if it were new. `IL1_Gen_Copy` makes a separate one.
  if (value->dtype == type) return value;
  // A floating constant is converted by an emitted operation, and so is any other constant for
  // which `CONST_Convert` returns null.
  if (VALUE_Is_Const(value) && !DTYPE_Is_Float(value->dtype))
    if (VALUE* folded = CONST_Convert(type, value)) return folded;
  return place(IL1_New_Conversion(IL1_New_Temp(type), value));
}

void IL1_Promote_To_Int(VALUE*& value) {
  if (DTYPE_Width(value->dtype) >= 32) return;
  internal_check(DTYPE_Is_Integer(value->dtype) ? nullptr : "Promoted value is not an integer.");
  // Unsigned types become signed as well, as in C: each value of an unsigned 8-bit or 16-bit type
  // fits in 32 signed bits.
  value = IL1_Convert(DTYPE_SI32, value);
}

void IL1_Balance_Operands(VALUE*& a, VALUE*& b) {
  const DTYPE common = dtype_common(a->dtype, b->dtype);
  // Unless the common type is floating, a pointer keeps its own type and only a non-pointer is
  // converted. The two types can therefore still differ afterwards.
  for (VALUE** operand : {&a, &b})
    if (is_floating_kind(common) || !DTYPE_Is_Pointer((*operand)->dtype)) *operand = IL1_Convert(common, *operand);
}

VALUE* IL1_Gen_Int_Cast(DTYPE type, VALUE* value) {
  VALUE* result = IL1_New_Temp(type);
  // Compares type indices, which are what the operation word carries: with equal ones a conversion
  // would have the same source and result type, so an assignment does. Either way the result is a
  // new temp, unlike in `IL1_Convert`.
  const bool same = IL1_Dtype_Index(type) == IL1_Dtype_Index(value->dtype);
  return place(same ? IL1_New_Assign(result, value) : new_conversion(OP_CONV, result, value));
}

VALUE* IL1_Gen_To_Float(DTYPE type, VALUE* value) {
  // Goes straight to OP_ILFLOAT, without the detour through a signed 64-bit integer that
  // `IL1_New_Conversion` makes for narrower unsigned values.
  return place(new_conversion(OP_ILFLOAT, IL1_New_Temp(type), value));
}

VALUE* IL1_Gen_To_Int(DTYPE type, VALUE* value) { return place(new_conversion(OP_FIX, IL1_New_Temp(type), value)); }

VALUE* IL1_Gen_Negate(VALUE* value) {
  internal_check(DTYPE_Width(value->dtype) >= 32 ? nullptr : "Negated value is narrower than an int.");
  return negated(value, value->dtype);
}

VALUE* IL1_Gen_Complement(VALUE* value) {
  const DTYPE type = value->dtype;
  require(DTYPE_Is_Integer_Or_Pointer(type));
  // An exclusive or with all ones flips each bit: for a signed 5, the result of 5 ^ -1 is -6.
  VALUE* ones = CONST_Int(DTYPE_Is_Unsigned(type) && type != DTYPE_I64 ? DTYPE_I32 : type, -1);
  return place(OPER_New_Nary(OP_GBXOROP, IL1_New_Temp(type), {value, ones}));
}

VALUE* IL1_Gen_Shift(DTYPE type, bool left, VALUE* value, VALUE* count) {
  const int width = DTYPE_Width(value->dtype);
  require(left || width == 32 || width == 64);
  // The signedness of the requested type, not of the value, chooses between the arithmetic and the
  // logical right shift.
  const shift_kind kind = left ? SHIFT_LSL : DTYPE_Is_Signed(type) ? SHIFT_ASHR : SHIFT_LSR;
  // The machine has only a 64-bit logical shift.
  if (kind == SHIFT_LSR && width == 32)
    count = place(IL1_New_Gbandor(LOGIC_AND, IL1_New_Temp(count->dtype), count, CONST_Make(count->dtype, width - 1)));
  // For a 32-bit logical shift the count has been masked with 31, so a count of 33 shifts by 1.
  // The result keeps the value's type, as `type` is not applied to it.
  return place(IL1_New_Shift(kind, IL1_New_Temp(value->dtype), value, count));
}

VALUE* IL1_Gen_Copy(DTYPE type, VALUE* value) {
  // The temp takes the value's type, while `type` goes only into the operation word.
  VALUE* copy = IL1_New_Temp(value->dtype);
  IL1_Gen_Assign(type, copy, value);
  return copy;
}

VALUE* IL1_Gen_Add(DTYPE type, VALUE* a, VALUE* b) {
  if (const auto mixed = mixed_operands(a, b))
    return mixed_result(type, *mixed, with_real(IL1_Gen_Add, real_part(*mixed), *mixed), imaginary_part(*mixed));
  IL1_Balance_Operands(a, b);
  return IL1_Convert(type, place(IL1_New_Gadd(IL1_New_Temp(a->dtype), a, b)));
}

VALUE* IL1_Gen_Sub(DTYPE type, VALUE* a, VALUE* b) {
  if (const auto mixed = mixed_operands(a, b)) {
    // x - (a + bi) is (x - a) - bi, so b changes its sign there, whereas (a + bi) - x leaves it
    // alone. It is negated and not subtracted from 0, as 0 - 0 would give a positive zero where -0
    // is due.
    VALUE* imaginary = imaginary_part(*mixed);
    return mixed_result(type, *mixed, with_real(IL1_Gen_Sub, real_part(*mixed), *mixed),
                        mixed->real_first ? IL1_Gen_Negate(imaginary) : imaginary);
  }
  IL1_Balance_Operands(a, b);
  // With a pointer as `b` the result is a distance, computed in signed 64 bits if `a` is a pointer
  // too. A pointer less an integer remains a pointer.
  const DTYPE own = DTYPE_Is_Pointer(b->dtype) ? as_integer(a->dtype) : a->dtype;
  return IL1_Convert(type, place(new_inverse(typed(OP_GADD, own), IL1_New_Temp(own), a, b)));
}

VALUE* IL1_Gen_Mul(DTYPE type, VALUE* a, VALUE* b) {
  if (const auto mixed = mixed_operands(a, b))
    return mixed_result(type, *mixed, with_real(IL1_Gen_Mul, real_part(*mixed), *mixed),
                        with_real(IL1_Gen_Mul, imaginary_part(*mixed), *mixed));
  IL1_Balance_Operands(a, b);
  const DTYPE own = a->dtype;
  require(is_word_integer(own) || is_floating_kind(own), "Unknown multiply result type");
  // The group follows the operands' common type and not `type`: an integer product asked for as a
  // float is multiplied as integers and converted afterwards.
  const operation_word word = typed(is_floating_kind(own) ? OP_GFMUL : OP_GIMUL, own);
  return IL1_Convert(type, place(OPER_New_Nary(word, IL1_New_Temp(own), {a, b})));
}

VALUE* IL1_Gen_Div(DTYPE type, VALUE* a, VALUE* b) {
  // A real dividend is divided as the complex value x + 0i, as the runtime's quotient has it.
  if (const auto mixed = mixed_operands(a, b); mixed && !mixed->real_first)
    return mixed_result(type, *mixed, with_real(IL1_Gen_Div, real_part(*mixed), *mixed),
                        with_real(IL1_Gen_Div, imaginary_part(*mixed), *mixed));
  IL1_Balance_Operands(a, b);
  const DTYPE own = as_integer(a->dtype);
  require(is_word_integer(own) || is_floating_kind(own), "Unknown divide result type");
  VALUE* quotient = IL1_New_Temp(own);
  // A floating quotient is a product whose second operand is inverted; an integer one has an
  // operation of its own.
  return IL1_Convert(type, place(is_floating_kind(own) ? new_inverse(typed(OP_GFMUL, own), quotient, a, b)
                                                       : OPER_New_Binary(typed(OP_DIV, own), quotient, a, b)));
}

// a - b * (a / b)
VALUE* IL1_Gen_Rem(DTYPE type, VALUE* a, VALUE* b) {
  IL1_Balance_Operands(a, b);
  const DTYPE own = as_integer(a->dtype);
  // For 17 and 5 the quotient is 3, the multiple 15 and the result 2. If `a` is a pointer, the
  // quotient and the multiple are signed 64-bit integers, and only the last step uses the
  // pointer's type.
  VALUE* quotient = place(OPER_New_Binary(typed(OP_DIV, own), IL1_New_Temp(own), a, b));
  VALUE* multiple = place(IL1_New_Gimul(IL1_New_Temp(own), b, quotient));
  return IL1_Convert(type, place(new_inverse(typed(OP_GADD, a->dtype), IL1_New_Temp(a->dtype), a, multiple)));
}

VALUE* IL1_Gen_Bit_And(DTYPE type, VALUE* a, VALUE* b) {
  return bitwise(operation_word(OP_GBANDOR).with_logic(LOGIC_AND), type, a, b);
}

VALUE* IL1_Gen_Bit_Or(DTYPE type, VALUE* a, VALUE* b) {
  return bitwise(operation_word(OP_GBANDOR).with_logic(LOGIC_OR), type, a, b);
}

VALUE* IL1_Gen_Bit_Xor(DTYPE type, VALUE* a, VALUE* b) { return bitwise(OP_GBXOROP, type, a, b); }

VALUE* IL1_Gen_Add_Merged(DTYPE type, merged_operand a, merged_operand b) { return merge(OP_GADD, type, a, b, false); }

VALUE* IL1_Gen_Sub_Merged(DTYPE type, merged_operand a, merged_operand b) {
  // `merge` would give the difference of two pointers the pointer type of `a`; `IL1_Gen_Sub` is
  // the one that computes it as an integer.
  require(!DTYPE_Is_Pointer(a.value->dtype) || !DTYPE_Is_Pointer(b.value->dtype));
  return merge(OP_GADD, type, a, b, true);
}

VALUE* IL1_Gen_Mul_Merged(DTYPE type, merged_operand a, merged_operand b) {
  const DTYPE own = a.value->dtype;
  require(is_word_integer(own) || DTYPE_Is_Float(own), "Unknown multiply result type");
  return merge(DTYPE_Is_Float(own) ? OP_GFMUL : OP_GIMUL, type, a, b, false);
}

VALUE* IL1_Gen_Div_Merged(DTYPE type, merged_operand a, merged_operand b) {
  // Integer quotients cannot be regrouped: (7 / 2) * 2 is 6, but (7 * 2) / 2 is 7. For floats, (a
  // / b) / (c / d) becomes one product of a, b, c and d with b and c inverted.
  require(DTYPE_Is_Float(a.value->dtype), "Unknown divide result type");
  return merge(OP_GFMUL, type, a, b, true);
}

VALUE* IL1_Gen_Complex_Value(VALUE* real, VALUE* imaginary) {
  // Two 32-bit parts make a 64-bit complex type. Only the type of `real` is looked at, so
  // `imaginary` has to match its width.
  return combine(DTYPE_Make(BTYPE_C, 2 * DTYPE_Width(real->dtype)), real, imaginary);
}

VALUE* IL1_Complex_Part(VALUE* z, bool real) {
  require(z->dtype == DTYPE_C64 || z->dtype == DTYPE_C128 || z->dtype == DTYPE_C256);
  // OP_GETHI fetches the real part and OP_GETLO the imaginary one, while `combine` takes them in
  // the order real, imaginary.
  return place(OPER_New_Unary(real ? OP_GETHI : OP_GETLO, IL1_New_Temp(DTYPE_Part(z->dtype)), z));
}

VALUE* IL1_Gen_Conjugate(VALUE* z) {
  // Fetched in a statement of its own, which fixes the order of emission: the real part comes
  // first.
  VALUE* real = IL1_Complex_Part(z, true);
  return combine(z->dtype, real, IL1_Gen_Negate(IL1_Complex_Part(z, false)));
}

// ai * bi = -ab
VALUE* IL1_Gen_Imag_Mul(DTYPE type, VALUE* a, VALUE* b) {
  return negated(place(OPER_New_Nary(typed(OP_GFMUL, type), IL1_New_Temp(type), {a, b})), type);
}

VALUE* IL1_Gen_Complex_Add(DTYPE type, VALUE* a, VALUE* b) {
  // Either operand tells the order; an imaginary constant may have the floating type.
  const bool real_first = DTYPE_Is_Imaginary(b->dtype) || !DTYPE_Is_Imaginary(a->dtype);
  // No addition is emitted. The two operands become the parts of the result as they are, so a
  // negative zero in either survives.
  return real_first ? combine(type, a, b) : combine(type, b, a);
}

// Negating `b` is right in both orders: a - bi becomes a + (-b)i, and ai - b becomes -b + ai.
VALUE* IL1_Gen_Complex_Sub(DTYPE type, VALUE* a, VALUE* b) { return IL1_Gen_Complex_Add(type, a, IL1_Gen_Negate(b)); }

VALUE* IL1_Gen_Not(VALUE* value) {
  IL1_Promote_To_Int(value);
  // The comparison with zero yields 1 for 0 and 0 for anything else, so 5 gives 0.
  return IL1_Gen_Equality(CMP_EQ, value, CONST_Make(value->dtype, 0));
}

VALUE* IL1_Gen_Equality(comparison_code predicate, VALUE* a, VALUE* b) {
  return compare(OP_EQT, IL1_New_Temp(DTYPE_SI32), a, b, predicate);
}

VALUE* IL1_Gen_Relation(comparison_code predicate, VALUE* a, VALUE* b) {
  return compare(OP_REL, IL1_New_Temp(DTYPE_SI32), a, b, predicate);
}

// Both operands have already been computed, so nothing is skipped: where the second must not be
// evaluated, the caller has to branch around it.
VALUE* IL1_Gen_Logical_And(VALUE* a, VALUE* b) { return logical(LOGIC_AND, a, b); }
VALUE* IL1_Gen_Logical_Or(VALUE* a, VALUE* b) { return logical(LOGIC_OR, a, b); }

STAT* IL1_Gen_Test_Nonzero(VALUE* value) {
  // The branch is taken if the value is not zero. Its target is not set here; the caller gets the
  // statement back.
  return IL1_Emit(IL1_New_If_Eqt(value, CONST_Make(value->dtype, 0), CMP_NE, BRANCH_SLIGHTLY_UNLIKELY));
}

STAT* IL1_Emit_Assign(VALUE* dest, VALUE* value) { return IL1_Emit(IL1_New_Assign(dest, value)); }
void IL1_Gen_Assign(DTYPE type, VALUE* dest, VALUE* value) {
  place(OPER_New_Unary(typed(OP_ASSIGN, type), dest, value));
}
void IL1_Gen_Neg(VALUE* dest, VALUE* value) { place(OPER_New_Unary(typed(OP_NEG, dest->dtype), dest, value)); }
void IL1_Gen_Eqt(VALUE* dest, VALUE* a, VALUE* b, comparison_code predicate) {
  // No conversion follows the comparison, so the destination must itself be an int. The operands
  // may differ in type, as `compare` balances them.
  internal_check(dest->dtype == DTYPE_SI32 ? nullptr : "Comparison result is not an int.");
  compare(OP_EQT, dest, a, b, predicate);
}
void IL1_Gen_Rel(VALUE* dest, VALUE* a, VALUE* b, comparison_code predicate) {
  internal_check(dest->dtype == DTYPE_SI32 ? nullptr : "Comparison result is not an int.");
  compare(OP_REL, dest, a, b, predicate);
}

void IL1_Gen_Andor(VALUE* dest, VALUE* a, VALUE* b, logic_kind selector) {
  // The operands are not balanced, here or in `IL1_Gen_Bandor`, so the caller must pass ones whose
  // types already agree.
  place(OPER_New_Nary(operation_word(OP_GANDOR).with_logic(selector), dest, {a, b}));
}

void IL1_Gen_Bandor(VALUE* dest, VALUE* a, VALUE* b, logic_kind selector) {
  place(IL1_New_Gbandor(selector, dest, a, b));
}
