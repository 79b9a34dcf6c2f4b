/*
 * Reduces an instruction to its latency and the registers it reads and writes, from which
 * Statistics::count works out when it can issue. The three register banks share one numbering,
 * scalars first, then vectors, then masks, so one table of ready times serves them all. The totals
 * that count gathers are printed here too.
 */
#include "core/statistics.h"

#include <cinttypes>

namespace qx {
namespace {

// Whether the result is built on what the destination held.
bool reads_destination(const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  const Operand& last = instruction.operands[opcode.operand_count - 1];
  switch (opcode.shape) {
    case Shape::ScalarInPlace:
    case Shape::ConditionalMove:
    case Shape::SetLane:
    case Shape::SetMaskWord: return true;
    case Shape::Merge: return false;
    // A masked vector result keeps its inactive lanes, so the old value is an input. Mask 0 does
    // not count as masking.
    default: return instruction.operands[0].kind == kVector && last.kind == kMask && last.value != 0;
  }
}

}  // namespace

Timing timing_of(const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  Timing timing{};
  timing.latency = opcode.latency;
  timing.uses_length = opcode.uses_length();
  for (unsigned i = 0; i < opcode.operand_count; ++i) {
    const auto [kind, number] = instruction.operands[i];
    if (kind == kInteger || kind == kMaskImmediate) continue;
    timing.is_vector |= kind != kScalar;
    // Mask 0 adds no dependence, though by now it has marked the instruction as a vector one.
    if (kind == kMask && number == 0) continue;
    const unsigned first = number + (kind == kScalar ? 0 : kScalarRegisters) + (kind == kMask ? kVectorRegisters : 0);
    const unsigned count = opcode.rules[i].pair ? 2 : 1;
    if (opcode.rules[i].written) {
      timing.first_written = first;
      timing.written_count = count;
      if (!reads_destination(instruction)) continue;
    }
    for (unsigned j = 0; j < count; ++j) timing.reads[timing.read_count++] = first + j;
  }
  return timing;
}

void Statistics::print(std::FILE* file) const {
  std::fprintf(file,
               "instructions: %" PRIu64 "\nvector instructions: %" PRIu64 "\nvector elements: %" PRIu64
               "\ncycles: %" PRIu64 "\n",
               instructions, vector_instructions, vector_elements, cycles);
}

}  // namespace qx
