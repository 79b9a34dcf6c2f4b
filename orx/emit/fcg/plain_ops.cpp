// Generates the operations that are one instruction each, from the table of their operands, through the emitter of
// their form.

#include <algorithm>

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "vom/instruction_forms.h"
#include "util/fatal.h"
#include "vom/instructions.h"

namespace {

// The table gives the operands in the order of the text. The first-order iterations write their scalar last, which
// their emitters take first.
void emit_vector_form(const OPER* op, machine_register dest, Span<const machine_operand> operands) {
  // The null length tells the emitters that nothing is left to set: FCG_Gen_Plain_Operation calls
  // FCG_Set_Vector_Length before it comes here.
  const vector_length_operand set_already = {nullptr, {}};
  const operation_word word = *op;
  // A mask is appended after the operands of the form, so a third operand of a load can only be
  // its mask.
  if (op->is(OP_VLD, OP_VLD2D, OP_PVLD))
    return VOM_Emit_Vector_Memory_Masked(op, dest.number, operands[0], operands[1],
                                         operands.size() > 2 ? std::optional(operands[2]) : std::nullopt, set_already);
  // Covers both families: those with one vector before the scalar, and those with two.
  const bool scalar_last = op->is(OP_VFIA, OP_VFIS, OP_VFIM) || op->is(OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS);
  switch (operands.size()) {
    case 0: return VOM_Emit_Vector_Op_Register(word, dest, set_already);
    case 1: return VOM_Emit_Vector_Op_Operand(word, dest, operands[0], set_already);
    case 2:
      if (scalar_last) return VOM_Emit_Vector_Op_Two_Operands(word, dest, operands[1], operands[0], set_already);
      return VOM_Emit_Vector_Op_Two_Operands(word, dest, operands[0], operands[1], set_already);
    case 3:
      // Has to be tested before scalar_last, which holds for these groups too. Here the three
      // operands are vector, vector, scalar, and the scalar moves from index 2 to the front.
      if (op->is(OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS))
        return VOM_Emit_Vector_Op_Three_Operands(word, dest, operands[2], operands[0], operands[1], set_already);
      // A masked VFIA arrives as vector, scalar, mask and leaves as scalar, vector, mask: the
      // first two change places and the mask stays last.
      if (scalar_last)
        return VOM_Emit_Vector_Op_Three_Operands(word, dest, operands[1], operands[0], operands[2], set_already);
      return VOM_Emit_Vector_Op_Three_Operands(word, dest, operands[0], operands[1], operands[2], set_already);
    default:
      // Exactly four sources, since emit_form sends any longer list to VOM_Emit_Operation.
      return VOM_Emit_Vector_Op_Four_Operands(word, dest, operands[0], operands[1], operands[2], operands[3],
                                              set_already);
  }
}

void emit_scalar_form(const OPER* op, machine_register dest, Span<const machine_operand> operands) {
  switch (operands.size()) {
    case 0: return VOM_Emit_Op_Register(*op, dest.number);
    case 1: return VOM_Emit_Reg_Operand(*op, dest, operands[0]);
    case 2: return VOM_Emit_Reg_Two_Operands(*op, dest, operands[0], operands[1]);
    // Three sources at most get here; emit_form has already turned away more.
    default: return VOM_Emit_Reg_Three_Operands(*op, dest, operands[0], operands[1], operands[2]);
  }
}

// What has no result of its own, a pair for a result and the double shifts keep the plain list.
void emit_form(const OPER* op, const instruction_form& form, Span<const machine_operand> operands) {
  // The test for a destination comes first because only then is operands[0] the result; without
  // one the list may even be empty. The limit of five is the result and four sources, a mask
  // included.
  if (!op->has(SLOT_dest) || operands[0].reg.count != 1 || op->is(OP_VSLD, OP_VSRD) || operands.size() > 5)
    return VOM_Emit_Operation(op, operands);
  const machine_register dest = operands[0].reg;
  const Span<const machine_operand> sources(operands.data() + 1, operands.size() - 1);
  // Asked before the bank of the result, so an operation that needs a length takes the vector
  // emitters even if its result is a mask or a scalar.
  if (form.needs_length) return emit_vector_form(op, dest, sources);
  if (dest.bank != REG_BANK_SCALAR || sources.size() > 3) return VOM_Emit_Operation(op, operands);
  emit_scalar_form(op, dest, sources);
}

// One placement order, shared by all the groups that the row lists.
struct placement_row {
  std::vector<operation_group> groups;
  std::vector<slot_id> slots;
};

const placement_row* placement_of(operation_group group) {
// The parentheses of GROUPS keep the commas of its list together, so that PLACEMENT receives the
// whole list as its first argument.
#define GROUPS(...) \
  { __VA_ARGS__ }
#define AT(slot) SLOT_##slot
#define PLACEMENT(groups, ...) {groups, {__VA_ARGS__}},
  static const placement_row rows[] = {
#include "fcg/placement_orders.def"
  };
#undef GROUPS
#undef AT
  // The first row that names the group decides. The rows are static, so the returned pointer stays
  // valid.
  for (const placement_row& row : rows)
    if (std::find(row.groups.begin(), row.groups.end(), group) != row.groups.end()) return &row;
  return nullptr;
}

}  // namespace

std::vector<slot_id> FCG_Placement_Order(operation_group group) {
  // A row overrides the order of the instruction's text; a group without one is placed in the
  // order of its form's positions, and one without a form either gets an empty list.
  if (const placement_row* row = placement_of(group)) return row->slots;
  std::vector<slot_id> slots;
  if (const instruction_form* form = VOM_Instruction_Form(group))
    for (operand_position position : form->positions) slots.push_back(position.slot);
  return slots;
}

bool FCG_Gen_Plain_Operation(const OPER* op) {
  const instruction_form* form = VOM_Instruction_Form(op->group());
  if (!form) return false;

  // Indexed by position in the text, not by order of placement: if the second position is placed
  // first, its operand still lands at index 1. A placement row therefore has to name the slot of
  // every position, or that entry stays as constructed here.
  std::vector<machine_operand> operands(form->positions.size());
  for (slot_id slot : FCG_Placement_Order(op->group())) {
    const auto position = std::find_if(form->positions.begin(), form->positions.end(),
                                       [&](operand_position each) { return each.slot == slot; });
    require(position != form->positions.end(), "A placed operand has no place in the instruction.");
    operands[position - form->positions.begin()] =
        FCG_Form_Operand(op->value_in(position->slot), VOM_Position_Form(op, *position));
  }
  if (OPER_Is_Masked(op)) operands.push_back(FCG_Form_Operand(op->mask(), FORM_M));
  // A count may replace the very temp that gives the length.
  if (form->needs_length && op->vector_length() == op->dest()) FCG_Use_Register(op->dest());
  // Goes in front and shifts every source up by one, which is the layout that emit_form splits
  // again into result and sources.
  if (op->has(SLOT_dest)) operands.insert(operands.begin(), FCG_Result_Register(op));
  if (form->needs_length) FCG_Set_Vector_Length(op);

  emit_form(op, *form, operands);
  return true;
}
