// Pools: records are taken by bumping a pointer and die together when their pool is released.
// No destructor ever runs, so pooled records hold no standard container.
#pragma once

#include <cstddef>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

#include "util/poison.h"

// What containers that are bound to a pool may do with it.
struct pool_rules {
  bool uses_free_lists = false;
  const char* no_realloc = nullptr;  // when set, the internal error for growing a block
  const char* no_free = nullptr;     // when set, the internal error for freeing one
};

constexpr pool_rules BUMP_POOL{};
constexpr pool_rules FREE_LIST_POOL{true};

struct pool_chunk;

struct pool_record {
  static constexpr size_t GRANULE = 8;
  static constexpr size_t LARGEST_SMALL_BLOCK = 128;  // each size up to it has a free list of its own
  // List k - 1 holds blocks of 4 x k bytes; with a granule of 8 only every second one is used.
  static constexpr size_t SMALL_LIST_UNIT = 4;
  static constexpr int SMALL_FREE_LISTS = LARGEST_SMALL_BLOCK / SMALL_LIST_UNIT;
  // List j holds blocks of 2^(8 + j) bytes, 256 to 2^31. A larger block is on none: it is bumped and left behind.
  static constexpr size_t SMALLEST_LARGE_CLASS = 2 * LARGEST_SMALL_BLOCK;
  static constexpr int LARGE_FREE_LISTS = 24;

  constexpr explicit pool_record(pool_rules rules = BUMP_POOL) : rules(rules) {}
  pool_record(const pool_record&) = delete;

  // The container interface; each follows the pool's rules.
  inline void* allocate(size_t bytes);
  void* reallocate(void* block, size_t old_bytes, size_t new_bytes);
  void free(void* block, size_t bytes);

  pool_rules rules;
  size_t chunk_size = 0;
  pool_chunk* first_chunk = nullptr;
  pool_chunk* current_chunk = nullptr;
  char* top = nullptr;
  char* limit = nullptr;
  void* small_free_lists[SMALL_FREE_LISTS] = {};
  void* large_free_lists[LARGE_FREE_LISTS] = {};
};

struct pool_mark_record {
  pool_chunk* chunk = nullptr;  // null: the start of the pool
  char* top = nullptr;
};

// A new or released pool is empty and ready for use; pool_init only chooses its chunk size (0: as small as will do).
void pool_init(pool_record& pool, size_t chunk_size = 0);
void pool_release(pool_record& pool);

// These keep the chunks for reuse. Listed free blocks may lie above the new top, so all of them empty the free lists.
// Returns the new top, null for a pool without chunks.
char* pool_rewind(pool_record& pool);
// A rewind, for a pool whose free lists must be empty afterwards: as every rewind leaves them.
void pool_reset(pool_record& pool);
void pool_save_mark(const pool_record& pool, pool_mark_record* mark);
void pool_restore_mark(pool_record& pool, const pool_mark_record& mark);

// `bytes` is already a multiple of the granule; no free list is looked at.
void* pool_bump_alloc(pool_record& pool, size_t bytes);
// The size class of a rounded request over the largest small block: the next power of two, at least 256, and the head
// of its free list when `list_head` is set (null above the largest listed class).
size_t pool_large_class(pool_record& pool, size_t rounded_bytes, void*** list_head = nullptr);
void* pool_alloc(pool_record& pool, size_t bytes);
void* pool_realloc(pool_record& pool, void* block, size_t old_bytes, size_t new_bytes);
void pool_free(pool_record& pool, void* block, size_t bytes);
void* pool_alloc_nofree(pool_record& pool, size_t bytes);
void* pool_realloc_nofree(pool_record& pool, void* block, size_t old_bytes, size_t new_bytes);

// Every record of the back end comes through here, so the common cases, a bump within the current chunk or a pop from
// the free list of a small size, are decided inline; they give the same blocks as pool_alloc and pool_alloc_nofree.
inline void* pool_record::allocate(size_t bytes) {
  const size_t rounded = bytes <= GRANULE ? GRANULE : (bytes + GRANULE - 1) & ~(GRANULE - 1);
  if (rules.uses_free_lists) {
    if (rounded > LARGEST_SMALL_BLOCK) return pool_alloc(*this, bytes);
    void*& list = small_free_lists[rounded / SMALL_LIST_UNIT - 1];
    if (list) {
      ASAN_UNPOISON_MEMORY_REGION(list, rounded);
      return std::exchange(list, *static_cast<void**>(list));
    }
  }
  if (size_t(limit - top) < rounded) return pool_alloc_nofree(*this, rounded);
  ASAN_UNPOISON_MEMORY_REGION(top, rounded);
  return std::exchange(top, top + rounded);
}

// A record, initialised as `T{arguments...}`.
template <class T, class... Arguments>
T* pool_new(pool_record& pool, Arguments&&... arguments) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= pool_record::GRANULE);
  return new (pool.allocate(sizeof(T))) T{std::forward<Arguments>(arguments)...};
}

// An array of zeroed or default elements.
template <class T>
T* pool_new_array(pool_record& pool, size_t count) {
  static_assert(std::is_trivially_destructible_v<T> && alignof(T) <= pool_record::GRANULE);
  T* array = static_cast<T*>(pool.allocate(count * sizeof(T)));
  for (size_t i = 0; i < count; i++) new (array + i) T{};
  return array;
}

// The array, possibly moved, with its new elements zeroed or default.
template <class T>
T* pool_grow_array(pool_record& pool, T* array, size_t old_count, size_t new_count) {
  if (!array) return pool_new_array<T>(pool, new_count);
  array = static_cast<T*>(pool.reallocate(array, old_count * sizeof(T), new_count * sizeof(T)));
  for (size_t i = old_count; i < new_count; i++) new (array + i) T{};
  return array;
}

template <class T>
void pool_delete(pool_record& pool, T* records, size_t count = 1) {
  pool.free(records, count * sizeof(T));
}

char* pool_strdup(pool_record& pool, std::string_view text);

// A pool that lives as long as a C++ scope.
struct scoped_pool : pool_record {
  using pool_record::pool_record;
  ~scoped_pool() { pool_release(*this); }
};
