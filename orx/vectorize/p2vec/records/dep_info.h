// The edges of a loop's dependence graph.
#pragma once

#include <cstdint>

struct VSTAT;

// What links two statements, and the verdict on it.
enum dep_flag : uint32_t {
  DI_ORDER = 1u << 0,       // the source comes first in an iteration, and must stay first
  DI_UNVEC_DEP = 1u << 1,   // the statements that the edge spans cannot be vectorised
  DI_UNVEC_MOVE = 1u << 2,  // unless its ends change places
  DI_UNVEC_MAC = 1u << 3,   // or it closes a reduction
  DI_UNVEC_ITER = 1u << 4,  // or a recurrence

  // How the conditions of the two blocks relate.
  DI_NO_MASK = 1u << 5,
  DI_SAME_MASK = 1u << 6,
  DI_DOMINATE_MASK = 1u << 7,
  DI_DOMINATED_MASK = 1u << 8,
  DI_UNDOM_MASK = 1u << 9,

  DEF_REF_TEMP = 1u << 10,
  REF_DEF_TEMP = 1u << 11,
  DEF_DEF_TEMP = 1u << 12,
  DEF_REF_MEM = 1u << 13,
  REF_DEF_MEM = 1u << 14,
  DEF_DEF_MEM = 1u << 15,
  REF_REF_MEM = 1u << 16,

  // The reason for DI_UNVEC_DEP.
  DI_UNVEC_DEP_TEMP = 1u << 17,
  DI_UNVEC_DEP_MEM = 1u << 18,
  DI_UNVEC_DEP_CALL = 1u << 19,

  DI_ORDER_ONLY = 1u << 20,  // all that remains of a dependence that `ivdep` cancels
};

// How two memory references relate. An answer has one flag of each of the first five groups.
enum dep_mem_flag : uint32_t {
  DI_LOOP_CONST_ADRS = 1u << 0,
  DI_INDEXED_ADRS = 1u << 1,
  DI_UNKNOWN_ADRS = 1u << 2,

  // In any two iterations.
  DI_NO_OVERLAP = 1u << 3,
  DI_POSSIBLE_OVERLAP = 1u << 4,

  // In the same iteration.
  DI_NO_CONFLICT = 1u << 5,
  DI_DEFINITE_CONFLICT = 1u << 6,
  DI_POSSIBLE_CONFLICT = 1u << 7,

  DI_NO_CARRIED = 1u << 8,
  DI_PRED_CARRIED = 1u << 9,
  DI_SUCC_CARRIED = 1u << 10,
  DI_COND_CARRIED = 1u << 11,
  DI_DEFINITE_CARRIED = 1u << 12,
  DI_UNKNOWN_CARRIED = 1u << 13,

  DI_PRED_USED = 1u << 14,  // at the distance of one iteration
  DI_SUCC_USED = 1u << 15,  // of minus one
  DI_UNUSABLE = 1u << 16,

  DI_NODEP_SPECIFIED = 1u << 17,
  DI_SAME_INVARIANT_ADRS = 1u << 18,
  DI_SAME_ELEMENT_PAIR = 1u << 19,
  DI_TRAILING_ADRS = 1u << 20,
  DI_TEMP_NAME_PAIR = 1u << 21,
};

// A set of flags of one enum, so that the two families cannot be mixed up: `flags.has(DI_ORDER | DI_UNVEC_DEP)`.
template <class Flag>
struct flag_set {
  constexpr flag_set() = default;
  constexpr flag_set(Flag flag) : bits(flag) {}
  constexpr explicit flag_set(uint32_t bits) : bits(bits) {}

  constexpr bool empty() const { return bits == 0; }
  constexpr bool has(flag_set any) const { return bits & any.bits; }
  constexpr bool has_all(flag_set all) const { return (bits & all.bits) == all.bits; }
  constexpr void add(flag_set flags) { bits |= flags.bits; }
  constexpr void remove(flag_set flags) { bits &= ~flags.bits; }
  constexpr void set(flag_set flags, bool on) { on ? add(flags) : remove(flags); }

  friend constexpr flag_set operator|(flag_set a, flag_set b) { return flag_set(a.bits | b.bits); }
  friend constexpr flag_set operator&(flag_set a, flag_set b) { return flag_set(a.bits & b.bits); }
  friend constexpr bool operator==(flag_set a, flag_set b) { return a.bits == b.bits; }
  friend constexpr bool operator!=(flag_set a, flag_set b) { return a.bits != b.bits; }

  uint32_t bits = 0;
};

using dep_flags = flag_set<dep_flag>;
using dep_mem_flags = flag_set<dep_mem_flag>;

constexpr dep_flags operator|(dep_flag a, dep_flag b) { return dep_flags(a) | dep_flags(b); }
constexpr dep_mem_flags operator|(dep_mem_flag a, dep_mem_flag b) { return dep_mem_flags(a) | dep_mem_flags(b); }

constexpr dep_flags DI_MASK_RELATIONS =
    DI_NO_MASK | DI_SAME_MASK | DI_DOMINATE_MASK | DI_DOMINATED_MASK | DI_UNDOM_MASK;
constexpr dep_flags DI_TEMP_KINDS = DEF_REF_TEMP | REF_DEF_TEMP | DEF_DEF_TEMP;
constexpr dep_flags DI_MEMORY_KINDS = DEF_REF_MEM | REF_DEF_MEM | DEF_DEF_MEM;

constexpr dep_mem_flags VDIS_NO_DEPENDENCE =
    DI_UNKNOWN_ADRS | DI_NO_OVERLAP | DI_NO_CONFLICT | DI_NO_CARRIED | DI_UNUSABLE;
constexpr dep_mem_flags VDIS_ASSUMED_DEPENDENCE =
    DI_UNKNOWN_ADRS | DI_POSSIBLE_OVERLAP | DI_POSSIBLE_CONFLICT | DI_UNKNOWN_CARRIED | DI_UNUSABLE;

// One for each ordered pair of statements, on the source's list; the flags of all their dependences accumulate.
struct DEP_INFO {
  DEP_INFO* next = nullptr;
  dep_flags Dep_Flags;
  dep_mem_flags Dep_Mem_Flags_Item;  // empty when only temps link the two
  VSTAT* target = nullptr;

  bool has(dep_flags any) const { return Dep_Flags.has(any); }
  bool has(dep_mem_flags any) const { return Dep_Mem_Flags_Item.has(any); }
};

DEP_INFO* DEP_INFO_New(VSTAT* target);
// The edge from `source` to `target`, made if there is none yet.
DEP_INFO* LIST_Find_Or_Add_Node(VSTAT* source, VSTAT* target);
