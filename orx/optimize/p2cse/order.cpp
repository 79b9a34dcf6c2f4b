// Keeps memory accesses, volatile operations and calls in order, and marks the loads that a store makes stale.

#include "disamb/disamb.h"
#include "p2cse/graph.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/fatal.h"

namespace {

// Each access is tested against those before it. One that finds this many acts as a barrier, which keeps the work on a
// long block linear.
constexpr int kMostAccesses = 256;

pool_array<CSE_NODE*> accesses;

template <class Predicate>
void forget_accesses(Predicate predicate) {
  accesses.count = std::remove_if(accesses.begin(), accesses.end(), predicate) - accesses.begin();
}

// Null for an access through a pointer, which may reach any packet.
const PACK* pack_of(const CSE_NODE* access) {
  const VAR* var = access->oper->var();
  return var && var->pack && var->pack->alloc != ALLOC_TEMPLATE ? var->pack : nullptr;
}

// Visits the earlier accesses that may lie in the pack, as each of them may itself be to any pack; all of them when
// `pack` is null. Nothing may add to the accesses or take from them while they are visited.
template <class Visit>
void CSE_PACK_Nodes_Of(const PACK* pack, Visit visit) {
  for (CSE_NODE* access : accesses)
    if (!pack || !pack_of(access) || pack_of(access) == pack) visit(access);
}

bool may_overlap(const CSE_NODE* access, const CSE_NODE* earlier) {
  if (!CSE_run.memory_disambiguation || earlier->killed) return true;
  // Disambiguation takes one temp for one address, but the temp may have been set in between.
  if (access->oper->value_in(SLOT_base) == earlier->oper->value_in(SLOT_base) &&
      CSE_Operand_In(access, SLOT_base) != CSE_Operand_In(earlier, SLOT_base))
    return true;
  return DIS_Oper_LocCon_Ref_Ref(access->oper, earlier->oper) != DIS_NO_CONFLICT;
}

// The fixed registers change without a statement saying so, and are read by more than the statements that name them.
bool touches_fixed_register(const OPER* op) {
  for (const VALUE* value : op->values()) {
    const TEMP* temp = VALUE_As_Temp(value);
    if (!temp || temp->vector_reg) continue;
    if (temp->frame_ptr || temp->global_frame_ptr) {
      if (op->defs().contains(temp)) return true;
    } else if (VALUE_Changes_Unseen(temp)) {
      return true;
    }
  }
  return false;
}

// The leaf list holds what nothing follows yet; whatever else came before follows one of those, or the last barrier.
void CSE_Kill_At_Call(CSE_NODE* node) {
  for (CSE_NODE* earlier = CSE_block.leaf_list; earlier;) {
    CSE_NODE* next = earlier->next_leaf;  // the edge takes it off the list
    CSE_Node_Add_Dependence(node, earlier);
    earlier = next;
  }
  CSE_block.last_barrier = node;

  for (CSE_NODE* access : accesses) access->killed = true;
  accesses.clear();
}

void CSE_Order_Memory_Access(CSE_NODE* node) {
  const bool stores = OPER_Is_Store(node->oper);
  const PACK* pack = pack_of(node);
  CSE_PACK_Nodes_Of(pack, [&](CSE_NODE* earlier) {
    if ((!stores && !OPER_Is_Store(earlier->oper)) || !may_overlap(node, earlier)) return;
    CSE_Node_Add_Dependence(node, earlier);
    earlier->killed |= stores;
  });
  // Without disambiguation, whatever would have to follow these follows the store.
  if (stores && !CSE_run.memory_disambiguation)
    forget_accesses([&](const CSE_NODE* earlier) { return !pack || pack_of(earlier) == pack; });
  accesses.push_back(node, CSE_PACK_table_pool);
}

void CSE_Order_Volatile_Access(CSE_NODE* node) {
  require(node->oper->volatility() <= SUPER_VOL, "Illegal VOL operator field.");
  if (node->oper->volatility() == MEM_VOL) CSE_Node_Add_Dependence(node, std::exchange(CSE_block.last_volatile, node));
}

}  // namespace

void CSE_PACK_Init() { accesses = {}; }

Span<CSE_NODE* const> CSE_PACK_All_Nodes() { return {accesses.begin(), size_t(accesses.size())}; }

void CSE_PACK_End_Block() {
  forget_accesses([](const CSE_NODE* access) { return access->dead || access->killed; });
}

bool CSE_Is_Pure_Call(const OPER* op) {
  const RDECL* callee = OPER_Is_Call(op) ? OPER_Get_Callee(op) : nullptr;
  return callee && callee->dr && callee->nse && callee->ar && op->args() != ARGS_MEM;
}

bool CSE_Is_Barrier(const OPER* op) {
  if (op->volatility() == SUPER_VOL) return true;
  if (OPER_Is_Call(op)) return !CSE_Is_Pure_Call(op);
  return OPER_Is_Entry(op) || op->is(OP_ASM, OP_EASM, OP_LVL, OP_SVL, OP_LVIX, OP_SVOB) || touches_fixed_register(op);
}

void CSE_Order_Node(CSE_NODE* node) {
  const OPER* op = node->oper;
  const bool is_barrier = CSE_Is_Barrier(op);
  node->essential = is_barrier || OPER_Is_Call(op) || OPER_Is_Volatile(op) || op->defs().empty();
  node->barrier = CSE_block.last_barrier;
  CSE_Node_Add_Dependence(node, node->barrier);

  if (is_barrier || (OPER_Is_Memref(op) && accesses.size() >= kMostAccesses)) CSE_Kill_At_Call(node);
  if (OPER_Is_Memref(op)) CSE_Order_Memory_Access(node);
  CSE_Order_Volatile_Access(node);
  CSE_Leaf_List_Push(node);
}
