// Marks the vector accesses of an inner loop that touch the same elements in every iteration of the loop around it.
// The generator keeps such elements in a register across the outer loop.
//
// Accesses that may touch the same elements form a group, which moves as a whole or not at all.
#include <algorithm>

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

// The accesses of the loop, in the groups that possible overlaps link.
std::vector<std::vector<VSTAT*>> overlapping_accesses(const QLOOP_INFO* info) {
  const int first = info->first_vstat->isn;
  std::vector<int> leader(info->last_vstat->isn - first + 1);
  for (size_t i = 0; i < leader.size(); ++i) leader[i] = i;
  auto leader_of = [&](const VSTAT* vstat) {
    int i = vstat->isn - first;
    while (leader[i] != i) i = leader[i] = leader[leader[i]];
    return i;
  };
  for (VSTAT* vstat : info->vstats())
    for (DEP_INFO* dep : vstat->deps)
      if (dep->has(DI_POSSIBLE_OVERLAP)) leader[leader_of(dep->target)] = leader_of(vstat);

  std::vector<std::vector<VSTAT*>> groups(leader.size());
  for (VSTAT* vstat : info->vstats())
    if (OPER_Is_Memref(vstat->oper()) && !vstat->is(VS_NOP)) groups[leader_of(vstat)].push_back(vstat);
  return groups;
}

void mark_moved(const std::vector<VSTAT*>& members) {
  VTEMP_INFO* group = VTEMP_Info_New(nullptr);
  for (VSTAT* member : members) {
    member->moved = true;
    member->vmem_group = group;
    member->next_in_group = std::exchange(group->group_members, member);
  }
}

}  // namespace

void VEC_Move_Out_Vmem(QLOOP* inner) {
  if (P2OPT_vec_move_out_vmem_limit == 0 || !is_candidate_loop(inner)) return;
  std::vector<std::vector<VSTAT*>> groups = overlapping_accesses(inner->info);
  auto stays = [&](const std::vector<VSTAT*>& group) {
    return std::none_of(group.begin(), group.end(), [](VSTAT* member) { return OPER_Is_Load(member->oper()); }) ||
           !std::all_of(group.begin(), group.end(), [&](VSTAT* member) { return is_movable(inner, member); });
  };
  groups.erase(std::remove_if(groups.begin(), groups.end(), stays), groups.end());

  // Each group holds a register for the whole outer loop.
  if (P2OPT_vec_move_out_vmem_limit > 0 && int(groups.size()) >= P2OPT_vec_move_out_vmem_limit) return;
  for (const std::vector<VSTAT*>& group : groups) mark_moved(group);
  inner->info->vmem_moved_out = !groups.empty();
}
