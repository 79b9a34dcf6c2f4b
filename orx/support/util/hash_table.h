// A chained hash table in pool memory. It offers no walk: bucket order may follow addresses, and output must not.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "util/fatal.h"
#include "util/numeric.h"
#include "util/pool.h"
#include "util/streams.h"

// How keys are hashed and compared. These serve integers, pointers and texts; other keys bring their own.
int HASH_Equal_Int(int a, int b);
int HASH_Equal_Pointer(const void* a, const void* b);
int HASH_String_Equal(const char* a, const char* b);
int HASH_Identity(uintptr_t key);
int HASH_Pointer_Hash(const void* key);
int HASH_String_Hash(const char* text);

template <class Key>
struct hash_traits {
  static int hash(Key key) { return HASH_Identity(uintptr_t(key)); }
  static bool equal(Key a, Key b) { return a == b; }
};

template <>
struct hash_traits<int> {
  static int hash(int key) { return HASH_Identity(uintptr_t(unsigned(key))); }
  static bool equal(int a, int b) { return HASH_Equal_Int(a, b); }
};

template <class T>
struct hash_traits<T*> {
  static int hash(T* key) { return HASH_Pointer_Hash(key); }
  static bool equal(T* a, T* b) { return HASH_Equal_Pointer(a, b); }
};

template <>
struct hash_traits<const char*> {
  static int hash(const char* key) { return HASH_String_Hash(key); }
  static bool equal(const char* a, const char* b) { return HASH_String_Equal(a, b); }
};

constexpr int HASH_DEFAULT_SIZE = 103;
constexpr int HASH_SMALLEST_SIZE = 13;
constexpr int HASH_EXPANSION_PERCENT = 300;
constexpr int HASH_LOAD_FACTOR = 2;

// The smallest prime that is not below `n`, for n from 14.
int HASH_Next_Prime(int n);
void HASH_Print_Profile(const std::vector<int>& chain_lengths, int entry_count, int expansion_percent, int load_factor);

// A table smaller than this has this many buckets.
inline int HASH_Bucket_Count(int size) {
  return size <= HASH_SMALLEST_SIZE ? HASH_SMALLEST_SIZE : HASH_Next_Prime(size);
}

template <class Key, class Value, class Traits = hash_traits<Key>>
struct hash_table {
  using key_type = Key;
  using mapped_type = Value;

  struct entry {
    Key key;
    Value value;
    entry* next;
  };

  int bucket_of(const Key& key) const { return mod_floor(Traits::hash(key), bucket_count); }

  // The link that holds the key's entry, or the null link at the end of its chain.
  entry** find(const Key& key) const {
    entry** link = &buckets[bucket_of(key)];
    while (*link && !Traits::equal((*link)->key, key)) link = &(*link)->next;
    return link;
  }

  void link(entry* added) { added->next = std::exchange(buckets[bucket_of(added->key)], added); }

  void grow() {
    std::vector<entry*> entries;
    for (int bucket = 0; bucket < bucket_count; bucket++)
      for (entry* e = std::exchange(buckets[bucket], nullptr); e; e = e->next) entries.push_back(e);
    const int larger = HASH_Bucket_Count(std::max(bucket_count * expansion_percent / 100, bucket_count + 1));
    buckets = pool_grow_array(*bucket_pool, buckets, bucket_count, larger);
    bucket_count = larger;
    for (entry* e : entries) link(e);
  }

  pool_record* bucket_pool = nullptr;
  pool_record* entry_pool = nullptr;
  entry** buckets = nullptr;
  int bucket_count = 0;
  int entry_count = 0;
  int expansion_percent = HASH_EXPANSION_PERCENT;  // how much the bucket array grows
  int load_factor = HASH_LOAD_FACTOR;              // the entries per bucket at which it grows
};

// A size of 0 asks for the default.
template <class Table>
void HASH_Create(Table& table, int size, pool_record& bucket_pool, pool_record& entry_pool,
                 int expansion_percent = HASH_EXPANSION_PERCENT, int load_factor = HASH_LOAD_FACTOR) {
  const int buckets = HASH_Bucket_Count(size == 0 ? HASH_DEFAULT_SIZE : size);
  table = {&bucket_pool,      &entry_pool, pool_new_array<typename Table::entry*>(bucket_pool, buckets), buckets, 0,
           expansion_percent, load_factor};
}

// Where the key's value is kept, for a caller that changes it in place; null when the key is not there.
template <class Table>
typename Table::mapped_type* HASH_Lookup(const Table& table, const typename Table::key_type& key) {
  auto* found = *table.find(key);
  return found ? &found->value : nullptr;
}

// 1 with the key's value in `value`, or 0 when the key is not there.
template <class Table>
int HASH_Lookup(const Table& table, const typename Table::key_type& key, typename Table::mapped_type* value) {
  const auto* found = HASH_Lookup(table, key);
  if (found) *value = *found;
  return found != nullptr;
}

// Replaces the value of a key that is there already.
template <class Table>
void HASH_Insert(Table& table, const typename Table::key_type& key, const typename Table::mapped_type& value) {
  if (auto* present = HASH_Lookup(table, key)) {
    *present = value;
    return;
  }
  table.link(pool_new<typename Table::entry>(*table.entry_pool, key, value, nullptr));
  if (++table.entry_count / table.bucket_count >= table.load_factor) table.grow();
}

template <class Table>
void HASH_Delete(Table& table, const typename Table::key_type& key) {
  auto** link = table.find(key);
  require(*link, "HASH_Delete: key not in table");
  pool_delete(*table.entry_pool, std::exchange(*link, (*link)->next));
  table.entry_count--;
}

template <class Table, class PrintValue>
void HASH_Dump(const Table& table, PrintValue print_value) {
  fprintf(info_output_file, "size: %d \texpansion factor: %d \tentry count: %d \n", table.bucket_count,
          table.expansion_percent, table.entry_count);
  for (int bucket = 0; bucket < table.bucket_count; bucket++) {
    fprintf(info_output_file, "Bucket[%d]: %o\n", bucket, unsigned(uintptr_t(table.buckets[bucket])));
    for (auto* e = table.buckets[bucket]; e; e = e->next) {
      fprintf(info_output_file, "\t%u\t%d\t", unsigned(uintptr_t(e->key)), table.bucket_of(e->key));
      print_value(e->value);
      fputc('\n', info_output_file);
    }
  }
}

template <class Table>
void HASH_Dump_Stats(const Table& table) {
  std::vector<int> chain_lengths(table.bucket_count);
  for (int bucket = 0; bucket < table.bucket_count; bucket++)
    for (auto* e = table.buckets[bucket]; e; e = e->next) chain_lengths[bucket]++;
  HASH_Print_Profile(chain_lengths, table.entry_count, table.expansion_percent, table.load_factor);
}
