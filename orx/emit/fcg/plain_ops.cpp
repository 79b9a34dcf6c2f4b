// Generates the operations that are one instruction each, from the table of their operands.

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"

bool FCG_Gen_Plain_Operation(const OPER* op) {
  const instruction_form* form = VOM_Instruction_Form(op->group());
  if (!form) return false;

  std::vector<machine_operand> operands;
  for (operand_position position : form->positions)
    operands.push_back(FCG_Use_Operand(op->value_in(position.slot), VOM_Position_Form(op, position)));
  if (OPER_Is_Masked(op)) operands.push_back(FCG_Use_Operand(op->mask(), FORM_M));
  // A count may replace the very temp that gives the length.
  if (form->needs_length && op->vector_length() == op->dest()) FCG_Use_Register(op->dest());
  if (op->has(SLOT_dest)) operands.insert(operands.begin(), FCG_Result_Register(op));
  if (form->needs_length) FCG_Set_Vector_Length(op);

  VOM_Emit_Operation(op, operands);
  return true;
}
