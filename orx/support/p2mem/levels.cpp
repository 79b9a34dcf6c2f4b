#include "p2mem/levels.h"

#include <initializer_list>

#include "p2mem/p2mem.h"

compilation_stage PHASE2_compilation_stage = STAGE_NOT_STARTED;
pool_level current_pool_level = NO_LEVEL;
pool_record level_pools[LEVEL_COUNT] = {pool_record(FREE_LIST_POOL), pool_record(FREE_LIST_POOL)};
pool_record stat_pools[LEVEL_COUNT] = {pool_record(FREE_LIST_POOL), pool_record(FREE_LIST_POOL)};
pool_record symbol_pools[LEVEL_COUNT];

static void release_pools_of(pool_level level) {
  if (level == ROUTINE_LEVEL) {
    pool_release(BBLOCK_number_table_pool);
    pool_release(STAT_number_table_pool);
    pool_release(TEMP_number_table_pool);
  }
  pool_release(level_pools[level]);
  pool_release(stat_pools[level]);
  pool_release(symbol_pools[level]);
}

void p2mem_begin_level(pool_level level) {
  PHASE2_compilation_stage = level == ROUTINE_LEVEL ? STAGE_IN_ROUTINE : STAGE_IN_MODULE;
  current_pool_level = level;
  // The level's pools start empty, whatever an earlier level of the same depth left in them.
  pool_init(symbol_pools[level]);
  pool_rewind(symbol_pools[level]);
  for (pool_record* pool : {&level_pools[level], &stat_pools[level]}) {
    pool_init(*pool);
    pool_reset(*pool);
  }
  if (level != ROUTINE_LEVEL) return;
  for (pool_record* pool : {&TEMP_number_table_pool, &STAT_number_table_pool, &BBLOCK_number_table_pool}) {
    pool_init(*pool);
    pool_rewind(*pool);
  }
}

void p2mem_end_level() {
  release_pools_of(current_pool_level);
  bool ends_routine = current_pool_level == ROUTINE_LEVEL;
  PHASE2_compilation_stage = ends_routine ? STAGE_IN_MODULE : STAGE_BETWEEN_MODULES;
  current_pool_level = ends_routine ? MODULE_LEVEL : NO_LEVEL;
}

void PHASE2_Enter_Module_Level() {
  PHASE2_compilation_stage = STAGE_ESCAPED_TO_MODULE;
  current_pool_level = MODULE_LEVEL;
}

void PHASE2_Enter_Routine_Level() {
  PHASE2_compilation_stage = STAGE_IN_ROUTINE;
  current_pool_level = ROUTINE_LEVEL;
}
