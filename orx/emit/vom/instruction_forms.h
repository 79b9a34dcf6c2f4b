// What each position takes, for the operations that are one instruction.
#pragma once

#include <vector>

#include "oper/oper.h"
#include "vom/operands.h"

struct operand_position {
  slot_id slot;
  operand_form form;
  bool takes_vector = false;
};

struct instruction_form {
  std::vector<operation_group> groups;
  bool needs_length;
  std::vector<operand_position> positions;
};

// Null unless instruction_forms.def has the group.
const instruction_form* VOM_Instruction_Form(operation_group group);

// For an operand of the operation's own type.
operand_form VOM_Y_Form(const OPER* op);
// The form of the operand that the operation has in that position.
operand_form VOM_Position_Form(const OPER* op, operand_position position);
