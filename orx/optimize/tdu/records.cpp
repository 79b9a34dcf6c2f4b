// Makes a record for every definition and use of a temp, and lists them by temp.

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "optimize_phases.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/grouped_lists.h"
#include "util/prefetch.h"

namespace {

constexpr int least_table_capacity = 400;

template <class Record>
Record* create(slot_table<Record>& table, STAT* stat, VALUE** slot) {
  Record* record = pool_new<Record>(TDU_work_pool);
  slot_table_add(table, record, &Record::number);
  record->stat = stat;
  record->slot = slot;
  return record;
}

// A fresh build numbers the records in the order of their statements, so closing the gaps that freed ones leave, in
// order, gives the numbers that building them again would give.
template <class Record>
void close_gaps(slot_table<Record>& table) {
  if (table.count == table.size()) return;
  if (table.count == 0) return slot_table_reset(table);
  slot_table_compact_and_renumber(table);
}

template <class Record>
Record* record_at(CompactSpan<Record*> records, VALUE* const* slot) {
  for (Record* record : records)
    if (record->slot == slot) return record;
  return nullptr;
}

// The slots of the first few temps are noted on the way, so that most statements have their operands walked once.
template <class Record>
Span<Record*> records_for_temps(slot_table<Record>& table, STAT* stat, OperandRange operands) {
  constexpr int noted = 8;
  VALUE** slots[noted];
  int count = 0;
  for (VALUE*& value : operands) {
    if (!VALUE_Is_Temp(value)) continue;
    if (count < noted) slots[count] = &value;
    ++count;
  }
  Span<Record*> records = TDU_New_Array<Record>(count);
  if (count <= noted) {
    for (int at = 0; at < count; at++) records[at] = create(table, stat, slots[at]);
    return records;
  }
  count = 0;
  for (VALUE*& value : operands)
    if (VALUE_Is_Temp(value)) records[count++] = create(table, stat, &value);
  return records;
}

// Every temp's list of this kind, in the order of the table: the temps lie in memory much as they are numbered, and
// asking for them ahead overlaps the writes that miss.
void clear_temp_lists(LIST<TDEF*> TEMP::*list) {
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TEMP_Count(),
      [&](int at) {
        if (TEMP* temp = temp_table[at]) temp->*list = {};
      },
      [&](int ahead) {
        if (TEMP* temp = temp_table[ahead]) prefetch_for_write(&(temp->*list));
      });
}

// In front of its temp's list, which so holds the definitions in descending number once they have all come in order.
void add_defining_tdef(TDEF* def) {
  LIST_Push(VALUE_As_Temp(def->value())->defining_tdefs, def, TDEF_defining_list_pool);
}

// The lists made afresh on the walk over the statements: each temp's is emptied where its first definition comes, by
// which the walk has its record at hand anyway, and those of the temps that nothing defines are emptied after, from
// the table. Emptying every list first was a walk of its own over all temps, which on a long routine lie farther apart
// than the caches reach, and the walk over the statements then waited on the same temps again.
class FreshDefiningLists {
 public:
  FreshDefiningLists() : listed_(TEMP_Count()) { pool_rewind(TDEF_defining_list_pool); }

  void add(TDEF* def) {
    TEMP* temp = VALUE_As_Temp(def->value());
    if (TEMP_Get(temp->number) == temp && !std::exchange(listed_[temp->number], true)) temp->defining_tdefs = {};
    add_defining_tdef(def);
  }

  void empty_the_others() {
    for (int number = 0; number < int(listed_.size()); number++)
      if (TEMP* temp = temp_table[number]; temp && !listed_[number]) temp->defining_tdefs = {};
  }

 private:
  std::vector<char> listed_;  // by temp number
};

}  // namespace

TDEF* TDEF_Create(STAT* stat, VALUE** slot) { return create(TDEF_table, stat, slot); }
TUSE* TUSE_Create(STAT* stat, VALUE** slot) { return create(TUSE_table, stat, slot); }
void TDEF_Free(TDEF* def) { slot_table_remove(TDEF_table, def->number); }
void TUSE_Free(TUSE* use) { slot_table_remove(TUSE_table, use->number); }

void TDU_Close_Number_Gaps() {
  close_gaps(TDEF_table);
  close_gaps(TUSE_table);
}

void TDU_Keep_Edited_Records() {
  invalidate_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  invalidate_loop_infos_but_defining_lists();
}

// A list holds its temp's definitions in descending number, so adding every definition met, in ascending number, to
// the list of the temp that it names now gives each mended list as a collection would.
void TDU_Mended_Defining_Lists::mend() {
  std::vector<char> seen(TEMP_Count());
  std::vector<TDEF*> defs = added_;
  std::vector<TEMP*> work = temps_;
  for (const TDEF* def : added_) work.push_back(VALUE_As_Temp(def->value()));
  while (!work.empty()) {
    TEMP* temp = work.back();
    work.pop_back();
    if (std::exchange(seen[temp->number], true)) continue;
    for (TDEF* def : temp->defining_tdefs) {
      if (TDEF_Get(def->number) != def) continue;
      defs.push_back(def);
      work.push_back(VALUE_As_Temp(def->value()));
    }
    temp->defining_tdefs = {};
  }
  std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number < b->number; });
  defs.erase(std::unique(defs.begin(), defs.end()), defs.end());
  for (TDEF* def : defs) add_defining_tdef(def);
  temps_.clear();
  added_.clear();
}

void TDU_Restore_Build_Order() {
  const int defs = TDEF_table.count, uses = TUSE_table.count;
  slot_table_reset(TDEF_table);
  slot_table_reset(TUSE_table);
  // The uses with more than one definition to put in order are noted on the walk, which has their records at hand:
  // most uses have one, and reading all their records again for it missed the caches on a long routine.
  std::vector<TUSE*> to_sort;
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), STAT_Count(),
      [&](int at) {
        if (const STAT* stat = STAT_table[at]) {
          for (TUSE* use : stat->tuses) {
            slot_table_add(TUSE_table, use, &TUSE::number);
            if (use->reaching_defs.size() > 1) to_sort.push_back(use);
          }
          for (TDEF* def : stat->tdefs) slot_table_add(TDEF_table, def, &TDEF::number);
        }
      },
      [](int ahead) { prefetch(STAT_table[ahead]); },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) {
          prefetch(stat->tuses.data());
          prefetch(stat->tdefs.data());
        }
      },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) {
          for (const TUSE* use : stat->tuses) prefetch_for_write(use);
          for (const TDEF* def : stat->tdefs) prefetch_for_write(def);
        }
      });
  require(TDEF_table.count == defs && TUSE_table.count == uses, "A record of a definition or use has no statement.");
  for (TUSE* use : to_sort)
    std::sort(use->reaching_defs.begin(), use->reaching_defs.end(),
              [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
}

namespace {

// How far past a statement that was added the walk looks for the next one with records, before it numbers the whole
// routine again instead.
constexpr int PLACE_REACH = 64;

// Where a build would put the records of the statement numbered `number`: before those of the next statement that
// has some, which still hold the numbers that a build gives, or where those of the next added statement, numbered
// `next_added`, go. Null where that statement lies too far.
template <class Record>
std::optional<int> place_before_next(int number, CompactSpan<Record*> STAT::*records, int next_added, int next_place) {
  const int last = std::min(next_added, number + 1 + PLACE_REACH);
  for (int after = number + 1; after < last; after++)
    if (const STAT* next = STAT_table[after]; next && !(next->*records).empty())
      return (next->*records).front()->number;
  if (last == next_added) return next_place;
  return std::nullopt;
}

// Moves the records of the other statements up past those of `added`, which go where a build would put them. The
// other records keep their order, so only those after the first place move. False, changing nothing, where the
// table has gaps, an added record took a number among the others, or a place lies too far to find.
template <class Record>
bool place_added(slot_table<Record>& table, CompactSpan<Record*> STAT::*records, Span<STAT* const> added) {
  int count = 0;
  for (const STAT* stat : added) count += (stat->*records).size();
  const int old_count = table.count - count;
  if (table.count != table.size()) return false;
  for (const STAT* stat : added)
    for (const Record* record : stat->*records)
      if (record->number < old_count) return false;
  // From the last added statement back, each one's place found from the next one's.
  std::vector<std::pair<int, Record*>> placed(count);  // in the order of a build
  int next_added = STAT_Count(), next_place = old_count;
  for (int index = int(added.size()) - 1, end = count; index >= 0; index--) {
    const STAT* stat = added[index];
    const std::optional<int> place = place_before_next(stat->number, records, next_added, next_place);
    if (!place) return false;
    next_added = stat->number;
    next_place = *place;
    const Span<Record*> own = stat->*records;
    end -= own.size();
    for (int at = 0; at < own.size(); at++) placed[end + at] = {*place, own[at]};
  }
  // From the back, as in a merge: every slot above the first place is written once.
  int old = old_count - 1;
  for (int slot = table.size() - 1, next = count - 1; next >= 0; slot--) {
    Record* record;
    if (old >= placed[next].first) {
      record = table[old--];
    } else {
      record = placed[next--].second;
    }
    table.entries[slot].object = record;
    record->number = slot;
  }
  return true;
}

void sort_reaching_defs(TUSE* use) {
  std::sort(use->reaching_defs.begin(), use->reaching_defs.end(),
            [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
}

}  // namespace

void TDU_Restore_Build_Order_After_Added(std::vector<STAT*> added, Span<TUSE* const> relinked) {
  std::sort(added.begin(), added.end(), [](const STAT* a, const STAT* b) { return a->number < b->number; });
  if (!place_added(TUSE_table, &STAT::tuses, added)) return TDU_Restore_Build_Order();
  if (!place_added(TDEF_table, &STAT::tdefs, added)) return TDU_Restore_Build_Order();
  for (TUSE* use : relinked)
    if (use->reaching_defs.size() > 1) sort_reaching_defs(use);
  for (const STAT* stat : added)
    for (TUSE* use : stat->tuses)
      if (use->reaching_defs.size() > 1) sort_reaching_defs(use);
}

std::vector<TUSE*> TDU_Relinked_Uses::uses() const {
  std::vector<TUSE*> uses;
  uses.reserve(noted_.size());
  for (const Noted& noted : noted_) uses.push_back(noted.use);
  return uses;
}

void TDU_Relinked_Uses::note(TUSE* use) {
  const int first = before_.size();
  before_.insert(before_.end(), use->reaching_defs.begin(), use->reaching_defs.end());
  noted_.push_back({use, first, int(before_.size())});
}

// A definition reaches what it reached before but the uses that lost it, and those that gained it. Most noted uses
// keep some of the definitions that they had, which give no edit. A build lists a definition's uses by number, so a
// list that gains some is put in that order; the others keep theirs, as the numbers keep the order of the statements.
void TDU_Relinked_Uses::mend_reached_uses() {
  struct Edit {
    TUSE* use;
    bool gained;
  };
  // The edited definitions, in the order in which the edits first name them, which shows nowhere: each is mended on
  // its own.
  std::vector<TDEF*> defs;
  std::vector<int> place_of(TDEF_Set_Size(), -1);
  std::vector<std::pair<int, Edit>> edits;  // by the place of the definition
  auto add_edit = [&](TDEF* def, TUSE* use, bool gained) {
    int& place = place_of[def->number];
    if (place < 0) {
      place = defs.size();
      defs.push_back(def);
    }
    edits.push_back({place, {use, gained}});
  };
  // The noted uses and the definitions that they had lie scattered over a long routine: each walk asks for them
  // a few steps ahead.
  const bool ask = TDU_Walks_Outgrow_Caches();
  walk_ahead(
      ask, noted_.size(),
      [&](int at) {
        const auto [use, first, end] = noted_[at];
        const Span<TDEF* const> before{before_.data() + first, size_t(end - first)};
        const Span<TDEF* const> now =
            TUSE_Get(use->number) == use ? Span<TDEF* const>(use->reaching_defs) : Span<TDEF* const>();
        for (TDEF* def : before)
          if (TDEF_Get(def->number) == def && std::find(now.begin(), now.end(), def) == now.end())
            add_edit(def, use, false);
        for (TDEF* def : now)
          if (std::find(before.begin(), before.end(), def) == before.end()) add_edit(def, use, true);
      },
      [&](int ahead) {
        const Noted& noted = noted_[ahead];
        prefetch(noted.use);
        for (int at = noted.first; at < noted.end; at++) prefetch(before_[at]);
      },
      [&](int ahead) { prefetch(noted_[ahead].use->reaching_defs.data()); });
  GroupedLists<Edit> edits_of(defs.size());
  for (const auto& [place, edit] : edits) edits_of.add(place, edit);
  edits_of.group();

  auto by_number = [](const TUSE* a, const TUSE* b) { return a->number < b->number; };
  std::vector<TUSE*> lost, uses;
  for (size_t place = 0; place < defs.size(); place++) {
    if (ask)
      prefetch_ahead(
          int(place), int(defs.size()), [&](int ahead) { prefetch(defs[ahead]); },
          [&](int ahead) { prefetch(defs[ahead]->reached_uses.data()); });
    TDEF* def = defs[place];
    lost.clear();
    uses.clear();
    for (const Edit& edit : edits_of[place])
      if (!edit.gained) lost.push_back(edit.use);
    std::sort(lost.begin(), lost.end());
    for (TUSE* use : def->reached_uses)
      if (!std::binary_search(lost.begin(), lost.end(), use)) uses.push_back(use);
    const auto kept = uses.size();
    for (const Edit& edit : edits_of[place])
      if (edit.gained) uses.push_back(edit.use);
    std::sort(uses.begin() + kept, uses.end(), by_number);
    std::inplace_merge(uses.begin(), uses.begin() + kept, uses.end(), by_number);
    TDU_Resize_Array(def->reached_uses, uses.size());
    std::copy(uses.begin(), uses.end(), def->reached_uses.begin());
  }
  noted_.clear();
  before_.clear();
}

TUSE* STAT_Tuse_At(const STAT* stat, VALUE* const* slot) { return record_at(stat->tuses, slot); }
TDEF* STAT_Tdef_At(const STAT* stat, VALUE* const* slot) { return record_at(stat->tdefs, slot); }

void STAT_Create_Tdefs_And_Tuses(STAT* stat) {
  stat->tuses = records_for_temps(TUSE_table, stat, stat->oper->uses());
  stat->tdefs = records_for_temps(TDEF_table, stat, stat->oper->defs());
}

void require_def_use_chains() {
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  require_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  // Records kept through renaming or removal outlive the lists by temp, which a fresh build makes on the way.
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
}

void TDU_Reset() {
  const int capacity = std::max(STAT_Count(), least_table_capacity);
  slot_table_init(TDEF_table, capacity, TDU_table_pool);
  slot_table_init(TUSE_table, capacity, TDU_table_pool);
}

void TDU_Create_Tdefs_And_Tuses() {
  // These point to the records that are about to die.
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);

  pool_rewind(TDU_work_pool);
  slot_table_reset(TDEF_table);
  slot_table_reset(TUSE_table);
  // The temps' lists of definitions are made on the way, while each definition and its temp are at hand: nearly every
  // build is followed by a walk that asks for them, and on a long routine that walk reached each definition, its
  // operand and its temp again through memory. The definitions come in the order of their numbers, as that walk takes
  // them.
  FreshDefiningLists lists;
  // By number, with each statement's operation and operands asked for a few statements ahead.
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), STAT_Count(),
      [&lists](int at) {
        STAT* stat = STAT_table[at];
        if (!stat) return;
        STAT_Create_Tdefs_And_Tuses(stat);
        for (TDEF* def : stat->tdefs) lists.add(def);
      },
      [](int ahead) { prefetch(STAT_table[ahead]); },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) prefetch(stat->oper);
      },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) OPER_Prefetch_Operands(stat->oper);
      });
  lists.empty_the_others();
  provide_phase_info(INFO_TDU_Collect_Defining_Tdefs);
}

void TDU_Collect_Defining_Tdefs() {
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  // Building the records just now made the lists.
  if (phase_info_valid(INFO_TDU_Collect_Defining_Tdefs)) return;
  pool_rewind(TDEF_defining_list_pool);
  clear_temp_lists(&TEMP::defining_tdefs);
  // Each definition's record, then its operand word, then the temp in it, are asked for in turn.
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TDEF_Set_Size(),
      [](int at) {
        if (TDEF* def = TDEF_table[at]) add_defining_tdef(def);
      },
      [](int ahead) { prefetch(TDEF_table[ahead]); },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) prefetch(def->slot);
      },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) TEMP_Prefetch_Lists(def->value());
      });
}

void TDU_Collect_Using_Tdefs() {
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  pool_rewind(TDEF_using_list_pool);
  clear_temp_lists(&TEMP::using_tdefs);
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), TDEF_Set_Size(),
      [](int at) {
        TDEF* def = TDEF_table[at];
        if (!def) return;
        for (VALUE* value : def->stat->oper->uses()) {
          TEMP* temp = VALUE_As_Temp(value);
          if (temp && (temp->using_tdefs.empty() || temp->using_tdefs.front() != def))
            LIST_Push(temp->using_tdefs, def, TDEF_using_list_pool);
        }
      },
      [](int ahead) { prefetch(TDEF_table[ahead]); },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) prefetch(def->stat);
      },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead]) prefetch(def->stat->oper);
      },
      [](int ahead) {
        if (const TDEF* def = TDEF_table[ahead])
          for (const VALUE* value : def->stat->oper->uses()) TEMP_Prefetch_Lists(value);
      });
}
