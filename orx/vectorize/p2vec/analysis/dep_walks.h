// The walks over a loop's blocks from which the dependence analysis is built.
//
// They work on the loop under analysis and share one set of visited blocks, which a walk does not enter and to which
// it adds; the analysis names the loop once and empties the set before each walk that must start afresh. The other
// sets are sets of statements.
#pragma once

#include "p2vec/records/qloop_info.h"

// Makes `loop` the loop under analysis, with a visited set from `pool`, until the next call.
void VEC_Dep_Walks_Enter(const QLOOP* loop, pool_record& pool);
// The visited set, emptied.
bit_set* VEC_Dep_Walk_Fresh_Visited();

// Whether one loop nested in the loop under analysis holds both blocks.
bool VEC_Same_Inner_Loop(const BBLOCK* a, const BBLOCK* b);

// Adds to `loads` the loads of `group` that a path from `start` meets before any store of the group; returns `loads`.
bit_set* VEC_Collect_Forward(BBLOCK* start, const bit_set* group, bit_set* loads);
// Adds to `stores` the stores of `group` that come last on a path to the end of `start`; returns `stores`. Sets
// `*reached_header` to 1 when some path from the header has none.
bit_set* VEC_Collect_Backward(BBLOCK* start, const bit_set* group, bit_set* stores, int* reached_header);
// Whether no path leads back from `start` to the header without passing a visited block.
bool VEC_No_Path_To_Header(BBLOCK* start);

// Adds what `start` reaches along the memory dependences of `deps` (its own) to `handled`, and those that it
// definitely meets in every iteration to `carried` as well. Returns `ok`, or 0 when one of the dependences is
// unvectorisable.
int VEC_Collect_Dep_Chain(STAT* start, const Chain<DEP_INFO>& deps, bit_set* handled, bit_set* carried, int ok);

// Whether `value` is invariant or computed, from such values, in `block` before `reference`.
bool VEC_Address_Defined_Before(const QLOOP* loop, const BBLOCK* block, const VSTAT* reference, const VALUE* value);

// Orders `to`, a definition of `temp`, after the nearest definitions of the temp back from `from` (`from` itself
// excluded when it is `to`), and after the reads in between. Starts from the visited set as it stands.
void VEC_Add_Temp_Dependences(VSTAT* from, const VTEMP_INFO* temp, VSTAT* to);
