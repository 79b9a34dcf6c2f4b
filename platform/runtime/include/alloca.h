/* Allocation in the caller's frame. */
#pragma once

#include <bits/common.h>

__BEGIN_DECLS

void* alloca(size_t);
#define alloca(size) __builtin_alloca(size)

__END_DECLS
