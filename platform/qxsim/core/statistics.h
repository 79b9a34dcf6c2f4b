// Counts what a program executes, and the cycles of an in-order machine that issues one instruction a cycle.
#pragma once

#include <algorithm>
#include <cstdio>

#include "core/machine.h"
#include "isa.h"

namespace qx {

// What the counters need to know of an instruction. Registers are numbered through the three banks.
struct Timing {
  static constexpr unsigned kRegisters = kScalarRegisters + kVectorRegisters + kMaskRegisters;

  uint8_t reads[2 * kMaxOperands];
  uint8_t read_count;
  uint8_t first_written;
  uint8_t written_count;
  bool is_vector;
  bool uses_length;
  uint16_t latency;
};

Timing timing_of(const Instruction& instruction);

class Statistics {
 public:
  uint64_t instructions = 0;
  uint64_t vector_instructions = 0;
  uint64_t vector_elements = 0;
  uint64_t cycles = 0;

  // Before the instruction runs. It is inlined into the loop that runs the instructions, and the clock is worked on in
  // a local: a store into `ready_` could be the counter itself for all the compiler knows, which would read it again
  // after every store.
  [[gnu::always_inline]] void count(const Timing& timing, const Machine& machine) {
    ++instructions;
    vector_instructions += timing.is_vector;
    if (timing.uses_length) vector_elements += machine.length();
    uint64_t issue = cycles;
    for (unsigned i = 0; i < timing.read_count; ++i) issue = std::max(issue, ready_[timing.reads[i]]);
    const uint64_t ready = issue + timing.latency;
    for (unsigned i = 0; i < timing.written_count; ++i) ready_[timing.first_written + i] = ready;
    cycles = issue + 1;
  }

  void print(std::FILE* file) const;

 private:
  std::array<uint64_t, Timing::kRegisters> ready_{};
};

}  // namespace qx
