// The induction variables of the simple innermost loops, and what the phase sequence needs to know of the phases over
// them.
#pragma once

#include <algorithm>
#include <list>
#include <vector>

#include "analysis/loop_temps.h"
#include "const/temp_set.h"
#include "p2mem/p2mem.h"

// Whether the pointer is among the first `count` entries of the array.
template <class T>
bool Pointer_Array_Contains(T* const* array, int count, const T* pointer) {
  return std::find(array, array + count, pointer) != array + count;
}

// Set by a phase that changed something; the sequence clears it, and repeats the phase while it is set.
inline bool IVR_changed = false;

enum IVN_KIND {
  IVN_PRIMARY,    // steps itself, and ends the loop
  IVN_SECONDARY,  // computed from another and invariants
  IVN_ORPHANED,   // steps itself, and is not tested
  IVN_CLONE,      // computed from an orphaned one, and tested
};

struct IVN {
  IVN_KIND kind;
  TEMP* temp;
  STAT* incr;                   // computes it in the loop
  VALUE* incr_value = nullptr;  // the other operand of that, if it has two
  STAT* init = nullptr;         // outside the loop
  VALUE* init_value = nullptr;  // if that is a copy
  STAT* limit = nullptr;        // the loop's test, if it reads the temp
  VALUE* limit_value = nullptr;
  std::list<IVN> clones = {};
  std::list<IVN> secondaries = {};
};

// A record of the kind for the temp, with nothing found yet of how it is computed.
inline IVN IVN_New(IVN_KIND kind, TEMP* temp) { return IVN{kind, temp, nullptr}; }

// A loop without inner loops, whose only exit is the test that closes it.
struct CLOOP {
  // The statements are those of QLOOP_Stats.
  CLOOP(const QLOOP* loop, const std::vector<STAT*>& stats) : loop(loop), definitions(stats) {}

  bool is_invariant(const VALUE* value) const;
  bool is_one_write(const VALUE* value) const;
  // The primary variable, then the orphaned ones.
  std::vector<IVN*> stepping_variables();

  const QLOOP* loop;
  const LoopDefinitions definitions;
  bool do_not_opt = false;
  bool has_if_stat = false;  // a transfer of control besides its test
  STAT* loop_begin = nullptr;
  STAT* back_edge = nullptr;
  bit_set* reaching_bblocks = nullptr;  // that run in every iteration
  TempsExcept invariants;               // integer temps; also those that the loop computes from invariants
  bit_set* one_writes = nullptr;        // the other integer temps that are written exactly once an iteration
  std::list<IVN> primary;
  std::list<IVN> others;
};

// The records for one phase. They are printed under P2OPT_ivr_show_cloop_ivn.
struct InductionVariables {
  InductionVariables();
  ~InductionVariables() { pool_release(IVR_pool); }
  InductionVariables(const InductionVariables&) = delete;
  void show() const;

  std::list<CLOOP> cloops;
};

// Whether `a` runs before `b` within an iteration. `b` must run in every iteration.
bool IVN_Stat_Precedes(const CLOOP& cloop, const STAT* a, const STAT* b);

void CLOOP_Dump(const CLOOP& cloop);
// For tracing: the value's text, cut after 31 characters.
void IVR_Print_Value(const VALUE* value);
