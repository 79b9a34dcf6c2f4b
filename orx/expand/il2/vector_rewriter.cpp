#include "il2/vector.h"

using namespace formula;

VectorRewriter::VectorRewriter(STAT* stat, expander expand)
    : Rewriter(stat, expand), packed(stat->oper->has(OPER_PROP_PACKED)) {}

VALUE* VectorRewriter::operand(VALUE* value) {
  if (!packed || VALUE_Is_Vector_Temp(value)) return value;
  if (DTYPE_Width(value->dtype) != 32) value = converted(DTYPE_SI32, value);
  return let(IL2_New_Pse(value));
}

Formula VectorRewriter::broadcast(VALUE* scalar) {
  VALUE* source = operand(scalar);
  return packed ? IL2_New_Pvbrd(source) : IL2_New_Vbrd(source);
}

VALUE* VectorRewriter::in_vector(VALUE* value) { return VALUE_Is_Vector_Temp(value) ? value : let(broadcast(value)); }

Formula VectorRewriter::merge(VALUE* mask, VALUE* if_set, VALUE* if_clear) {
  return compute(pick(OP_VMRG, OP_PVMRG), if_set->dtype, in_vector(if_set), if_clear).under(mask);
}

void VectorRewriter::become_copy(VALUE* value) {
  if (!VALUE_Is_Vector_Temp(value)) return become(broadcast(constant_in(dest->dtype, value)));
  become(is_masked() ? merge(lanes.mask, value, dest) : compute(pick(OP_VASSIGN, OP_PVASSIGN), dest->dtype, value));
}

void VectorRewriter::become_masked(const Formula& formula) {
  is_masked() ? become_copy(let(formula)) : become(formula);
}
