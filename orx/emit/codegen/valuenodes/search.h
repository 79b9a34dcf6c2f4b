// Questions that walk the DAG, and the stamps that let a walk meet each node once: a walk advances a generation, and
// a node has been met when its stamp equals it.
#pragma once

#include "codegen/valuenodes/vn.h"

// Whether `from` waits, through unscheduled nodes, for the unscheduled `target`. If so, making `target` follow `from`
// would close a cycle.
bool VN_Is_Reachable(const VN* target, VN* from);
// The search of VN_Is_Reachable within its generation: the nodes that `vn` waits for, depth first, each entered once.
bool VN_Search_Path(const VN* target, VN* vn);

// Every node of the table, each after its operands and the nodes that it must follow. The list is overwritten by the
// next call.
const std::vector<VN*>& VN_Topological_Order();

constexpr int NO_CONSTRAINT = INT32_MIN;
// The largest kind among the edges by which `follower` follows `vn`.
int VN_Constraint_Kind(const VN* vn, const VN* follower);
// Whether `follower` follows `vn` by an ordering edge of at least that kind.
bool VN_Depends_On(const VN* vn, const VN* follower, int kind);
inline VN* VN_First_Constrained(const VN* vn) { return vn->constrained[0].vn(); }

bool VN_Keeps_Live(const VN* vn, const VN* branch);
// Whether it has exactly that many distinct readers.
bool VN_Readers_Distinct(const VN* vn, int count);

// ---- A node remembered with another, for each bank

inline int CG_Next_Mark() { return ++VN_Store().CG_mark; }
inline void CG_Noop_Mark(int) {}
inline void VN_Bank_Mark(VN* vn, const ME* bank, VN* entry) {
  vn->bank_marks[bank->bank_number] = VN_Store().CG_mark;
  vn->bank_entries[bank->bank_number] = entry;
}
inline bool VN_Bank_Marked(const VN* vn, const ME* bank) {
  return VN_Store().CG_mark && vn->bank_marks[bank->bank_number] == VN_Store().CG_mark;
}
inline VN* VN_Bank_Entry(const VN* vn, const ME* bank) { return vn->bank_entries[bank->bank_number]; }

// ---- And for all banks

inline int CG_Next_Memo() { return ++VN_Store().CG_memo_generation; }
inline void CG_Noop_Memo(int) {}
inline void VN_Memo_Set(VN* vn, VN* memo) {
  vn->cg_memo_stamp = VN_Store().CG_memo_generation;
  vn->cg_memo = memo;
}
inline bool VN_Memo_Is_Current(const VN* vn) { return vn->cg_memo_stamp == VN_Store().CG_memo_generation; }
inline VN* VN_Memo_Get(const VN* vn) { return vn->cg_memo; }

// ---- Lists of nodes whose cells come from the scheduler's pool

inline void CG_List_Free(LIST<VN*>& list) { LIST_Free_All(list, P3MEM_Scheduler_Pool); }
inline void CG_List_Push(LIST<VN*>& list, VN* vn) { LIST_Push(list, vn, P3MEM_Scheduler_Pool); }
inline bool CG_List_Member(LIST<VN*> list, const VN* vn) { return LIST_Member(list, const_cast<VN*>(vn)); }
