#include "fcg/general_support.h"

#include "oper/oper.h"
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
  return !word.is(OP_VLD, OP_VLD2D, OP_PVLD, OP_VGT, OP_PVGT, OP_VASSIGN, OP_PVASSIGN) &&
         !word.is(OP_LVS, OP_VFM, OP_PVFM, OP_MPOPCNT, OP_MLDZ, OP_MTONE, OP_LVM);
}

// A load has the width of what it reads, a pair's parts and a conversion to an integer 64 bits.
int FCG_Result_Width(const OPER* op) {
  constexpr int HALF_BITS = 64, PAIR_BITS = 128;
  if (op->is(OP_LD2)) return FCG_Get_Reg_Bit_Size(op->type());
  if (op->is(OP_FIX, OP_LEA, OP_LI, OP_GETHI, OP_GETLO, OP_MGETHI, OP_MGETLO)) return HALF_BITS;
  if (op->is(OP_COMB, OP_MCOMB)) return PAIR_BITS;
  return DTYPE_Width(op->dest()->dtype);
}

// The mask logic and the vector-length operations are scalar generators, though they work on the vector unit.
bool FCG_Protects_Destination(operation_word word) {
  if (word.is(OP_CMOV, OP_FCMOV) || word.is(OP_LDZ, OP_PCNT, OP_BRV, OP_FSQRT, OP_MNEG)) return true;
  if (word.is(OP_MAND, OP_MOR, OP_MXOR, OP_MEQV, OP_MNND) || word.is(OP_LVL, OP_SVL, OP_SMVL, OP_SVOB)) return false;
  const uint64_t flags = OPER_property_table[word.group()].flags;
  return (flags & (OPER_PROP_VECTOR | OPER_PROP_LINKAGE | OPER_PROP_RETURN)) != 0 || word.is(OP_ASM, OP_EASM);
}
