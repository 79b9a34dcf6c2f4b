#include "codegen/valuenodes/search.h"

#include <algorithm>

#include "util/fatal.h"

bool VN_Is_Reachable(const VN* target, VN* from) {
  ++VN_Store().VN_reach_generation;
  return VN_Search_Path(target, from);
}

// The walk keeps its own stack, as a trace's chain of nodes may be longer than the machine's stack is deep. A node on
// it resumes at the predecessor after the one it has descended into: its ordering predecessors first, then its
// operands, then the nodes that its operands wait for, in list order.
bool VN_Search_Path(const VN* target, VN* vn) {
  const int generation = VN_Store().VN_reach_generation;
  struct frame {
    VN* vn;
    int next;
  };
  std::vector<frame> stack = {{vn, 0}};
  vn->reach_mark = generation;
  while (!stack.empty()) {
    frame& top = stack.back();
    const int constraining = top.vn->constraining.size(), operands = top.vn->operands.size();
    const int restores = top.vn->operand_constraining ? top.vn->operands.capacity : 0;
    if (top.next == constraining + operands + restores) {
      stack.pop_back();
      continue;
    }
    const int at = top.next++;
    VN* predecessor = at < constraining              ? top.vn->constraining[at].vn()
                      : at < constraining + operands ? top.vn->operands[at - constraining]
                                                     : top.vn->operand_constraining[at - constraining - operands];
    if (!predecessor || predecessor->scheduled || predecessor->reach_mark == generation) continue;
    if (predecessor == target) return true;
    predecessor->reach_mark = generation;
    stack.push_back({predecessor, 0});
  }
  return false;
}

const std::vector<VN*>& VN_Topological_Order() {
  // Both are kept for their capacity: this runs for every trace.
  static std::vector<VN*> order;
  static std::vector<int> waiting;
  order.clear();
  order.reserve(VN_Table_Count());
  waiting.assign(VN_Table_Size(), 0);
  for (VN* vn : VN_Store().VN_table)
    if (!(waiting[vn->number] = vn->operands.size() + vn->constraining.size())) order.push_back(vn);

  auto release = [&](VN* vn) {
    if (--waiting[vn->number] == 0) order.push_back(vn);
  };
  for (size_t i = 0; i < order.size(); i++) {
    const VN* vn = order[i];
    for (VN* reader : vn->reading) release(reader);
    for (VN_EDGE edge : vn->constrained) release(edge.vn());
  }
  require(int(order.size()) == VN_Table_Count(), "The value nodes of a trace form a cycle.");
  return order;
}

int VN_Constraint_Kind(const VN* vn, const VN* follower) {
  const bool forwards = vn->constrained.size() < follower->constraining.size();
  int kind = NO_CONSTRAINT;
  for (VN_EDGE edge : forwards ? vn->constrained : follower->constraining)
    if (edge.vn() == (forwards ? follower : vn)) kind = std::max(kind, edge.kind());
  return kind;
}

bool VN_Depends_On(const VN* vn, const VN* follower, int kind) {
  if (follower->constraining.empty() || vn->constrained.empty()) return false;
  const bool forwards = vn->constrained.size() < follower->constraining.size();
  for (VN_EDGE edge : forwards ? vn->constrained : follower->constraining)
    if (edge.vn() == (forwards ? follower : vn) && edge.kind() >= kind) return true;
  return false;
}

// The shorter list is searched: from the end of the node's branches, or from the start of the branch's values.
bool VN_Keeps_Live(const VN* vn, const VN* branch) {
  if (vn->off_live_reading.size() < branch->off_live.size()) {
    for (const VN* each : vn->off_live_reading.reversed())
      if (each == branch) return true;
    return false;
  }
  return branch->off_live.contains(const_cast<VN*>(vn));
}

bool VN_Readers_Distinct(const VN* vn, int count) {
  const int generation = ++VN_Store().VN_memo_generation;
  for (VN* reader : vn->reading.reversed()) count -= std::exchange(reader->memo_key, generation) != generation;
  return count == 0;
}
