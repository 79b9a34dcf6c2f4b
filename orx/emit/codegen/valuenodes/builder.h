// What the files that build the DAG of a trace share.
#pragma once

#include <vector>

#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/queries.h"

// The nodes of the trace's statements, with their arguments and results, in trace order.
inline std::vector<VN*> dag_nodes;

// ---- chaining.cpp: a read of a value is a read of the node that last defined it

VN* DAG_Value_Producer(VALUE* value);
void DAG_Add_Value_Operand(VN* vn, VALUE* value);
// Enters a finished node as a reader of its operands' values and as the definition of its own, and into dag_nodes.
void DAG_Track_Node(VN* vn);
// The value leaves the trace in this location, and in those named before.
void dag_CreateExitUseVn(VALUE* value, LOC location);
// Null instead of a VN_DEF for a vector that is known not to enter the trace.
VN* DAG_Value_Producer_If_Live(VALUE* value);

// ---- statements.cpp

void dag_CreateStatVns(trace_stat* tstat);
// A node for the statement, with the operands that VN_Slot_Operands names.
VN* dag_NewStatVn(VN_TYPE type, trace_stat* tstat);
// Orders and tracks a node that has all its operands.
void dag_FinishStatVn(VN* vn);
VN* dag_AddArgumentVn(VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where);
VN* dag_AddResultVn(VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where);

// ---- asm_statements.cpp

void dag_CreateEasmVn(trace_stat* tstat);
// Operands of assembly statements take this register last.
void DAG_Postpone_Asm_Register(LOC reg);

// ---- ordering.cpp

void DAG_Begin_Ordering();
// Makes a new node follow whatever it may not overtake.
void dag_OrderNewVn(VN* vn);
// The rules that need the whole, linked DAG.
void DAG_Finish_Ordering();
