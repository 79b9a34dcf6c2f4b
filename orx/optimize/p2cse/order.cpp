// Keeps memory accesses, volatile operations and calls in order, and marks the loads that a store makes stale.

#include <algorithm>

#include "disamb/disamb.h"
#include "p2cse/graph.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "tdu/tdu.h"
#include "util/fatal.h"
#include "util/hash_table.h"

namespace {

// Each access is tested against those before it. One that finds this many acts as a barrier, which keeps the work on a
// long block linear.
constexpr int kMostAccesses = 256;

// The numbers of the nodes of the chain that read or write each pack. Those through a pointer may reach any pack and
// share one set, which every pack's answer includes.
hash_table<const PACK*, bit_set*> pack_sets;
bit_set* template_set = nullptr;
int access_count = 0;
// The accesses of the block ordered since its last barrier. Without disambiguation a store empties the table, whose
// count then never reaches the limit, while each walk still goes back to the last barrier.
int accesses_since_barrier = 0;

// Null for the template pack.
const PACK* pack_of(const VAR* var) {
  return var && var->pack && var->pack->alloc != ALLOC_TEMPLATE ? var->pack : nullptr;
}

bit_set*& set_of(const PACK* pack) {
  if (!pack) return template_set;
  if (bit_set** set = HASH_Lookup(pack_sets, pack)) return *set;
  HASH_Insert(pack_sets, pack, BITSET_New_Sparse(CSE_all_nodes.size(), CSE_PACK_table_pool));
  return *HASH_Lookup(pack_sets, pack);
}

template <class Visit>
void each_set(Visit visit) {
  visit(template_set);
  for (int bucket = 0; bucket < pack_sets.bucket_count; ++bucket)
    for (auto* entry = pack_sets.buckets[bucket]; entry; entry = entry->next) visit(entry->value);
}

// As a new table would be, but in the memory of the old one: calls empty it many times over a chain.
void empty_pack_table() {
  each_set(BITSET_Clear);
  access_count = 0;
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
void follow_every_leaf(CSE_NODE* node) {
  for (CSE_NODE* earlier = CSE_block.leaf_list; earlier;) {
    CSE_NODE* next = earlier->next_leaf;  // the edge takes it off the list
    CSE_Node_Add_Dependence(node, earlier);
    earlier = next;
  }
  CSE_block.last_barrier = node;
}

// A call that may touch any memory, and whatever else nothing may cross, is a barrier; the accesses before it are
// stale after it.
void CSE_Kill_At_Call(CSE_NODE* node, const OPER* op) {
  if (OPER_Is_Call(op) && CSE_Is_Pure_Call(op)) return;
  follow_every_leaf(node);
  accesses_since_barrier = 0;

  pool_mark_record mark;
  pool_save_mark(CSE_pack_scratch_pool, &mark);
  for (int number : *CSE_PACK_All_Nodes()) CSE_all_nodes[number]->killed = true;
  pool_restore_mark(CSE_pack_scratch_pool, mark);
  empty_pack_table();
}

// A store makes stale every access of the chain that it may overwrite, also those that the walk did not reach: a load
// of an earlier block, or one behind a store that it feeds. Without disambiguation it forgets them all, and whatever
// would have to follow them follows the store.
void kill_overwritten(CSE_NODE* store, const OPER* op, const bit_set* same_place) {
  for (int number : *same_place) {
    CSE_NODE* earlier = CSE_all_nodes[number];
    if (earlier != store && !earlier->killed && may_overlap(store, earlier)) earlier->killed = true;
  }
  if (CSE_run.memory_disambiguation) return;
  if (pack_of(op->var()))
    CSE_PACK_Clear(op->var());
  else
    empty_pack_table();
}

// What the walk stops at: an access that the new one must follow, a call that may touch any memory, or the last
// barrier, which every later node follows. What lies behind any of them already comes before it, and so before the
// new access.
bool must_precede(const CSE_NODE* access, const OPER* op, const CSE_NODE* earlier, const bit_set* same_place) {
  if (earlier->kind != CSE_INTERIOR || !earlier->oper) return false;
  if (earlier == CSE_block.last_barrier) return true;
  const OPER* earlier_op = earlier->oper;
  if (OPER_Is_Call(earlier_op)) return !CSE_Is_Pure_Call(earlier_op);
  if (!OPER_Is_Memref(earlier_op) || (OPER_Is_Load(op) && OPER_Is_Load(earlier_op))) return false;
  return BITSET_Member(same_place, earlier->number) && may_overlap(access, earlier);
}

// A node that no access has to follow and that reads or follows nothing pending ends every path through it, so the
// walk leaves it alone: an address that the whole block reads would otherwise have its many edges counted again for
// each access.
bool ends_walk(const CSE_NODE* node) {
  if (node == CSE_block.last_barrier || OPER_Is_Call(node->oper) || OPER_Is_Memref(node->oper)) return false;
  for (const auto* preds : {&node->operands, &node->constraining})
    if (std::any_of(preds->begin(), preds->end(), CSE_Node_Is_Pending)) return false;
  return true;
}

// Walks the block's pending nodes from the newest back, each once all that follows it has been walked, and orders the
// access after the first conflicting node on every path.
void CSE_Order_Memory_Access(CSE_NODE* node, const OPER* op) {
  const bool stores = OPER_Is_Store(op);
  VAR* place = op->var();
  pool_mark_record mark;
  pool_save_mark(CSE_pack_scratch_pool, &mark);
  const bit_set* same_place = CSE_PACK_Nodes_Of(place);

  pool_mark_record queue_mark;
  pool_save_mark(CSE_order_queue_pool, &queue_mark);
  cse_queue<CSE_NODE*> queue;
  queue.open(CSE_order_queue_pool);
  const int walk = CSE_New_Stamp();
  for (CSE_NODE* leaf = CSE_block.leaf_list; leaf; leaf = leaf->next_leaf) queue.push(leaf);
  cse_nodes conflicts;
  while (!queue.empty()) {
    CSE_NODE* earlier = queue.pop();
    if (earlier == node) continue;
    if (must_precede(node, op, earlier, same_place)) {
      conflicts.push_back(earlier);
      continue;
    }
    for (const auto* preds : {&earlier->operands, &earlier->constraining})
      for (CSE_NODE* pred : *preds) {
        if (!CSE_Node_Is_Pending(pred) || ends_walk(pred)) continue;
        if (std::exchange(pred->stamp, walk) != walk) pred->remaining_count = CSE_Walked_Edges_Into(pred);
        if (--pred->remaining_count == 0) queue.push(pred);
      }
  }
  // The edges go in after the walk: each takes its node off the leaf list that the walk began from.
  for (CSE_NODE* earlier : conflicts) {
    CSE_Node_Add_Dependence(node, earlier);
    earlier->killed |= stores && OPER_Is_Memref(earlier->oper);
  }
  pool_restore_mark(CSE_order_queue_pool, queue_mark);
  if (stores) kill_overwritten(node, op, same_place);
  pool_restore_mark(CSE_pack_scratch_pool, mark);
  CSE_PACK_Add(place, node);
  ++accesses_since_barrier;
}

// Everything follows the last barrier. Volatile accesses keep their order among themselves, but not with the ordinary
// operations between them.
void CSE_Order_Volatile_Access(CSE_NODE* node, const OPER* op) {
  require(op->volatility() <= SUPER_VOL, "Illegal VOL operator field.");
  if (CSE_block.last_barrier != node) CSE_Node_Add_Dependence(node, CSE_block.last_barrier);
  if (op->volatility() == MEM_VOL) CSE_Node_Add_Dependence(node, std::exchange(CSE_block.last_volatile, node));
  if (op->volatility() == SUPER_VOL) follow_every_leaf(node);
}

}  // namespace

void CSE_PACK_Init() {
  HASH_Create(pack_sets, 0, CSE_PACK_table_pool, CSE_entry_pool);
  template_set = BITSET_New_Sparse(CSE_all_nodes.size(), CSE_PACK_table_pool);
  access_count = accesses_since_barrier = 0;
}

bit_set* CSE_PACK_Nodes_Of(const VAR* place) {
  const PACK* pack = pack_of(place);
  if (!pack) return CSE_PACK_All_Nodes();
  const bit_set** own = const_cast<const bit_set**>(HASH_Lookup(pack_sets, pack));
  return own ? BITSET_New_Union(*own, template_set, CSE_pack_scratch_pool)
             : BITSET_Copy(template_set, CSE_pack_scratch_pool);
}

bit_set* CSE_PACK_All_Nodes() {
  bit_set* all = BITSET_New_Empty(CSE_all_nodes.size(), CSE_pack_scratch_pool);
  each_set([&](const bit_set* set) { BITSET_Unite(all, set); });
  return all;
}

void CSE_PACK_Add(const VAR* place, const CSE_NODE* node) {
  bit_set* set = set_of(pack_of(place));
  access_count += !BITSET_Member(set, node->number);
  BITSET_Add(set, node->number);
}

void CSE_PACK_Remove(const VAR* place, const CSE_NODE* node) {
  bit_set* set = set_of(pack_of(place));
  access_count -= BITSET_Member(set, node->number);
  BITSET_Remove(set, node->number);
}

void CSE_PACK_Clear(const VAR* place) {
  const PACK* pack = pack_of(place);
  if (!pack) {
    access_count -= BITSET_Count(template_set);
    BITSET_Clear(template_set);
  } else if (bit_set** set = HASH_Lookup(pack_sets, pack)) {
    access_count -= BITSET_Count(*set);
    HASH_Delete(pack_sets, pack);
  }
}

// The accesses that no later one has to respect are forgotten: dead ones, and those that a store has made stale.
void CSE_PACK_End_Block() {
  access_count = accesses_since_barrier = 0;
  each_set([](bit_set* set) {
    for (int number : *set) {
      const CSE_NODE* access = CSE_all_nodes[number];
      if (access->dead || access->killed) BITSET_Remove(set, number);
    }
    access_count += BITSET_Count(set);
  });
}

bool CSE_Is_Pure_Call(const OPER* op) {
  const RDECL* callee = OPER_Is_Call(op) ? OPER_Get_Callee(op) : nullptr;
  return callee && callee->dr && callee->nse && callee->ar && op->args() != ARGS_MEM;
}

bool CSE_Ends_Block(const OPER* op) {
  if (OPER_Ends_Block(op) || op->is(OP_LRET, OP_IF_EQT, OP_IF_REL)) return true;
  const RDECL* callee = OPER_Is_Call(op) ? OPER_Get_Callee(op) : nullptr;
  return OPER_Is_Call(op) && !(callee && callee->ar);
}

bool CSE_Is_Barrier(const OPER* op) {
  if (op->volatility() == SUPER_VOL) return true;
  if (OPER_Is_Call(op)) return !CSE_Is_Pure_Call(op);
  return OPER_Is_Entry(op) || op->is(OP_ASM, OP_EASM, OP_LVL, OP_SVL, OP_LVIX, OP_SVOB) || touches_fixed_register(op);
}

void CSE_Order_Node(CSE_NODE* node, const OPER* op) {
  const bool is_barrier = CSE_Is_Barrier(op);
  node->essential = is_barrier || OPER_Is_Call(op) || OPER_Is_Volatile(op) || op->defs().empty();
  node->barrier = CSE_block.last_barrier;
  const bool too_many = std::max(access_count, accesses_since_barrier) >= kMostAccesses;
  if (is_barrier || (OPER_Is_Memref(op) && too_many)) CSE_Kill_At_Call(node, op);
  if (OPER_Is_Memref(op)) CSE_Order_Memory_Access(node, op);
  CSE_Order_Volatile_Access(node, op);
  CSE_Leaf_List_Push(node);
}
