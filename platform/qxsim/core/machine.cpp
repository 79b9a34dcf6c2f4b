#include "core/machine.h"

#include <algorithm>

namespace qx {
namespace {

constexpr uint64_t kStackStep = 64 << 10;

template <typename Visit>
void for_each_bit(uint64_t bits, Visit visit) {
  for (; bits; bits &= bits - 1) visit(__builtin_ctzll(bits));
}

}  // namespace

Machine::Machine() {
  poison({~0ull, ~0ull, 0xffff});
  vm[0].words.fill(~0ull);
  memory.map(kStackBottom, kStackTop - kStackBottom, kRead | kWrite);
  memory.map(kStackTop, Memory::kSize - kStackTop, kRead);
}

void Machine::set_length(uint64_t length) {
  if (length > kMaxLength)
    throw Fault("the vector length " + std::to_string(static_cast<int64_t>(length)) + " is not from 0 to 256");
  length_ = length;
}

void Machine::poison(const RegisterSet& registers) {
  for_each_bit(registers.scalar, [&](unsigned number) { s[number] = kPoison; });
  for_each_bit(registers.vector & written_vectors_, [&](unsigned number) { vectors_[number].fill(kPoison); });
  written_vectors_ &= ~registers.vector;
  for_each_bit(registers.mask & ~1u, [&](unsigned number) { vm[number].words.fill(kPoison); });
  if (registers.length) length_ = kPoison;
}

void Machine::grow_stack(uint64_t lowest) {
  if (lowest < kStackBottom + kStackStep || lowest > kStackTop)
    throw Fault("stack overflow: %sp would be " + hex(lowest));
  s[kSl] = std::min(s[kSl], lowest / kStackStep * kStackStep);
  ++stack_growths_;
}

std::string Machine::describe(uint64_t address) const {
  auto routine = routines.upper_bound(address);
  if (routine == routines.begin() || !memory.find(address, 1, kExecute)) return "?";
  --routine;
  return address == routine->first ? routine->second : routine->second + "+" + hex(address - routine->first);
}

}  // namespace qx
