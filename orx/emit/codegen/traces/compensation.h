// Puts the schedule of a trace in the place of its mis, and repairs the edges that enter and leave it.
#pragma once

#include "codegen/traces/mi.h"
#include "codegen/traces/schedule_record.h"

void COMP_Place_Trace_Compensation(SCHEDULE_RECORD* schedule);

// For the routine: the suppression of rejoin copies keeps, for each temp, the mis of the trace in hand that define it.
void COMP_Routine_Init();
void COMP_Routine_Fini();

// ---- suppression.cpp: a way into a join that has itself left the trace may find work done that it would repeat

// The trace's schedule as compact mis, a cycle each and the tail, and the trace in order.
struct comp_schedule {
  const SCHEDULE_RECORD* schedule;
  const mi_vector& compact_chain;
  const mi_vector& trace_order;
};

struct trace_exit {
  mi* reach;
  int position;  // of its branch
};

// What is known of the way into one join: what it runs, as far as the walk up from the join has come.
struct comp_record {
  comp_record* previous;  // the record of the join before, in this trace
  mi* partial;            // the join's
  bool blocked;           // the way may do anything
  bit_set* written;       // the temps that the way, or a copy on it, defines
  mi_list* stores;        // the stores among those
  mi_list* partials;      // the exits of this trace that the walk has met
  mi* cursor;             // where the walk goes on; null when it is done
  mi_list* stack;         // the other ways up that it has still to take
};

// What the walk over the operations that a way into a join has missed has decided.
struct join_marks {
  int copied = 0;
  int suppressed = 0;
  int candidates = 0;
};

// For a trace whose compensation may suppress copies, once its compact mis are made.
void COMP_Suppression_Trace_Init(const comp_schedule& trace);
// Below the first join, each mi that defines temps is noted as their latest definer.
void COMP_Note_Definers(mi* m);
// The partial schedule on a way off the trace, and the position of the branch that takes it.
void COMP_Note_Exit(mi* reach, int position);

// Forgets the candidates of the last trace; the new one has `length` cycles.
void COMP_Candidates_Init(int length);
// Of the mis that start in a cycle from `first` on that the way to the join at cycle `join` has run, or in the straight
// run of cycles above it, the one that runs most often, and of equal ones the first in the trace; null if none.
const mi* COMP_Find_Dominating_Candidate(const comp_schedule& trace, int first, int join);

// A record for the way through `dummy` into the join whose partial schedule is `partial`.
comp_record* COMP_New_Record(mi* partial, mi* dummy);
// Whether the way may change what `q` reads or writes. The walk up the way goes on only until it finds that it does.
bool COMP_Has_Conflict(const mi* q, comp_record* record, int join_position);
// Marks each operation from the join target on that the schedule has run before `join_cycle` suppressed or copied.
join_marks COMP_Mark_Join_Candidates(comp_record* record, mi* target, int join_cycle);
// The definers of the temps that `q` reads, suppressed on the way whose value does not reach the join, are copied
// after all, up to `budget` of them, with what they read in turn. Each returns how many it copied.
int COMP_Unsuppress_Operands(mi* q, int join_position, int budget, comp_record* record);
int COMP_Unsuppress_Definer(const VALUE* temp, const mi* q, int join_position, int budget, comp_record* record);
// The code on the way up from the end of the copies no longer computes all that its statements say.
void COMP_Mark_Off_Trace_Region(mi* m);
// Once the copies are made: the record joins those of the trace.
void COMP_Finish_Join(comp_record* record, const join_marks& marks, mi* chain_tail);
