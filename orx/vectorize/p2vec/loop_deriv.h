// Derivations as seen from inside one loop. They are valid from DERIV_Compute to DERIV_Release_Pools.
#pragma once

#include "disamb/deriv.h"
#include "il/qloop.h"

// The value that `use` reads, over what holds at the start of an iteration. A TEMP factor is an invariant, or an index
// before its addition; a TDEF factor is a load that the loop cannot change. Null when there is no such form. The
// result lasts until DERIV_Release_Pools, like that of the next.
SUM* DERIV_Compute_Arith(const TUSE* use, const QLOOP* loop);
// Of a value that is no temp.
SUM* DERIV_Copy_To_Permanent(const VALUE* value);

// These append to `block` copies of the loop's statements that compute a value for which DERIV_Compute_Arith has a
// form, and return its temp. The copies read each index as `Index_Temp`, which must then hold the value that the index
// has at the start of an iteration.
VALUE* DERIV_Lookup_Reaching_Value(BBLOCK* block, const TUSE* use, const QLOOP* loop);
VALUE* DERIV_Rematerialize_Def(BBLOCK* block, TDEF* def, const QLOOP* loop);
