// The vectoriser's memory. All of it is released at the end of the phase.
#pragma once

#include "p2mem/p2mem.h"

// Records that last for the routine: QLOOP_INFO, INDEX_INFO, VBLOCK_INFO.
inline pool_record VEC_loop_record_pool;
// Records that last for one attempted nest: statements, temps, dependences, pieces, work vectors and mask edges.
inline pool_record VEC_per_loop_pool;
// Both are rewound before each nest. The first is the dependence analysis's.
inline pool_record VEC_dependence_pool;
inline pool_record VEC_scratch_pool;

// These four and TEMP_vec_set_pool. No block keeps a VBLOCK_INFO across either call.
void VEC_Begin_Pools();
void VEC_End_Pools();
