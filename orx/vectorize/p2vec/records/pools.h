// The vectoriser's memory. All of it is released at the end of the phase.
#pragma once

#include "p2mem/p2mem.h"

struct vectoriser_pools {
  // Records that last for the routine: QLOOP_INFO, INDEX_INFO, VBLOCK_INFO.
  pool_record loop_record;
  // Records that last for one attempted nest: statements, temps, dependences, pieces, work vectors and mask edges.
  pool_record per_loop;
  // Both are rewound before each nest. The first is the dependence analysis's.
  pool_record dependence;
  pool_record scratch;
  // The candidates of idiom recognition, for one call of it: opened, emptied and released there.
  pool_record recognition;
};

vectoriser_pools& VEC_Pools();

// These four and TEMP_vec_set_pool. No block keeps a VBLOCK_INFO across either call.
void VEC_Begin_Pools();
void VEC_End_Pools();
