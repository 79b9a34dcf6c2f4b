// An instruction made ready to run: decoded once, with each operand resolved to the place of its value.
#pragma once

#include "core/arithmetic.h"
#include "core/call_stack.h"
#include "core/machine.h"

namespace qx {

struct Processor {
  Machine& machine;
  CallStack calls;
  uint64_t next_pc = 0;
  uint64_t slice = 0;  // instructions left to the running thread, while there are others
};

struct Step;
using Handler = void (*)(Processor&, const Step&);

struct Step {
  Handler run;  // null until the instruction is decoded
  Arithmetic arithmetic;
  const Opcode* opcode;
  const uint64_t* places[kMaxOperands];  // a scalar register, an immediate, or a vector register's first lane
  uint64_t immediates[kMaxOperands];
  int32_t displacement;
  uint8_t lane_filters[kMaxOperands];  // all ones for a vector, so that a scalar is the same in every lane
  uint8_t registers[kMaxOperands];
  uint8_t mask;
  uint8_t condition;
  bool follows_function;  // a function's entry, right after another function
  bool moves_stack;       // writes %sp, which --strict follows down

  uint64_t value(unsigned operand) const { return *places[operand]; }
  uint64_t lane(unsigned operand, unsigned index) const { return places[operand][index & lane_filters[operand]]; }
  bool is_immediate(unsigned operand) const { return places[operand] == &immediates[operand]; }
};

// Each gives null for the other's instructions.
Handler scalar_handler(const Opcode& opcode);
Handler vector_handler(const Opcode& opcode);

}  // namespace qx
