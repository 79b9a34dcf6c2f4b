// The code generator's named pools. Each is released by the unit that fills it.
#pragma once

#include "util/pool.h"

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
