// The records of definitions and uses (il/def_use.h): how to ask for them, read them, and keep them current.
//
// They all die when TDU_Create_Tdefs_And_Tuses runs again. A phase that changes statements either edits the records to
// match, or ends with invalidate_data_infos().
#pragma once

#include <algorithm>
#include <vector>

#include "const/value.h"
#include "il/flow_graph.h"
#include "il/stat_walk.h"
#include "p2mem/p2mem.h"
#include "util/numeric.h"
#include "util/prefetch.h"

// The records, with what reaches what in both directions, and each temp's defining_tdefs.
void require_def_use_chains();

// ---- Questions. Those that return a record give null when there is none, or more than one.

inline TDEF* TUSE_Only_Def(const TUSE* use) { return use->reaching_defs.size() == 1 ? use->reaching_defs[0] : nullptr; }
inline TUSE* TDEF_Only_Use(const TDEF* def) { return def->reached_uses.size() == 1 ? def->reached_uses[0] : nullptr; }

// The record of one operand, as in `STAT_Tuse_At(stat, &stat->oper->src1())`.
TUSE* STAT_Tuse_At(const STAT* stat, VALUE* const* slot);
TDEF* STAT_Tdef_At(const STAT* stat, VALUE* const* slot);

// Whether the value may change without a definition: a call can move the stack pointer, or write a fixed register.
inline bool VALUE_Changes_Unseen(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  return temp && (temp->stack_ptr || temp->reg_bank != REG_BANK_NONE);
}

// ---- Editing. A new record has its number, but is in no array.

TDEF* TDEF_Create(STAT* stat, VALUE** slot);
TUSE* TUSE_Create(STAT* stat, VALUE** slot);
void TDEF_Free(TDEF* def);
void TUSE_Free(TUSE* use);

// After records were freed: the numbers that building the records again would give. Sets of the old numbers are void.
void TDU_Close_Number_Gaps();

// For a phase that changed what statements read and edited the records to match, as a build would make them but for
// the uses that each definition reaches: drops those, and what the loop infos say of which temps are read where. The
// temps' lists of definitions stay; a phase that renumbered definitions or gave them other temps mends them first.
void TDU_Keep_Edited_Records();

// The temps' lists of definitions made again where a phase added definitions or gave some another temp, where
// collecting them would walk every definition of the routine. A temp whose list may have changed, and each new
// definition, is noted; the temps that the definitions in those lists name now are mended with them. The mending comes
// once the records are numbered in the order of a build, gaps allowed.
class TDU_Mended_Defining_Lists {
 public:
  void note(TEMP* temp) { temps_.push_back(temp); }
  void note_new(TDEF* def) { added_.push_back(def); }
  void mend();

 private:
  std::vector<TEMP*> temps_;
  std::vector<TDEF*> added_;
};

// After records moved between statements, or definitions were added to the uses that they reach: the numbers that a
// build gives, which follow the statements, and each use's definitions in the order that a build lists them. The
// uses that each definition reaches are left for TUSE_Compute_Reaching_Tuses to list again.
void TDU_Restore_Build_Order();

// The same after statements with fresh records were added to a routine numbered so, without gaps, and some uses were
// given other definitions: `relinked`, those of the added statements aside. Only the records after the first added
// move, and only those uses have their definitions put in order. Numbers the whole routine where that cannot be done.
void TDU_Restore_Build_Order_After_Added(std::vector<STAT*> added, Span<TUSE* const> relinked);

// The uses that each definition reaches, mended after some uses were given other definitions or freed, where
// listing them again would walk every use and definition of the routine. Each use whose definitions change is noted
// once, before it changes; the mending comes once the records are numbered in the order of a build, gaps allowed.
class TDU_Relinked_Uses {
 public:
  void note(TUSE* use);
  void mend_reached_uses();
  // Each noted use, once.
  std::vector<TUSE*> uses() const;

 private:
  struct Noted {
    TUSE* use;
    int first, end;  // its definitions before, in before_
  };
  std::vector<Noted> noted_;
  std::vector<TDEF*> before_;
};

// Builds the valid records and live temps again and stops with an internal error where they differ from those that
// the phase named kept.
void TDU_Check_Kept_Records(const char* after);

// What a walk over the statements reaches of each, about: its record and operation, its records of definitions and
// uses, and the temps that they name.
constexpr size_t TDU_BYTES_PER_STAT = 512;

// Whether the walks over the routine's statements, records or temps should ask for memory ahead.
inline bool TDU_Walks_Outgrow_Caches() { return outgrows_caches(STAT_Count(), TDU_BYTES_PER_STAT); }

// The first line of a temp's record, and the one with its lists of definitions, which a walk is about to write.
inline void TEMP_Prefetch_Lists(const VALUE* value) {
  prefetch(value);
  prefetch_for_write(&static_cast<const TEMP*>(value)->defining_tdefs);
}

// Gives the statement fresh records for all its operands, which reach nothing.
void STAT_Create_Tdefs_And_Tuses(STAT* stat);

// The arrays of a statement or of a record. A new one is left as the pool gives it: each of its makers sets every
// element straight away, and zeroing them first was a good share of building the records.
//
// An array of `TDU_least_roomy_array` or more elements has room for the next power of two of them, so that one that
// grows a record at a time, such as the uses of a definition that every loop's copy of it is bypassed to, is copied
// only when its size passes a power of two. Shrinking keeps that room.
constexpr int TDU_least_roomy_array = 8;

inline int TDU_Array_Room(int count) {
  return count < TDU_least_roomy_array ? count : int(power_of_two_at_least(count));
}

template <class Record>
Span<Record*> TDU_New_Array(int count) {
  if (count == 0) return {};
  return {static_cast<Record**>(TDU_work_pool.allocate(TDU_Array_Room(count) * sizeof(Record*))), size_t(count)};
}

template <class Record>
void TDU_Resize_Array(CompactSpan<Record*>& array, int count) {
  Record** data = array.data();
  if (count > TDU_Array_Room(array.size()))
    data = pool_grow_array(TDU_work_pool, data, array.size(), TDU_Array_Room(count));
  array = {count ? data : nullptr, size_t(count)};
}

template <class Record>
void TDU_Append(CompactSpan<Record*>& array, Record* record) {
  TDU_Resize_Array(array, array.size() + 1);
  array.back() = record;
}

template <class Record>
void TDU_Remove(CompactSpan<Record*>& array, const Record* record) {
  TDU_Resize_Array(array, std::remove(array.begin(), array.end(), record) - array.begin());
}

// Both sides of "def reaches use".
inline void TDU_Link(TDEF* def, TUSE* use) {
  TDU_Append(def->reached_uses, use);
  TDU_Append(use->reaching_defs, def);
}
inline void TDU_Unlink(TDEF* def, TUSE* use) {
  TDU_Remove(def->reached_uses, use);
  TDU_Remove(use->reaching_defs, def);
}

// ---- Numbers and sets. A set is a bit_set in TDEF_temp_set_pool, TDEF_rtc_set_pool or TUSE_temp_set_pool; walk one
// with `TDEF_table.members(set)`.

inline int TDEF_Set_Size() { return TDEF_table.size(); }
inline int TUSE_Set_Size() { return TUSE_table.size(); }

// Null for a number that is free or out of range.
inline TDEF* TDEF_Get(int number) { return number >= 0 && number < TDEF_Set_Size() ? TDEF_table[number] : nullptr; }
inline TUSE* TUSE_Get(int number) { return number >= 0 && number < TUSE_Set_Size() ? TUSE_table[number] : nullptr; }

// The three families: the sets of the available definitions, scratch sets of definitions, and scratch sets of uses.
BITSET_FAMILY(TDEF_Rtc_Set, TDEF, TDEF_Set_Size, TDEF_rtc_set_pool)
BITSET_FAMILY(TDEF_Temp_Set, TDEF, TDEF_Set_Size, TDEF_temp_set_pool)
BITSET_FAMILY(TUSE_Temp_Set, TUSE, TUSE_Set_Size, TUSE_temp_set_pool)

inline bit_set* TDEF_Set_New_Empty(pool_record& pool) { return BITSET_New_Empty(TDEF_Set_Size(), pool); }
inline void TDEF_Set_Add(bit_set* set, const TDEF* def) { BITSET_Add(set, def->number); }
inline void TDEF_Set_Remove(bit_set* set, const TDEF* def) { BITSET_Remove(set, def->number); }
inline bool TDEF_Set_Contains(const bit_set* set, const TDEF* def) { return BITSET_Member(set, def->number); }
inline TDEF* TDEF_Set_First(const bit_set* set) { return TDEF_Get(BITSET_First(set)); }

inline bit_set* TUSE_Set_New_Empty(pool_record& pool) { return BITSET_New_Empty(TUSE_Set_Size(), pool); }
inline void TUSE_Set_Add(bit_set* set, const TUSE* use) { BITSET_Add(set, use->number); }
inline bool TUSE_Set_Contains(const bit_set* set, const TUSE* use) { return BITSET_Member(set, use->number); }
inline TUSE* TUSE_Set_First(const bit_set* set) { return TUSE_Get(BITSET_First(set)); }
