// Executes the vector, packed and mask instructions.

#include <algorithm>
#include <limits>

#include "core/step.h"

namespace qx {
namespace {

constexpr unsigned kPositionLane = 4;
constexpr unsigned kTileWidth = 16;

Vector& result(Processor& p, const Step& step) { return p.machine.v_for_writing(step.registers[0]); }

// A copy, for the instructions that read a lane after they may have written it.
Vector source(Processor& p, const Step& step, unsigned operand) { return p.machine.v(step.registers[operand]); }

template <typename Visit>
void for_active_lanes(Processor& p, unsigned mask_register, Visit visit) {
  const unsigned length = p.machine.length();
  const Mask mask = p.machine.vm[mask_register];
  for (unsigned i = 0; i < length; ++i)
    if (mask[i]) visit(i);
}

// One half of a lane, moved to where a 32-bit value of the type lies on its own.
uint64_t unpack(uint64_t lane, Half half, Type type) {
  const uint64_t bits = half == Half::Upper ? lane >> 32 : lane & kLowerHalf;
  return type == Type::F32 ? bits << 32 : bits;
}

uint64_t pack(uint64_t value, Half half, Type type) {
  const uint64_t bits = type == Type::F32 ? value >> 32 : value & kLowerHalf;
  return half == Half::Upper ? bits << 32 : bits;
}

uint64_t bits_of(Half half) { return half == Half::Upper ? ~kLowerHalf : half == Half::Lower ? kLowerHalf : ~0ull; }

unsigned lower_mask(const Step& step) { return step.mask == 0 ? 0 : step.mask + 1; }

// Sets the active lanes, or their halves, to `compute(lane number, half)`, which is in place within the lane.
template <typename Compute>
void write_lanes(Processor& p, const Step& step, Compute compute) {
  Vector& lanes = result(p, step);
  const Half half = step.opcode->half;
  if (half == Half::Unpacked) return for_active_lanes(p, step.mask, [&](unsigned i) { lanes[i] = compute(i, half); });
  if (half != Half::Both) {
    // The other half is cleared, or under --strict filled with the pattern.
    const uint64_t other = p.machine.strict ? kPoison & ~bits_of(half) : 0;
    return for_active_lanes(p, step.mask, [&](unsigned i) { lanes[i] = other | compute(i, half); });
  }
  // A half depends only on the same half of the sources, so the first round spoils nothing for the second.
  for (Half each : {Half::Upper, Half::Lower})
    for_active_lanes(p, each == Half::Upper ? step.mask : lower_mask(step),
                     [&](unsigned i) { lanes[i] = (lanes[i] & ~bits_of(each)) | compute(i, each); });
}

void compute_lanes(Processor& p, const Step& step) {
  write_lanes(p, step,
              [&](unsigned i, Half) { return step.arithmetic(step.lane(1, i), step.lane(2, i), step.lane(3, i)); });
}

void compute_halves(Processor& p, const Step& step) {
  write_lanes(p, step, [&](unsigned i, Half half) {
    auto operand = [&](unsigned number) { return unpack(step.lane(number, i), half, step.opcode->source); };
    return pack(step.arithmetic(operand(1), operand(2), operand(3)), half, step.opcode->type);
  });
}

void sequence(Processor& p, const Step& step) {
  write_lanes(p, step, [&](unsigned i, Half half) {
    return pack(step.opcode->half == Half::Both ? 2 * i + (half == Half::Lower) : i, half, Type::U32);
  });
}

void rotate(Processor& p, const Step& step) {
  const Vector from = source(p, step, 2);
  write_lanes(p, step, [&](unsigned i, Half) { return from[(i + step.value(1)) % kMaxLength]; });
}

void merge(Processor& p, const Step& step) {
  const Mask& upper = p.machine.vm[step.mask];
  const Mask& lower = p.machine.vm[step.opcode->half == Half::Both ? lower_mask(step) : step.mask];
  Vector& lanes = result(p, step);
  for_active_lanes(p, 0, [&](unsigned i) {
    lanes[i] = (step.lane(upper[i] ? 2 : 1, i) & ~kLowerHalf) | (step.lane(lower[i] ? 2 : 1, i) & kLowerHalf);
  });
}

// The lanes from the count of active ones up to the length keep their values, or under --strict take the pattern.
void compress(Processor& p, const Step& step) {
  Vector& lanes = result(p, step);
  unsigned next = 0;
  for_active_lanes(p, step.mask, [&](unsigned i) { lanes[next++] = step.lane(1, i); });
  if (p.machine.strict) std::fill(&lanes[next], &lanes[p.machine.length()], kPoison);
}

void expand(Processor& p, const Step& step) {
  const Vector from = source(p, step, 1);
  unsigned next = 0;
  write_lanes(p, step, [&](unsigned, Half) { return from[next++]; });
}

// --strict leaves the destination as it was when no lane is active, and adds floating values from the last lane down.
void reduce(Processor& p, const Step& step) {
  // Only -0 leaves every floating value as it is, but an empty sum is +0.
  constexpr uint64_t kSignBit = uint64_t{1} << 63;
  const bool floating = step.opcode->type >= Type::F32;
  const bool backwards = floating && p.machine.strict;
  uint64_t total = step.opcode->operation == Operation::And ? ~0ull : floating ? kSignBit : 0;
  std::array<uint8_t, kMaxLength> lanes;
  unsigned count = 0;
  for_active_lanes(p, step.mask, [&](unsigned i) { lanes[count++] = i; });
  for (unsigned k = 0; k < count; ++k)
    total = step.arithmetic(total, step.lane(1, lanes[backwards ? count - 1 - k : k]), 0);
  if (count == 0 && p.machine.strict) return;
  result(p, step)[0] = floating && count == 0 ? 0 : total;
}

template <typename T>
void find_extreme(Processor& p, const Step& step) {
  using Limits = std::numeric_limits<T>;
  const T highest = Limits::has_infinity ? Limits::infinity() : Limits::max();
  const T lowest = Limits::has_infinity ? -Limits::infinity() : Limits::lowest();
  T best = step.condition & kGreater ? lowest : highest;
  int64_t position = -1;
  for_active_lanes(p, step.mask, [&](unsigned i) {
    const T value = from_register<T>(step.lane(1, i));
    if (position >= 0 && relate(best, best) != kUnordered && !(relate(value, best) & step.condition)) return;
    best = value;
    position = i;
  });
  if (position < 0 && p.machine.strict) return;
  result(p, step)[0] = to_register(best);
  result(p, step)[kPositionLane] = position;
}

void recur(Processor& p, const Step& step) {
  uint64_t x = step.value(step.opcode->operand_count - 1);
  write_lanes(p, step, [&](unsigned i, Half) { return x = step.arithmetic(x, step.lane(1, i), step.lane(2, i)); });
}

uint64_t lane_address(const Step& step, unsigned i) {
  if (step.opcode->operation == Operation::Listed) return step.lane(1, i);
  const uint64_t stride = step.value(1), base = step.value(2);
  if (step.opcode->operation == Operation::Strided) return base + i * stride;
  const int64_t down = static_cast<int32_t>(stride >> 32), across = static_cast<int32_t>(stride);
  return base + i / kTileWidth * down + i % kTileWidth * across;
}

// A machine grants access by pages, and a vector load faults only on a page that does not allow it. --strict keeps
// that for the lanes in the page of the first lane, when that lane is the program's: a lane there on bytes that are
// not the program's reads the fresh pattern, so that code that uses what it reads gives another answer.
template <typename T>
T load_lane(const Machine& machine, const Step& step, unsigned i) {
  const Memory& memory = machine.memory;
  const uint64_t address = lane_address(step, i);
  if (!machine.strict || step.opcode->operation == Operation::Listed) return memory.load<T>(address);
  T value;
  if (const uint8_t* host = memory.find(address, sizeof(T), kRead)) {
    __builtin_memcpy(&value, host, sizeof(T));
    return value;
  }
  const uint64_t first = lane_address(step, 0);
  if (address / Memory::kPage != first / Memory::kPage || !memory.pages_allow(address, sizeof(T), kRead) ||
      !memory.find(first, sizeof(T), kRead))
    return memory.load<T>(address);
  fill_fresh(reinterpret_cast<uint8_t*>(&value), address, sizeof(T));
  return value;
}

template <typename T>
void load(Processor& p, const Step& step) {
  write_lanes(p, step, [&](unsigned i, Half) { return to_register(load_lane<T>(p.machine, step, i)); });
}

template <typename T>
void store(Processor& p, const Step& step) {
  for_active_lanes(p, step.mask, [&](unsigned i) {
    p.machine.memory.store(lane_address(step, i), from_register<T>(step.lane(0, i)));
  });
}

// A lane number past the last is taken mod 256. Under --strict such a lane reads the pattern and takes no value:
// code may read one whose value it then leaves unused, as the last lane that a mask sets when it sets none.
void get_lane(Processor& p, const Step& step) {
  const uint64_t number = step.value(2);
  p.machine.s[step.registers[0]] =
      p.machine.strict && number >= kMaxLength ? kPoison : step.lane(1, number % kMaxLength);
}

void set_lane(Processor& p, const Step& step) {
  const uint64_t number = step.value(1);
  if (!p.machine.strict || number < kMaxLength) result(p, step)[number % kMaxLength] = step.value(2);
}

// The bits past the length are cleared, or under --strict set.
void form_mask(Processor& p, const Step& step) {
  const Opcode& opcode = *step.opcode;
  Mask mask{};
  if (p.machine.strict)
    for (unsigned i = p.machine.length(); i < kMaxLength; ++i) mask.words[i / 64] |= uint64_t{1} << i % 64;
  for_active_lanes(p, step.mask, [&](unsigned i) {
    const uint64_t lane = step.lane(1, i);
    const uint64_t value = opcode.half == Half::Unpacked ? lane : unpack(lane, opcode.half, opcode.type);
    if (step.arithmetic(value, 0, 0) & step.condition) mask.words[i / 64] |= uint64_t{1} << i % 64;
  });
  p.machine.vm[step.registers[0]] = mask;
}

void combine_masks(Processor& p, const Step& step) {
  auto words = [&](unsigned operand) -> auto& { return p.machine.vm[step.registers[operand]].words; };
  for (unsigned i = 0; i < kMaskWords; ++i) words(0)[i] = step.arithmetic(words(1)[i], words(2)[i], 0);
}

void count_mask(Processor& p, const Step& step) {
  unsigned count = 0, first = p.machine.length(), past_last = 0;
  for_active_lanes(p, step.registers[1], [&](unsigned i) {
    if (count++ == 0) first = i;
    past_last = i + 1;
  });
  const Operation operation = step.opcode->operation;
  p.machine.s[step.registers[0]] = operation == Operation::CountOnes      ? count
                                   : operation == Operation::LeadingZeros ? first
                                                                          : past_last;
}

void get_mask_word(Processor& p, const Step& step) {
  p.machine.s[step.registers[0]] = p.machine.vm[step.registers[1]].words[step.value(2)];
}

void set_mask_word(Processor& p, const Step& step) {
  p.machine.vm[step.registers[0]].words[step.value(1)] = step.value(2);
}

}  // namespace

Handler vector_handler(const Opcode& opcode) {
  switch (opcode.shape) {
    case Shape::Lanes: return opcode.half == Half::Unpacked ? compute_lanes : compute_halves;
    case Shape::Sequence: return sequence;
    case Shape::Rotate: return rotate;
    case Shape::Merge: return merge;
    case Shape::Compress: return compress;
    case Shape::Expand: return expand;
    case Shape::Reduce: return reduce;
    case Shape::Extreme:
      return with_host_type(opcode.type, [](auto t) -> Handler { return find_extreme<decltype(t)>; });
    case Shape::Recurrence: return recur;
    case Shape::VectorLoad: return with_host_type(opcode.type, [](auto t) -> Handler { return load<decltype(t)>; });
    case Shape::VectorStore: return with_host_type(opcode.type, [](auto t) -> Handler { return store<decltype(t)>; });
    case Shape::GetLane: return get_lane;
    case Shape::SetLane: return set_lane;
    case Shape::FormMask: return form_mask;
    case Shape::MaskLogic: return combine_masks;
    case Shape::CountMask: return count_mask;
    case Shape::GetMaskWord: return get_mask_word;
    case Shape::SetMaskWord: return set_mask_word;
    default: return nullptr;
  }
}

}  // namespace qx
