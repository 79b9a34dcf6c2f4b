// The memory that holds the work vectors of a divided loop.
#pragma once

#include "p2vec/records/qloop_info.h"

// The bytes of all the work vectors in memory, for one iteration.
int VWORK_Bytes_Per_Iteration(const QLOOP_INFO* info);
// Whether the loop counts on an area whose size is fixed at compile time.
bool VWORK_Is_Static_Only(const QLOOP_INFO* info);

// Each returns the block in which the code goes on. The code has the loop's position. The addresses of an area that
// is only ever static are set once, in `outer_pre_header`, that of the nest.
BBLOCK* VWORK_Setup(BBLOCK* block, QLOOP* loop, POSITION* position, BBLOCK* outer_pre_header);
BBLOCK* VWORK_Release(BBLOCK* block, QLOOP* loop, POSITION* position);
