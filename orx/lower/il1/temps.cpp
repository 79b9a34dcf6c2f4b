#include "il1/temps.h"

#include "il1/def_ref.h"
#include "oper/construct.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

// Never reset, so that names differ across routines.
int il_temp_counter = 0;

TEMP* with_def_ref(TEMP* temp, TEMP* real = nullptr, TEMP* imaginary = nullptr) {
  temp->def_ref = TEMP_New_Def_Ref(real, imaginary);
  return temp;
}

}  // namespace

operand_type_code IL1_Dtype_Index(DTYPE dtype) {
  if (DTYPE_Is_Integer_Or_Pointer(dtype) || DTYPE_Is_Float(dtype)) return dtype_value_kind(dtype);
  if (DTYPE_Is_Record(dtype)) return TC_REC;
  switch (dtype) {
    case DTYPE_C64: return TC_C64;
    case DTYPE_C128: return TC_C128;
    case DTYPE_C256: return TC_C256;
    case DTYPE_J32: return TC_J32;
    case DTYPE_J64: return TC_J64;
    case DTYPE_J128: return TC_J128;
    default: internal_error("Unknown dtype");
  }
}

int IL1_Dtype_Size_Class(DTYPE dtype) {
  if (DTYPE_Is_Record(dtype)) return 0;
  for (int scale = 0; 8 << scale <= DTYPE_Width(DTYPE_C256); ++scale)
    if (DTYPE_Width(dtype) == 8 << scale) return scale;
  internal_error("Could not get a scale.");
}

TEMP* IL_New_Temp(DTYPE dtype) { return TEMP_Create(dtype, SYMTAB_Make_Unique_Name("il", ++il_temp_counter)); }

TEMP* IL_New_Vector_Temp(DTYPE dtype) {
  TEMP* temp = IL_New_Temp(dtype);
  temp->vector_reg = true;
  routine_uses_vector_regs = true;
  return temp;
}

TEMP* IL_New_Mask_Temp() {
  TEMP* temp = IL_New_Temp(DTYPE_I64);
  temp->mask_reg = true;
  routine_uses_vector_regs = true;
  return temp;
}

TEMP* IL1_New_Temp(DTYPE dtype) {
  TEMP* temp = IL_New_Temp(dtype);
  if (!DTYPE_Is_Complex(dtype)) return with_def_ref(temp);
  TEMP* real = IL_New_Temp(DTYPE_Part(dtype));
  TEMP* imaginary = IL_New_Temp(DTYPE_Part(dtype));
  real->real = true;
  imaginary->imaginary = true;
  return with_def_ref(temp, real, imaginary);
}

TEMP* IL1_New_Vector_Temp(DTYPE dtype) { return with_def_ref(IL_New_Vector_Temp(dtype)); }
TEMP* IL1_New_Mask_Temp() { return with_def_ref(IL_New_Mask_Temp()); }

TEMP* SYM_New_Unnamed_Value(sym_info* info) {
  const bool scalar = info->kind == SYM_SCALAR || info->kind == SYM_INTERNAL_SCALAR;
  const bool record = info->kind == SYM_STRUCT || info->kind == SYM_INTERNAL_STRUCT;
  if (!scalar && !record) return nullptr;
  TEMP* temp = IL1_New_Temp(scalar ? info->var->dtype : DTYPE_REC);
  info->unnamed_value = temp;
  return temp;
}
