// The walks over a loop's blocks from which the dependence analysis is built.
#include "p2vec/analysis/dep_walks.h"

#include <algorithm>

#include "p2vec/records/queries.h"

namespace {

// The loop under analysis and the blocks that the walks have visited.
struct dep_walk_state {
  // Both are null until VEC_Dep_Walks_Enter sets them, so that call comes before any walk.
  const QLOOP* loop = nullptr;
  bit_set* visited = nullptr;
} state;

// The blocks of the loop that a walk has still to look at. Each is handed out once.
class BlockWalk {
 public:
  // The start is queued even if it was marked before, and marked so that a cycle does not bring it
  // back.
  explicit BlockWalk(BBLOCK* start) : pending_{start} { BBLOCK_Set_Add(state.visited, start); }

  BBLOCK* next() {
    if (pending_.empty()) return nullptr;
    BBLOCK* block = pending_.back();
    pending_.pop_back();
    return block;
  }

  // Blocks outside the loop and blocks marked earlier, by this walk or by a caller, are refused.
  bool add(BBLOCK* block) {
    if (!state.loop->contains(block) || BBLOCK_Set_Contains(state.visited, block)) return false;
    BBLOCK_Set_Add(state.visited, block);
    pending_.push_back(block);
    return true;
  }

 private:
  std::vector<BBLOCK*> pending_;
};

// Tells whether the block ends without a store of the group.
bool collect_leading_loads(const BBLOCK* block, const bit_set* group, bit_set* loads) {
  // Loads behind the block's first store of the group are left out, since that store comes between
  // them and the block's entry.
  for (STAT* stat : block->stats()) {
    if (!STAT_Set_Contains(group, stat)) continue;
    if (OPER_Is_Store(stat->oper)) return false;
    if (OPER_Is_Load(stat->oper)) STAT_Set_Add(loads, stat);
  }
  return true;
}

STAT* last_store_in(const BBLOCK* block, const bit_set* group) {
  for (STAT* stat : block->reversed_stats())
    if (STAT_Set_Contains(group, stat) && OPER_Is_Store(stat->oper)) return stat;
  return nullptr;
}

// Orders `definer` after the statements from `last` back to a definition of the temp. Tells whether it met one.
bool order_after_accesses(STAT* last, VSTAT* definer, const TEMP* temp, dep_flag relation) {
  // Definitions are tested before uses, so a statement that does both gets only the definition's
  // edge and ends the search.
  for (STAT* stat : stats_back_from(last)) {
    if (stat->vstat->is(VS_NOP)) continue;
    if (stat->oper->defs().contains(temp)) {
      LIST_Find_Or_Add_Node(stat->vstat, definer)->Dep_Flags.add(DEF_DEF_TEMP | DI_ORDER | relation);
      return true;
    }
    if (stat->oper->uses().contains(temp))
      LIST_Find_Or_Add_Node(stat->vstat, definer)->Dep_Flags.add(REF_DEF_TEMP | DI_ORDER | relation);
  }
  return false;
}

}  // namespace

// Entering another loop replaces the state, so the walks of two loops cannot be interleaved.
void VEC_Dep_Walks_Enter(const QLOOP* loop, pool_record& pool) {
  state.loop = loop;
  state.visited = BBLOCK_Set_New_Sparse(pool);
}

// Hands out the shared set itself: blocks marked in it bar the next walk, and the next call here
// empties it for whoever still holds it.
bit_set* VEC_Dep_Walk_Fresh_Visited() {
  BITSET_Clear(state.visited);
  return state.visited;
}

// False as soon as one block lies directly in the loop under analysis, even when both are the same
// block.
bool VEC_Same_Inner_Loop(const BBLOCK* a, const BBLOCK* b) {
  const QLOOP* loop = state.loop;
  if (a->qloop == loop || b->qloop == loop) return false;
  for (QLOOP* inner : loop->children())
    if (inner->contains(a)) return inner->contains(b);
  return false;
}

// The start is searched from its first statement. A path ends in the block where it meets a store
// of the group, and nothing stops it at the header.
bit_set* VEC_Collect_Forward(BBLOCK* start, const bit_set* group, bit_set* loads) {
  BlockWalk walk(start);
  while (BBLOCK* block = walk.next())
    if (collect_leading_loads(block, group, loads))
      for (BBLOCK* succ : block->succs) walk.add(succ);
  return loads;
}

// Finds the last store of the group on each path back. `reached_header` is only ever set to 1,
// when the header has no such store, so its starting value is the caller's.
bit_set* VEC_Collect_Backward(BBLOCK* start, const bit_set* group, bit_set* stores, int* reached_header) {
  BlockWalk walk(start);
  while (BBLOCK* block = walk.next()) {
    if (STAT* store = last_store_in(block, group)) {
      STAT_Set_Add(stores, store);
      continue;
    }
    if (block == state.loop->header) *reached_header = 1;
    // Going only to lower numbers leaves out the edges that lead back to a loop's header, so the
    // walk does not go round.
    for (BBLOCK* pred : block->preds)
      if (pred->dfo_number < block->dfo_number) walk.add(pred);
  }
  return stores;
}

// A start that is visited already, a block that defines the value, has no such path.
bool VEC_No_Path_To_Header(BBLOCK* start) {
  if (BBLOCK_Set_Contains(state.visited, start)) return true;
  BlockWalk walk(start);
  while (BBLOCK* block = walk.next()) {
    if (block == state.loop->header) return false;
    for (BBLOCK* pred : block->preds) walk.add(pred);
  }
  return true;
}

// Follows memory edges from statement to statement. `ok` can only drop to 0, and a `start` that is
// in `handled` already returns it unchanged. The first edges come from `deps`, not from the
// statement's own chain.
int VEC_Collect_Dep_Chain(STAT* start, const Chain<DEP_INFO>& deps, bit_set* handled, bit_set* carried, int ok) {
  std::vector<std::pair<STAT*, const Chain<DEP_INFO>*>> pending{{start, &deps}};
  while (!pending.empty()) {
    auto [stat, its_deps] = pending.back();
    pending.pop_back();
    if (STAT_Set_Contains(handled, stat)) continue;
    STAT_Set_Add(handled, stat);
    for (DEP_INFO* dep : *its_deps) {
      STAT* target = dep->target->stat;
      if (target == stat || !dep->has(DI_MEMORY_KINDS) || dep->has(DI_ORDER_ONLY)) continue;
      // Both flags are looked at before the target is known to be handled, so an edge to a
      // statement already visited still counts.
      if (dep->has(DI_UNVEC_DEP)) ok = 0;
      if (dep->has(DI_DEFINITE_CARRIED)) STAT_Set_Add(carried, target);
      pending.emplace_back(target, &target->vstat->deps);
    }
  }
  return ok;
}

// Each varying temp behind the value needs exactly one definition, in `block` and ahead of its own
// reader, not just of `reference`. If the reference is number 9 and reads a temp defined at 7 from
// one defined at 8, the answer is false, because 8 is not before 7.
bool VEC_Address_Defined_Before(const QLOOP* loop, const BBLOCK* block, const VSTAT* reference, const VALUE* value) {
  std::vector<std::pair<const VSTAT*, const VALUE*>> pending{{reference, value}};
  std::vector<const STAT*> seen;
  while (!pending.empty()) {
    auto [reader, operand] = pending.back();
    pending.pop_back();
    if (VEC_Invariant_Temp(loop, operand)) continue;
    const LIST<TDEF*> defs = VALUE_As_Temp(operand)->defining_tdefs;
    if (defs.empty() || !defs.rest().empty()) return false;
    const STAT* stat = defs.front()->stat;
    if (stat->bblock != block || stat->vstat->isn >= reader->isn) return false;
    // Tested after the order, which has to hold for each reader; only the operands need no second
    // look.
    if (std::count(seen.begin(), seen.end(), stat)) continue;
    seen.push_back(stat);

    if (stat->oper->is(OP_ALD, OP_LD, OP_LEA))
      for (VALUE* part : VEC_Address_Parts(stat->oper)) pending.emplace_back(stat->vstat, part);
    if (stat->oper->is(OP_CONV, OP_GADD, OP_GIMUL))
      for (VALUE* used : stat->oper->uses()) pending.emplace_back(stat->vstat, used);
  }
  return true;
}

// Walks back from `from`, ordering `to` after the accesses it meets; a path ends at a definition
// of the temp.
void VEC_Add_Temp_Dependences(VSTAT* from, const VTEMP_INFO* temp, VSTAT* to) {
  const QLOOP* loop = state.loop;
  BBLOCK* home = to->block();
  // When both are the same statement the search starts before it, so that it gets no edge to
  // itself.
  std::vector<STAT*> pending{from == to ? from->stat->prev : from->stat};
  BBLOCK_Set_Add(state.visited, from->block());
  while (!pending.empty()) {
    STAT* last = pending.back();
    pending.pop_back();
    BBLOCK* block = last ? last->bblock : from->block();
    // Blocks that share an inner loop with `to` get no edges here, but the walk still passes
    // through them.
    if (!VEC_Same_Inner_Loop(block, home) &&
        order_after_accesses(last, to, temp->temp, VEC_Dep_Mask_Relation(loop, block, home)))
      continue;
    // Stopping at the header keeps the walk from entering the previous iteration.
    if (block == loop->header) continue;
    for (BBLOCK* pred : block->preds)
      if (loop->contains(pred) && !BBLOCK_Set_Contains(state.visited, pred) && pred->last_stat &&
          pred->last_stat->vstat != from) {
        BBLOCK_Set_Add(state.visited, pred);
        pending.push_back(pred->last_stat);
      }
  }
}
