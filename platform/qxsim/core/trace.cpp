/*
 * Formats one trace line: address, place, instruction and, once it has completed, its result. The
 * result is read back from the machine's registers, so the call must come before a later
 * instruction overwrites them and while pc still names this one.
 */
#include "core/trace.h"

#include <algorithm>

namespace qx {
namespace {

// Enough to show a reduction's position.
constexpr unsigned kLanesShown = 5;

std::string list(const uint64_t* values, unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += " " + hex(values[i]);
  return text;
}

std::string result_text(const Machine& machine, const Instruction& instruction) {
  const Opcode& opcode = *instruction.opcode;
  if (opcode.shape == Shape::SetLength) return "length = " + std::to_string(machine.length());
  if (opcode.shape == Shape::HostCall) return "%s0 = " + hex(machine.s[0]);
  // A store writes no register, but its first operand is the value stored, so that is shown.
  if (!opcode.rules[0].written && opcode.shape != Shape::Store) return "";
  const Operand& shown = instruction.operands[0];
  const std::string name = to_text(shown) + " =";
  if (shown.kind == kScalar) return name + list(&machine.s[shown.value], opcode.rules[0].pair ? 2 : 1);
  if (shown.kind == kMask) return name + list(machine.vm[shown.value].words.data(), kMaskWords);
  // Extreme writes lanes 0 and 4 whatever the length, so at length 3 it still shows five lanes.
  const bool follows_length = opcode.uses_length() && opcode.shape != Shape::Extreme;
  const unsigned length = follows_length ? machine.length() : kMaxLength;
  return name + list(machine.v(shown.value).data(), std::min(length, kLanesShown)) +
         (length > kLanesShown ? " ..." : "");
}

}  // namespace

void trace(std::FILE* file, const Machine& machine, const Instruction& instruction, bool completed) {
  const std::string result = completed ? result_text(machine, instruction) : "";
  // Pads only when a result follows, which lines the results up.
  const int width = result.empty() ? 0 : 36;
  std::fprintf(file, "%s %-24s %-*s%s%s\n", hex(machine.pc).c_str(), machine.describe(machine.pc).c_str(), width,
               to_text(instruction).c_str(), result.empty() ? "" : " # ", result.c_str());
}

}  // namespace qx
