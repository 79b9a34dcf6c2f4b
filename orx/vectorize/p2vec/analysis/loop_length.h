// How often a loop runs, as its closing test tells.
#pragma once

#include <optional>

#include "p2vec/records/qloop_info.h"

// The loop goes on while (the index, as the test sees it) `relation` `limit`. It runs at least once.
struct counting_test {
  INDEX_INFO* index;
  STAT* definition;  // between the index and the test, if any: see VEC_Index_Value_Of
  VALUE* limit;
  comparison_code relation;
  DTYPE dtype;     // in which the two are compared
  operand_type_code test_type;  // of the closing test's word
  int increments;  // that the index has had when it is first compared

  // Of the index, in one iteration; none when that is not a constant.
  std::optional<int64_t> step() const;
};

// How often a loop runs whose index starts at `init`, adds `step` (a constant; subtracts it when `subtract` is set)
// and is compared after each addition: the loop goes on while (index `comparison` `limit`). Both ends constant give a
// constant count; otherwise the count is a value of the program, or null when it is known only at run time. `exact`
// is cleared where the count cannot be trusted (the result is then of no use); `rewritten` is set where the count of
// a loop that runs from -(x - 1) up to 0 is x. A protected loop is entered only where its test holds on entry.
VALUE* VEC_Iteration_Count(INDEX_INFO* index, VALUE* init, VALUE* step, VALUE* limit, bool subtract, bool is_protected,
                           comparison_code comparison, bool& exact, bool& rewritten);

// The type that the loop's count is worked out in, `count` being the count where it is known before the loop: that of
// what the test reads, 64-bit signed for a pointer, 32-bit signed below 32 bits; 64-bit signed wherever the count may
// not fit a narrower type.
DTYPE VEC_Length_Dtype(const counting_test& test, const VALUE* count);

// None when the closing test does not compare an index with an invariant.
std::optional<counting_test> VEC_Counting_Test(const QLOOP* loop);

// Emits, before `before`, rp = (a - b + incr, and the marks of the loop at hand, + 1 when `plus_one` is set, negated
// when `sign` is '-') / incr: an assignment for the increment 1, a negation for -1.
void VLEN_Emit_Trip_Count(STAT* before, TEMP* rp, VALUE* a, VALUE* b, VALUE* incr, char sign, bool plus_one,
                          POSITION* position);

// Appends to `block` what makes `loop_length` the number of iterations, in `length_dtype`; or, in a packed loop, of
// pairs of them.
void VLEN_Compute_Loop_Length(BBLOCK* block, QLOOP* loop);
