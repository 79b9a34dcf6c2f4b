// What the loop phases share beyond the nest itself, which is in il/qloop.h and comes from INFO_QLOOP_Compute.
#pragma once

#include "il/qloop.h"

// The LOOP_BEGIN in the loop's header, or null.
STAT* QLOOP_Find_Loop_Begin(const QLOOP* loop);

// An unlinked LOOP_BEGIN with the default directives, at the source position that best stands for the loop.
STAT* QLOOP_New_Loop_Begin(const QLOOP* loop);
