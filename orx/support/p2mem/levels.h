// The two levels of compilation, module and routine, and the pools that are bound to them.
#pragma once

#include "util/pool.h"

enum pool_level { NO_LEVEL = -1, MODULE_LEVEL = 0, ROUTINE_LEVEL = 1 };
constexpr int LEVEL_COUNT = 2;

enum compilation_stage {
  STAGE_NOT_STARTED,
  STAGE_ENDED,
  STAGE_BETWEEN_MODULES,
  STAGE_IN_MODULE,
  STAGE_IN_ROUTINE,
  STAGE_ESCAPED_TO_MODULE,  // a routine is open, but the module level is current
};

extern compilation_stage PHASE2_compilation_stage;

// The level of both the pools and the symbol table: new records belong to it.
extern pool_level current_pool_level;

// Blocks, edges, lists and loops; freed records are reused.
extern pool_record level_pools[LEVEL_COUNT];
// Statements, their operations and the operations' arrays, apart from the rest: a walk over a long routine's statements
// then reads them from a few dense chunks rather than from between the records of everything else made meanwhile.
extern pool_record stat_pools[LEVEL_COUNT];
// Symbols, names, temps and constants.
extern pool_record symbol_pools[LEVEL_COUNT];

inline pool_record& current_level_pool() { return level_pools[current_pool_level]; }
inline pool_record& current_stat_pool() { return stat_pools[current_pool_level]; }
inline pool_record& current_symbol_pool() { return symbol_pools[current_pool_level]; }
// The list cells of the flow graph come from the current level's pool and go back to it.
inline void* P2MEM_Alloc_Cell(size_t bytes) { return current_level_pool().allocate(bytes); }
inline void P2MEM_Free_Cell(void* cell, size_t bytes) { current_level_pool().free(cell, bytes); }

// Makes `level` current, with empty pools; the routine level includes the numbering tables' pools.
void p2mem_begin_level(pool_level level);
// Releases the pools of the current level and makes the enclosing one current.
void p2mem_end_level();

// Bracket module-level work while a routine is open.
void PHASE2_Enter_Module_Level();
void PHASE2_Enter_Routine_Level();

// Makes the module level current for a C++ scope, whichever level was.
class module_level_scope {
 public:
  module_level_scope() : was_in_routine(current_pool_level == ROUTINE_LEVEL) {
    if (was_in_routine) PHASE2_Enter_Module_Level();
  }
  module_level_scope(const module_level_scope&) = delete;
  ~module_level_scope() {
    if (was_in_routine) PHASE2_Enter_Routine_Level();
  }

 private:
  bool was_in_routine;
};
