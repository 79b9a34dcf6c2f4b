// Generates the operations that are one instruction each, from the table of their operands.

#include <array>

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "vom/instructions.h"

namespace {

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

const instruction_form* form_of(operation_group group) {
  // clang-format off
#define GROUPS(...) {__VA_ARGS__}
#define S(slot) {SLOT_##slot, FORM_S}
#define Y(slot) {SLOT_##slot, FORM_Y}
#define Z(slot) {SLOT_##slot, FORM_Z}
#define N(slot) {SLOT_##slot, FORM_N}
#define V(slot) {SLOT_##slot, FORM_V}
#define M(slot) {SLOT_##slot, FORM_M}
#define VY(slot) {SLOT_##slot, FORM_Y, true}
#define VZ(slot) {SLOT_##slot, FORM_Z, true}
#define VN(slot) {SLOT_##slot, FORM_N, true}
#define SELECTOR(slot) {SLOT_##slot, FORM_SELECTOR}
#define FORMS(groups, ...) {groups, false, {__VA_ARGS__}},
#define VECTOR_FORMS(groups, ...) {groups, true, {__VA_ARGS__}},
  // clang-format on
  static const instruction_form forms[] = {
#include "fcg/instruction_forms.def"
  };
  static const auto by_group = [] {
    std::array<const instruction_form*, operation_group_count> map = {};
    for (const instruction_form& form : forms)
      for (operation_group member : form.groups) map[member] = &form;
    return map;
  }();
  return by_group[group];
}

machine_operand place(const OPER* op, operand_position position) {
  VALUE* value = op->value_in(position.slot);
  if (position.takes_vector && VALUE_Is_Vector_Temp(value)) return FCG_Use_Register(value);
  const bool has_operation_type = position.form == FORM_Y && position.slot != SLOT_stride;
  return FCG_Use_Operand(value, has_operation_type ? FCG_Y_Form(op) : position.form);
}

}  // namespace

bool FCG_Gen_Plain_Operation(const OPER* op) {
  const instruction_form* form = form_of(op->group());
  if (!form) return false;

  std::vector<machine_operand> operands;
  for (operand_position position : form->positions) operands.push_back(place(op, position));
  if (OPER_Is_Masked(op)) operands.push_back(FCG_Use_Operand(op->mask(), FORM_M));
  // A count may replace the very temp that gives the length.
  if (form->needs_length && op->vector_length() == op->dest()) FCG_Use_Register(op->dest());
  if (op->has(SLOT_dest)) operands.insert(operands.begin(), FCG_Result_Register(op));
  if (form->needs_length) FCG_Set_Vector_Length(op);

  if (op->is(OP_VSLD, OP_VSRD))
    VOM_Emit_Vector_Op_Address(*op, operands);
  else
    VOM_Emit_Operation(op, operands);
  return true;
}
