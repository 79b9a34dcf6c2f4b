// The steps that take a loop from the records of its statements to its pieces, and decide its fate: the screening, the
// dependence graph and the removal of unvectorisable edges from it, and the division into pieces. The generator of
// vector IL (generate/generator.h) replaces the loops that they leave attempted.
#pragma once

#include "p2vec/records/qloop_info.h"

// ---- Once for the routine, in this order

// Replaces the depth-first order of the blocks by one that follows the source lines where it has the choice, and drops
// the dominators and the loop nest built on the order it replaces.
void VEC_Number_Blocks();
// Moves the blocks of each loop together behind its header, keeping their order otherwise. It needs the loop nest.
void VEC_Keep_Loops_Together();
// Marks the loops whose shape, size or statements rule them out, and tells whether any remains.
bool VEC_Check_Loop_Structures();
// Finds each loop's invariants, its indexes and its length.
void VEC_Find_Loop_Indexes();
// Derives the length of each attempted loop, and the initial value and the increment of its indexes. It follows
// DERIV_Compute.
void DERIV_Compute_Loop_Sums();

// ---- For each attempted loop

// From the records of its statements to its pieces. The loop's statement list must exist.
void VEC_Analyse_Loop(QLOOP* loop);

void VEC_Dependence_Analysis(QLOOP* loop);
void VEC_Recognize_Idioms(QLOOP* loop);
void VEC_Exchange_Statements(QLOOP* loop);
// Tells the user about the unvectorisable edges that remain.
void VEC_Report_Dependences(QLOOP* loop);

void PACKED_Stencil_Screen(QLOOP* loop);
// Divides the loop into vector and scalar pieces.
void VEC_Partial_Vectorize(QLOOP* loop);
// The values that the piece takes from the rest of the loop and hands to it. Counts the iteration counts of inner loops
// among them, which cost nothing to pass; gives the piece's last statement.
VSTAT* PLOOP_Compute_Temp_Sets(QLOOP* loop, PLOOP* ploop, int* inner_len_in, int* inner_len_out);
// Marks the accesses of an inner loop that are the same in each iteration of the loop around it.
void VEC_Move_Out_Vmem(QLOOP* inner);
// Finds the values that pass from piece to piece.
void VEC_Work_Area_Demand(QLOOP* loop);
// Also sets `estimated_count`.
int64_t VEC_Estimate_Count(QLOOP* loop);
void PACKED_Check_Loop(QLOOP* loop);
// Which temps of the loop differ between the two halves of a packed element: their packed classes.
void PACKED_Mask_Analysis(QLOOP* loop);
void PACKED_Stencil_Confirm(QLOOP* loop);
// After the nest is replaced.
void PACKED_Stencil_Forward_Copies(QLOOP* loop);

// ---- What the generator asks of the analysis

// Whether the blocks of the loop, and of each loop in it, follow one another in the order from its header to its latch.
bool VEC_Blocks_Stand_Together(const QLOOP* loop);
// Whether the statement accesses the same place in every iteration, however its address is computed.
bool VDIS_Vstat_Invariant(const QLOOP* loop, const VSTAT* vstat);
// Types the updates of the loop's indexes and marks its accesses through work vectors, afresh.
void VEC_Index_Reset(QLOOP* loop);
void VEC_Mark_Work_Vector_Stats(QLOOP* loop);
