// Every change to the edges of the DAG. Each keeps both directions of an edge, and the counts readers_left and
// predecessors_left, in step.
#pragma once

#include "codegen/valuenodes/vn.h"

// ---- While the DAG is built, only the edges towards earlier nodes exist; VN_Link_Dag_Lists adds the others.

inline void VN_Dag_Begin() {}
void VN_Add_Operand(VN* vn, VN* operand);
void VN_Add_Constraint_Counted(VN* vn, VN* by, int kind);
void VN_Add_Off_Live(VN* vn, VN* live);
void VN_Link_Dag_Lists();

// ---- Afterwards

// `reader` gets `vn` as one more operand.
void VN_Add_Reader(VN* vn, VN* reader);
// `vn` must follow `by`. It waits for it even if `by` is scheduled already.
void VN_Add_Constraint(VN* vn, VN* by, int kind);
void VN_Remove_Constraint(VN* by, VN* vn);

// These two leave the readers' predecessors_left as it is.
void VN_Move_Reader(VN* from, VN* to, VN* reader, int slot);
void VN_Move_All_Readers(VN* from, VN* to);
// All but `to` itself and `except`. Those that had counted `from` as done wait again.
void VN_Move_Unscheduled_Readers(VN* from, VN* to, const VN* except = nullptr);

// A branch whose result is still pending in the cycle in hand keeps the value alive.
void VN_Move_Off_Live_Readings(VN* from, VN* to);
void VN_Move_Off_Live_Reading(VN* from, VN* to, VN* branch);
void VN_Move_Pending_Off_Live_Readings(VN* from, VN* to);

// A new node that reads `vn`, waits for it and has its value.
VN* splice_new_reading_vn(VN* vn, VN_TYPE type);
// A second node with the operands of `vn`, and no readers. The first form waits for as many predecessors as `vn` does
// and is followed by what follows `vn`; the second has no ordering edges and waits for nothing.
VN* DT_SpliceDuplicateVn(VN* vn);
VN* DT_SpliceReIssuedVn(VN* vn);

// What followed `vn` goes on to follow what it followed.
void VN_Remove_From_Dag(VN* vn);
