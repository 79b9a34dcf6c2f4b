// Where nodes wait to issue, and the order in which the scheduler would like to issue them.
#pragma once

#include "codegen/valuenodes/vn.h"

struct trace_dag;

// ---- queues.cpp

// A binary heap of nodes in an array from pool D, positions from 1; the ready queues and sch_heap differ only in their
// order, in which no two nodes tie.
struct sch_fu_heap {
  using allocator = void* (*)(size_t bytes);
  using reallocator = void* (*)(void* block, size_t old_bytes, size_t new_bytes);
  using order = bool (*)(const VN* a, const VN* b);  // whether a comes out first

  reallocator reallocate = nullptr;
  int size = 0;
  int allocated = 0;
  int expansion_factor = 0;  // in percent
  VN** entries = nullptr;
  order before = nullptr;
};

void HEAP_Init(sch_fu_heap& heap, sch_fu_heap::allocator allocate, sch_fu_heap::reallocator reallocate, int entries,
               int expansion_factor);
void HEAP_Push(sch_fu_heap& heap, VN* vn);
VN* HEAP_Pop(sch_fu_heap& heap);
VN* HEAP_Top(const sch_fu_heap& heap);
// Whether the heap held the node; one that it does not hold leaves it as it is.
bool HEAP_Remove(sch_fu_heap& heap, const VN* vn);
int HEAP_Size(const sch_fu_heap& heap);
// Each answers the position where the node has come to rest.
int HEAP_Sift_Up(sch_fu_heap& heap, int position);
int HEAP_Sift_Down(sch_fu_heap& heap, int position);
// For a debugger.
void HEAP_Dump(const sch_fu_heap& heap);

// Once, when the code generator starts: each class's issue capacity.
void SCH_Class_Queues_Init();
void SCH_Queues_Reset();
int SCH_Enqueued_Count();
int SCH_Enqueued_Load_Count();
// Nodes of the element's class that wait, whether ready or not.
int SCH_Class_Queued_Count(const ME* me);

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

// ---- issue_order.cpp
//
// Every node comes after its predecessors in rd order, so the first that is unscheduled waits for nothing but copies.
// It and those copies are due. What is due can take a register from anything that is needed later, and nothing can
// take one from it: that is why scheduling always ends.

// Nothing may wait for such a node, since it waits for everything.
inline bool VN_Must_End(const VN* vn) { return vn->trace_stat && TSTAT_Is_Must_End(vn->trace_stat); }

void SCH_Number_Rd_Order(const trace_dag& dag);
// Each register bank has a block of rd numbers, after those of the trace's nodes and of the exits in memory, for the
// exits that leave in its registers. The next of the bank's block, which `advance` uses up.
int SCH_Bank_Rd_Number(const ME* bank, bool advance);
// The first unscheduled node; null once only the exit is left.
VN* SCH_Rd_Cursor();
// Moves the cursor past the node once it is scheduled, and skips a scheduled node in the chain after it.
void SCH_Rd_Vn_Scheduled(VN* vn);
// The node will be scheduled out of turn, after all others.
void SCH_Rd_Pass_Over(VN* vn);

// Its own number; for a node that has none, or is scheduled, the least among those that wait for it.
int VN_Min_Rd_Number(const VN* vn);
bool SCH_Is_Due(const VN* vn);
// A restore that the order awaits, none of whose readers is due yet.
bool SCH_Restore_Can_Wait(const VN* vn);
// The smallest goes first.
int SCH_Vn_Priority(const VN* vn);
