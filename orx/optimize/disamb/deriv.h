// Derivations: integer values and addresses as linear forms over the definitions that cannot be looked through.
//
//   run_phase(PHASE_DERIVOP_Insert_Fences);
//   DerivationPools pools;
//   run_phase(PHASE_DERIV_Compute);
//   run_phase(PHASE_DERIVOP_Remove_Fences);
//   ... the phase that reads op->derivation() ...
//
// A fence makes what a temp holds on entering an iteration a definition of its own. Once the fences are gone, the
// factors still tell quantities apart, but their TDEFs are dead.
//
// Conversions between 32 and 64 bits count as keeping the value, so a form is exact only modulo 2^32.
#pragma once

#include <functional>

#include "diophantine/diophantine.h"
#include "disamb/derivation.h"
#include "il/flow_graph.h"
#include "util/grouped_lists.h"

// Set by the callers, and never reset here.
inline bool DERIV_use_assertions = false;     // give each block the facts that its assertions state
inline bool DERIV_disamb_by_context = false;  // becomes DIS_compare_contexts
inline bool DERIV_disamb_by_range = false;    // becomes DIS_compare_subscripts
inline bool DERIV_for_vectorizer = false;     // DERIV_Compute leaves DERIV_Release_Pools to its caller
inline bool DERIVOP_keep_live_temps = false;  // DERIVOP_Remove_Fences leaves LT_Compute valid

// Keeps the derivation pools open. When they close, the derivation of every operation is marked as removed.
struct DerivationPools {
  DerivationPools();
  ~DerivationPools();
  DerivationPools(const DerivationPools&) = delete;
};

// ---- From DERIV_Compute to DERIV_Release_Pools. A result may be in DERIV_scratch_pool or DERIV_tdef_pool: copy one
// that is to last.

SUM* DERIV_Of_Tdef(TDEF* def);
// Of a use that these definitions reach.
SUM* DERIV_Of_Tdefs(Span<TDEF*> defs);
// A temp that nothing defines, such as the frame pointer, is a factor of its own.
SUM* DERIV_Of_Tuse(const TUSE* use);
SUM* DERIV_Of_Operand(const STAT* stat, VALUE* value);
// Of an integer constant or a load-time constant.
SUM* DERIV_Value(const VALUE* value);
// The same, kept in the derivation pool, where it outlives the scratch sums.
SUM* DERIV_Copy_To_Permanent(const VALUE* value);

// Whether the operation is a copy, a conversion that keeps the value, or integer negation, addition, multiplication or
// left shift by a constant.
bool DERIV_Is_Linear(const OPER* op);
// The result of such an operation, in DERIV_scratch_pool. Null if `of_operand` gives null, or beyond the limits.
SUM* DERIV_Of_Operation(const OPER* op, const std::function<SUM*(VALUE*)>& of_operand);

// Some multiple of the stride, whatever the element number.
SUM* DERIV_Stride_Sum(const SUM* stride);

void DERIV_Release_Pools();

// ---- At any time

bool DERIV_Conv_Preserves_Value(operation_word conversion);
// The alignment that an access of `size` bytes is known to have.
int64_t DERIV_Reference_Align(const VAR* var, int64_t size, const SUM* address);

// ---- The steps of DERIV_Compute

void DERIV_Begin_Tdefs();
// Before a walk derives what reaches a use from this definition: the records that the derivation reads first.
void DERIV_Prefetch_Tdef(const TDEF* def);
// `assertions` are the routine's, under their blocks' numbers, each block's in order.
void DERIV_Build_Assertion_Contexts(const GroupedLists<const STAT*>& assertions);

inline bool DERIV_Is_Derived_Access(const OPER* op) { return OPER_Is_Memref(op) && !op->is(OP_VPFCH); }
