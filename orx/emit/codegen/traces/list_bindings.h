// The code generator's lists come from three pools: the set-up pool of the routine's graph, the second pool of the
// trace and the list-cell pool, whose cells go back to its free list. Each binding takes the operations that make or
// drop cells to its own pool, so that a caller names the binding once rather than the pool at every call; the
// operations that neither make nor drop cells are the list library's own.
#pragma once

#include <utility>

#include "p3mem/p3mem.h"
#include "util/list.h"

struct list_binding {
  pool_record* pool;

#define POOL *pool
#define FREE_TO pool
#define LIST_BOUND(NAME, OPERATION, TAKES)                         \
  template <class... Args>                                         \
  decltype(auto) NAME(Args&&... args) const {                      \
    return OPERATION(std::forward<Args>(args)..., TAKES);          \
  }
#define LIST_BOUND_TYPED(NAME, OPERATION)                          \
  template <class T, class... Args>                                \
  decltype(auto) NAME(Args&&... args) const {                      \
    return OPERATION<T>(std::forward<Args>(args)..., *pool);       \
  }
#include "codegen/traces/list_bindings.def"
#undef LIST_BOUND_TYPED
#undef LIST_BOUND
#undef FREE_TO
#undef POOL
};

inline const list_binding TSCG_Setup_Lists{&P3MEM_Pool_B};
inline const list_binding TSCG_Trace2_Lists{&P3MEM_Pool_C};
inline const list_binding TSCG_Cell_Lists{&P3MEM_List_Cell_Pool};
