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

// The statements that need one routine's or variable's address, in the order of the blocks, and how many of them
// have been handled: from the first one not handled, each set of users that it dominates is.
struct Users {
  std::vector<STAT*> stats;
  size_t handled = 0;
};

struct CommonAddresses {
  std::vector<Users> by_target;
  std::unordered_map<const void*, size_t> index;  // of a target in by_target
  std::vector<STAT*> calls;                       // all, in block order
};
CommonAddresses cle;

const void* target_of(const LTCONST* address) {
  return address->lttype == LTCONST_var ? static_cast<const void*>(address->var) : address->rdecl;
}

// The walk asks for each operation some statements ahead, as a long routine's lie far apart.
void collect_users() {
  cle = {};
  const BlockOrder order;
  for (STAT* stat : order.walk(stat_reads::operation)) {
    if (OPER_Is_Call(stat->oper)) cle.calls.push_back(stat);
    const LTCONST* address = address_needed_by(stat->oper);
    if (!address) continue;
    const auto [place, is_new] = cle.index.try_emplace(target_of(address), cle.by_target.size());
    if (is_new) cle.by_target.emplace_back();
    cle.by_target[place->second].stats.push_back(stat);
  }
}

// Hands out the users that `s`, the first one not handled yet, dominates, and marks them and `s` handled. The other
// users keep their order.
Span<STAT* const> users_dominated_by(STAT* s, const LTCONST* c) {
  Users& users = cle.by_target[cle.index.at(target_of(c))];
  const auto first = users.stats.begin() + users.handled;
  require(*first == s);
  const auto matching_end = std::stable_partition(first + 1, users.stats.end(),
                                                  [&](const STAT* stat) { return DOM_Dominates(s->bblock, stat->bblock); });
  users.handled = matching_end - users.stats.begin();
  return {&*first + 1, size_t(matching_end - first - 1)};
}

// A temp loaded with the address before `s` stands for it in `s` and in the others.
void load_once(STAT* s, LTCONST* c, Span<STAT* const> others) {
  TEMP* temp = IL_New_Temp(c->dtype);
  OPER* lea = OPER_New_Address(OP_LEA, temp, memory_address(IL1_Generate_Internal_Variable_Template(c->dtype), c));
  STAT_Insert_Before(s, new_stat(OPER_Inherit(lea, s->oper)));

  auto take_temp = [&](STAT* user) {
    require(user->oper->is(OP_LEA, OP_LCALL_AU, OP_LCALL_AU_V));
    if (OPER_Is_Call(user->oper))
      user->oper->callee() = temp;
    else
      PEEPHOLE_Make_Copy(user, temp);
  };
  take_temp(s);
  for (STAT* user : others) take_temp(user);
}

void commonize_variable_address(STAT* s, LTCONST* c) {
  if (const Span<STAT* const> others = users_dominated_by(s, c); !others.empty()) load_once(s, c, others);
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

// The later LEAs of the routine's address and calls of the routine that `s` dominates load the address once with it.
void CLE_Commonize_Rdecl_Address(STAT* s, LTCONST* c) {
  require(c->lttype == LTCONST_RDECL);
  if (const Span<STAT* const> others = users_dominated_by(s, c); !others.empty()) load_once(s, c, others);
}

// A user that has become a copy needs no address, so each set of users is handled once, by its first member.
void CLE_Eliminate_Common_Ltconst() {
  // No temp survives a return from longjmp or the way to a landing pad.
  if (PHASE2_routine_no_optimize) return;
  require_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DOM_Compute);
  collect_users();
  for (Users& users : cle.by_target)
    while (users.handled < users.stats.size()) {
      STAT* s = users.stats[users.handled];
      LTCONST* c = address_needed_by(s->oper);
      if (c->lttype == LTCONST_RDECL)
        CLE_Commonize_Rdecl_Address(s, c);
      else
        commonize_variable_address(s, c);
    }
  const bool split = split_after_indirect_calls(cle.calls);
  cle = {};
  if (split) invalidate_flow_infos();
  invalidate_data_infos();
}
