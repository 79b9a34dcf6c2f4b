// The walks over a loop's blocks from which the dependence analysis is built.
#include "p2vec/analysis/dep_walks.h"

#include <algorithm>

#include "p2vec/records/queries.h"

namespace {

// The blocks of a loop that a walk has still to look at. Each is handed out once.
class BlockWalk {
 public:
  BlockWalk(const QLOOP* loop, BBLOCK* start, bit_set* visited) : loop_(loop), visited_(visited), pending_{start} {
    BBLOCK_Set_Add(visited_, start);
  }

  BBLOCK* next() {
    if (pending_.empty()) return nullptr;
    BBLOCK* block = pending_.back();
    pending_.pop_back();
    return block;
  }

  void add(BBLOCK* block) {
    if (!loop_->contains(block) || BBLOCK_Set_Contains(visited_, block)) return;
    BBLOCK_Set_Add(visited_, block);
    pending_.push_back(block);
  }

 private:
  const QLOOP* loop_;
  bit_set* visited_;
  std::vector<BBLOCK*> pending_;
};

// Tells whether the block ends without a store of the group.
bool collect_leading_loads(const BBLOCK* block, const bit_set* group, bit_set* loads) {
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

bool VEC_Same_Inner_Loop(const QLOOP* loop, const BBLOCK* a, const BBLOCK* b) {
  if (a->qloop == loop || b->qloop == loop) return false;
  for (QLOOP* inner : loop->children())
    if (inner->contains(a)) return inner->contains(b);
  return false;
}

void VEC_Collect_Forward(const QLOOP* loop, BBLOCK* start, const bit_set* group, bit_set* loads, bit_set* visited) {
  BlockWalk walk(loop, start, visited);
  while (BBLOCK* block = walk.next())
    if (collect_leading_loads(block, group, loads))
      for (BBLOCK* succ : block->succs) walk.add(succ);
}

bool VEC_Collect_Backward(const QLOOP* loop, BBLOCK* start, const bit_set* group, bit_set* stores, bit_set* visited) {
  bool reached_header = false;
  BlockWalk walk(loop, start, visited);
  while (BBLOCK* block = walk.next()) {
    if (STAT* store = last_store_in(block, group)) {
      STAT_Set_Add(stores, store);
      continue;
    }
    reached_header |= block == loop->header;
    for (BBLOCK* pred : block->preds)
      if (pred->dfo_number < block->dfo_number) walk.add(pred);
  }
  return reached_header;
}

bool VEC_No_Path_To_Header(const QLOOP* loop, BBLOCK* start, bit_set* visited) {
  if (BBLOCK_Set_Contains(visited, start)) return true;
  BlockWalk walk(loop, start, visited);
  while (BBLOCK* block = walk.next()) {
    if (block == loop->header) return false;
    for (BBLOCK* pred : block->preds) walk.add(pred);
  }
  return true;
}

bool VEC_Collect_Dep_Chain(STAT* start, bit_set* handled, bit_set* group) {
  bool vectorisable = true;
  for (std::vector<STAT*> pending{start}; !pending.empty();) {
    STAT* stat = pending.back();
    pending.pop_back();
    if (STAT_Set_Contains(handled, stat)) continue;
    STAT_Set_Add(handled, stat);
    for (DEP_INFO* dep : stat->vstat->deps) {
      STAT* target = dep->target->stat;
      if (target == stat || !dep->has(DI_MEMORY_KINDS) || dep->has(DI_ORDER_ONLY)) continue;
      if (dep->has(DI_UNVEC_DEP)) vectorisable = false;
      if (dep->has(DI_DEFINITE_CARRIED)) STAT_Set_Add(group, target);
      pending.push_back(target);
    }
  }
  return vectorisable;
}

bool VEC_Address_Defined_Before(const QLOOP* loop, const VSTAT* reference, const VALUE* value) {
  std::vector<std::pair<const VSTAT*, const VALUE*>> pending{{reference, value}};
  std::vector<const STAT*> seen;
  while (!pending.empty()) {
    auto [reader, operand] = pending.back();
    pending.pop_back();
    if (VEC_Invariant_Temp(loop, operand)) continue;
    const LIST<TDEF*> defs = VALUE_As_Temp(operand)->defining_tdefs;
    if (defs.empty() || !defs.rest().empty()) return false;
    const STAT* stat = defs.front()->stat;
    if (stat->bblock != reference->block() || stat->vstat->isn >= reader->isn) return false;
    if (std::count(seen.begin(), seen.end(), stat)) continue;
    seen.push_back(stat);

    if (stat->oper->is(OP_ALD, OP_LD, OP_LEA))
      for (VALUE* part : VEC_Address_Parts(stat->oper)) pending.emplace_back(stat->vstat, part);
    if (stat->oper->is(OP_CONV, OP_GADD, OP_GIMUL))
      for (VALUE* used : stat->oper->uses()) pending.emplace_back(stat->vstat, used);
  }
  return true;
}

void VEC_Add_Temp_Dependences(const QLOOP* loop, VSTAT* definer, const TEMP* temp) {
  BBLOCK* home = definer->block();
  scoped_pool pool;
  BlockWalk walk(loop, home, BBLOCK_Set_New_Sparse(pool));
  while (BBLOCK* block = walk.next()) {
    STAT* last = block == home ? definer->stat->prev : block->last_stat;
    if (!VEC_Same_Inner_Loop(loop, block, home) &&
        order_after_accesses(last, definer, temp, VEC_Dep_Mask_Relation(loop, block, home)))
      continue;
    if (block != loop->header)
      for (BBLOCK* pred : block->preds) walk.add(pred);
  }
}
