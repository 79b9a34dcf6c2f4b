#include "codegen/valuenodes/edit.h"

#include <algorithm>

#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "util/fatal.h"

namespace {

VN* node_of(VN* vn) { return vn; }
VN* node_of(VN_EDGE edge) { return edge.vn(); }

// Tells how many entries there were.
template <class T>
int remove_all(vn_list<T>& list, const VN* vn) {
  const int before = list.size();
  for (int i = before - 1; i >= 0; i--)
    if (node_of(list[i]) == vn) list.remove_at(i);
  return before - list.size();
}

int last_index(const vn_list<VN*>& list, const VN* vn) {
  int index = list.size() - 1;
  while (index >= 0 && list[index] != vn) index--;
  require(index >= 0, "An edge between value nodes is missing.");
  return index;
}

void clear_destination(VN* vn) {
  vn->dest_vn = nullptr;
  vn->dest_me = ME_NONE;
}

void append_reader(VN* vn, VN* reader) {
  VN_Grow_Reading(vn, vn->reading.size() + 1);
  vn->reading.append(reader);
  VN_Inc_Readers_Left(vn);
}

void replace_operand(VN* reader, VN* from, VN* to) {
  std::replace(reader->operands.begin(), reader->operands.end(), from, to);
  reader->predecessors_built = false;
}

void append_off_live_reader(VN* vn, VN* branch, int position) {
  VN_Grow_Off_Live_Reading(vn, vn->off_live_reading.size() + 1);
  vn->off_live_reading.append(branch);
  vn->off_live_reading_position.append(position);
}

// Until VN_Link_Dag_Lists, an edge is written only at the node that names it, and counted at the other end, whose
// array is then taken with the room counted. A list that has an array already grows as usual.
template <class T>
void count_far_end(vn_list<T>& list) {
  if (!VN_Store().VN_lists_linked && !list.items) list.capacity++;
}

void add_constraining(VN* vn, VN* by, int kind) {
  vn->constraining.append({by, kind});
  VN_Inc_Predecessors_Left(vn);
}

void remove_off_live_reader(VN* vn, int index) {
  vn->off_live_reading.remove_at(index);
  vn->off_live_reading_position.remove_at(index);
}

// The branches that keep `to` live already, stamped with a new memo generation: moving `from` onto `to` merges their
// entries rather than listing `to` twice.
int stamp_off_live_readers(VN* to, int extra) {
  const int generation = ++VN_Store().VN_memo_generation;
  for (VN* branch : to->off_live_reading.reversed()) branch->memo_key = generation;
  VN_Grow_Off_Live_Reading(to, to->off_live_reading.size() + extra);
  return generation;
}

// The branch's entry at `position` is taken out; the last entry takes its place and its position is updated. When the
// entry was the last, nothing moves: its node, which is the one that the branch is taken off, may have dropped the
// branch from its own list already, and no position of another node may change.
void remove_off_live_entry(VN* branch, int position) {
  const bool last = position == branch->off_live.size() - 1;
  VN* shifted = branch->off_live.back();
  branch->off_live.remove_at(position);
  if (!last) shifted->off_live_reading_position[last_index(shifted->off_live_reading, branch)] = position;
}

// Makes the branch at `index` among the off-live readers of `from` keep `to` live instead, unless it does already,
// and tells whether `to` has gained a reader by that. The branch stays in the list of `from`.
bool redirect_off_live(VN* from, VN* to, int index, bool keeps_to) {
  VN* branch = from->off_live_reading[index];
  const int position = from->off_live_reading_position[index];
  if (keeps_to) {
    remove_off_live_entry(branch, position);
    return false;
  }
  branch->off_live[position] = to;
  append_off_live_reader(to, branch, position);
  return true;
}

VN* copy_operation(VN* vn, WHERE_TO_BORN_TYPE born) {
  VN* copy = VN_Allocate(vn->type, vn->operands.size());
  copy->where_to_born = born;
  copy->value = vn->value;
  copy->opcode = vn->opcode;
  copy->me = vn->me;
  VN_Set_Open(copy, vn->is(VN_DEF1));
  copy->preceding_call = vn->preceding_call;
  copy->following_call = vn->following_call;
  copy->preceding_branch = vn->preceding_branch;
  copy->following_branch = vn->following_branch;
  if (vn->trace_stat) {
    copy->trace_stat = TSTAT_Copy_Mi(vn->trace_stat);
    copy->trace_stat->cg_ptr = copy;
  }
  // The branch counts every node that names it, with or without an mi, as the scheduler releases each of them.
  if (copy->following_branch) VN_Inc_Branch_Predecessors_Left(copy->following_branch);
  if (vn->readers_left > 0) VN_Grow_Reading(copy, vn->readers_left);
  for (VN* operand : vn->operands) {
    copy->operands.append(operand);
    append_reader(operand, copy);
  }
  return copy;
}

// An edge that is there already is not added again: each removal along a chain of dead nodes would multiply them.
void hand_on_constraint(VN* follower, VN* by, int kind) {
  if (!VN_Depends_On(by, follower, kind)) VN_Add_Constraint(follower, by, kind);
}

}  // namespace

void VN_Add_Operand(VN* vn, VN* operand) {
  vn->operands.append(operand);
  VN_Inc_Predecessors_Left(vn);
  count_far_end(operand->reading);
}

void VN_Add_Constraint_Counted(VN* vn, VN* by, int kind) {
  add_constraining(vn, by, kind);
  count_far_end(by->constrained);
}

void VN_Add_Off_Live(VN* vn, VN* live) {
  vn->off_live.append(live);
  count_far_end(live->off_live_reading);
}

void VN_Link_Dag_Lists() {
  VN_Store().VN_lists_linked = true;
  for (VN* vn : VN_Store().VN_table) {
    for (VN* operand : vn->operands) append_reader(operand, vn);
    for (auto [by, kind] : vn->constraining) by->constrained.append({vn, kind});
    for (int position = 0; position < vn->off_live.size(); position++) {
      append_off_live_reader(vn->off_live[position], vn, position);
      VN_Inc_Readers_Left(vn->off_live[position]);
    }
  }
}

void VN_Add_Reader(VN* vn, VN* reader) {
  VN_Add_Operand(reader, vn);
  append_reader(vn, reader);
  reader->predecessors_built = false;
}

void VN_Add_Constraint(VN* vn, VN* by, int kind) {
  add_constraining(vn, by, kind);
  by->constrained.append({vn, kind});
  vn->predecessors_built = false;
  if (VN_Has_Property(vn, OPER_PROP_MEMREF)) by->constrains_mem_ref = true;
}

void VN_Remove_Constraint(VN* by, VN* vn) {
  vn->predecessors_left -= remove_all(vn->constraining, by);
  remove_all(by->constrained, vn);
  vn->predecessors_built = false;
}

void VN_Move_Reader(VN* from, VN* to, VN* reader, int slot) {
  require(reader->operands[slot] == from, "A value node does not read the operand that is to be replaced.");
  reader->operands[slot] = to;
  reader->predecessors_built = false;
  from->reading.remove_at(last_index(from->reading, reader));
  VN_Dec_Readers_Left(from);
  append_reader(to, reader);
  clear_destination(from);
  clear_destination(to);
}

void VN_Move_All_Readers(VN* from, VN* to) {
  if (from->reading.empty()) return;
  VN_Grow_Reading(to, to->reading.size() + from->reading.size());
  for (VN* reader : from->reading) {
    append_reader(to, reader);
    replace_operand(reader, from, to);
  }
  from->readers_left -= from->reading.size();
  from->reading.clear();
  clear_destination(from);
  clear_destination(to);
}

void VN_Move_Unscheduled_Readers(VN* from, VN* to, const VN* except) {
  if (from->readers_left == 0) return;
  VN_Grow_Reading(to, to->reading.size() + from->readers_left);
  for (int i = from->reading.size() - 1; i >= 0; i--) {
    VN* reader = from->reading[i];
    if (reader->scheduled || reader == to || reader == except) continue;
    from->reading.remove_at(i);
    VN_Dec_Readers_Left(from);
    append_reader(to, reader);
    replace_operand(reader, from, to);
    if (from->scheduled) VN_Inc_Predecessors_Left(reader);
  }
  clear_destination(from);
  clear_destination(to);
}

void VN_Move_Off_Live_Readings(VN* from, VN* to, int now) {
  if (from->off_live_reading.empty()) return;
  const int generation = stamp_off_live_readers(to, from->off_live_reading.size());
  int pending_moved = 0, pending_merged = 0;
  for (int i = 0; i < from->off_live_reading.size(); i++) {
    VN* branch = from->off_live_reading[i];
    const bool moved = redirect_off_live(from, to, i, branch->memo_key == generation);
    if (VN_Result_Pending(branch, now)) (moved ? pending_moved : pending_merged)++;
  }
  from->readers_left -= pending_moved + pending_merged;
  to->readers_left += pending_moved;
  from->off_live_reading.clear();
  from->off_live_reading_position.clear();
  if (pending_moved) clear_destination(to);
  clear_destination(from);
}

void VN_Move_Off_Live_Reading(VN* from, VN* to, VN* branch) {
  const int index = last_index(from->off_live_reading, branch);
  const int position = from->off_live_reading_position[index];
  remove_off_live_reader(from, index);
  VN_Dec_Readers_Left(from);
  clear_destination(from);
  if (VN_Keeps_Live(to, branch)) {
    remove_off_live_entry(branch, position);
    return;
  }
  branch->off_live[position] = to;
  append_off_live_reader(to, branch, position);
  VN_Inc_Readers_Left(to);
  clear_destination(to);
}

void VN_Move_Pending_Off_Live_Readings(VN* from, VN* to, int now) {
  if (from->off_live_reading.empty() || from->readers_left == 0) return;
  const int generation = stamp_off_live_readers(to, from->off_live_reading.size());
  int moved = 0, merged = 0;
  for (int i = from->off_live_reading.size() - 1; i >= 0; i--) {
    VN* branch = from->off_live_reading[i];
    if (!VN_Result_Pending(branch, now)) continue;
    (redirect_off_live(from, to, i, branch->memo_key == generation) ? moved : merged)++;
    remove_off_live_reader(from, i);
  }
  from->readers_left -= moved + merged;
  to->readers_left += moved;
  if (moved) clear_destination(to);
  if (merged) clear_destination(from);
}

VN* splice_new_reading_vn(VN* vn, VN_TYPE type) {
  VN* reader = VN_Allocate(type, 1);
  reader->value = vn->value;
  reader->where_to_born = BORN_splice_new_reading_vn;
  VN_Add_Reader(vn, reader);
  clear_destination(vn);
  return reader;
}

VN* DT_SpliceDuplicateVn(VN* vn) {
  VN* copy = copy_operation(vn, BORN_DT_SpliceDuplicateVn);
  copy->predecessors_left = vn->predecessors_left;
  for (VN_EDGE edge : vn->constrained) VN_Add_Constraint(edge.vn(), copy, VN_Constraint_Kind(vn, edge.vn()));
  return copy;
}

VN* DT_SpliceReIssuedVn(VN* vn) { return copy_operation(vn, BORN_DT_SpliceReIssuedVn); }

void VN_Remove_From_Dag(VN* vn) {
  for (auto [follower, follower_kind] : vn->constrained) {
    // The DAG leaves out an edge that a path implies, and a path may run through the node's operand edges: what
    // followed the node follows the operands that are still to issue.
    if (!P3OPT_constrain_in_sequence)
      for (VN* operand : vn->operands)
        if (operand->trace_stat && !operand->scheduled) hand_on_constraint(follower, operand, STRICTLY_AFTER);
    for (auto [by, kind] : vn->constraining)
      if (!by->scheduled) hand_on_constraint(follower, by, std::max(kind, VN_Constraint_Kind(vn, follower)));
  }

  const int counted = vn->scheduled ? 0 : 1;
  for (VN_EDGE edge : vn->constrained) {
    edge.vn()->predecessors_left -= counted * remove_all(edge.vn()->constraining, vn);
    edge.vn()->predecessors_built = false;
  }
  for (VN_EDGE edge : vn->constraining) remove_all(edge.vn()->constrained, vn);
  for (VN* operand : vn->operands) operand->readers_left -= counted * remove_all(operand->reading, vn);
  if (vn->following_branch) vn->following_branch->branch_predecessors_left -= counted;
  VN_Table_Free(vn);
}
