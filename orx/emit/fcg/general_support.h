// Rules that the operation generators of the direct path share: how wide a register an operand needs, and in which
// bank an instruction finds its operands.
#pragma once

#include "const/value.h"
#include "oper/operation_word.h"
#include "p3p4oc/opcode.h"

struct OPER;

// 64 or 32 bits, or 128 for a pair of scalar registers. A type that no register holds is an internal error.
int FCG_Get_Reg_Bit_Size(operand_type_code type);
// The mask instructions read masks; every other instruction reads scalars.
REG_BANK OPCODE_Mask_Bank_Type(OPCODE opcode);
// Whether a vector result keeps the elements that the instruction leaves alone, from the value that its temp had: it
// does unless the instruction writes every element, as a load, a gather and a copy do, or its result is no vector.
bool FCG_Keeps_Destination(operation_word word);
// The width that the operation's result records in its temp's binding: that of the destination's type unless the
// operation says otherwise.
int FCG_Result_Width(const OPER* op);
// Whether the destination stays in its register while the sources are placed. The vector generators, the conditional
// moves and the one-operand scalar operations keep it there; the other scalar generators write it whole, and so let
// the allocator take its register for a source. The linkage and inline assembly keep every operand.
bool FCG_Protects_Destination(operation_word word);
