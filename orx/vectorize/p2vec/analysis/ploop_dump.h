// Shows, on standard error, how a loop is divided.
#pragma once

#include "p2vec/records/qloop_info.h"

void PLOOP_Print_Cost(const PLOOP* ploop, int crossing_values, int fixed_accesses, int operations);
void PLOOP_Print_Lines(const PLOOP* ploop);

// For use from a debugger.
void SPL_Print_Line(const QLOOP* loop);
void PLOOP_Dump_All(const QLOOP* loop);
void TEMP_Set_Print(const bit_set* temps);
void Unvec_If_Print(const VSTAT* vstat);

// An index update, or a no-op that is no fence.
bool VSTAT_Is_Passive(const VSTAT* vstat);
// Whether the statement only keeps the books of the loop: a passive one, or a fence that feeds nothing else in the
// piece; without a piece, in the one that holds the fence.
bool VSTAT_Is_Index_Like(const VSTAT* vstat, const PLOOP* ploop);
