// Brings vector arithmetic to IL-3.

#include "il3/arith.h"

void IL3_Expand_Vector_Arith(STAT* stat) {
  OPER* op = stat->oper;
  switch (op->group()) {
    case OP_VBAND:
    case OP_VBOR:
    case OP_VBXOR:
    case OP_PVBOR: return IL3_Legalize_Vector_Operands(stat, /*commutative=*/true);
    case OP_VBRD: op->src1() = IL3_Legalize_Immediate_Operand(op->src1(), stat); return;
    default: return;
  }
}
