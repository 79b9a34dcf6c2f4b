/* The heap, with its older aligned allocators. */
#pragma once

#include <bits/common.h>
#include <stdlib.h>

__BEGIN_DECLS

void* memalign(size_t, size_t);

__END_DECLS
