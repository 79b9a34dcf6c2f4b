// What the recognition of reductions and recurrences (vec_idiom.cpp) shares with that of searches
// (vec_idiom_maxmin.cpp).
#pragma once

#include <vector>

#include "p2vec/records/qloop_info.h"

// A statement that hands a value to the next iteration, and the statements that the value passes on its way back.
struct IdiomCandidate {
  QLOOP* loop;
  VSTAT* head;
  DEP_INFO* start;              // from the head to the first member
  std::vector<VSTAT*> members;  // each reads the one before it; the last is the head, or the test of a search

  VSTAT* first() const { return start->target; }
  bool is_in_memory() const { return OPER_Is_Store(head->oper()); }
};

// Fills `members` with the one path of values from the first member to `goal`. False when there is no such path, or a
// statement on it is spoken for.
bool IDIOM_Walk_Chain(IdiomCandidate& candidate, VSTAT* goal);
// Whether nothing but the candidate's own statements assigns its temp, or accesses its fixed place.
bool IDIOM_Owns_Variable(const IdiomCandidate& candidate);

// A copy, or a change of signedness.
bool IDIOM_Keeps_Value(const OPER* op);
// The one dependence of the statement, besides those on its operands' later definitions; when it is an ordered one
// into a reader of its value that is not carried.
DEP_INFO* IDIOM_Single_Order_Dep(const VSTAT* vstat);
// The select that takes `x > 0 ? x : -x` from this negation; or null.
VSTAT* IDIOM_Abs_Select_Of_Neg(const VSTAT* negation);

// Records `if (x > m) m = x` and its kin, if the candidate is one.
bool IDIOM_Recognize_Search(IdiomCandidate& candidate);
// `if (x > high) high = x; else if (x < low) low = x`, once the second half has been recognised.
bool IDIOM_Recognize_Combined_Search(IdiomCandidate& candidate);
