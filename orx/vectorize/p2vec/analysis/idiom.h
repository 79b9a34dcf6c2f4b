// What the recognition of reductions and recurrences (vec_idiom.cpp) shares with that of searches
// (vec_idiom_maxmin.cpp).
#pragma once

#include <optional>
#include <vector>

#include "p2vec/records/qloop_info.h"

// A statement that hands a value to the next iteration, and the statements that the value passes on its way back.
struct IdiomCandidate {
  QLOOP* loop;
  VSTAT* head;
  DEP_INFO* start;              // from the head to the first member
  std::vector<VSTAT*> members;  // each reads the one before it; the last is the head, or the test of a search
  // Found on the walk: the comparison of a search, the block that it guards, and the negation or absolute value of the
  // compared value.
  VSTAT* if_vstat = nullptr;
  BBLOCK* assign_block = nullptr;
  VSTAT* abs_member = nullptr;

  VSTAT* first() const { return start->target; }
  bool is_in_memory() const { return OPER_Is_Store(head->oper()); }
};

// Fills `members` with the one path of values from the first member to the head, or to the test that guards the head;
// the test is then the candidate's `if_vstat`. False when there is no such path, or a statement on it is spoken for.
bool IDIOM_Walk_Chain(IdiomCandidate& candidate);
// Whether nothing but the candidate's own statements assigns its temp, or accesses its fixed place.
bool IDIOM_Owns_Variable(const IdiomCandidate& candidate);

// A copy, or a change of signedness.
bool IDIOM_Keeps_Value(const OPER* op);
// The one dependence of the statement, besides those on its operands' later definitions; when it is an ordered one
// into a reader of its value that is not carried.
DEP_INFO* IDIOM_Single_Order_Dep(const VSTAT* vstat);
// The select that takes `x > 0 ? x : -x` from this negation; or null. Anything but a negation is an internal error.
VSTAT* IDIOM_Abs_Select_Of_Neg(const VSTAT* negation);

// The screens of the test that the walk meets: what it compares, and the block that it guards, of which the head must
// be part.
bool IDIOM_Check_Compare(const QLOOP* loop, const VSTAT* test);
BBLOCK* IDIOM_Find_Assign_Block(const IdiomCandidate& candidate, const VSTAT* test);

// Records `if (x > m) m = x` and its kin, if the candidate is one.
bool IDIOM_Recognize_Search(IdiomCandidate& candidate);
// `if (x > high) high = x; else if (x < low) low = x`, block by block, once every candidate has been tried.
void IDIOM_Combine_Max_Min(QLOOP* loop);

// A select that chooses one of the values that it compares, or 1 or 0, by a strict comparison; whose value only one
// statement reads.
bool IDIOM_Check_Select(const VSTAT* select);
// Whether the statement defines one temp, and `reader` reads it as a step of a chain does: once, or twice as a select.
bool IDIOM_Head_Use_Check(const VSTAT* head, const VSTAT* reader);

// A select of the shared 32-bit 1 when its comparison holds, else 0.
bool IDIOM_Selects_One_Or_Zero(const OPER* select);
// How many times the operation reads the value.
int IDIOM_Reads_Of(const OPER* op, const VALUE* value);

// A shift to the left by a constant amount, short of the width.
bool IDIOM_Shift_Is_Multiply(const OPER* op);
// A shift that computes a subscript is part of an address, whatever else reads it.
bool IDIOM_Shift_Feeds_Load_Index(const VSTAT* shift);

// The members of a chain by what they do. The last two count the sums that subtract a term, and the products that
// divide by a factor.
struct IdiomCensus {
  int loads_a = 0, stores_a = 0, loads = 0, stores = 0, compares = 0, assigns = 0, negs = 0, adds = 0, fmuls = 0;
  int index_shifts = 0, imuls = 0, bitops_a = 0, bitops_b = 0, xors = 0, selects01 = 0, selects = 0, fabs = 0;
  int fmaxs = 0, fmins = 0;
  int subtractions = 0, divisions = 0;
};

// What the counts allow a chain to be.
enum idiom_family { IDIOM_NONE, IDIOM_SUM, IDIOM_PRODUCT, IDIOM_SELECT, IDIOM_ITERATION, IDIOM_BITOP, IDIOM_SEARCH };

// None when a member does what no idiom does.
std::optional<IdiomCensus> IDIOM_Take_Census(const IdiomCandidate& candidate);
idiom_family IDIOM_Census_Family(const IdiomCandidate& candidate, IdiomCensus census);
