// The rewriter of the vector expansions, which lets one expander serve a statement and its packed form.

#include "il2/vector.h"

#include "il1/temps.h"

using namespace formula;

// Whether the statement is packed is read from its operation as it stands at construction.
VectorRewriter::VectorRewriter(STAT* stat, expander expand)
    : Rewriter(stat, expand), packed(stat->oper->has(OPER_PROP_PACKED)) {}

VALUE* VectorRewriter::operand(VALUE* value) {
  if (!packed || VALUE_Is_Vector_Temp(value)) return value;
  // Each half has room for 32 bits, so a 64-bit scalar becomes an SI32 first, while an F32 keeps
  // its type.
  if (DTYPE_Width(value->dtype) != 32) value = converted(DTYPE_SI32, value);
  TEMP* both_halves = IL_New_Temp(value->dtype);
  emit(IL2_New_Pse(both_halves, value, statement()));
  return both_halves;
}

OPER* VectorRewriter::broadcast(VALUE* destination, VALUE* operand) {
  return packed ? IL2_New_Pvbrd(destination, operand, statement()) : IL2_New_Vbrd(destination, operand, statement());
}

VALUE* VectorRewriter::in_vector(VALUE* value) {
  if (VALUE_Is_Vector_Temp(value)) return value;
  VALUE* scalar = operand(value);
  // The vector takes the dtype left by operand(), which may be narrower than the value's.
  TEMP* vector = IL_New_Vector_Temp(scalar->dtype);
  emit(broadcast(vector, scalar));
  return vector;
}

Formula VectorRewriter::merge(VALUE* mask, VALUE* if_set, VALUE* if_clear) {
  return compute(pick(OP_VMRG, OP_PVMRG), if_set->dtype, in_vector(if_set), if_clear).under(mask);
}

void VectorRewriter::become_copy(VALUE* value) {
  // The broadcast carries the statement's own mask, so a scalar needs no merge.
  if (!VALUE_Is_Vector_Temp(value)) return become(broadcast(dest, operand(constant_in(dest->dtype, value))));
  // Under a mask, the old destination supplies the lanes that are not set.
  become(is_masked() ? merge(lanes.mask, value, dest) : compute(pick(OP_VASSIGN, OP_PVASSIGN), dest->dtype, value));
}

void VectorRewriter::become_masked(const Formula& formula) {
  // The formula is computed whole into a temp, and only the copy obeys the mask.
  is_masked() ? become_copy(let(formula)) : become(formula);
}
