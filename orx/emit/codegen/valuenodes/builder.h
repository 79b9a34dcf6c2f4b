// What the files that build the DAG of a trace share.
#pragma once

#include <vector>

#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/queries.h"

// Each of them adds to the DAG under construction, which it is handed.

// ---- chaining.cpp: a read of a value is a read of the node that last defined it

VN* DAG_Value_Producer(VALUE* value);
void DAG_Add_Value_Operand(VN* vn, VALUE* value);
// Enters a finished node as a reader of its operands' values and as the definition of its own, and into the node
// array; whether it has a value of its own.
bool DAG_Track_Node(trace_dag& dag, VN* vn);
// Exit locations are counted before they are made, so that the value's VN_USE has room for one USE1 each.
void DAG_Count_Exit_Location(VALUE* value);
int DAG_Exit_Location_Count(VALUE* value);
// The value leaves the trace in this location, and in those named before.
void dag_CreateExitUseVn(VALUE* value, LOC location);
// Null instead of a VN_DEF for a vector that is known not to enter the trace.
VN* DAG_Value_Producer_If_Live(VALUE* value);

// ---- node_arrays.cpp: the nodes of the trace as they are made, valid while its DAG is built

// Between the two the arrays hold what the construction has appended. An array grows by doubling; a reservation
// makes room for exactly that many nodes.
void DAG_Node_Arrays_Begin();
void DAG_Node_Arrays_End();
// Every node of the trace's statements, with their arguments and results, in trace order.
void DAG_Node_Array_Append(VN* vn);
void DAG_Node_Array_Reserve(int entries);
Span<VN*> DAG_Node_Array();
int DAG_Node_Array_Capacity();
// The gathers and scatters, and the vector stores, for the rule that orders them; each is kept only while a setting
// asks for that rule.
void DAG_Gather_Scatter_Append(VN* vn);
void DAG_Vector_Store_Append(VN* vn);
Span<VN*> DAG_Gather_Scatter_Nodes();
Span<VN*> DAG_Vector_Store_Nodes();

// ---- statements.cpp

void dag_CreateStatVns(trace_dag& dag, trace_stat* tstat);
// The operands that the statement reads, and so its node's operand slots.
int STAT_Used_Operand_Count(const STAT* stat);
// A node for the statement, linked to it, with room for `capacity` operands and none yet.
VN* dag_NewBareStatVn(const trace_dag& dag, VN_TYPE type, trace_stat* tstat, int capacity);
// The values that the operation's group reads, an array counting by its length.
int STAT_Slot_Operand_Count(const OPER* op);
// A node for the statement, with the operands that VN_Slot_Operands names.
VN* dag_NewStatVn(const trace_dag& dag, VN_TYPE type, trace_stat* tstat);
// A node that has all its operands is ordered, then tracked in the records of its values and the node array; an
// operation sets its branch lists and its result between the two.
void dag_OrderStatVn(trace_dag& dag, VN* vn);
void dag_TrackStatVn(trace_dag& dag, VN* vn);
void dag_FinishStatVn(trace_dag& dag, VN* vn);
VN* dag_AddArgumentVn(trace_dag& dag, VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where);
VN* dag_AddResultVn(trace_dag& dag, VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where);

// ---- asm_statements.cpp

void dag_CreateEasmVn(trace_dag& dag, trace_stat* tstat);

// ---- ordering.cpp

void DAG_Begin_Ordering();
// Makes a new node follow whatever it may not overtake.
void dag_OrderNewVn(const trace_dag& dag, VN* vn);
// The rules that need the whole, linked DAG.
void DAG_Finish_Ordering();
// The first-in first-out work list of the search for memory conflicts, a ring that doubles when it is full.
void DAG_Queue_Reset();
void DAG_Queue_Push(VN* vn);
VN* DAG_Queue_Pop();
bool DAG_Queue_Is_Empty();
