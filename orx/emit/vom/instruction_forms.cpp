/*
 * Expands instruction_forms.def once into a static table that tells, for an operation group, which
 * operand forms its instruction takes. VOM_Position_Form then settles one position for a given
 * operation, from its operand and type.
 */
#include "vom/instruction_forms.h"

#include <array>

const instruction_form* VOM_Instruction_Form(operation_group group) {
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
#include "vom/instruction_forms.def"
  };
  // Holds pointers into the static forms array. A group listed twice gets the later entry, and one
  // not listed stays null.
  static const auto by_group = [] {
    std::array<const instruction_form*, operation_group_count> map = {};
    for (const instruction_form& form : forms)
      for (operation_group member : form.groups) map[member] = &form;
    return map;
  }();
  return by_group[group];
}

operand_form VOM_Y_Form(const OPER* op) { return op->has(MOD_type) && TC_Is_Float(op->type()) ? FORM_FLOAT_Y : FORM_Y; }

operand_form VOM_Position_Form(const OPER* op, operand_position position) {
  // A vector temp gives FORM_V whatever form the table has. A stride stays FORM_Y even when the
  // operation is of a float type.
  if (position.takes_vector && VALUE_Is_Vector_Temp(op->value_in(position.slot))) return FORM_V;
  return position.form == FORM_Y && position.slot != SLOT_stride ? VOM_Y_Form(op) : position.form;
}
