// The vector forms of copies, arithmetic and selects.
#include <algorithm>

#include "option/settings.h"
#include "p2vec/generate/ilg_mask.h"

namespace {

bool is_dead_copy(const STAT* stat) {
  return stat->oper->is(OP_ASSIGN) && stat->tdefs.size() == 1 && stat->tdefs[0]->reached_uses.empty();
}

// The others are expanded into sequences, calls or copies that may write every element of their destination.
bool keeps_other_elements(const ILG_cursor& at, const OPER* op, bool divides) {
  if (at.packed_form() || divides) return false;
  return op->is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GBANDOR, OP_GBXOROP, OP_NEG, OP_FABS);
}

TEMP* vectorize_nary(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  const DTYPE dtype = op->dest()->dtype;
  operand_list operands;
  const std::vector<VALUE*> vectors = ILG_Vector_Operands(piece, vstat, op->operands());
  for (int i = 0; i < op->operands().size(); ++i) {
    VALUE* value = vectors[i];
    const bool inverted = op->has(SLOT_inverted) && op->inverted()[i] && !vstat->reads_rsqrt;
    if (inverted && op->is(OP_GBANDOR))
      operands.add(ILG_Combine(piece.body, OP_GBXOROP, dtype, {value, CONST_Int(dtype, -1)}));
    else
      operands.add(value, inverted);
  }
  const bool divides = op->is(OP_GFMUL) && operands.has_inverted();
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), keeps_other_elements(piece.body, op, divides));
  return ILG_Emit_Vector_Nary(piece.body, ILG_Vector_Form(op->word()), dest, operands);
}

VALUE* vectorize_reciprocal(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  VALUE* divisor = ILG_Vector_Operand(piece, vstat, op->src1());
  if (vstat->reads_rsqrt) return divisor;
  return ILG_Emit_Vector_Nary(piece.body, {OP_VGFMUL, op->type()}, ILG_Result_Vector(piece, op->dest(), false),
                              {CONST_Make(op->dest()->dtype, 1), divisor, true});
}

// a > b ? a : b and its like. The floating instructions pass over a NaN, as the select does not.
bool chooses_extreme(const OPER* op) {
  if (op->comparison() < CMP_GT || op->comparison() > CMP_LE || op->type() != op->second_type()) return false;
  if (TC_Is_Float(op->type()) && !GLOB_fast_math) return false;
  return (op->if_true() == op->src1() && op->if_false() == op->src2()) ||
         (op->if_true() == op->src2() && op->if_false() == op->src1());
}

TEMP* ILG_Vectorize_Select(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  VALUE* if_true = ILG_Vector_Operand(piece, vstat, op->if_true());
  VALUE* if_false = ILG_Vector_Operand(piece, vstat, op->if_false());
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), false);
  if (!chooses_extreme(op))
    return ILG_Emit_Vmrg(piece.body.under(ILG_Condition_Mask(piece, piece.body.block, vstat, nullptr, piece.body.length,
                                                             piece.body.mask, 0)),
                         dest, if_true, if_false);

  const bool is_max = (op->comparison() == CMP_GT || op->comparison() == CMP_GE) == (op->if_true() == op->src1());
  return ILG_Emit_Vector_Op(piece.body, {is_max ? OP_VMAX : OP_VMIN, op->type()}, dest, {if_true, if_false});
}

TEMP* vectorize_fixed_arity(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  std::vector<VALUE*> operands = ILG_Vector_Operands(piece, vstat, op->uses());
  if (std::none_of(operands.begin(), operands.end(), VALUE_Is_Vector_Temp))
    operands[0] = ILG_Broadcast_Operand(piece.body, operands[0]);
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), keeps_other_elements(piece.body, op, false));
  return ILG_Emit_Vector_Op(piece.body, ILG_Vector_Form(op->word()), dest, operands);
}

VALUE* vector_result(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (op->is(OP_ASSIGN)) return ILG_Vector_Operand(piece, vstat, op->src1());
  if (op->is(OP_LEA)) return ILG_Vector_Operand(piece, vstat, op->base());
  if (op->is(OP_RECIP)) return vectorize_reciprocal(piece, vstat);
  if (op->is(OP_SLCT_EQT, OP_SLCT_REL)) return ILG_Vectorize_Select(piece, vstat);
  return op->has(SLOT_operands) ? vectorize_nary(piece, vstat) : vectorize_fixed_arity(piece, vstat);
}

}  // namespace

void ILG_Vectorize_Arith_Stat(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (is_dead_copy(vstat->stat)) return;
  if (ILG_Uses_Only_Scalars(op))
    return ILG_Emit_Scalar_Stat(piece, ILG_Copy_Scalar_Oper(piece.body, vstat->stat), vstat->stat);
  if (ILG_Is_Mask_Producer(piece, op)) return ILG_Gen_Mask_Stat(piece, vstat);
  ILG_Finish_Result(piece, op->dest(), vector_result(piece, vstat));
}
