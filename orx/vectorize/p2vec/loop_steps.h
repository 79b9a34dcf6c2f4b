// The steps that decide a loop's fate and replace it, other than the dependence analysis (dependence.h) and the
// generation of its body (generator.h).
#pragma once

#include "p2vec/qloop_info.h"

// ---- Once for the routine, in this order

// Marks the loops whose shape, size or statements rule them out, and tells whether any remains.
bool VEC_Check_Loop_Structures();
// Finds each loop's invariants, its indexes and its length.
void VEC_Find_Loop_Indexes();

// ---- For each attempted loop

// From the records of its statements to its pieces. The loop's statement list must exist.
void VEC_Analyse_Loop(QLOOP* loop);

void PACKED_Stencil_Screen(QLOOP* loop);
// Divides the loop into vector and scalar pieces.
void VEC_Partial_Vectorize(QLOOP* loop);
// Marks the accesses of an inner loop that are the same in each iteration of the loop around it.
void VEC_Move_Out_Vmem(QLOOP* inner);
// Finds the values that pass from piece to piece.
void VEC_Work_Area_Demand(QLOOP* loop);
// Also sets `estimated_count`.
int64_t VEC_Estimate_Count(QLOOP* loop);
void PACKED_Check_Loop(QLOOP* loop);
void PACKED_Stencil_Confirm(QLOOP* loop);

// Replaces the outermost attempted loops of the nest.
void VEC_Generate_Nest(QLOOP* loop);
void PACKED_Stencil_Forward_Copies(QLOOP* loop);

// ---- For the generator of a scalar piece that holds a vectorised loop

// Generates the loop between two new blocks, which nothing enters or leaves yet. It leaves the loop's own temp records
// attached.
bool VEC_Generate_Loop(QLOOP* loop, BBLOCK** first, BBLOCK** last);
// Types the updates of the loop's indexes and marks its accesses through work vectors, afresh.
void VEC_Index_Reset(QLOOP* loop);
void VEC_Mark_Work_Vector_Stats(QLOOP* loop);
// Ends `block` with a branch to `odd` when the packed loop has left an iteration over, else to `even`.
void VEC_Parity_Test(QLOOP* loop, BBLOCK* block, BBLOCK* odd, BBLOCK* even);

bool VEC_Has_Vob_Directive(const QLOOP* loop);
void VEC_Insert_Vobs(QLOOP* loop);
