#include "util/pool.h"

#include <algorithm>
#include <cstring>

#include "util/fatal.h"
#include "util/page_heap.h"
#include "util/poison.h"

struct pool_chunk {
  size_t length;  // with this header
  pool_chunk* next;

  char* start() { return reinterpret_cast<char*>(this + 1); }
  char* end() { return reinterpret_cast<char*>(this) + length; }
};

namespace {

constexpr size_t GRANULE = pool_record::GRANULE;
constexpr size_t LARGEST_SMALL_BLOCK = pool_record::LARGEST_SMALL_BLOCK;

// A block of the class is kept on `list`, or on no list when that is null.
struct size_class {
  size_t bytes;
  void** list;
};

size_t in_granules(size_t bytes) { return std::max((bytes + GRANULE - 1) & ~(GRANULE - 1), GRANULE); }

size_class large_class_of(pool_record& pool, size_t bytes) {
  size_t class_bytes = pool_record::SMALLEST_LARGE_CLASS;
  for (void*& list : pool.large_free_lists) {
    if (class_bytes >= bytes) return {class_bytes, &list};
    class_bytes *= 2;
  }
  return {bytes, nullptr};
}

size_class class_of(pool_record& pool, size_t bytes) {
  bytes = in_granules(bytes);
  if (bytes > LARGEST_SMALL_BLOCK) return large_class_of(pool, bytes);
  return {bytes, &pool.small_free_lists[bytes / pool_record::SMALL_LIST_UNIT - 1]};
}

// Under the address sanitizer a chunk is poisoned above its top, and so are blocks that were given back or left behind
// by growing, whether or not the pool reuses them, so that a record is untouchable from the moment that its pool is
// rewound, released or done with it.
void poison(void* start, size_t bytes) { ASAN_POISON_MEMORY_REGION(start, bytes); }
void unpoison(void* start, size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(start, bytes); }

void poison_from(pool_chunk* chunk, char* top) {
  for (; chunk; chunk = chunk->next, top = chunk ? chunk->start() : nullptr) poison(top, chunk->end() - top);
}

void move_top(pool_record& pool, pool_chunk* chunk, char* top) {
  pool.current_chunk = chunk;
  pool.top = top;
  pool.limit = chunk ? chunk->end() : nullptr;
}

// Moves on to the next chunk with room for `bytes`; those in between stay unused until the pool is rewound.
void advance_to_chunk_for(pool_record& pool, size_t bytes) {
  pool_chunk** link = pool.current_chunk ? &pool.current_chunk->next : &pool.first_chunk;
  while (*link && size_t((*link)->end() - (*link)->start()) < bytes) link = &(*link)->next;
  if (!*link) {
    size_t length;
    void* area = PAGE_Alloc(sizeof(pool_chunk) + std::max(pool.chunk_size, bytes), &length);
    *link = new (area) pool_chunk{length, nullptr};
    poison((*link)->start(), (*link)->end() - (*link)->start());
  }
  move_top(pool, *link, (*link)->start());
}

bool resize_in_place(pool_record& pool, void* block, size_t old_bytes, size_t new_bytes) {
  char* start = static_cast<char*>(block);
  bool at_top = start + old_bytes == pool.top;
  if (at_top && size_t(pool.limit - start) >= new_bytes) {
    pool.top = start + new_bytes;
    if (new_bytes > old_bytes) unpoison(start + old_bytes, new_bytes - old_bytes);
  } else if (new_bytes > old_bytes) {
    return false;
  }
  if (new_bytes < old_bytes) poison(start + new_bytes, old_bytes - new_bytes);
  return true;
}

bool is_only_block(const pool_record& pool, void* block, size_t bytes) {
  return !pool.first_chunk->next && block == pool.first_chunk->start() && pool.first_chunk->start() + bytes == pool.top;
}

}  // namespace

void* pool_bump_alloc(pool_record& pool, size_t bytes) {
  if (size_t(pool.limit - pool.top) < bytes) advance_to_chunk_for(pool, bytes);
  unpoison(pool.top, bytes);
  return std::exchange(pool.top, pool.top + bytes);
}

size_t pool_large_class(pool_record& pool, size_t rounded_bytes, void*** list_head) {
  size_class large = large_class_of(pool, rounded_bytes);
  if (list_head) *list_head = large.list;
  return large.bytes;
}

// Chunks that the pool still holds go back to the page heap: some owners, test fixtures among them, initialise a pool
// again without releasing it first, and chunks lost instead would never be reused.
void pool_init(pool_record& pool, size_t chunk_size) {
  pool_release(pool);
  pool.chunk_size = chunk_size;
}

void pool_release(pool_record& pool) {
  while (pool_chunk* chunk = pool.first_chunk) {
    pool.first_chunk = chunk->next;
    PAGE_Free(chunk);
  }
  pool_rewind(pool);
}

char* pool_rewind(pool_record& pool) {
  pool_restore_mark(pool, {});
  return pool.top;
}

void pool_reset(pool_record& pool) { pool_rewind(pool); }

// A pool still at its start gives the empty mark, which stands for the start.
void pool_save_mark(const pool_record& pool, pool_mark_record* mark) {
  const bool at_start = !pool.first_chunk || pool.top == pool.first_chunk->start();
  *mark = at_start ? pool_mark_record{} : pool_mark_record{pool.current_chunk, pool.top};
}

void pool_restore_mark(pool_record& pool, const pool_mark_record& mark) {
  pool_chunk* chunk = mark.chunk ? mark.chunk : pool.first_chunk;
  char* top = mark.chunk ? mark.top : chunk ? chunk->start() : nullptr;
  poison_from(chunk, top);
  move_top(pool, chunk, top);
  std::fill(std::begin(pool.small_free_lists), std::end(pool.small_free_lists), nullptr);
  std::fill(std::begin(pool.large_free_lists), std::end(pool.large_free_lists), nullptr);
}

void* pool_alloc(pool_record& pool, size_t bytes) {
  size_class size = class_of(pool, bytes);
  if (!size.list || !*size.list) return pool_bump_alloc(pool, size.bytes);
  unpoison(*size.list, size.bytes);
  return std::exchange(*size.list, *static_cast<void**>(*size.list));
}

void pool_free(pool_record& pool, void* block, size_t bytes) {
  size_class size = class_of(pool, bytes);
  if (size.list) *static_cast<void**>(block) = std::exchange(*size.list, block);
  poison(block, size.bytes);
}

void* pool_realloc(pool_record& pool, void* block, size_t old_bytes, size_t new_bytes) {
  if (resize_in_place(pool, block, class_of(pool, old_bytes).bytes, class_of(pool, new_bytes).bytes)) return block;
  void* moved = memcpy(pool_alloc(pool, new_bytes), block, old_bytes);
  pool_free(pool, block, old_bytes);
  return moved;
}

void* pool_alloc_nofree(pool_record& pool, size_t bytes) { return pool_bump_alloc(pool, in_granules(bytes)); }

void* pool_realloc_nofree(pool_record& pool, void* block, size_t old_bytes, size_t new_bytes) {
  old_bytes = in_granules(old_bytes);
  new_bytes = in_granules(new_bytes);
  if (resize_in_place(pool, block, old_bytes, new_bytes)) return block;
  if (!is_only_block(pool, block, old_bytes)) {
    void* moved = memcpy(pool_bump_alloc(pool, new_bytes), block, old_bytes);
    poison(block, old_bytes);
    return moved;
  }

  size_t length;
  unpoison(pool.first_chunk->start(), pool.limit - pool.first_chunk->start());  // the heap copies the whole chunk
  auto* chunk = static_cast<pool_chunk*>(PAGE_Realloc(pool.first_chunk, sizeof(pool_chunk) + new_bytes, &length));
  chunk->length = length;
  pool.first_chunk = chunk;
  move_top(pool, chunk, chunk->start() + new_bytes);
  poison(pool.top, pool.limit - pool.top);
  return chunk->start();
}

void* pool_record::reallocate(void* block, size_t old_bytes, size_t new_bytes) {
  if (rules.no_realloc) internal_error(rules.no_realloc);
  return (rules.uses_free_lists ? pool_realloc : pool_realloc_nofree)(*this, block, old_bytes, new_bytes);
}

void pool_record::free(void* block, size_t bytes) {
  if (rules.no_free) internal_error(rules.no_free);
  if (rules.uses_free_lists)
    pool_free(*this, block, bytes);
  else
    poison(block, in_granules(bytes));
}

char* pool_strdup(pool_record& pool, std::string_view text) {
  char* copy = static_cast<char*>(pool.allocate(text.size() + 1));
  copy[text.copy(copy, text.size())] = '\0';
  return copy;
}
