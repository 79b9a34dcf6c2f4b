// The registers of the machine and what the calling convention makes of them.
#pragma once

#include "const/value.h"
#include "option/settings.h"
#include "util/span.h"

struct OPER;

enum scalar_register : int {
  REG_SL = 8,  // the stack limit
  REG_FP = 9,
  REG_LR = 10,
  REG_SP = 11,
  REG_CALLEE = 12,
  REG_SCRATCH = 13,  // free for the lines of one sequence
  REG_TP = 14,
  REG_GOT = 15,
  REG_PLT = 16,
  REG_SECOND_SCRATCH = 17,
  REG_FIRST_PRESERVED = 18,
  REG_GLOBAL_FP = 18,  // in a realigned frame: the frame pointer as it came
};

// The stack limit up to the second scratch register: the convention's own, which nothing else may hold.
constexpr bool VOM_Is_Reserved_Scalar(int number) { return number >= REG_SL && number < REG_FIRST_PRESERVED; }

enum mask_register : int { REG_ALL_LANES = 0, REG_MASK_ARGUMENT = 1, REG_MASK_PAIR_ARGUMENT = 2 };

constexpr int REGISTER_BYTES = 8;
// The elements of a vector register: the length that smvl sets, and so what a whole vector spill writes, whatever
// length the loops are cut to.
constexpr int VECTOR_REGISTER_ELEMENTS = 256;
// Arguments and results fill each bank on its own, from register 0.
constexpr int ARGUMENT_REGISTERS = 8;

constexpr int VOM_Bank_Size(REG_BANK bank) { return bank == REG_BANK_MASK ? 16 : 64; }

// A register, or with a count of 2 a pair, whose first register holds the upper half.
struct machine_register {
  REG_BANK bank = REG_BANK_NONE;
  int number = 0;
  int count = 1;

  machine_register part(int i) const { return {bank, number + i}; }
  bool operator==(machine_register other) const { return bank == other.bank && number == other.number; }
  bool operator!=(machine_register other) const { return !(*this == other); }
};

constexpr machine_register scalar_reg(int number) { return {REG_BANK_SCALAR, number}; }
constexpr machine_register mask_reg(int number) { return {REG_BANK_MASK, number}; }

inline int VOM_Preserved_End() { return REG_FIRST_PRESERVED + GLOB_preserved_scalar_regs; }

inline bool VOM_Is_Preserved(machine_register reg) {
  return reg.bank == REG_BANK_SCALAR && reg.number >= REG_FIRST_PRESERVED &&
         reg.number + reg.count <= VOM_Preserved_End();
}

REG_BANK Choose_dest_bank_type(const TEMP* temp);
// The bank, and the number of registers, that a value needs.
machine_register VOM_Register_Shape(const VALUE* value);

// Of a call or an entry. The rest lie in memory, where operations of their own store and load them.
Span<VALUE* const> VOM_Register_Arguments(const OPER* op);
Span<VALUE* const> VOM_Call_Results(const OPER* call);

// Deals out the argument or result registers.
class register_sequence {
 public:
  machine_register next(const VALUE* value);

 private:
  int scalars_ = 0, vectors_ = 0;
};
