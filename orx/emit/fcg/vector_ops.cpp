// Generates the vector and mask operations that are more than a mnemonic and a list of operands.

#include "fcg/general_support.h"
#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "util/fatal.h"
#include "vom/instructions.h"
#include "vom/moves.h"

void FCG_Gen_Set_Length(const OPER* op) {
  // Formed before the length changes, since bringing the operand into a register may spill a
  // vector and change the length itself.
  const machine_operand length = FCG_Form_Operand(op->src1(), FORM_LENGTH);
  VOM_Reset_Vector_Length();
  VOM_Set_Vector_Length(op->src1(), length);
}

void FCG_Gen_Vector_Copy(const OPER* op) {
  if (op->dest() == op->src1()) return;
  if (!VALUE_Is_Vector_Temp(op->dest())) return FCG_Gen_Copy(op);
  const machine_register source = FCG_Form_Operand(op->src1(), FORM_V).reg;
  const machine_register dest = FCG_Result_Register(op);
  // Set only now, because a source that is not a vector temp is broadcast under the full vector
  // length.
  FCG_Set_Vector_Length(op);
  VOM_Emit_Vector_Move(dest.number, source.number);
}

void FCG_Gen_Vector_Store(const OPER* op) {
  // Tested before any operand is formed: forming src1 binds the temp, which would then no longer
  // count as undefined.
  if (FCG_Is_Undefined(op->src1())) return;
  const machine_register base = FCG_Form_Operand(op->base(), FORM_S).reg;
  const machine_operand stride = FCG_Form_Operand(op->stride(), FORM_Y);
  const machine_register mask = OPER_Is_Masked(op) ? FCG_Form_Operand(op->mask(), FORM_M).reg : mask_reg(REG_ALL_LANES);
  const machine_operand data = FCG_Form_Operand(op->src1(), FORM_V);
  FCG_Set_Vector_Length(op);
  VOM_Emit_Vector_Store(op, data, stride, base, mask);
}

// A gather's lanes outside the mask are zero. It gets a new register, as its destination may hold the addresses.
void FCG_Gen_Gather_Or_Scatter(const OPER* op) {
  const bool gathers = op->is(OP_VGT);
  const machine_register stored = gathers ? machine_register{} : FCG_Form_Operand(op->src1(), FORM_V).reg;
  const machine_operand addresses = FCG_Use_Register(op->base());
  const machine_register data = gathers ? FCG_Get_Scratch_Register({REG_BANK_VECTOR}) : stored;
  std::vector<machine_operand> operands = {data, addresses, machine_operand(0), machine_operand(0)};
  if (OPER_Is_Masked(op)) operands.push_back(FCG_Form_Operand(op->mask(), FORM_M));
  FCG_Set_Vector_Length(op);
  // The masked gather does not write the lanes outside its mask, so they are zeroed beforehand,
  // under the length just set.
  if (gathers && OPER_Is_Masked(op)) VOM_Emit_Instruction("vbrd", {data, machine_operand(0)});
  VOM_Emit_Operation(op, operands);
  if (!gathers) return;
  // Binding waits until the gather is emitted, as the destination may be the temp that holds the
  // addresses. A move is needed only if its register is dedicated.
  FCG_Take_Result(op->dest(), data);
  FCG_Record_Width(VALUE_As_Temp(op->dest()), FCG_Result_Width(op));
}

void FCG_Gen_Element_Move(const OPER* op) {
  const machine_operand source = FCG_Form_Operand(op->src1(), op->is(OP_LSV) ? FORM_Z : FORM_V);
  const machine_operand element = FCG_Form_Operand(op->element(), FORM_N);
  const machine_register dest = FCG_Result_Register(op);
  // The vector register comes first either way: OP_LSV writes one of its elements, the others read
  // one into dest.
  if (op->is(OP_LSV))
    VOM_Emit_Reg_Address(*op, dest, element, source);
  else
    VOM_Emit_Reg_Address(*op, source.reg, element, dest);
}

// Operand i goes to word i % MASK_WORDS of register i / MASK_WORDS. If MASK_WORDS were 4, operand
// 5 would fill word 1 of the second register.
void FCG_Gen_Set_Mask_Words(const OPER* op) {
  const machine_register mask = FCG_Result_Register(op);
  require(op->operands().size() <= mask.count * MASK_WORDS);
  for (int i = 0; i < op->operands().size(); ++i)
    VOM_Emit_Operation(
        op, {mask.part(i / MASK_WORDS), machine_operand(i % MASK_WORDS), FCG_Form_Operand(op->operands()[i], FORM_Z)});
}

void FCG_Gen_Get_Mask_Words(const OPER* op) {
  const machine_register mask = FCG_Form_Operand(op->src1(), FORM_M).reg;
  require(op->mask_words().size() <= mask.count * MASK_WORDS);
  // A null entry is skipped but still counts in the index, so the words after it keep their
  // places.
  for (int i = 0; i < op->mask_words().size(); ++i)
    if (op->mask_words()[i])
      VOM_Emit_Operation(op, {FCG_Bound_Result_Register(VALUE_As_Temp(op->mask_words()[i])), mask.part(i / MASK_WORDS),
                              machine_operand(i % MASK_WORDS)});
}
