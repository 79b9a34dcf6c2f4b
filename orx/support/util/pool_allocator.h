// An allocator that takes a standard container's blocks from a pool, for a node-based table that a phase fills on
// every run: its nodes cost a bump or a pop from a free list rather than a trip through the C heap, and all of them go
// back at once with the pool. The pool must outlive the container and should keep free lists.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "util/pool.h"

template <class T>
struct pool_allocator {
  using value_type = T;

  explicit pool_allocator(pool_record& pool) : pool(&pool) {}
  template <class U>
  pool_allocator(const pool_allocator<U>& other) : pool(other.pool) {}

  T* allocate(size_t count) {
    static_assert(alignof(T) <= pool_record::GRANULE);
    return static_cast<T*>(pool->allocate(count * sizeof(T)));
  }
  void deallocate(T* block, size_t count) { pool->free(block, count * sizeof(T)); }

  template <class U>
  bool operator==(const pool_allocator<U>& other) const {
    return pool == other.pool;
  }
  template <class U>
  bool operator!=(const pool_allocator<U>& other) const {
    return pool != other.pool;
  }

  pool_record* pool;
};

// A hash table whose nodes and buckets come from a pool, made as `table{decltype(table)::allocator_type(pool)}`.
template <class Key, class Value>
using pool_hash_map =
    std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<Key>, pool_allocator<std::pair<const Key, Value>>>;
template <class Key>
using pool_hash_set = std::unordered_set<Key, std::hash<Key>, std::equal_to<Key>, pool_allocator<Key>>;
