#include "fcg/general_support.h"

#include "util/fatal.h"

int FCG_Get_Reg_Bit_Size(operand_type_code type) {
  switch (type) {
    case TC_P64:
    case TC_I64:
    case TC_SI64:
    case TC_F64: return 64;
    case TC_I8:
    case TC_SI8:
    case TC_I16:
    case TC_SI16:
    case TC_I32:
    case TC_SI32:
    case TC_F32: return 32;
    case TC_F128: return 128;
    default: internal_error("Bad Width for get reg bit size");
  }
}

// The mask instructions are one run of opcodes, from "andm" to "svm".
REG_BANK OPCODE_Mask_Bank_Type(OPCODE opcode) {
  return opcode >= OC(MAND) && opcode <= OC(SVM) ? REG_BANK_MASK : REG_BANK_SCALAR;
}

bool FCG_Keeps_Destination(operation_word word) {
  return !word.is(OP_VLD, OP_VLD2D, OP_PVLD, OP_VGT, OP_PVGT, OP_VASSIGN, OP_PVASSIGN);
}
