// Every place where the trace scheduler can keep a value, in one word: registers, a spill slot, or a place that is
// yet to be decided.
#pragma once

#include <cstdint>
#include <string>

#include "codegen/machine/me.h"

struct delayed_binding;
struct memory_location;

enum LOC_TAG : uint64_t { LOC_TAG_NULL, LOC_TAG_DELAYED, LOC_TAG_MEMORY, LOC_TAG_REGISTER };

struct LOC {
  static constexpr uint64_t TAG_MASK = 3;
  static constexpr int INDEX_SHIFT = 2;
  static constexpr int COUNT_SHIFT = 60;
  static constexpr int INVERTED_SHIFT = 63;

  uint64_t word = 0;

  constexpr LOC_TAG tag() const { return LOC_TAG(word & TAG_MASK); }
  // Of a register location: the global index of its first register, and how many follow from there.
  constexpr int index() const { return int(uint32_t(word) >> INDEX_SHIFT); }
  constexpr int count() const { return int(word >> COUNT_SHIFT & 7); }

  constexpr explicit operator bool() const { return word != 0; }
  constexpr bool operator==(LOC other) const { return word == other.word; }
  constexpr bool operator!=(LOC other) const { return word != other.word; }
};

constexpr LOC LOC_NULL{};

constexpr bool LOC_Is_Register(LOC loc) { return loc.tag() == LOC_TAG_REGISTER; }
constexpr bool LOC_Is_Memory(LOC loc) { return loc.tag() == LOC_TAG_MEMORY; }
constexpr bool LOC_Is_Delayed_Binding(LOC loc) { return loc.tag() == LOC_TAG_DELAYED; }
constexpr bool LOC_Is_Inverted(LOC loc) { return loc.word >> LOC::INVERTED_SHIFT; }
// The whole word: a register location with its inverted bit set is another location.
constexpr bool LOC_Equal(LOC a, LOC b) { return a.word == b.word; }

// ---- Records

constexpr uint64_t LOC_Strip_Tag(LOC loc) { return loc.word & ~LOC::TAG_MASK; }
inline LOC DELAYED_Tag(delayed_binding* record) { return {reinterpret_cast<uintptr_t>(record) | LOC_TAG_DELAYED}; }
inline LOC MEMLOC_Tag(memory_location* record) { return {reinterpret_cast<uintptr_t>(record) | LOC_TAG_MEMORY}; }
inline delayed_binding* LOC_Binding(LOC loc) { return reinterpret_cast<delayed_binding*>(LOC_Strip_Tag(loc)); }
inline memory_location* LOC_Memory_Slot(LOC loc) { return reinterpret_cast<memory_location*>(LOC_Strip_Tag(loc)); }

// What a delayed binding has been bound to, or else the binding that stands for its set. Other words stay.
LOC LOC_Resolve(LOC loc);

// ---- Registers. The banks lie end to end in one global numbering.

constexpr int LOC_BANK_SPAN = 64;
constexpr int LOC_REGISTER_COUNT = 2 * LOC_BANK_SPAN + VOM_Bank_Size(REG_BANK_MASK);

constexpr LOC LOC_Of_Index(int index, int count = 1) {
  return {uint64_t(index) << LOC::INDEX_SHIFT | LOC_TAG_REGISTER | uint64_t(count) << LOC::COUNT_SHIFT};
}
constexpr LOC LOC_Make_Register(REG_BANK bank, int number, int count = 1) {
  return LOC_Of_Index((bank - REG_BANK_SCALAR) * LOC_BANK_SPAN + number, count);
}
inline LOC LOC_Make_Register(const ME* bank, int number, int count = 1) {
  return LOC_Make_Register(bank->bank_kind, number, count);
}
// The same, as an operation of the bank.
inline LOC LOC_Make_Register_Of_Bank(const ME* bank, int number, int count = 1) {
  return LOC_Make_Register(bank->bank_kind, number, count);
}
constexpr LOC LOC_Scalar(int number) { return LOC_Make_Register(REG_BANK_SCALAR, number); }

// REG_BANK_NONE, or null, for a location that is no register.
constexpr REG_BANK LOC_Bank_Kind(LOC loc) {
  return LOC_Is_Register(loc) ? REG_BANK(REG_BANK_SCALAR + loc.index() / LOC_BANK_SPAN) : REG_BANK_NONE;
}
inline ME* LOC_Bank(LOC loc) { return LOC_Is_Register(loc) ? ME_Bank(LOC_Bank_Kind(loc)) : nullptr; }
constexpr bool LOC_Is_Scalar_Bank(LOC loc) { return LOC_Bank_Kind(loc) == REG_BANK_SCALAR; }
constexpr bool LOC_Is_Vector_Bank(LOC loc) { return LOC_Bank_Kind(loc) == REG_BANK_VECTOR; }
constexpr bool LOC_Is_Mask_Bank(LOC loc) { return LOC_Bank_Kind(loc) == REG_BANK_MASK; }

constexpr int LOC_Hardware_Register_Number(LOC loc) { return loc.index() % LOC_BANK_SPAN; }
// The registers of the location within their bank, one bit each.
constexpr uint64_t LOC_Register_Bits(LOC loc) {
  return ((uint64_t(1) << loc.count()) - 1) << LOC_Hardware_Register_Number(loc);
}
constexpr machine_register LOC_Machine_Register(LOC loc) {
  return {LOC_Bank_Kind(loc), LOC_Hardware_Register_Number(loc), loc.count()};
}

constexpr LOC LOC_Single_Register(LOC loc) { return LOC_Of_Index(loc.index()); }
constexpr LOC LOC_Pair_Second_Register(LOC loc) { return LOC_Of_Index(loc.index() + 1); }
constexpr bool LOC_Is_Even_Register(LOC loc) { return loc.index() % 2 == 0; }
// The aligned pair that holds the first register.
constexpr LOC LOC_Register_Pair(LOC loc) { return LOC_Of_Index(loc.index() & ~1, 2); }
// Whether the first register of `b` is one of `a`.
constexpr bool LOC_Covers_Register(LOC a, LOC b) {
  return LOC_Is_Register(a) && LOC_Is_Register(b) && b.index() >= a.index() && b.index() < a.index() + a.count();
}
constexpr bool LOC_Overlap(LOC a, LOC b) { return LOC_Covers_Register(a, b) || LOC_Covers_Register(b, a); }

constexpr LOC LOC_sp = LOC_Scalar(REG_SP);
constexpr LOC LOC_fp = LOC_Scalar(REG_FP);
constexpr LOC LOC_lr = LOC_Scalar(REG_LR);
constexpr LOC LOC_gfp = LOC_Scalar(REG_GLOBAL_FP);
constexpr LOC LOC_tls_result = LOC_Scalar(0);
constexpr LOC LOC_va0 = LOC_Make_Register(REG_BANK_VECTOR, 0);

// These are false for a location that is no register.
bool LOC_Is_Special_Register(LOC loc);
bool LOC_Is_Fixed_Scalar_Register(LOC loc);
bool LOC_Has_Reserved_Register(LOC loc);
bool LOC_Is_Callee_Saved_Scalar(LOC loc);
bool LOC_Is_Argument_Scalar(LOC loc);

// ---- Who holds a location now

VN* LOC_Occupant(LOC loc);
int LOC_Occupant_Count(LOC loc);
VN* LOC_Nth_Occupant(LOC loc, int n);
// Makes the node the occupant of a slot, or books its registers for it from the cycle `now` on.
LOC VN_Bind_Location(VN* vn, LOC loc, int now);

std::string LOC_Format(LOC loc);
std::string LOC_Format_Short(LOC loc);
