// The vector and mask operations that the source's vector expressions become. Each takes the current vector mask and
// length when it is made, so that a region that changes them (a masked if, a select, a logical operator) needs only
// to set them around the code it generates.

#include "const/const.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/temps.h"
#include "il1/vector.h"
#include "oper/construct.h"
#include "symtab/sym_info.h"

namespace {

vector_lanes current_lanes() { return {current_vector_mask(), current_vector_length()}; }
vector_lanes length_only() { return {nullptr, current_vector_length()}; }

operand_type_code index_of(const VALUE* value) { return IL1_Dtype_Index(value->dtype); }

operation_word typed(operation_group group, const VALUE* value) {
  return operation_word(group).with_type(index_of(value));
}

operation_word memory_word(operation_group group, kit::a_type* type, const VALUE* value) {
  return typed(group, value).with_volatility(IL1_Is_Volatile_Access(type) ? MEM_VOL : NV);
}

VAR* type_symbol(kit::a_type* type) { return SYM_Hook_Type_Of(FE_Entity(type)); }

OPER* flagged(operation_group group, VALUE* dest, VALUE* a, VALUE* b, bool inverse) {
  return OPER_New_Nary(typed(group, dest), dest, {a, b}, {0, inverse}, current_lanes());
}

OPER* conversion(operation_group group, VALUE* dest, VALUE* source) {
  return OPER_New_Conversion(group, dest, source, current_lanes());
}

}  // namespace

OPER* IL1_New_Vstload(kit::a_type* type, VALUE* dest, VALUE* address) {
  return OPER_New_Load(memory_word(OP_VSTLOAD, type, dest), dest, memory_address(type_symbol(type), address),
                       current_lanes());
}

OPER* IL1_New_Vststore(kit::a_type* type, VALUE* value, VALUE* address) {
  return OPER_New_Store(memory_word(OP_VSTSTORE, type, value), value, memory_address(type_symbol(type), address),
                        current_lanes());
}

OPER* IL1_New_Vbrd(VALUE* dest, VALUE* value) {
  return OPER_New_Unary(operation_word(OP_VBRD).with_second_type(index_of(dest)), dest, value, current_lanes());
}

OPER* IL1_New_Vgadd(VALUE* dest, VALUE* a, VALUE* b, bool subtract) { return flagged(OP_VGADD, dest, a, b, subtract); }
OPER* IL1_New_Vadd(VALUE* dest, VALUE* a, VALUE* b) { return IL1_New_Vgadd(dest, a, b, false); }
OPER* IL1_New_Vsub(VALUE* dest, VALUE* a, VALUE* b) { return IL1_New_Vgadd(dest, a, b, true); }

OPER* IL1_New_Vgimul(VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Nary(typed(OP_VGIMUL, dest), dest, {a, b}, {}, current_lanes());
}

OPER* IL1_New_Vdiv(VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Binary(typed(OP_VDIV, dest), dest, a, b, current_lanes());
}

OPER* IL1_New_Vgfmul(VALUE* dest, VALUE* a, VALUE* b, bool divide) { return flagged(OP_VGFMUL, dest, a, b, divide); }
OPER* IL1_New_Vfmul(VALUE* dest, VALUE* a, VALUE* b) { return IL1_New_Vgfmul(dest, a, b, false); }
OPER* IL1_New_Vfdiv(VALUE* dest, VALUE* a, VALUE* b) { return IL1_New_Vgfmul(dest, a, b, true); }

// A comparison compares in the type of its operands; its result is -1, 0 or 1 in each lane.
OPER* IL1_New_Vcmp(VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Binary(typed(OP_VCMP, VALUE_Is_Vector_Temp(a) ? a : b), dest, a, b, current_lanes());
}

OPER* IL1_New_Vfcmp(VALUE* dest, VALUE* a, VALUE* b) {
  return OPER_New_Binary(typed(OP_VFCMP, VALUE_Is_Vector_Temp(a) ? a : b), dest, a, b, current_lanes());
}

OPER* IL1_New_Vband(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_VBAND, dest, a, b, current_lanes()); }
OPER* IL1_New_Vbor(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_VBOR, dest, a, b, current_lanes()); }
OPER* IL1_New_Vbxor(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_VBXOR, dest, a, b, current_lanes()); }

OPER* IL1_New_Vlshift(VALUE* dest, VALUE* value, VALUE* count, shift_kind kind) {
  const operation_word word = operation_word(OP_VLSHIFT).with_shift(kind).with_second_type(index_of(value));
  return OPER_New_Binary(word, dest, value, count, current_lanes());
}

// C truncates a floating value towards zero.
OPER* IL1_New_Vfix(VALUE* dest, VALUE* source) {
  OPER* op = conversion(OP_VFIX, dest, source);
  op->set_rounding(ROUND_RZ);
  return op;
}

OPER* IL1_New_Vilfloat(VALUE* dest, VALUE* source) { return conversion(OP_VILFLOAT, dest, source); }
OPER* IL1_New_Vfcnv(VALUE* dest, VALUE* source) { return conversion(OP_VFCNV, dest, source); }

// Whether a lane equals zero does not depend on its sign, so an unsigned vector is tested as a signed one, the form
// that the machine has for every width.
OPER* IL1_New_Vfm(VALUE* mask, VALUE* vector, comparison_code predicate) {
  if (predicate == CMP_NE && DTYPE_Is_Float(vector->dtype)) predicate = CMP_NENAN;
  operand_type_code type = index_of(vector);
  if ((predicate == CMP_EQ || predicate == CMP_NE) && DTYPE_Is_Unsigned(vector->dtype))
    type = IL1_Dtype_Index(DTYPE_Make(BTYPE_SI, DTYPE_Width(vector->dtype)));
  return OPER_New_Unary(operation_word(OP_VFM, type).with_comparison(predicate), mask, vector, current_lanes());
}

OPER* IL1_New_Mand(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_MAND, dest, a, b, length_only()); }
OPER* IL1_New_Mor(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_MOR, dest, a, b, length_only()); }
OPER* IL1_New_Mxor(VALUE* dest, VALUE* a, VALUE* b) { return OPER_New_Binary(OP_MXOR, dest, a, b, length_only()); }
OPER* IL1_New_Mneg(VALUE* dest, VALUE* a) { return OPER_New_Unary(OP_MNEG, dest, a, length_only()); }

OPER* IL1_New_Lsv(VALUE* vector, VALUE* index, VALUE* value) {
  return OPER_New_Element_Move(OP_LSV, vector, value, index);
}

OPER* IL1_New_Lvs(VALUE* dest, VALUE* vector, VALUE* index) {
  return OPER_New_Element_Move(OP_LVS, dest, vector, index);
}

OPER* IL1_New_Vector_Copy(VALUE* dest, VALUE* source) {
  return IL1_New_Vbor(dest, CONST_Make(source->dtype, 0), source);
}

STAT* IL1_Emit_Mand(VALUE* dest, VALUE* a, VALUE* b) { return IL1_Emit(IL1_New_Mand(dest, a, b)); }
STAT* IL1_Emit_Mneg(VALUE* dest, VALUE* a) { return IL1_Emit(IL1_New_Mneg(dest, a)); }
STAT* IL1_Emit_Lsv(VALUE* vector, VALUE* index, VALUE* value) { return IL1_Emit(IL1_New_Lsv(vector, index, value)); }
STAT* IL1_Emit_Lvs(VALUE* dest, VALUE* vector, VALUE* index) { return IL1_Emit(IL1_New_Lvs(dest, vector, index)); }

STAT* IL1_Emit_Vector_To_Mask(VALUE* mask, VALUE* vector) { return IL1_Emit(IL1_New_Vfm(mask, vector, CMP_NE)); }

STAT* IL1_Emit_Vector_Clear(VALUE* dest, VALUE* value) {
  OPER* op = IL1_New_Vbrd(dest, value);
  op->mask() = CONST_No_Mask();
  return IL1_Emit(op);
}

void IL1_Mask_To_Vector(VALUE* dest, VALUE* mask) {
  IL1_Emit_Vector_Clear(dest, CONST_Make(dest->dtype, 0));
  VALUE* const outer = current_vector_mask();
  if (outer != CONST_No_Mask()) {
    VALUE* both = IL1_New_Mask_Temp();
    IL1_Emit_Mand(both, outer, mask);
    mask = both;
  }
  set_current_vector_mask(mask);
  IL1_Emit(IL1_New_Vbrd(dest, CONST_Make(dest->dtype, 1)));
  set_current_vector_mask(outer);
}
