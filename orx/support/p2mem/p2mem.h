// The optimiser's named pools. A container is bound to one by being given the pool.
#pragma once

#include "util/fatal.h"
#include "util/pool.h"

#define POOL(name, rules) extern pool_record name;
#include "p2mem/pools.def"
#undef POOL

// Each pool's operations by name, for a container that is handed them one by one: p2mem_alloc_<pool>, and as the
// pool's rule has it p2mem_realloc_<pool> and p2mem_free_<pool>, or the stubs p2mem_no_realloc_<pool> and
// p2mem_no_free_<pool>, which stop with the pool's own error.
#define P2MEM_BUMP(name) \
  inline void* p2mem_alloc_##name(size_t bytes) { return pool_alloc_nofree(name, bytes); }
#define P2MEM_GROWING(name)                                                            \
  P2MEM_BUMP(name)                                                                     \
  inline void* p2mem_realloc_##name(void* block, size_t old_bytes, size_t new_bytes) { \
    return pool_realloc_nofree(name, block, old_bytes, new_bytes);                     \
  }
#define P2MEM_FIXED_LISTS(name)                                                     \
  inline void* p2mem_alloc_##name(size_t bytes) { return pool_alloc(name, bytes); } \
  inline void p2mem_free_##name(void* block, size_t bytes) { pool_free(name, block, bytes); }
#define P2MEM_FREE_LISTS(name)                                                         \
  P2MEM_FIXED_LISTS(name)                                                              \
  inline void* p2mem_realloc_##name(void* block, size_t old_bytes, size_t new_bytes) { \
    return pool_realloc(name, block, old_bytes, new_bytes);                            \
  }
#define P2MEM_NO_FREE(name) \
  P2MEM_BUMP(name)          \
  [[noreturn]] inline void p2mem_no_free_##name(void*, size_t) { internal_error(name.rules.no_free); }
#define P2MEM_NO_REALLOC(name) \
  P2MEM_BUMP(name)             \
  [[noreturn]] inline void* p2mem_no_realloc_##name(void*, size_t, size_t) { internal_error(name.rules.no_realloc); }
#define POOL(name, rules) P2MEM_##rules(name)
#include "p2mem/pools.def"
#undef POOL
#undef P2MEM_BUMP
#undef P2MEM_GROWING
#undef P2MEM_FREE_LISTS
#undef P2MEM_FIXED_LISTS
#undef P2MEM_NO_FREE
#undef P2MEM_NO_REALLOC

// Each opens one of the pools of the analyses, in this order; the set pools take chunks of a hundred sets over the
// numbers in use. Each release gives its pool back.
void p2mem_begin_TEMP_live_set_pool(int temp_count);
void p2mem_begin_BBLOCK_dom_set_pool(int bblock_count);
void p2mem_begin_BBLOCK_qloop_set_pool(int bblock_count);
void p2mem_begin_TDEF_rtc_set_pool(int stat_count);
void p2mem_begin_TDU_work_pool();
void p2mem_begin_SEL_table_pool();
void p2mem_begin_TDU_table_pool();
void p2mem_begin_TDEF_defining_list_pool();
void p2mem_begin_TDEF_using_list_pool();
void p2mem_end_TEMP_live_set_pool();
void p2mem_end_BBLOCK_dom_set_pool();
void p2mem_end_BBLOCK_qloop_set_pool();
void p2mem_end_TDEF_rtc_set_pool();
void p2mem_end_TDU_work_pool();
void p2mem_end_SEL_table_pool();
void p2mem_end_TDU_table_pool();
void p2mem_end_TDEF_defining_list_pool();
void p2mem_end_TDEF_using_list_pool();

// The pools of the analyses, which live for one routine's phase sequence: the nine above, opened in their order and
// released in the reverse one.
void p2mem_begin_analysis_pools(int temp_count, int bblock_count, int stat_count);
void p2mem_end_analysis_pools();
// Those of the records of definitions and uses, their lists and the reaching sets; and that of the dominator
// analyses' sets. Each may go once the analyses that live in it are lost.
void p2mem_release_def_use_pools();
void p2mem_release_dominator_pool();

// Derivations live from their computation to the end of the phase that reads them. The end releases the two pools in
// the reverse order of their opening.
void p2mem_begin_derivation_pools();
void p2mem_end_derivation_pools();
