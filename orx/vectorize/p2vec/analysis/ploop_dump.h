// Shows, on standard error, how a loop is divided.
#pragma once

#include "p2vec/records/qloop_info.h"

void PLOOP_Print_Cost(const PLOOP* ploop, int crossing_values, int fixed_accesses, int operations);
void PLOOP_Print_Lines(const PLOOP* ploop);
