// Marks the vector accesses of an inner loop that touch the same elements in every iteration of the loop around it.
// The generator keeps such elements in a register across the outer loop.
//
// Accesses that may touch the same elements form a group, which moves as a whole or not at all.
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "const/const.h"
#include "diophantine/sum.h"
#include "disamb/disamb.h"
#include "il/dominators.h"
#include "option/settings.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/queries.h"
#include "symtab/pack.h"

namespace {

bool VEC_Outer_Loop_Simple(const QLOOP* outer) {
  return outer->pre_header && BITSET_Count(outer->entrances) == 1 && BITSET_Count(outer->exits) == 1 &&
         BITSET_Count(outer->back_edges) == 1;
}

bool VEC_Inner_Fits_One_Strip(QLOOP* inner) {
  const QLOOP_INFO* info = inner->info;
  if (info->directives->shortloop.on() && !VEC_Is_Collapsed(inner)) return true;
  if (!info->loop_length) return false;
  return VEC_Estimate_Count(inner) <= MVL && (VALUE_Is_Const(info->loop_length) || !VEC_Is_Collapsed(inner));
}

// Whether the generator can compute the sum before the outer loop.
bool VEC_Sum_Outer_Invariant(const SUM* sum, const QLOOP* outer) {
  if (!sum) return false;
  int frame_pointers = 0, frame_packets = 0;
  for (const SUM_PAIR& pair : sum->variable_pairs()) {
    if (pair.term->factors.size() != 1) return false;
    const DE_FACTOR* factor = pair.term->factors[0];
    if (factor->kind == DE_TDEF && !outer->contains(factor->tdef->stat->bblock)) continue;
    if (!P2OPT_vec_move_out_vmem_ex || pair.coefficient <= 0) return false;
    if (factor->kind == DE_TEMP && VALUE_As_Temp(factor->temp)->frame_ptr)
      ++frame_pointers;
    else if (factor->kind == DE_PACK_SEED && factor->pack->alloc == ALLOC_AUTO)
      ++frame_packets;
    else
      return false;
  }
  return frame_pointers <= 1 && frame_packets <= 1 && !(frame_pointers == 1 && sum->variable_pairs().size() == 1);
}

// Whether exactly one of the values is an index of the inner loop, and none differs between runs of that loop.
template <class Values>
bool VEC_Address_Outer_Invariant(const QLOOP* outer, const Values& values) {
  int indexes = 0;
  for (VALUE* value : values) {
    if (VEC_Invariant_Temp(outer, value)) continue;
    const INDEX_INFO* index = VEC_Is_Induction(value) ? VTEMP_Info_Of(value)->index_info : nullptr;
    if (!index || index->conditional || !VEC_Sum_Outer_Invariant(index->Init_de, outer) ||
        !VEC_Invariant_Temp(outer, index->Incr))
      return false;
    ++indexes;
  }
  return indexes == 1;
}

// Under its own guard, a loop whose length is that of the guard moves nothing when it would not have run.
bool runs_in_each_outer_iteration(const QLOOP* inner) {
  const BBLOCK *header = inner->parent->header, *guard = BBLOCK_Only_Pred(inner->pre_header);
  if (DOM_Post_Dominates(inner->pre_header, header)) return true;
  return inner->info->protected_loop && guard && DOM_Post_Dominates(guard, header);
}

bool is_candidate_loop(QLOOP* inner) {
  const QLOOP* outer = inner->parent;
  const QLOOP_INFO* info = inner->info;
  if (info->unvectorizable || VEC_Is_Forced(inner) || info->is_divided() || info->loop_exit || inner->first_child)
    return false;
  if (outer->first_child != inner || inner->next_sibling || !VEC_Outer_Loop_Simple(outer)) return false;
  return VEC_Inner_Fits_One_Strip(inner) && runs_in_each_outer_iteration(inner) &&
         VEC_Address_Outer_Invariant(outer, info->closing_test()->oper->uses()) &&
         VEC_Sum_Outer_Invariant(info->length_sum, outer) && VEC_Invariant_Temp(outer, info->loop_length);
}

// The outer loop may not have been analysed, so its own accesses are looked at here.
bool meets_outer_access(const QLOOP* inner, const OPER* access) {
  for (BBLOCK* block : inner->parent->blocks()) {
    if (inner->contains(block)) continue;
    for (STAT* stat : block->stats())
      if (OPER_Is_Memref(stat->oper) && (OPER_Is_Store(stat->oper) || OPER_Is_Store(access)) &&
          !DIS_Refs_Disjoint(stat->oper, access))
        return true;
  }
  return false;
}

bool is_movable(const QLOOP* inner, const VSTAT* vstat) {
  return vstat->is(VS_NORMAL) && vstat->oper()->is(OP_ALD, OP_AST) && !vstat->not_movable &&
         VEC_Address_Outer_Invariant(inner->parent, VEC_Address_Parts(vstat->oper())) &&
         !meets_outer_access(inner, vstat->oper());
}

void mark_moved(const std::vector<VSTAT*>& members) {
  VTEMP_INFO* group = VTEMP_Info_New(nullptr);
  for (VSTAT* member : members) {
    member->moved = true;
    member->vmem_group = group;
    member->next_in_group = std::exchange(group->group_members, member);
  }
}

// One pass over the accesses of an inner loop. A dependence is kept by only one of its two ends, so the accesses that
// may overlap one another are found along the dependences in both directions.
class MoveOutRun {
 public:
  explicit MoveOutRun(QLOOP* inner) : inner_(inner) {
    for (VSTAT* vstat : inner->info->vstats())
      for (const DEP_INFO* dep : vstat->deps)
        if (dep->has(DI_POSSIBLE_OVERLAP)) incoming_[dep->target].push_back(vstat);
  }

  void run() {
    int groups = 0;
    for (VSTAT* vstat : inner_->info->vstats()) {
      if (!OPER_Is_Memref(vstat->oper()) || vstat->is(VS_NOP) || done_.count(vstat)) continue;
      candidates_.clear();
      reached_store_ = reached_load_ = false;
      done_.insert(vstat);
      const bool ok = VEC_Move_Out_Propagate(join(vstat), vstat, inner_);
      if (!ok || (reached_store_ && !reached_load_)) continue;
      ++groups;
      inner_->info->vmem_moved_out = true;
      std::sort(candidates_.begin(), candidates_.end(), [](const VSTAT* a, const VSTAT* b) { return a->isn < b->isn; });
      mark_moved(candidates_);
    }
    // Each group holds a register for the whole outer loop.
    if (P2OPT_vec_move_out_vmem_limit >= 0 && groups >= P2OPT_vec_move_out_vmem_limit) undo();
  }

 private:
  // Whether the access can move, once it is in the group being formed.
  bool join(VSTAT* vstat) {
    candidates_.push_back(vstat);
    reached_store_ |= OPER_Is_Store(vstat->oper());
    reached_load_ |= OPER_Is_Load(vstat->oper());
    return is_movable(inner_, vstat);
  }

  // Adds to the group every access that may overlap `s` or, in turn, another one added; false when one of them
  // cannot move, which keeps the whole group in the loop.
  bool VEC_Move_Out_Propagate(bool ok, VSTAT* s, const QLOOP* inner) {
    for (std::vector<VSTAT*> pending{s}; !pending.empty();) {
      VSTAT* from = pending.back();
      pending.pop_back();
      auto reach = [&](VSTAT* target) {
        if (!inner->contains(target->block()) || !done_.insert(target).second) return;
        // Bookkeeping does not move, but the places it links do.
        if (!target->is(VS_NOP) && !join(target)) {
          target->not_movable = from->not_movable = true;
          ok = false;
        }
        pending.push_back(target);
      };
      for (const DEP_INFO* dep : from->deps)
        if (dep->has(DI_POSSIBLE_OVERLAP)) reach(dep->target);
      for (VSTAT* source : incoming_[from]) reach(source);
    }
    return ok;
  }

  void undo() {
    inner_->info->vmem_moved_out = false;
    for (VSTAT* vstat : inner_->info->vstats()) {
      vstat->not_movable = true;
      vstat->moved = false;
      vstat->vmem_group = nullptr;
    }
  }

  QLOOP* inner_;
  std::unordered_map<const VSTAT*, std::vector<VSTAT*>> incoming_;
  std::unordered_set<const VSTAT*> done_;
  std::vector<VSTAT*> candidates_;  // the group being formed
  bool reached_store_ = false;
  bool reached_load_ = false;
};

}  // namespace

void VEC_Move_Out_Vmem(QLOOP* inner) {
  if (P2OPT_vec_move_out_vmem_limit == 0 || !is_candidate_loop(inner)) return;
  MoveOutRun(inner).run();
}
