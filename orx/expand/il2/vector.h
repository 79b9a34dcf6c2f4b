// The expanders of generalised vector, packed and packed-mask arithmetic.
//
// A lane of a plain vector is laid out like a scalar register, with an integer extended to 64 bits as its type says. A
// lane of a packed vector holds two 32-bit values. Every expansion keeps the lanes of its destination that the mask
// leaves out.
#pragma once

#include "rewrite/rewriter.h"

#define EXPANDED_BOTH(group, name, packed_name) \
  void name(STAT* stat);                         \
  void packed_name(STAT* stat);
#define EXPANDED(group, name) void name(STAT* stat);
#include "il2/vector_groups.def"

// The operations that the expansions make again and again, each as the rewriter's formula: its type from its
// operands, its mask, length and half from the statement being rewritten, unless the formula says otherwise.
inline Formula IL2_New_Vbrd(VALUE* scalar) { return formula::compute(OP_VBRD, scalar->dtype, scalar); }
inline Formula IL2_New_Pvbrd(VALUE* packed_scalar) { return formula::compute(OP_PVBRD, packed_scalar->dtype, packed_scalar); }
// A 32-bit scalar in both halves of a register.
inline Formula IL2_New_Pse(VALUE* scalar) { return formula::compute(OP_PSE, scalar->dtype, scalar); }
// A mask of the lanes that stand to zero as `code` says; the packed form tests the half of the statement's word.
inline Formula IL2_New_Vfm(operand_type_code type, comparison_code code, VALUE* vector) {
  return {{OP_VFM, type, code}, DTYPE_I64, {vector}};
}
inline Formula IL2_New_Pvfm(operand_type_code type, comparison_code code, VALUE* vector) {
  return {{OP_PVFM, type, code}, DTYPE_I64, {vector}};
}
inline Formula IL2_New_Vlshift_By(shift_kind kind, VALUE* vector, VALUE* count) {
  return formula::compute(operation_word(OP_VLSHIFT).with_shift(kind), DTYPE_I64, vector, count);
}
inline Formula IL2_New_Vshuffle(VALUE* first, VALUE* second, VALUE* selector) {
  return formula::compute(OP_VSHUFFLE, first->dtype, first, second, selector);
}
// One half's product or quotient, under that half's mask.
inline Formula IL2_New_Vmul_Masked(operand_type_code type, DTYPE dtype, VALUE* a, VALUE* b, VALUE* mask) {
  return Formula{{OP_VMUL, type}, dtype, {a, b}}.under(mask);
}
inline Formula IL2_New_Vdiv_Masked(operand_type_code type, DTYPE dtype, VALUE* a, VALUE* b, VALUE* mask) {
  return Formula{{OP_VDIV, type}, dtype, {a, b}}.under(mask);
}
inline Formula IL2_New_Mgethi(VALUE* pair) { return formula::compute(OP_MGETHI, DTYPE_I64, pair); }
inline Formula IL2_New_Mgetlo(VALUE* pair) { return formula::compute(OP_MGETLO, DTYPE_I64, pair); }
inline Formula IL2_New_Mcomb(VALUE* upper, VALUE* lower) { return formula::compute(OP_MCOMB, DTYPE_I128, upper, lower); }

// Applies the expander of the statement's group, if that has one.
void IL2_Expand_Vector_Op(STAT* stat);

// Split a sum or product of more than two operands, plain or packed, into steps of the same group, one group each;
// IL2_Split_Polynomial picks by the group. Any other statement is left alone.
void IL2_Expand_Polynomial_Op(STAT* stat);
void IL2_Expand_Polynomial_Vgfmul(STAT* stat);
void IL2_Expand_Polynomial_Vgimul(STAT* stat);
void IL2_Expand_Polynomial_Pvgadd(STAT* stat);
void IL2_Expand_Polynomial_Pvgfmul(STAT* stat);
void IL2_Expand_Polynomial_Pvgimul(STAT* stat);
void IL2_Split_Polynomial(STAT* stat);

// The two-operand steps of packed arithmetic; a scalar operand is spread over both halves of each lane.
void IL2_Expand_Pvadd2(STAT* stat, VALUE* a, VALUE* b);
void IL2_Expand_Pvsub2(STAT* stat, VALUE* a, VALUE* b);
void IL2_Expand_Pvmul2(STAT* stat, VALUE* a, VALUE* b);
void IL2_Expand_Pvdiv2(STAT* stat, VALUE* a, VALUE* b);
void IL2_Expand_Pvband2(STAT* stat, VALUE* a, VALUE* b);
void IL2_Expand_Pvbor2(STAT* stat, VALUE* a, VALUE* b);

// Computes a packed operation with the plain operation `word`, once for each half.
void IL2_Expand_By_Halves(STAT* stat, operation_word word);

// The mask of one half of a pair.
VALUE* IL2_Half_Mask(Rewriter& r, VALUE* pair, packed_half half);

// What it makes may be written in the generalised groups, and is expanded at once. It hides whether the statement is
// packed, so that one expander serves both forms.
class VectorRewriter : public Rewriter {
 public:
  explicit VectorRewriter(STAT* stat, expander expand = IL2_Expand_Vector_Op);

  const bool packed;

  operation_group pick(operation_group if_plain, operation_group if_packed) const {
    return packed ? if_packed : if_plain;
  }
  DTYPE mask_dtype() const { return packed ? DTYPE_I128 : DTYPE_I64; }
  bool is_masked() const { return VALUE_Is_Temp(lanes.mask); }

  // What stands for the value in a machine operation. A packed one needs a scalar in both halves of its register.
  VALUE* operand(VALUE* value);
  Formula broadcast(VALUE* scalar);
  // The value itself if it is a vector, else a new vector that has it in the lanes of the statement.
  VALUE* in_vector(VALUE* value);
  // `if_set` where the mask is set and `if_clear` in all other lanes.
  Formula merge(VALUE* mask, VALUE* if_set, VALUE* if_clear);

  // Becomes a copy of a scalar or a vector.
  void become_copy(VALUE* value);
  // For a formula that writes all lanes, whatever the mask.
  void become_masked(const Formula& formula);
};
