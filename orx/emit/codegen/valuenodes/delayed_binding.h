// A value that passes through a trace without being touched needs no place yet. It gets a delayed binding, which the
// first trace that does touch it binds to a register that none of the traces on its way has used, or to memory.
#pragma once

#include "codegen/traces/boundary.h"
#include "codegen/valuenodes/loc_set.h"
#include "util/bit_set.h"

// Bindings that must agree are united; only the root of such a set counts.
struct delayed_binding {
  LOC bound_location;
  LIST_Queue<dag_trace_record*> traces;  // in which it is used
  delayed_binding* parent = nullptr;
  int size = 1;
};

LOC DELAYED_New();
delayed_binding* DELAYED_Find(delayed_binding* binding);
LOC DELAYED_Resolve(delayed_binding* binding);
LOC DELAYED_Union(LOC a, LOC b);
// The trace in hand uses the binding.
void DELAYED_Note_Trace(LOC binding);

// Binds the binding, and with it `vn` and the other end of its value's way through the trace.
void Loc_Bind(LOC binding, LOC location, VN* vn);
bool LOC_Fits_All_Users(LOC location, LOC binding);

// Boundary lists with a fresh binding for each temp.
def_use_list* DAG_Live_In_Values(const bit_set* temps);
def_use_list* DAG_Live_Out_Values(const bit_set* temps);
// Unites the bindings of the values that are in both.
void DAG_Live_Through_Values(const def_use_list* a, const def_use_list* b);
