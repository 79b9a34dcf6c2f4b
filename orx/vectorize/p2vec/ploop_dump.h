// Shows, on standard error, how a loop is divided. Only the first two are called: the rest are for a debugger.
#pragma once

#include "p2vec/qloop_info.h"

void PLOOP_Print_Cost(const PLOOP* ploop, int crossing_values, int fixed_accesses, int operations);
void PLOOP_Print_Lines(const PLOOP* ploop);

void SPL_Print_Line(const QLOOP* loop);
void PLOOP_Dump_All(const QLOOP* loop);
void TEMP_Set_Print(const bit_set* temps);
void Unvec_If_Print(const VSTAT* branch);
