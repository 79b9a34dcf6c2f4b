// The heap under the pools: blocks in multiples of 8 KiB, carved from system allocations of at least 64 KiB and never
// given back.
#pragma once

#include <cstddef>

void* PAGE_Alloc(size_t bytes, size_t* usable);
void* PAGE_Realloc(void* area, size_t bytes, size_t* usable);
void PAGE_Free(void* area);

// Whether `address` lies one block header before a page boundary.
bool PAGE_Is_Tail_Offset(const void* address);
