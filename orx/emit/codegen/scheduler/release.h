// When a node's result arrives, and when its register is given back.
#pragma once

#include "codegen/valuenodes/classify.h"

inline bool VN_Result_Pending(const VN* vn, int cycle) { return !vn->scheduled || cycle < vn->register_cycle; }
inline bool VN_Result_Pending_Now(const VN* vn) { return VN_Result_Pending(vn, SCH_Clock().SCH_current_cycle); }

// Searched from the last, which is the latest to resolve.
inline bool VN_Off_Live_Reading_Pending(const VN* vn, int cycle) {
  for (const VN* branch : vn->off_live_reading.reversed())
    if (VN_Result_Pending(branch, cycle)) return true;
  return false;
}
inline bool VN_Off_Live_Reading_Pending_Now(const VN* vn) {
  return VN_Off_Live_Reading_Pending(vn, SCH_Clock().SCH_current_cycle);
}

// Whether the node only makes a value that nothing needs any more. A volatile load is never dead: it must still read.
inline bool VN_Is_Dead_Definition(const VN* vn) {
  if (!vn->is(VN_DEF, VN_DEF1, VN_COPY) && !(vn->is(VN_OPERATION) && vn->value)) return false;
  if (VN_Is_Load(vn) && OPER_Is_Volatile(VN_Oper(vn))) return false;
  return !VN_Has_Live_Reading(vn) && !VN_Off_Live_Reading_Pending_Now(vn);
}

// Until which cycle the register of a node without readers left stays busy: the cycle in hand at the least.
int VN_Register_Release_Cycle(const VN* vn);
// Does nothing unless the node occupies its location.
void VN_Release_Location(VN* vn);
// The node has issued: its operands have one reader less.
void VN_Retire_Operands(const VN* vn);

// Whether the node, which fills a pair by two instructions, would overwrite an operand before it has read it.
bool VN_Location_Read_By_Pair_Op(const VN* vn, LOC location);
