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

  T* operator[](int slot) const { return entries[slot].object; }
  // One more than the highest number given out: the size of a set over all objects.
  int size() const { return last_used + 1; }

  // The free slots form a list through the entries themselves, last freed first, ending in the slots never taken
  // since the last reset or compaction, in ascending order; a free head equal to the capacity means the table is full.
  struct entry {
    T* object;  // null while the slot is free
    int next_free;
  };
  pool_record* pool = nullptr;
  int growth_percent = DEFAULT_GROWTH_PERCENT;  // a full table grows to capacity x growth_percent / 100
  entry* entries = nullptr;
  int capacity = 0;
  int last_used = -1;  // highest slot taken since the last reset or compaction
  int free_head = 0;
  int count = 0;
};

// Entries from `first` up to the capacity become free slots that link to the next one up.
template <class T>
void slot_table_free_from(slot_table<T>& table, int first) {
  for (int slot = first; slot < table.capacity; slot++) table.entries[slot] = {nullptr, slot + 1};
}

template <class T>
void slot_table_reset(slot_table<T>& table) {
  slot_table_free_from(table, 0);
  table.last_used = -1;
  table.free_head = 0;
  table.count = 0;
}

template <class T>
void slot_table_init(slot_table<T>& table, int capacity, pool_record& pool,
                     int growth_percent = slot_table<T>::DEFAULT_GROWTH_PERCENT) {
  table.pool = &pool;
  table.growth_percent = growth_percent;
  table.entries = pool_new_array<typename slot_table<T>::entry>(pool, capacity);
  table.capacity = capacity;
  slot_table_reset(table);
}

// Takes the free head slot and writes its number into the object's `number_field`. A growth that the percentage
// would round away (a table of one slot at 150 %) still adds one slot, so the new object never lands past the array.
template <class T>
void slot_table_add(slot_table<T>& table, T* object, int T::*number_field) {
  if (table.free_head == table.capacity) {
    const int old_capacity = table.capacity;
    table.capacity = std::max(old_capacity * table.growth_percent / 100, old_capacity + 1);
    table.entries = pool_grow_array(*table.pool, table.entries, old_capacity, table.capacity);
    slot_table_free_from(table, old_capacity);
  }
  const int slot = table.free_head;
  table.free_head = table.entries[slot].next_free;
  table.entries[slot].object = object;
  table.count++;
  table.last_used = std::max(table.last_used, slot);
  object->*number_field = slot;
}

template <class T>
void slot_table_remove(slot_table<T>& table, int slot) {
  table.entries[slot] = {nullptr, table.free_head};
  table.free_head = slot;
  table.count--;
}

// Moves the used entries to the front, keeping their order. The objects keep their old numbers: the owner renumbers
// them by walking the entries.
template <class T>
void slot_table_compact(slot_table<T>& table) {
  if (table.capacity < 1 || table.count == 0) return;
  int used = 0;
  for (int slot = 0; slot < table.size(); slot++)
    if (T* object = table[slot]) {
      table.entries[used] = {object, used + 1};
      used++;
    }
  table.last_used = used - 1;
  table.free_head = used;
  slot_table_free_from(table, used);
}

// For objects whose `number` is their slot: closes the gaps and numbers every object again.
template <class T>
void slot_table_compact_and_renumber(slot_table<T>& table) {
  slot_table_compact(table);
  for (int slot = 0; slot < table.size(); slot++)
    if (T* object = table[slot]) object->number = slot;  // a table with none in use is left as it was
}

// For a table that is alone in its pool: moves it to fresh memory of the size that it needs now, and gives back what
// it grew through, which stays in the pool otherwise. The free list ends at the lowest slot never taken, which is the
// size, so the entries up to it carry the numbers and the order in which freed ones come again.
template <class T>
void slot_table_shrink_alone(slot_table<T>& table) {
  const std::vector<typename slot_table<T>::entry> entries(table.entries, table.entries + table.size());
  const int count = table.count, free_head = table.free_head;
  pool_record& pool = *table.pool;
  pool_release(pool);
  slot_table_init(table, std::max<int>(entries.size(), 1), pool, table.growth_percent);
  std::copy(entries.begin(), entries.end(), table.entries);
  table.last_used = int(entries.size()) - 1;
  table.free_head = free_head;
  table.count = count;
}
