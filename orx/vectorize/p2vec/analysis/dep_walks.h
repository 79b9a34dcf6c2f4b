// The walks over a loop's blocks from which the dependence analysis is built.
//
// `visited` is a set of blocks, which a walk does not enter and to which it adds. The others are sets of statements.
#pragma once

#include "p2vec/records/qloop_info.h"

// Whether one loop nested in `loop` holds both blocks.
bool VEC_Same_Inner_Loop(const QLOOP* loop, const BBLOCK* a, const BBLOCK* b);

// Adds the loads of `group` that a path from `start` meets before any store of the group.
void VEC_Collect_Forward(const QLOOP* loop, BBLOCK* start, const bit_set* group, bit_set* loads, bit_set* visited);
// Adds the stores of `group` that come last on a path to the end of `start`. Tells whether some path from the header
// has none.
bool VEC_Collect_Backward(const QLOOP* loop, BBLOCK* start, const bit_set* group, bit_set* stores, bit_set* visited);
bool VEC_No_Path_To_Header(const QLOOP* loop, BBLOCK* start, bit_set* visited);

// Adds what `start` reaches along memory dependences to `handled`, and those that it definitely meets in every
// iteration to `group` as well. False when one of the dependences is unvectorisable.
bool VEC_Collect_Dep_Chain(STAT* start, bit_set* handled, bit_set* group);

// Whether `value` is invariant or computed, from such values, earlier in the block of `reference`.
bool VEC_Address_Defined_Before(const QLOOP* loop, const VSTAT* reference, const VALUE* value);

// Orders a definition of `temp` after the nearest earlier ones of the iteration, and after the reads in between.
void VEC_Add_Temp_Dependences(const QLOOP* loop, VSTAT* definer, const TEMP* temp);
