// What the files of the list scheduler share. A handler tries to place one node in the current cycle; it leaves the
// node scheduled, or on a queue, or waiting for a new predecessor.
#pragma once

#include <vector>

#include "codegen/machine/resources.h"
#include "codegen/scheduler/queues.h"
#include "codegen/valuenodes/vn.h"

// ---- scheduler.cpp

// What schedule_trace hands to the handlers: the trace's DAG, and its clock, which each node that issues moves on.
struct sch_context {
  const trace_dag& dag;
  sch_cycle_state clock;
};

// Its readers and the nodes that it constrains wait for it no more; those that wait for nothing else are enqueued.
void SCH_Release_Successors(const sch_cycle_state& clock, VN* vn);
// Enqueues the node, or the call of an argument, if it waits for nothing more.
void SCH_Make_Ready(const sch_cycle_state& clock, VN* vn, int cycle);
// Only the nodes that wait for it without reading it.
void SCH_Release_Followers(const sch_cycle_state& clock, VN* vn);
// The dequeued node goes to the handler of its kind.
void SCH_Schedule_Vn(sch_context& sch, VN* vn);

// The node issues now. Its result can be read, and it has completed, so many cycles later.
void SCH_Vn_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset);
void SCH_Mark_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset);
// The same, and its tentative bookings are made.
void SCH_Commit_Scheduled(sch_cycle_state& clock, VN* vn, int register_offset, int final_offset);
// Nothing else issues before its register_cycle.
void SCH_Issue_Alone(const sch_cycle_state& clock, const VN* vn);

// These three drop the tentative bookings when the node cannot issue.
void SCH_Retry_At(const sch_cycle_state& clock, VN* vn, int cycle);
inline void SCH_Retry_Next_Cycle(const sch_cycle_state& clock, VN* vn) {
  SCH_Retry_At(clock, vn, clock.SCH_current_cycle + 1);
}
// If the request does not fit now, the node is enqueued for when it does, and `failures` is raised.
bool SCH_Book_Or_Defer(const sch_cycle_state& clock, VN* vn, const resource_request* request, int* failures = nullptr);
// The same, with the search for the first cycle in which the request fits starting at `search_from`.
bool SCH_Book_Or_Defer_From(const sch_cycle_state& clock, VN* vn, const resource_request* request, int* failures,
                            int search_from);

// Nothing needs the node any more: it dies, and so do the operands that only it read.
void VN_Kill(const sch_cycle_state& clock, VN* root);
// `vn` must follow `by`, unless that is scheduled already.
void SCH_Wait_For(VN* vn, VN* by, int kind = NOT_BEFORE);
// After its operands or constraints have changed: puts the node on a queue, or takes it off.
void SCH_Reconsider(const sch_cycle_state& clock, VN* vn);
// The earliest cycle of a node that must follow the scheduled `vn` by `kind` cycles.
int SCH_Constraint_Ready_Cycle(const sch_cycle_state& clock, const VN* vn, const VN* follower, int kind);

struct SCH_STATS {
  int op_fail_bd, op_fail_ns, op_fail_if, op_fail_pair, op_fail_fu, op_fail_cg, op_fail_rw, op_fail_call, op_fail_reg;
  int op_successes;
  int sp_fail_fu, sp_fail_call, sp_fail_cg, sp_fail_reg, sp_copy_successes;
  int res_fail_fu, res_fail_cg, res_fail_call, res_fail_rw, res_fail_reg, res_copy_successes;
  int reg_fail_copy, reg_fail_cg, reg_fail_call, reg_fail_reg, reg_copy_successes;
};
// Those of the trace in hand.
SCH_STATS& SCH_Stats();

// ---- operations.cpp

void SCH_Schedule_Operation(sch_context& sch, VN* vn);
void SCH_Schedule_Call(sch_context& sch, VN* vn);
void SCH_Schedule_Call_Result(sch_context& sch, VN* vn);
void SCH_Schedule_Entry(sch_context& sch, VN* vn);
void SCH_Schedule_Igoto(sch_context& sch, VN* vn);
void SCH_Retire_Dead_Vn(sch_context& sch, VN* vn);
// Refuses a node that takes cycles in the cycle of a call.
bool SCH_Clear_Of_Call(const sch_cycle_state& clock, VN* vn, int length, int& failures);

// ---- copies.cpp

void SCH_Schedule_Copy(sch_context& sch, VN* vn);
// `vn` stands for a value that `occupant` holds already: its readers read the occupant, and it is retired.
void SCH_Merge_Into_Occupant(sch_context& sch, VN* vn, VN* occupant);

// ---- boundary_nodes.cpp

// Gives the values that enter the trace their places, as far as anything in the trace reads them.
void SCH_Schedule_Live_In_Def(sch_context& sch, VN* def);
void SCH_Schedule_Def1(sch_context& sch, VN* vn);
void schedule_use1(VN* vn);
// Off the queues, and past in the ready order: for a node that takes no cycle.
void VN_Mark_Scheduled(VN* vn);

// A scheduled node from which the value of `vn` can be had without a register to keep it in: a constant generator, the
// fixed register of a pointer, or its home in memory. Null if the value would have to be stored first.
VN* SCH_Standing_Supplier(const sch_context& sch, VN* vn);

// ---- results.cpp

// What the steps that choose a result's place answer: placed; the node has been requeued, so that only the pending
// bookings are to be dropped (SCH_Rollback); or to be tried again in the next cycle.
enum { SCH_PLACED, SCH_REQUEUED, SCH_RETRY };
inline void SCH_Rollback() { RES_Cancel(); }

// The bank that the result goes to, null for memory, as `dest_me`; chosen for the destination reader.
int SCH_Choose_Dest(const sch_cycle_state& clock, VN* vn);
// For the reader, which reads the node at `slot`: the bank, or null, into which the result goes.
int SCH_Choose_Result_Bank(const sch_cycle_state& clock, VN* vn, VN* reader, int slot, ME** bank);
// What makes the result: the node's unit, or for a copy the load unit or the bank that holds its source.
ME* VN_Result_Unit(const VN* vn);
// For a copy that vacates a register: the nearest bank that can take the value instead, or null.
ME* VN_Vacate_Target_Bank(const VN* vn);
// The reader whose port the result should reach most cheaply, or null. An operation, an argument or a copy that is
// chosen becomes the node's dest_vn.
VN* VN_Choose_Dest_Reader(VN* vn);
// The rd number of the node, or of the first of those that read it or must follow it; 32767 for none.
int VN_Min_Reader_Rd_Number(const VN* vn);

// The location of the result in the bank, or in memory when the bank is null. Placed, the node holds it; the node may
// also have been requeued (its pending bookings are to be dropped), or is to be tried again in the next cycle.
int SCH_Assign_Result_Location(sch_context& sch, VN* vn, ME* bank);
// The same, with the node requeued or retried when it has no place; `failures` counts that.
bool SCH_Place_Result(sch_context& sch, VN* vn, ME* bank, int& failures);
// The location that the destination reader takes the value from, where the result can be put straight away; or null.
LOC VN_Preferred_Location(const VN* vn, const VN* reader, const ME* bank);
// The node takes the location: a register once nothing holds it, or a place in memory, whose occupant it joins.
int SCH_Use_Location(sch_context& sch, VN* vn, LOC location);
// The value's place in memory, or a spill slot; the node is bound to it. SCH_Assign_Memory_Location also stores it.
int SCH_Find_Memory_Location(const sch_cycle_state& clock, VN* vn, LOC* location);
int SCH_Assign_Memory_Location(const sch_context& sch, VN* vn);
// Stores the location, and sees to it that every reader can get the value from there.
void assign_vn_location(VN* vn, LOC location);
// Whether, while the bank has registers left, a reader could issue as soon as the value is there.
bool VN_Needs_Register_Soon(const VN* vn, const ME* bank);

// ---- routing.cpp

// The node has its place: each of its readings that cannot be served from there is handed to a copy, which the
// search for a register may later spill or restore. Readers share a copy within one routing only.
void VN_Route_Readers(VN* vn);
// What the scheduler calls once a node has its place: the routing of its readers.
void VN_Prepare_Spill_Search(VN* vn);
// The trace whose readers are routed from now on: its DAG's counts, and the clock at which a re-issued load is queued.
void VN_Routing_Trace_Begin(const sch_context* sch);
// The first of its operands that stands for an instruction of the trace or a vector reload; or null.
VN* VN_First_Real_Operation(const VN* vn);
// The copy `s` of a value that `a` holds in memory follows the latest node that its first reader still waits for,
// unless that node waits for the copy.
void VN_First_Reading(const VN* a, VN* s);
// The copy of `vn` comes before the first of its following calls that has not issued, and takes its calls from there.
void VN_Insert_In_Call_Chain(const VN* vn, VN* copy);
// Moves all that still needs the value from one node to another, except `staying` and its arguments.
void SCH_Hand_Over(const sch_cycle_state& clock, VN* from, VN* to, const VN* staying = nullptr);
// Whether the reader is the node that keeps reading the value where it is, or an argument of that node.
bool SCH_Reader_Stays(const VN* reader, const VN* staying);
// Takes an unscheduled added copy without readers out of the DAG.
void SCH_Discard_Copy(const sch_cycle_state& clock, VN* copy);
// The branch is about to issue, and leaves each value where it is by now.
void SCH_Settle_Off_Live(const sch_cycle_state& clock, VN* branch);

// ---- eviction.cpp. The first two requeue the node.

// No register that it could take is free.
void VN_Choose_Register(const sch_context& sch, VN* vn, const ME* bank);
// What it costs `requester` (or nobody) to take the location at `now` from the occupant that loses most, who is
// `*victim`; none when no occupant has a reading to lose. An occupant with very many readings counts only when forced.
SPILL_TYPE REG_Spill_Kind(const VN* requester, LOC location, VN** victim, bool force, int now);
// It must have a register that is held.
void VN_Wake_Location_Occupant(const sch_context& sch, VN* vn, LOC location);
// Takes the location for the node from its occupants: by a spill copy, by issuing one again, or by letting the node
// wait where an occupant is needed no later than the node.
// The spill copy that frees it is returned: the node is then to follow the copy.
VN* REG_Evict_For_Vn(const sch_context& sch, VN* vn, LOC location);
// Whether an operand of the node, or of its arguments where it is a call or an asm, holds the location.
bool VN_Reads_Location(const VN* vn, LOC location);
// Whether one node reads both, also through copies and arguments.
bool VN_Shares_Reader(const VN* occupant, const VN* vn);
// Whether a register of the bank among those that the node may have is busy but not held.
bool REG_Bank_Has_Busy_Register(const VN* vn, const std::vector<LOC>& candidates);
// Whether all that the call would destroy is safe. If not, the call waits for spills.
bool SCH_Save_Across_Call(const sch_context& sch, VN* call);

// ---- reissue.cpp: a load is repeated, instead of its value being spilled

inline bool VN_Is_Reissued(const VN* vn) { return vn->where_to_born == BORN_DT_SpliceReIssuedVn; }
// Whether the load may be issued again: when registers run short (A), or when one is wanted that the load holds (B).
// C: whether its first issue can also be undone, with its write port.
bool VN_Reissue_Allowed_A(const VN* load);
bool VN_Reissue_Allowed_B(const VN* load);
bool VN_Reissue_Allowed_C(const VN* load, int now);
// The second issue follows `reader`, if there is one. It takes over all that has not yet read the load.
// A second issue of the load that reads what the first read; it has no readers yet.
VN* SCH_Reissue_Duplicate(VN* load);
VN* SCH_Reissue_Vn(VN* load);
// The unscheduled readers of the load read `again`, which follows `reader`; the first issue becomes a nop if nothing
// reads it any more.
void SCH_Reissue_Rewire(const sch_cycle_state& clock, VN* again, VN* load, VN* reader);
void SCH_Reissue_For(const sch_cycle_state& clock, VN* reader, VN* load);
// Re-issues the load for the reader where that is allowed.
bool SCH_Reissue_For_Reader(const sch_cycle_state& clock, VN* load, VN* reader);
// The write port into the bank does not fit now: whether a load that would write in that cycle, and whose value is
// needed later than the node's, has been made to issue again instead.
bool SCH_Split_For_Write_Port(const sch_cycle_state& clock, VN* vn, const ME* bank, const resource_request* write);

// ---- memory_order.cpp: keeps stores and barriers behind the repeated loads

void SCH_Memory_Order_Trace_Begin();
// The loads that have completed before that cycle no longer hold anything back.
void SCH_Memory_Order_Trace_End();
void SCH_Memory_Order_Cycle(int now);
// If not, the node has been requeued or waits for a load.
bool SCH_Memory_Order_Ready(const sch_cycle_state& clock, VN* vn);
void SCH_Memory_Order_Note_Scheduled(VN* vn);
void SCH_Pending_Load_Add(VN* load);
bool SCH_Store_Since(const VN* load);
bool SCH_Barrier_Since(const VN* load);

// ---- vector_length.cpp

// The longest vector, that a copy of unknown length moves; made at each trace start.
extern VALUE* SCH_maxvl_value;
void SCH_Vl_Trace_Init();
void SCH_Note_Vl_User(VN* vn);
// Decides which nodes load the vector length.
void SCH_Vl_Pass();
// Whether the node needs another length than the one in force, which then becomes the node's.
bool SCH_Vl_Needs_Load(const VN* r, const VALUE* v);
void SCH_Vl_Note_Need(VN* r);
// The last operand of a vector operation that has a value; null for other nodes.
VN* VN_Last_Valued_Operand(const VN* vn);
// Before the nodes are enqueued: whether any vector operation reads the bank of LOC_va0.
void SCH_Va0_Trace_Scan();
// The bank into which a vector value with one plain reader goes so that LOC_va0 is used; null for no preference.
ME* SCH_Va0_Bank_Preference(const VN* vn);
