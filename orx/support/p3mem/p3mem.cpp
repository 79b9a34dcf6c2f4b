#include "p3mem/p3mem.h"

namespace {

template <pool_record& POOL>
void* alloc_lists(size_t bytes) {
  return pool_alloc(POOL, bytes);
}
template <pool_record& POOL>
void* alloc_bump(size_t bytes) {
  return pool_alloc_nofree(POOL, bytes);
}
template <pool_record& POOL>
void* realloc_lists(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc(POOL, block, old_bytes, new_bytes);
}
template <pool_record& POOL>
void* realloc_grow(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc_nofree(POOL, block, old_bytes, new_bytes);
}
template <pool_record& POOL>
void free_lists(void* block, size_t bytes) {
  pool_free(POOL, block, bytes);
}

}  // namespace

#define ALLOC_LISTS(pool) alloc_lists<pool>
#define ALLOC_BUMP(pool) alloc_bump<pool>
#define ALLOC_STUB(pool) p3mem_No_Alloc
#define REALLOC_LISTS(pool) realloc_lists<pool>
#define REALLOC_GROW(pool) realloc_grow<pool>
#define REALLOC_STUB(pool) p3mem_No_Realloc
#define FREE_LISTS(pool) free_lists<pool>
#define FREE_STUB(pool) p3mem_No_Free
// Only an interface of stubs alone has a stub for its allocation.
#define POOL_LISTS(pool) &pool
#define POOL_BUMP(pool) &pool
#define POOL_STUB(pool) nullptr

const p3mem_interface P3MEM_interfaces[P3MEM_INTERFACE_COUNT + 1] = {
    {},
#define INTERFACE(number, alloc, realloc, free, pool) \
  {ALLOC_##alloc(pool), REALLOC_##realloc(pool), FREE_##free(pool), POOL_##alloc(pool)},
#include "p3mem/interfaces.def"
#undef INTERFACE
};
