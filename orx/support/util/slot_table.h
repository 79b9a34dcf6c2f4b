// Gives blocks, statements, temps and other records the small dense numbers that index bit sets.
#pragma once

#include <algorithm>
#include <vector>

#include "util/bit_set.h"
#include "util/pool.h"

// `for (T* object : table)` visits the objects in the order of their numbers, also those added meanwhile.
template <class T>
struct slot_table {
  static constexpr int DEFAULT_GROWTH_PERCENT = 150;  // what the owners use

  struct sentinel {};
  struct iterator {
    const slot_table* table;
    int slot;
    T* operator*() const { return (*table)[slot]; }
    void operator++() { slot++; }
    bool operator!=(sentinel) {
      while (slot < table->size() && !(*table)[slot]) slot++;
      return slot < table->size();
    }
  };
  iterator begin() const { return {this, 0}; }
  sentinel end() const { return {}; }

  // `for (T* object : table.members(set))` visits the objects whose numbers are in the set.
  struct member_range {
    const slot_table* table;
    bit_set::iterator at;
    member_range begin() const { return *this; }
    sentinel end() const { return {}; }
    T* operator*() const { return (*table)[*at]; }
    void operator++() { ++at; }
    bool operator!=(sentinel) {
      while (*at != BITSET_NONE && *at < table->size() && !(*table)[*at]) ++at;
      return *at != BITSET_NONE && *at < table->size();
    }
  };
  member_range members(const bit_set* set) const { return {this, set->begin()}; }

  T* operator[](int slot) const { return entries[slot]; }
  // One more than the highest number given out: the size of a set over all objects.
  int size() const { return last_used + 1; }

  // One word a slot, null while the slot is free: a long routine's tables are written afresh at every build of its
  // records. The free slots are those freed and not yet reused, last freed on top, and then all above the highest
  // number given out, in ascending order.
  pool_record* pool = nullptr;
  T** entries = nullptr;
  int capacity = 0;
  int last_used = -1;
  int count = 0;
  int* freed = nullptr;
  int freed_count = 0;
  int freed_room = 0;
  int growth_percent = DEFAULT_GROWTH_PERCENT;  // a full table grows to capacity x growth_percent / 100
};

// Slots above the highest number given out are never written while they are free, so only those up to it need
// emptying: a table that is emptied often (one per trace) costs what it held rather than what it can hold.
template <class T>
void slot_table_reset(slot_table<T>& table) {
  std::fill(table.entries, table.entries + table.size(), nullptr);
  table.last_used = -1;
  table.count = 0;
  table.freed_count = 0;
}

// For a table that a walk fills again from slot 0 with every object that it is to hold, and nothing else touches
// meanwhile: the slots are left as they are, as the walk writes nearly all of them again, and slot_table_end_refill
// empties those above the new highest number. Emptying them first wrote each slot of a long routine's tables twice,
// the second time after they had left the caches. Returns what slot_table_end_refill needs.
template <class T>
int slot_table_begin_refill(slot_table<T>& table) {
  const int old_size = table.size();
  table.last_used = -1;
  table.count = 0;
  table.freed_count = 0;
  return old_size;
}

template <class T>
void slot_table_end_refill(slot_table<T>& table, int old_size) {
  if (old_size > table.size()) std::fill(table.entries + table.size(), table.entries + old_size, nullptr);
}

template <class T>
void slot_table_init(slot_table<T>& table, int capacity, pool_record& pool,
                     int growth_percent = slot_table<T>::DEFAULT_GROWTH_PERCENT) {
  table = {&pool, pool_new_array<T*>(pool, capacity), capacity};
  table.growth_percent = growth_percent;
}

// Returns the object's number. The number freed last is reused first.
template <class T>
int slot_table_add(slot_table<T>& table, T* object) {
  int slot = table.freed_count ? table.freed[--table.freed_count] : table.last_used + 1;
  if (slot == table.capacity) {
    int old_capacity = table.capacity;
    table.capacity = std::max<int>(int64_t(old_capacity) * table.growth_percent / 100, old_capacity + 1);
    table.entries = pool_grow_array(*table.pool, table.entries, old_capacity, table.capacity);
  }
  table.entries[slot] = object;
  table.count++;
  table.last_used = std::max(table.last_used, slot);
  return slot;
}

template <class T>
void slot_table_remove(slot_table<T>& table, int slot) {
  if (table.freed_count == table.freed_room) {
    const int room = std::max(2 * table.freed_room, 16);
    table.freed = pool_grow_array(*table.pool, table.freed, table.freed_room, room);
    table.freed_room = room;
  }
  table.entries[slot] = nullptr;
  table.freed[table.freed_count++] = slot;
  table.count--;
}

// Closes the gaps, keeping the order, and returns the first slot whose object moved (the size, if none did). As in
// slot_table_reset, only the slots up to the highest number are emptied: a routine whose temps are renumbered many
// times does not write the whole of a table that growth made large, each time.
template <class T>
int slot_table_compact(slot_table<T>& table) {
  if (table.count == 0) return table.size();
  int first_gap = 0;
  while (first_gap < table.size() && table[first_gap]) first_gap++;
  int used = first_gap;
  for (int slot = first_gap; slot < table.size(); slot++)
    if (T* object = table[slot]) table.entries[used++] = object;
  std::fill(table.entries + used, table.entries + table.size(), nullptr);
  table.last_used = used - 1;
  table.freed_count = 0;
  return first_gap;
}

// For objects whose `number` is their slot: closes the gaps and numbers again those that moved. The objects below the
// first gap are not touched, which spares a long routine's records a walk when one number near the end is freed.
template <class T>
void slot_table_compact_and_renumber(slot_table<T>& table) {
  for (int slot = slot_table_compact(table); slot < table.size(); slot++) table[slot]->number = slot;
}

// For a table that is alone in its pool: moves it to fresh memory of the size that it needs now, and gives back what
// it grew through, which stays in the pool otherwise. The numbers, and the order in which freed ones come again, stay.
template <class T>
void slot_table_shrink_alone(slot_table<T>& table) {
  const std::vector<T*> entries(table.entries, table.entries + table.size());
  const std::vector<int> freed(table.freed, table.freed + table.freed_count);
  const int count = table.count;
  pool_record& pool = *table.pool;
  pool_release(pool);
  slot_table_init(table, std::max<int>(entries.size(), 1), pool);
  std::copy(entries.begin(), entries.end(), table.entries);
  table.last_used = int(entries.size()) - 1;
  table.count = count;
  if (freed.empty()) return;
  table.freed = pool_new_array<int>(pool, freed.size());
  std::copy(freed.begin(), freed.end(), table.freed);
  table.freed_count = table.freed_room = freed.size();
}
