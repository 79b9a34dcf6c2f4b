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

// The operations that the expansions make again and again. Each is made for `stat`, the statement being rewritten:
// it takes that operation's volatility and position, and its mask, length, type and half where it says so.
//
// VBRD of the scalar's type, under the statement's mask and length.
OPER* IL2_New_Vbrd(VALUE* destination, VALUE* scalar, const STAT* stat);
// The lanes of `vector` that stand to zero as `code` says, under `mask`, tested in the statement's type as a signed
// integer of its width or as a floating value.
OPER* IL2_New_Vfm(comparison_code code, VALUE* mask_destination, VALUE* vector, VALUE* mask, const STAT* stat);
// A 32-bit scalar in both halves of a register.
OPER* IL2_New_Pse(VALUE* destination, VALUE* scalar, const STAT* stat);
OPER* IL2_New_Pvbrd(VALUE* destination, VALUE* scalar, const STAT* stat);
// Whole lanes, shifted in the type of the destination, whatever the statement's mask.
OPER* IL2_New_Vlshift_By(shift_kind kind, VALUE* destination, VALUE* source, VALUE* count, const STAT* stat);
// One half's product or quotient, in the statement's type, under that half's mask.
OPER* IL2_New_Vmul_Masked(VALUE* destination, VALUE* a, VALUE* b, VALUE* mask, const STAT* stat);
OPER* IL2_New_Vdiv_Masked(VALUE* destination, VALUE* a, VALUE* b, VALUE* mask, const STAT* stat);
OPER* IL2_New_Vshuffle(VALUE* destination, VALUE* first, VALUE* second, VALUE* selector, const STAT* stat);
// The masks of the upper and of the lower halves of a pair, and the pair of two masks.
OPER* IL2_New_Mgethi(VALUE* mask_destination, VALUE* pair, const STAT* stat);
OPER* IL2_New_Mgetlo(VALUE* mask_destination, VALUE* pair, const STAT* stat);
OPER* IL2_New_Mcomb(VALUE* pair_destination, VALUE* upper, VALUE* lower, const STAT* stat);
// IL2_New_Vfm for one half of each lane.
OPER* IL2_New_Pvfm(packed_half half, comparison_code code, VALUE* mask_destination, VALUE* source, VALUE* mask,
                   const STAT* stat);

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
  // Broadcasts a scalar that is already an operand.
  OPER* broadcast(VALUE* destination, VALUE* operand);
  // The value itself if it is a vector, else a new vector that has it in the lanes of the statement.
  VALUE* in_vector(VALUE* value);
  // `if_set` where the mask is set and `if_clear` in all other lanes.
  Formula merge(VALUE* mask, VALUE* if_set, VALUE* if_clear);

  // Becomes a copy of a scalar or a vector.
  void become_copy(VALUE* value);
  // For a formula that writes all lanes, whatever the mask.
  void become_masked(const Formula& formula);
};
