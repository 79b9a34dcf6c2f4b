// In which iterations of a loop two memory references can touch the same storage.
//
// With u the first reference and g the second, DI_PRED_CARRIED says that u only ever meets g of a later iteration, and
// DI_SUCC_CARRIED that it only meets g of an earlier one. Whether they meet within an iteration is told apart from
// that.
#pragma once

#include <optional>
#include <string_view>

#include "diophantine/sum.h"
#include "p2vec/records/qloop_info.h"

struct VAR;

// ---- Addresses (vec_disamb.cpp)

// From the steadiest to the least.
enum VDIS_DE_Term_Kind { VDIS_TERM_INVARIANT, VDIS_TERM_INDEX, VDIS_TERM_COND_INDEX, VDIS_TERM_VARIANT };

VDIS_DE_Term_Kind VDIS_Term_Kind(const QLOOP* loop, const TERM* term);
bool VDIS_Sum_Invariant(const QLOOP* loop, const SUM* sum);
// The k for which x = k * y, for sums of at most one term besides the constant, which has one factor.
std::optional<int64_t> VDIS_Sum_Distance(const SUM* x, const SUM* y);

// Whether the programmer has written `ivdep` for the loop.
bool VDIS_Loop_Has_Ivdep(const QLOOP* loop);
// Whether `ivdep` overrides what is not known for certain.
bool VDIS_Strict_Ivdep(const QLOOP* loop);
// Fills the loop's `safe_loads`, which the tests below read.
void VDIS_Find_Safe_Loads(QLOOP* loop);

struct pair_answer {
  dep_mem_flags flags;
  bool VDIS_safe_loads = false;     // the two are one fixed place, which is found through safe loads
  bool VDIS_far_successor = false;  // DI_SUCC_CARRIED, over several iterations
  bool beyond_strip = false;        // they never meet within one unpacked strip
};

// The state of the SUM pair test: the blocks of the two references, which the caller names before each test, and what
// the last test found besides its answer, which each test clears first.
struct VDIS_Pair_Test_State {
  const BBLOCK* block_a = nullptr;
  const BBLOCK* block_b = nullptr;
  pair_answer found;

  // What the range test reads of the test in hand: how often the loop runs, the two access sizes, and whether the
  // pair is one that may lie far apart (indexed, with no conflict in an iteration).
  const VALUE* loop_length = nullptr;
  int64_t size_a = 0, size_b = 0;
  bool may_be_far = false;
};
extern VDIS_Pair_Test_State VDIS_pair_test;

// For two addresses, or two subscripts, `a` of the first reference and `b` of the second, of accesses of `size_a` and
// `size_b` (counted in the units of the sums).
dep_mem_flags VDIS_Sum_Pair_Test(QLOOP* loop, const SUM* a, const SUM* b, int64_t size_a, int64_t size_b);

// ---- Two references that move by strides (vec_carried.cpp)

// What is known of the sign of a stride that includes its cofactors. One that may be zero is unknown.
enum VDIS_Stride_Sign { VDIS_STRIDE_UNKNOWN, VDIS_STRIDE_POSITIVE, VDIS_STRIDE_NEGATIVE, VDIS_STRIDE_NONZERO };

// A constant, the step of the loop's counter, or a multiplier or extent of an array's descriptor, times a constant.
VDIS_Stride_Sign VDIS_Stride_Sign_Class(const QLOOP* loop, const SUM* stride);

// Whether two references of the test in hand, the first `distance` above the second in the first iteration, never
// meet while the loop runs. An absent stride is a reference that does not move. With a count that is not known, marks
// a successor that lies several strides away as far.
bool VDIS_Disjoint_By_Range(const SUM* distance, const SUM* stride_a, const SUM* stride_b);
// The one carried flag that says in which iterations the first reference meets the second.
dep_mem_flag VDIS_Carried_Direction(const SUM* stride_a, const SUM* stride_b, const SUM* distance,
                                    const SUM* scaled_stride, VDIS_Stride_Sign sign_class, bool shapes_agree);

// ---- Arrays that are described by a record of bounds and multipliers (vec_descriptor.cpp)

enum descriptor_verdict { DESCRIPTOR_NO_ANSWER, DESCRIPTOR_NEVER_MEET, DESCRIPTOR_NOT_CARRIED };

// Whether the factor is a multiplier or an extent, neither of which is zero in an array that has elements.
bool VDIS_Is_Descriptor_Factor(const DE_FACTOR* factor);
bool VDIS_Has_Multiplier(const SUM* sum);
// For two references that start `distance` apart and move by `stride`; the second for two that do not move.
descriptor_verdict VDIS_Descriptor_Test(const SUM* distance, const SUM* stride);
bool VDIS_Descriptor_Extent_Test(const SUM* distance);

// ---- Variables that a producer has made up, judged by their names (vec_work_names.cpp)

inline bool has_suffix(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

struct name_verdict {
  bool independent = false;
  bool complex_value = false;  // one of them is the storage of a complex number, which is treated as under `ivdep`
};

name_verdict VDIS_Name_Rules(const STAT* a, const STAT* b);
// Whether one may be reached through a temporary copy of the pointer that leads to the other.
bool VDIS_Temporary_Names_Match(const VAR* a, const VAR* b);

// ---- Statements (vec_ref_pair.cpp)

// What the subscripts of two references tell together: they meet only if all their subscripts do at once.
class dimension_verdict {
 public:
  // Takes the answer for the next subscript; false once the subscripts show that the two never meet.
  bool add(const pair_answer& r, bool nodep);
  dep_mem_flags verdict() const;
  bool beyond_strip() const { return beyond_strip_; }

 private:
  dep_mem_flags seen_;
  bool nodep_ = false;
  bool beyond_strip_ = false;
};

// The subscripts' verdict narrows the whole address's answer.
dep_mem_flags VDIS_Merge_Verdicts(dep_mem_flags dimensions, dep_mem_flags whole);

// `a` comes before `b`. May set their `safe_load` marks and the loop's `needs_whole_strips`.
dep_mem_flags VDIS_Reference_Pair_Test(const STAT* a, const STAT* b, QLOOP* loop);
// Between a memory access of the loop and a call, and between two calls. Only the calls are looked at: a call of a
// routine that is not an intrinsic with a vector form, or that passes its arguments in memory, may touch anything.
dep_mem_flags VDIS_Call_Memory_Test(const VSTAT* access, const VSTAT* call, const QLOOP* loop);
dep_mem_flags VDIS_Call_Pair_Test(const STAT* a, const STAT* b, const QLOOP* loop);
