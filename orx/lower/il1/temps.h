// New temporaries, and the codes under which operations name their types.
#pragma once

#include "const/value.h"
#include "oper/operation_word.h"

struct sym_info;

// Unlike dtype_value_kind it gives imaginary types and records their own codes.
operand_type_code IL1_Dtype_Index(DTYPE dtype);
// The log2 of the size in bytes; 0 for a record.
int IL1_Dtype_Size_Class(DTYPE dtype);

// For the phases after IL-1. Vector and mask temps set routine_uses_vector_regs.
TEMP* IL_New_Temp(DTYPE dtype);
TEMP* IL_New_Vector_Temp(DTYPE dtype);
TEMP* IL_New_Mask_Temp();

// For IL-1: these keep lists of their definitions and references, and a complex one comes with its two parts.
TEMP* IL1_New_Temp(DTYPE dtype);
TEMP* IL1_New_Vector_Temp(DTYPE dtype);
TEMP* IL1_New_Mask_Temp();

// Gives a scalar or record variable the temp that it lives in instead of memory. Null for other symbols.
TEMP* SYM_New_Unnamed_Value(sym_info* info);
