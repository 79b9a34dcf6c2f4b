// The operations that the vector and packed expansions make again and again. Each takes the statement that it helps
// to rewrite, whose operation gives it its position, its volatility and, where it has them, its type, its half, its
// mask and its length.

#include "il2/vector.h"

namespace {

// Position and volatility are read from the operation that the statement holds at this moment, so
// a maker has to run before that operation is replaced. The result belongs to no statement yet;
// emitting it is left to the caller.
OPER* inheriting(const STAT* stat, OPER* made) {
  made->position = stat->oper->position;
  made->set_volatility(stat->oper->volatility());
  return made;
}

// Neither this nor under() takes over the mask of the statement's own operation. Here the mask
// stays null, there it is the one given.
vector_lanes length_of(const STAT* stat) { return {nullptr, stat->oper->lanes().length}; }
vector_lanes under(VALUE* mask, const STAT* stat) { return {mask, stat->oper->lanes().length}; }

// The machine tests a lane as a signed integer of its width.
operand_type_code tested_as(operand_type_code type) {
  // Pointers and unsigned types become signed ones of the same width, and floating types pass
  // unchanged. A less-than test on a TC_I64 lane therefore asks for its highest bit, not for an
  // unsigned order.
  if (type == TC_P64 || type == TC_I64) return TC_SI64;
  return type == TC_I32 ? TC_SI32 : type;
}

operation_word in_half_of(operation_word word, const STAT* stat) {
  // The half is read only where the operation has one.
  return stat->oper->has(MOD_half) ? word.with_half(stat->oper->half()) : word;
}

}  // namespace

OPER* IL2_New_Vbrd(VALUE* destination, VALUE* scalar, const STAT* stat) {
  // The type comes from the scalar, not from the statement, so the caller converts the scalar
  // first if the lanes need another type. The statement's lanes are passed whole, its mask
  // included.
  const operation_word word = operation_word(OP_VBRD).with_second_type(dtype_value_kind(scalar->dtype));
  return inheriting(stat, OPER_New_Unary(word, destination, scalar, stat->oper->lanes()));
}

OPER* IL2_New_Vfm(comparison_code code, VALUE* mask_destination, VALUE* vector, VALUE* mask, const STAT* stat) {
  // The type is the statement's, so `vector` must hold lanes of that type.
  const operation_word word(OP_VFM, tested_as(stat->oper->type()), code);
  return inheriting(stat, OPER_New_Unary(word, mask_destination, vector, under(mask, stat)));
}

OPER* IL2_New_Pse(VALUE* destination, VALUE* scalar, const STAT* stat) {
  // The result is a scalar, so no lanes are passed.
  const operation_word word = operation_word(OP_PSE, VALUE_Type_Code(scalar)).with_half(HALF_PN);
  return inheriting(stat, OPER_New_Unary(word, destination, scalar));
}

OPER* IL2_New_Pvbrd(VALUE* destination, VALUE* scalar, const STAT* stat) {
  const operation_word word = operation_word(OP_PVBRD).with_second_type(dtype_value_kind(scalar->dtype));
  return inheriting(stat, OPER_New_Unary(in_half_of(word, stat), destination, scalar, stat->oper->lanes()));
}

OPER* IL2_New_Vlshift_By(shift_kind kind, VALUE* destination, VALUE* source, VALUE* count, const STAT* stat) {
  // The destination's dtype decides the type of the shift, whatever the type of the source or of
  // the statement.
  const operation_word word =
      operation_word(OP_VLSHIFT).with_shift(kind).with_second_type(dtype_value_kind(destination->dtype));
  return inheriting(stat, OPER_New_Binary(word, destination, source, count, under(CONST_No_Mask(), stat)));
}

OPER* IL2_New_Vmul_Masked(VALUE* destination, VALUE* a, VALUE* b, VALUE* mask, const STAT* stat) {
  // The given mask replaces the statement's own. Where both matter, the caller has to join them
  // beforehand.
  const operation_word word(OP_VMUL, stat->oper->type());
  return inheriting(stat, OPER_New_Binary(word, destination, a, b, under(mask, stat)));
}

OPER* IL2_New_Vdiv_Masked(VALUE* destination, VALUE* a, VALUE* b, VALUE* mask, const STAT* stat) {
  const operation_word word(OP_VDIV, stat->oper->type());
  return inheriting(stat, OPER_New_Binary(word, destination, a, b, under(mask, stat)));
}

OPER* IL2_New_Vshuffle(VALUE* destination, VALUE* first, VALUE* second, VALUE* selector, const STAT* stat) {
  // The word is the bare group without a type, and only the length is inherited.
  return inheriting(stat, OPER_New_Ternary(OP_VSHUFFLE, destination, first, second, selector, length_of(stat)));
}

OPER* IL2_New_Mgethi(VALUE* mask_destination, VALUE* pair, const STAT* stat) {
  return inheriting(stat, OPER_New_Unary(OP_MGETHI, mask_destination, pair, length_of(stat)));
}

OPER* IL2_New_Mgetlo(VALUE* mask_destination, VALUE* pair, const STAT* stat) {
  return inheriting(stat, OPER_New_Unary(OP_MGETLO, mask_destination, pair, length_of(stat)));
}

OPER* IL2_New_Mcomb(VALUE* pair_destination, VALUE* upper, VALUE* lower, const STAT* stat) {
  // The upper mask is the first operand; exchanging the two would exchange the halves of the pair.
  return inheriting(stat, OPER_New_Binary(OP_MCOMB, pair_destination, upper, lower, length_of(stat)));
}

OPER* IL2_New_Pvfm(packed_half half, comparison_code code, VALUE* mask_destination, VALUE* source, VALUE* mask,
                   const STAT* stat) {
  // The half is the caller's choice and not the statement's, so one statement can have its halves
  // tested by separate operations.
  const operation_word word = operation_word(OP_PVFM, tested_as(stat->oper->type()), code).with_half(half);
  return inheriting(stat, OPER_New_Unary(word, mask_destination, source, under(mask, stat)));
}
