#include "core/machine.h"

#include <algorithm>
#include <cstring>

#include "core/threads.h"

namespace qx {
namespace {

constexpr uint64_t kStackStep = 64 << 10;

template <typename Visit>
void for_each_bit(uint64_t bits, Visit visit) {
  for (; bits; bits &= bits - 1) visit(__builtin_ctzll(bits));
}

}  // namespace

void fill_fresh(uint8_t* host, uint64_t address, uint64_t size) {
  auto byte = [](uint64_t at) { return static_cast<uint8_t>(kFreshPattern[at / 8 % 2] >> at % 8 * 8); };
  uint64_t i = 0;
  for (; i < size && (address + i) % 8; ++i) host[i] = byte(address + i);
  for (; i + 8 <= size; i += 8) std::memcpy(host + i, &kFreshPattern[(address + i) / 8 % 2], 8);
  for (; i < size; ++i) host[i] = byte(address + i);
}

Machine::Machine(bool strict) : strict(strict) {
  threads = std::make_shared<Threads>(*this);  // once `routines` is made
  poison({~0ull, ~0ull, 0xffff, strict});
  vm[0].words.fill(~0ull);
  memory.map(kStackBottom, kStackTop - kStackBottom, kRead | kWrite);
  memory.map(kStackTop, Memory::kSize - kStackTop, kRead);
  // The loader's strings lie above the first %sl, which grow_stack sets.
  if (strict) fill_fresh(memory.at(kStackTop - kStackStep, kStackStep, kWrite), kStackTop - kStackStep, kStackStep);
}

void Machine::set_length(uint64_t length) {
  if (length > kMaxLength)
    throw Fault("the vector length " + std::to_string(static_cast<int64_t>(length)) + " is not from 0 to 256");
  length_ = length;
}

void Machine::poison(const RegisterSet& registers) {
  for_each_bit(registers.scalar,
               [&](unsigned number) { s[number] = strict ? poison_pattern(kScalarPoisonTag | number) : kPoison; });
  for_each_bit(registers.vector & written_vectors_, [&](unsigned number) {
    Vector& lanes = vectors_[number];
    for (uint64_t lane = 0; lane < kMaxLength; ++lane)
      lanes[lane] = strict ? poison_pattern(kVectorPoisonTag | lane << kPoisonLaneShift | number) : kPoison;
  });
  written_vectors_ &= ~registers.vector;
  for_each_bit(registers.mask & ~1u, [&](unsigned number) {
    vm[number].words.fill(strict ? poison_pattern(kMaskPoisonTag | number) : kPoison);
  });
  if (registers.length) length_ = kPoison;
}

void Machine::grow_stack(uint64_t lowest) {
  if (stack_floor) {
    if (lowest < stack_floor) throw Fault("stack overflow: %sp would be " + hex(lowest) + ", below the thread's stack");
    return;
  }
  if (lowest < kStackBottom + kStackStep || lowest > kStackTop)
    throw Fault("stack overflow: %sp would be " + hex(lowest));
  // What is already fresh or in use: the first time, the loader's strings lie above %sp; later, all above %sl.
  const uint64_t fresh = stack_growths_ == 0 ? std::min(kStackTop - kStackStep, s[kSp]) : s[kSl];
  const bool first = stack_growths_++ == 0;
  if (!strict) {
    s[kSl] = std::min(s[kSl], lowest / kStackStep * kStackStep);
    return;
  }
  // The monitor lowers %sl by a step of its own choosing; under --strict to `lowest` itself, so that every routine
  // that goes deeper than the stack has yet gone has to ask, and the bytes below %sl in its page allow no access.
  if (lowest >= s[kSl]) return;
  const uint64_t page = lowest / Memory::kPage * Memory::kPage;
  if (first) memory.unmap(kStackBottom, page - kStackBottom);
  if (lowest < fresh) {
    memory.map(page, fresh - page, kRead | kWrite);
    const uint64_t forbidden = first ? fresh : std::max(lowest, fresh / Memory::kPage * Memory::kPage);
    memory.allow(forbidden, fresh - forbidden);
    fill_fresh(memory.at(lowest, fresh - lowest, kWrite), lowest, fresh - lowest);
  }
  memory.forbid(page, lowest - page);
  s[kSl] = lowest;
}

uint64_t Machine::routine_of(uint64_t address) const {
  auto routine = routines.upper_bound(address);
  return routine == routines.begin() ? 0 : std::prev(routine)->first;
}

std::string Machine::describe(uint64_t address) const {
  auto routine = routines.upper_bound(address);
  if (routine == routines.begin() || !memory.find(address, 1, kExecute)) return "?";
  --routine;
  return address == routine->first ? routine->second : routine->second + "+" + hex(address - routine->first);
}

}  // namespace qx
