// Sets of temps are bit sets over their numbers, so whatever combines or copies sets is in util/bit_set.h.
// The pool (TEMP_live_set_pool, TEMP_temp_set_pool, TEMP_vec_set_pool or one of the code generator's) is a set's
// family. None of them lets a set grow: make the temps first.
#pragma once

#include <algorithm>

#include "const/value.h"
#include "p2mem/p2mem.h"
#include "p3mem/p3mem.h"
#include "util/bit_set.h"

inline size_t TEMP_Set_Bytes() { return BITSET_Bytes_For(TEMP_Count()); }
inline size_t TEMP_Set_Bytes_For(int size) { return BITSET_Bytes_For(size); }
inline size_t TEMP_Set_Byte_Count_Plus_One(const bit_set* set) { return BITSET_Byte_Count_Plus_One(set); }

// The four families of temp sets.
#define TEMP_SET_FAMILY(pool, ...) BITSET_NAMED_FAMILY(TEMP, TEMP_Count, pool, __VA_ARGS__)
#include "const/temp_set_families.def"
#undef TEMP_SET_FAMILY

// With room for every temp that exists now.
inline bit_set* TEMP_Set_New_Empty(pool_record& pool) { return BITSET_New_Empty(TEMP_Count(), pool); }
inline bit_set* TEMP_Set_New_Full(pool_record& pool) { return BITSET_New_Full(TEMP_Count(), pool); }
// The same room, for one of many sets that each hold a few temps.
inline bit_set* TEMP_Set_New_Sparse(pool_record& pool) { return BITSET_New_Sparse(TEMP_Count(), pool); }

inline void TEMP_Set_Fill(bit_set* set) { BITSET_Fill(set, TEMP_Count()); }
inline void TEMP_Set_Add(bit_set* set, const TEMP* temp) { BITSET_Add(set, temp->number); }
inline void TEMP_Set_Remove(bit_set* set, const TEMP* temp) { BITSET_Remove(set, temp->number); }
inline bool TEMP_Set_Member(const bit_set* set, const TEMP* temp) { return BITSET_Member(set, temp->number); }
inline int TEMP_Set_Count(const bit_set* set) { return BITSET_Count(set); }
// Whether every member of `part` is in `whole`.
inline bool TEMP_Set_Contains(const bit_set* whole, const bit_set* part) { return BITSET_Contains(whole, part); }
inline bool TEMP_Set_Is_Empty(const bit_set* set) { return BITSET_Is_Empty(set); }
inline bool TEMP_Set_Equal(const bit_set* a, const bit_set* b) { return BITSET_Equal(a, b); }
inline bool TEMP_Set_Intersects(const bit_set* a, const bit_set* b) { return BITSET_Intersects(a, b); }

// Null for an empty set.
inline TEMP* TEMP_Set_First(const bit_set* set) { return TEMP_Get(BITSET_First(set)); }
// `for (TEMP* temp : TEMP_Set_Members(set))`, by ascending number.
inline auto TEMP_Set_Members(const bit_set* set) { return temp_table.members(set); }

// The members of a set of temps but a few, held as the set and the few. A loop's invariants are most of the routine's
// temps: a set of them for each loop of a long routine would cost the routine's temps once per loop.
class TempsExcept {
 public:
  TempsExcept() = default;
  // The temps that exist now and that `in_base` takes, or without a test all of them. The test is asked as the temps
  // come up, rather than of every temp at the start, and must not change its answer.
  using BaseTest = bool (*)(const TEMP*);
  explicit TempsExcept(pool_record& pool, BaseTest in_base = nullptr)
      : base_(in_base), room_(TEMP_Count()), removed_(TEMP_Set_New_Sparse(pool)) {}

  bool contains(const TEMP* temp) const { return in_base(temp) && !TEMP_Set_Member(removed_, temp); }
  void remove(const TEMP* temp) {
    if (in_base(temp)) TEMP_Set_Add(removed_, temp);
  }
  // Takes back one that was removed.
  void restore(const TEMP* temp) { TEMP_Set_Remove(removed_, temp); }
  // Keeps only what both hold; `other` has the same base.
  void intersect(const TempsExcept& other) {
    room_ = std::min(room_, other.room_);
    BITSET_Unite(removed_, other.removed_);
  }
  // The temps that are not members, among those of the base.
  const bit_set* removed() const { return removed_; }
  bit_set* as_set(pool_record& pool) const {
    bit_set* set = BITSET_New_Full(room_, pool);
    if (base_)
      for (int number = 0; number < room_; number++)
        if (const TEMP* temp = TEMP_Get(number); !temp || !base_(temp)) BITSET_Remove(set, number);
    BITSET_Subtract(set, removed_);
    return set;
  }

 private:
  bool in_base(const TEMP* temp) const { return temp->number < room_ && (!base_ || base_(temp)); }

  BaseTest base_ = nullptr;
  int room_ = 0;
  bit_set* removed_ = nullptr;
};
