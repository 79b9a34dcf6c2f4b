// The vector forms of copies, arithmetic and selects.
#include <algorithm>

#include "option/settings.h"
#include "p2vec/generate/ilg_mask.h"

namespace {

// A quotient is one instruction, which writes only the elements under its mask, when the instruction is asked for or
// when the division is checked; otherwise it is a sequence or a call.
bool divides_by_instruction() { return P2OPT_use_vfdiv_instruction || P2OPT_vec_intrin_with_check; }

// The others are expanded into sequences, calls or copies that may write every element of their destination.
bool keeps_other_elements(const ILG_cursor& at, const OPER* op, bool divides) {
  if (at.packed_form() || (divides && !divides_by_instruction())) return false;
  return op->is(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GBANDOR, OP_GBXOROP, OP_NEG, OP_FABS, OP_RECIP);
}

// The AND or OR of two 1/0 values whose masks are known, each read here alone, has the AND or OR of the masks. It is
// asked once the result holds its vector, and only of one written in every element: after a merge the elements
// outside the mask keep older values, which the combined masks do not describe.
TEMP* logical_mask_form(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (op->operands().size() != 2 || op->inverted()[0] || op->inverted()[1]) return nullptr;
  if (VTEMP_Class_Of(op->dest()) != VTEMP_VECTOR) return nullptr;
  TEMP* masks[2];
  for (int i = 0; i < 2; ++i) {
    VALUE* operand = op->operands()[i];
    const TUSE* use = VALUE_Is_Temp(operand) ? VEC_Use_Of_Value(vstat->stat, operand) : nullptr;
    const STAT* def = use ? ILG_Single_Reaching_Def(use) : nullptr;
    masks[i] = VTEMP_Class_Of(operand) == VTEMP_VECTOR ? ILG_Mask_Form_Of(piece, operand) : nullptr;
    if (!masks[i] || !def || def->tdefs.size() != 1 || def->tdefs[0]->reached_uses.size() != 1) return nullptr;
  }
  const operation_group combine = op->logic() == LOGIC_OR ? OP_MOR : OP_MAND;
  return ILG_Emit_Mask_Op(piece.body, combine, {masks[0], masks[1]});
}

// The vector of a statement's result and, where its elements are known to be 1 and 0, the mask that says which.
// The mask is kept once the result holds the vector, which forgets any older one.
struct vector_value {
  VALUE* value;
  TEMP* mask_form = nullptr;
};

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
  return ILG_Emit_Vector_Nary_Signed(piece.body, ILG_Vector_Form(op->word()), dest, operands);
}

VALUE* vectorize_reciprocal(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  VALUE* divisor = ILG_Vector_Operand(piece, vstat, op->src1());
  if (vstat->reads_rsqrt) return divisor;
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), keeps_other_elements(piece.body, op, true));
  const operation_word word = operation_word(OP_VGFMUL, op->type()).with_volatility(op->volatility());
  return ILG_Emit_Vector_Nary_Signed(piece.body, word, dest, {CONST_Make(op->dest()->dtype, 1), divisor, true});
}

// a > b ? a : b and its like. The floating instructions pass over a NaN, as the select does not.
bool chooses_extreme(const OPER* op) {
  if (op->comparison() < CMP_GT || op->comparison() > CMP_LE || op->type() != op->second_type()) return false;
  if (TC_Is_Float(op->type()) && !GLOB_fast_math) return false;
  return (op->if_true() == op->src1() && op->if_false() == op->src2()) ||
         (op->if_true() == op->src2() && op->if_false() == op->src1());
}

bool has_single_use(const STAT* stat) {
  return stat->tdefs.size() == 1 && stat->tdefs[0]->reached_uses.size() == 1;
}

// A select of the 32-bit 1 or 0 that writes every element of the result's own vector, and that nothing but a
// condition reads, gives that condition its mask: x == 0 ? 1 : 0 the complement of the mask of x, other selects the
// mask that they chose by.
TEMP* select_mask_form(vector_piece& piece, const VSTAT* vstat, TEMP* mask, bool direct) {
  const OPER* op = vstat->oper();
  const bool one_or_zero = op->if_true() == CONST_Int(DTYPE_SI32, 1) && op->if_false() == CONST_Int(DTYPE_SI32, 0);
  if (!one_or_zero || !direct || !has_single_use(vstat->stat) || !P2OPT_vec_andor_opt) return nullptr;
  if (op->is(OP_SLCT_EQT) && op->comparison() == CMP_EQ && CONST_Is_Int(op->src2(), 0))
    if (TEMP* tested = ILG_Mask_Form_Of(piece, op->src1())) return ILG_Within_Mask(piece.body, tested, true);
  return mask;
}

vector_value ILG_Vectorize_Select(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  VALUE* if_true = ILG_Vector_Operand(piece, vstat, op->if_true());
  VALUE* if_false = ILG_Vector_Operand(piece, vstat, op->if_false());
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), false);
  if (!chooses_extreme(op)) {
    TEMP* mask =
        ILG_Condition_Mask(piece, piece.body.block, vstat, nullptr, piece.body.length, piece.body.mask, 0);
    TEMP* result = ILG_Emit_Vmrg(piece.body.under(mask), dest, if_true, if_false);
    return {result, select_mask_form(piece, vstat, mask, dest == VTEMP_Info_Of(op->dest())->vector)};
  }

  const bool true_is_first = op->if_true() == op->src1();
  return {ILG_Emit_Max_Min_Of_Select(piece.body, op->comparison(), op->type(), dest, op->src1(), op->src2(),
                                     true_is_first ? if_true : if_false, true_is_first ? if_false : if_true,
                                     op->if_true(), op->if_false())};
}

TEMP* vectorize_fixed_arity(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  std::vector<VALUE*> operands = ILG_Vector_Operands(piece, vstat, op->uses());
  if (std::none_of(operands.begin(), operands.end(), VALUE_Is_Vector_Temp))
    operands[0] = ILG_Broadcast_Operand(piece.body, operands[0]);
  TEMP* dest = ILG_Result_Vector(piece, op->dest(), keeps_other_elements(piece.body, op, false));
  return ILG_Emit_Vector_Op(piece.body, ILG_Vector_Form(op->word()), dest, operands);
}

// A call of a square root that the instruction computes.
TEMP* vectorize_square_root(vector_piece& piece, const VSTAT* vstat) {
  const OPER* call = vstat->oper();
  VALUE* result = call->results()[0];
  TEMP* dest = ILG_Result_Vector(piece, result, false);
  VALUE* root = ILG_Vector_Operand(piece, vstat, call->arguments()[0]);
  const operation_word word = operation_word(OP_VFSQRT, VALUE_Type_Code(result)).with_volatility(call->volatility());
  return ILG_Emit_Binary_Op(piece.body, word, dest, ILG_Broadcast_Operand(piece.body, root));
}

vector_value vector_result(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (OPER_Is_Call(op)) return {vectorize_square_root(piece, vstat)};
  if (op->is(OP_ASSIGN)) return {ILG_Vector_Operand(piece, vstat, op->src1())};
  if (op->is(OP_LEA)) return {ILG_Vector_Operand(piece, vstat, op->base())};
  if (op->is(OP_RECIP)) return {vectorize_reciprocal(piece, vstat)};
  if (op->is(OP_SLCT_EQT, OP_SLCT_REL)) return ILG_Vectorize_Select(piece, vstat);
  return {op->has(SLOT_operands) ? vectorize_nary(piece, vstat) : vectorize_fixed_arity(piece, vstat)};
}

}  // namespace

bool ILG_Is_Dead_Copy(const STAT* stat) {
  return stat->oper->is(OP_ASSIGN) && stat->tdefs.size() == 1 && stat->tdefs[0]->reached_uses.empty();
}

void ILG_Vectorize_Arith_Stat(vector_piece& piece, const VSTAT* vstat) {
  const OPER* op = vstat->oper();
  if (ILG_Is_Dead_Copy(vstat->stat)) {
    // Nothing is left to say how the copy's destination is defined and read.
    if (TEMP* dest = VALUE_As_Temp(op->dest())) dest->def_ref = nullptr;
    return;
  }
  // A square root that the instruction computes is one vector operation even of a scalar argument; the call
  // template has already kept a call of invariant arguments scalar.
  if (!OPER_Is_Call(op) && ILG_Uses_Only_Scalars(op))
    return ILG_Emit_Scalar_Stat(piece, ILG_Copy_Scalar_Oper(piece.body, vstat->stat), vstat->stat);
  if (ILG_Is_Mask_Producer(vstat->stat)) return ILG_Gen_Mask_Stat(piece, vstat);
  VALUE* result = OPER_Is_Call(op) ? op->results()[0] : op->dest();
  const bool had_mask_form = ILG_Mask_Form_Of(piece, result);
  vector_value vector = vector_result(piece, vstat);
  const bool direct = vector.value == VTEMP_Info_Of(result)->vector;
  // The result's own vector, which the mask describes, holds the value only now: a merge or a copy comes first.
  ILG_Finish_Result(piece, result, vector.value);
  if (op->is(OP_GANDOR) && direct && !had_mask_form) vector.mask_form = logical_mask_form(piece, vstat);
  if (vector.mask_form) ILG_Keep_Mask_Form(piece, result, vector.mask_form);
}
