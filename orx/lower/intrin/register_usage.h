// The registers that the routines with a calling convention of their own destroy.
#pragma once

#include "intrin/builtin.h"

struct RDECL;

// Bit i stands for register i.
struct intrinsic_registers {
  builtin_kind builtin;
  uint64_t scalar;
  uint64_t vector;
  uint64_t mask;
};

// Null when the general convention applies.
const intrinsic_registers* INTRIN_Register_Usage(const RDECL* routine);

// Adds to every row the scalar registers that any call may destroy.
void INTRIN_Reserve_Scalar_Regs();

void INTRIN_Dump_Register_Usage();
void INTRIN_Dump_Register_Row(const intrinsic_registers& row);
