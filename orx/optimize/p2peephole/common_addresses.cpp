// Loads the address of a routine or variable once, where the first statement that needs it dominates the others.

#include <unordered_map>
#include <vector>

#include "const/ltconst.h"
#include "il/dominators.h"
#include "il1/temps.h"
#include "intrin/register_usage.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "p2peephole/peephole.h"
#include "symtab/internal_variables.h"
#include "symtab/routine_state.h"
#include "tdu/block_order.h"

namespace {

// A routine with a register convention of its own must be called by name.
LTCONST* address_needed_by(const OPER* op) {
  if (op->is(OP_LCALL_AU, OP_LCALL_AU_V)) {
    const RDECL* callee = OPER_Get_Callee(op);
    return callee && !INTRIN_Register_Usage(callee) ? VALUE_As_Ltconst(op->callee()) : nullptr;
  }
  LTCONST* address = op->is(OP_LEA) ? VALUE_As_Ltconst(op->base()) : nullptr;
  return address && (address->lttype == LTCONST_RDECL || address->lttype == LTCONST_var) ? address : nullptr;
}

// For each routine or variable, the statements that need its address, in the order of the blocks; and all calls, in
// that order. The walk asks for each operation some statements ahead, as a long routine's lie far apart.
std::vector<std::vector<STAT*>> users_by_target(std::vector<STAT*>& calls) {
  std::vector<std::vector<STAT*>> users;
  std::unordered_map<const void*, size_t> index;
  const BlockOrder order;
  for (STAT* stat : order.walk(stat_reads::operation)) {
    if (OPER_Is_Call(stat->oper)) calls.push_back(stat);
    const LTCONST* address = address_needed_by(stat->oper);
    if (!address) continue;
    const void* target = address->lttype == LTCONST_var ? static_cast<const void*>(address->var) : address->rdecl;
    const auto [place, is_new] = index.try_emplace(target, users.size());
    if (is_new) users.emplace_back();
    users[place->second].push_back(stat);
  }
  return users;
}

void load_once(Span<STAT* const> users) {
  LTCONST* address = address_needed_by(users[0]->oper);
  TEMP* temp = IL_New_Temp(address->dtype);
  OPER* lea =
      OPER_New_Address(OP_LEA, temp, memory_address(IL1_Generate_Internal_Variable_Template(address->dtype), address));
  STAT_Insert_Before(users[0], new_stat(OPER_Inherit(lea, users[0]->oper)));

  for (STAT* user : users) {
    require(user->oper->is(OP_LEA, OP_LCALL_AU, OP_LCALL_AU_V));
    if (OPER_Is_Call(user->oper))
      user->oper->callee() = temp;
    else
      PEEPHOLE_Make_Copy(user, temp);
  }
}

void share_address(std::vector<STAT*>& users) {
  for (auto first = users.begin(); first != users.end();) {
    const BBLOCK* block = (*first)->bblock;
    auto is_dominated = [&](const STAT* stat) { return DOM_Dominates(block, stat->bblock); };
    const auto rest = std::stable_partition(first, users.end(), is_dominated);
    if (rest - first > 1) load_once({&*first, size_t(rest - first)});
    first = rest;
  }
}

// Nothing is known of a callee in a temp, so such a call ends its block. Sharing an address makes no call and removes
// none, though it may put a callee in a temp.
bool split_after_indirect_calls(const std::vector<STAT*>& calls) {
  bool split = false;
  for (STAT* stat : calls) {
    if (!stat->next || STAT_Callee(stat)) continue;
    STAT_Split_Bblock_After(stat);
    split = true;
  }
  return split;
}

}  // namespace

void CLE_Eliminate_Common_Ltconst() {
  // No temp survives a return from longjmp or the way to a landing pad.
  if (PHASE2_routine_no_optimize) return;
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  std::vector<STAT*> calls;
  for (std::vector<STAT*>& users : users_by_target(calls)) share_address(users);
  if (split_after_indirect_calls(calls)) invalidate_flow_infos();
  invalidate_data_infos();
}
