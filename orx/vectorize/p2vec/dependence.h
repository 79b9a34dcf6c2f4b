// The dependence graph of a loop, and the steps that remove unvectorisable edges from it.
#pragma once

#include "p2vec/qloop_info.h"

// Replaces the depth-first order of the blocks by one that follows the source lines where it has the choice.
void VEC_Number_Blocks();
// Moves the blocks of each loop together behind its header, keeping their order otherwise. It needs the loop nest.
void VEC_Keep_Loops_Together();
// Whether the blocks of the loop, and of each loop in it, follow one another in the order from its header to its latch.
bool VEC_Blocks_Stand_Together(const QLOOP* loop);

void VEC_Dependence_Analysis(QLOOP* loop);
void VEC_Recognize_Idioms(QLOOP* loop);
void VEC_Exchange_Statements(QLOOP* loop);
// Tells the user about the unvectorisable edges that remain.
void VEC_Report_Dependences(QLOOP* loop);

// Whether the statement accesses the same place in every iteration, however its address is computed.
bool VDIS_Vstat_Invariant(const QLOOP* loop, const VSTAT* vstat);

// Derives the length of each attempted loop, and the initial value and the increment of its indexes. It follows
// DERIV_Compute.
void DERIV_Compute_Loop_Sums();
