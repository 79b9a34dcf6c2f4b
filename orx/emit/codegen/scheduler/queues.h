// Where nodes wait to issue, and the order in which the scheduler would like to issue them.
#pragma once

#include "codegen/valuenodes/vn.h"

struct trace_dag;

// ---- queues.cpp

void SCH_Queues_Reset();
int SCH_Enqueued_Count();
int SCH_Enqueued_Load_Count();

// A node's ready cycle never decreases. One that is on a queue already gets its place afresh.
void SCH_Enqueue_Vn(const sch_cycle_state& clock, VN* vn, int cycle);
// A reload of a spilled value that some node in the order waits for, in the current cycle.
void SCH_Enqueue_Restore(const sch_cycle_state& clock, VN* vn);
// These two do nothing to a node that is on no queue.
void SCH_Remove_From_Queue(VN* vn);
void VN_Requeue(const sch_cycle_state& clock, VN* vn);

// When a node can next be tried; LAST_CYCLE if only those are left that wait for all others.
int SCH_Next_Cycle(const sch_cycle_state& clock);
// Lets in the nodes that are ready in the current cycle.
void SCH_Advance_Cycle(const sch_cycle_state& clock);
VN* SCH_Dequeue_Best(const sch_cycle_state& clock);
void SCH_Note_Issue(const VN* vn);

// For a debugger.
void HEAP_Dump();

// ---- issue_order.cpp
//
// Every node comes after its predecessors in rd order, so the first that is unscheduled waits for nothing but copies.
// It and those copies are due. What is due can take a register from anything that is needed later, and nothing can
// take one from it: that is why scheduling always ends.

// Nothing may wait for such a node, since it waits for everything.
inline bool VN_Must_End(const VN* vn) { return vn->trace_stat && vn->trace_stat->must_end; }

void SCH_Number_Rd_Order(const trace_dag& dag);
// Each register bank has a block of rd numbers, after those of the trace's nodes and of the exits in memory, for the
// exits that leave in its registers. The next of the bank's block, which `advance` uses up.
int SCH_Bank_Rd_Number(const ME* bank, bool advance);
// The first unscheduled node; null once only the exit is left.
VN* SCH_Rd_Cursor();
// The node will be scheduled out of turn, after all others.
void SCH_Rd_Pass_Over(const VN* vn);

// Its own number; for a node that has none, or is scheduled, the least among those that wait for it.
int VN_Min_Rd_Number(const VN* vn);
bool SCH_Is_Due(const VN* vn);
// For a node that is far from due, an unscheduled one whose turn comes somewhat before its own; otherwise null.
VN* SCH_Far_Predecessor(const VN* vn);
// Enqueues the node for a later cycle, the later the further it is from being due.
void SCH_Postpone(const sch_cycle_state& clock, VN* vn);
// The smallest goes first.
int SCH_Vn_Priority(const VN* vn);
