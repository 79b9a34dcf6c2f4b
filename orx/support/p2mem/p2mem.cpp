#include "p2mem/p2mem.h"

#include <initializer_list>

#include "util/bit_set.h"

#define GROWING(name) BUMP_POOL
#define FREE_LISTS(name) FREE_LIST_POOL
#define FIXED_LISTS(name) FREE_LIST_POOL
#define NO_FREE(name) (pool_rules{false, nullptr, "No free for " #name "."})
#define NO_REALLOC(name) (pool_rules{false, "No realloc for " #name ".", nullptr})
#define POOL(name, rules) pool_record name(rules(name));
#include "p2mem/pools.def"

namespace {
constexpr size_t SETS_PER_CHUNK = 100;
}

void p2mem_begin_TEMP_live_set_pool(int temp_count) {
  pool_init(TEMP_live_set_pool, SETS_PER_CHUNK * BITSET_Bytes_For(temp_count));
}
void p2mem_begin_BBLOCK_dom_set_pool(int bblock_count) {
  pool_init(BBLOCK_dom_set_pool, SETS_PER_CHUNK * BITSET_Bytes_For(bblock_count));
}
void p2mem_begin_BBLOCK_qloop_set_pool(int bblock_count) {
  pool_init(BBLOCK_qloop_set_pool, SETS_PER_CHUNK * BITSET_Bytes_For(bblock_count));
}
void p2mem_begin_TDEF_rtc_set_pool(int stat_count) {
  pool_init(TDEF_rtc_set_pool, SETS_PER_CHUNK * BITSET_Bytes_For(stat_count));
}
void p2mem_begin_TDU_work_pool() { pool_init(TDU_work_pool); }
void p2mem_begin_SEL_table_pool() {
  pool_init(SEL_table_pool);
  pool_rewind(SEL_table_pool);
}
void p2mem_begin_TDU_table_pool() {
  pool_init(TDU_table_pool);
  pool_rewind(TDU_table_pool);
}
void p2mem_begin_TDEF_defining_list_pool() { pool_init(TDEF_defining_list_pool); }
void p2mem_begin_TDEF_using_list_pool() { pool_init(TDEF_using_list_pool); }

void p2mem_end_TEMP_live_set_pool() { pool_release(TEMP_live_set_pool); }
void p2mem_end_BBLOCK_dom_set_pool() { pool_release(BBLOCK_dom_set_pool); }
void p2mem_end_BBLOCK_qloop_set_pool() { pool_release(BBLOCK_qloop_set_pool); }
void p2mem_end_TDEF_rtc_set_pool() { pool_release(TDEF_rtc_set_pool); }
void p2mem_end_TDU_work_pool() { pool_release(TDU_work_pool); }
void p2mem_end_SEL_table_pool() { pool_release(SEL_table_pool); }
void p2mem_end_TDU_table_pool() { pool_release(TDU_table_pool); }
void p2mem_end_TDEF_defining_list_pool() { pool_release(TDEF_defining_list_pool); }
void p2mem_end_TDEF_using_list_pool() { pool_release(TDEF_using_list_pool); }

void p2mem_begin_analysis_pools(int temp_count, int bblock_count, int stat_count) {
  p2mem_end_analysis_pools();
  p2mem_begin_TEMP_live_set_pool(temp_count);
  p2mem_begin_BBLOCK_dom_set_pool(bblock_count);
  p2mem_begin_BBLOCK_qloop_set_pool(bblock_count);
  p2mem_begin_TDEF_rtc_set_pool(stat_count);
  p2mem_begin_TDU_work_pool();
  p2mem_begin_SEL_table_pool();
  p2mem_begin_TDU_table_pool();
  p2mem_begin_TDEF_defining_list_pool();
  p2mem_begin_TDEF_using_list_pool();
}

void p2mem_end_analysis_pools() {
  p2mem_end_TDEF_using_list_pool();
  p2mem_end_TDEF_defining_list_pool();
  p2mem_end_TDU_table_pool();
  p2mem_end_SEL_table_pool();
  p2mem_end_TDU_work_pool();
  p2mem_end_TDEF_rtc_set_pool();
  p2mem_end_BBLOCK_qloop_set_pool();
  p2mem_end_BBLOCK_dom_set_pool();
  p2mem_end_TEMP_live_set_pool();
}

void p2mem_release_def_use_pools() {
  for (pool_record* pool :
       {&TDEF_using_list_pool, &TDEF_defining_list_pool, &TDU_table_pool, &TDU_work_pool, &TDEF_rtc_set_pool})
    pool_release(*pool);
}

void p2mem_release_dominator_pool() { pool_release(BBLOCK_dom_set_pool); }

void p2mem_begin_derivation_pools() {
  for (pool_record* pool : {&DERIV_pool, &DERIV_scratch_pool}) {
    pool_init(*pool);
    pool_rewind(*pool);
  }
}

void p2mem_end_derivation_pools() {
  pool_release(DERIV_scratch_pool);
  pool_release(DERIV_pool);
}
