// The code generator's named pools. Each is released by the unit that fills it.
#pragma once

#include "util/fatal.h"
#include "util/pool.h"

constexpr const char* P3MEM_NO_ALLOC = "p3mem_No_Alloc called.";
constexpr const char* P3MEM_NO_REALLOC = "p3mem_No_Realloc called.";
constexpr const char* P3MEM_NO_FREE = "p3mem_No_Free called.";

constexpr pool_rules P3MEM_FIXED_BLOCKS{false, P3MEM_NO_REALLOC, P3MEM_NO_FREE};
constexpr pool_rules P3MEM_GROWING_BLOCKS{false, nullptr, P3MEM_NO_FREE};
constexpr pool_rules P3MEM_REUSED_CELLS{true, P3MEM_NO_REALLOC, nullptr};

inline pool_record P3MEM_Code_Pool_A(FREE_LIST_POOL);         // for the whole process: statement and register sets
inline pool_record P3MEM_Work_Pool(FREE_LIST_POOL);           // priority heaps and DAG lists
inline pool_record P3MEM_Scheduler_Pool(FREE_LIST_POOL);      // the scheduler's heaps, queues and list cells
inline pool_record P3MEM_Pool_B(P3MEM_FIXED_BLOCKS);          // routine set-up and the flow graph
inline pool_record P3MEM_Pool_C(P3MEM_FIXED_BLOCKS);          // trace compensation
inline pool_record P3MEM_List_Cell_Pool(P3MEM_REUSED_CELLS);  // statement lists
inline pool_record P3MEM_Routine_Pool(P3MEM_GROWING_BLOCKS);  // mi lists of the routine
inline pool_record P3MEM_Mi_Pool(P3MEM_FIXED_BLOCKS);         // the mis of the routine
inline pool_record P3MEM_Trace_Pool(P3MEM_GROWING_BLOCKS);    // mi lists of the trace
inline pool_record P3MEM_Routine_Temp_Set_Pool(P3MEM_FIXED_BLOCKS);
inline pool_record P3MEM_Trace_Temp_Set_Pool(P3MEM_FIXED_BLOCKS);
inline pool_record P3MEM_Vn_Table_Pool(P3MEM_GROWING_BLOCKS);  // the value-node numbering table
inline pool_record P3MEM_Fixed_Cell_Pool(P3MEM_FIXED_BLOCKS);  // list cells that are never freed
// Interfaces that no container is bound to still forward to pools of their own.
inline pool_record P3MEM_Spare_Pool_14(P3MEM_GROWING_BLOCKS);
inline pool_record P3MEM_Spare_Pool_25(P3MEM_GROWING_BLOCKS);
inline pool_record P3MEM_Spare_Pool_26(P3MEM_FIXED_BLOCKS);
inline pool_record P3MEM_Spare_Pool_28(P3MEM_GROWING_BLOCKS);
inline pool_record P3MEM_Spare_Pool_29(P3MEM_GROWING_BLOCKS);
inline pool_record P3MEM_Spare_Pool_37(FREE_LIST_POOL);
inline pool_record P3MEM_Spare_Pool_38(FREE_LIST_POOL);
inline pool_record P3MEM_Spare_Pool_39(FREE_LIST_POOL);

// The operations of the pools by name, for a container that is handed them one by one. Each forwards to its pool
// with the byte counts as they are.
inline void* P3MEM_Alloc_Code_Pool_A(size_t bytes) { return pool_alloc(P3MEM_Code_Pool_A, bytes); }
inline void* P3MEM_Realloc_Code_Pool_A(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc(P3MEM_Code_Pool_A, block, old_bytes, new_bytes);
}
inline void P3MEM_Free_Code_Pool_A(void* block, size_t bytes) { pool_free(P3MEM_Code_Pool_A, block, bytes); }
inline void* P3MEM_Alloc_Pool_B(size_t bytes) { return pool_alloc_nofree(P3MEM_Pool_B, bytes); }
inline void* P3MEM_Alloc_Pool_C(size_t bytes) { return pool_alloc_nofree(P3MEM_Pool_C, bytes); }
inline void* P3MEM_Alloc_List_Cell(size_t bytes) { return pool_alloc(P3MEM_List_Cell_Pool, bytes); }
inline void* P3MEM_Alloc_Routine_Pool(size_t bytes) { return pool_alloc_nofree(P3MEM_Routine_Pool, bytes); }
inline void* P3MEM_Realloc_Routine_Pool(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc_nofree(P3MEM_Routine_Pool, block, old_bytes, new_bytes);
}
inline void* P3MEM_Alloc_Trace_Pool(size_t bytes) { return pool_alloc_nofree(P3MEM_Trace_Pool, bytes); }
inline void* P3MEM_Realloc_Trace_Pool(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc_nofree(P3MEM_Trace_Pool, block, old_bytes, new_bytes);
}
// Pool D: the scheduler's pool of the trace.
inline void* P3MEM_Alloc_Pool_D(size_t bytes) { return pool_alloc(P3MEM_Scheduler_Pool, bytes); }
inline void* P3MEM_Realloc_Pool_D(void* block, size_t old_bytes, size_t new_bytes) {
  return pool_realloc(P3MEM_Scheduler_Pool, block, old_bytes, new_bytes);
}
inline void* P3MEM_Alloc_Vn_Table(size_t bytes) { return pool_alloc_nofree(P3MEM_Vn_Table_Pool, bytes); }

// The stubs of the operations that a pool does not offer; one of each serves every pool.
[[noreturn]] inline void* p3mem_No_Alloc(size_t) { internal_error(P3MEM_NO_ALLOC); }
[[noreturn]] inline void* p3mem_No_Realloc(void*, size_t, size_t) { internal_error(P3MEM_NO_REALLOC); }
[[noreturn]] inline void p3mem_No_Free(void*, size_t) { internal_error(P3MEM_NO_FREE); }

// The numbered interfaces, each the triple of operations that a container is handed; `pool` is null for those whose
// operations are all stubs.
struct p3mem_interface {
  void* (*alloc)(size_t bytes);
  void* (*realloc)(void* block, size_t old_bytes, size_t new_bytes);
  void (*free)(void* block, size_t bytes);
  pool_record* pool;
};

constexpr int P3MEM_INTERFACE_COUNT = 41;
// Indexed by the interface's number; entry 0 is unused.
extern const p3mem_interface P3MEM_interfaces[P3MEM_INTERFACE_COUNT + 1];
