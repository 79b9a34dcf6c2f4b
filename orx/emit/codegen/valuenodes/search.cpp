#include "codegen/valuenodes/search.h"

#include <algorithm>

#include "util/fatal.h"

bool VN_Is_Reachable(const VN* target, VN* from) {
  const int generation = from->reach_mark = ++VN_Store().VN_reach_generation;
  std::vector<const VN*> work = {from};
  auto finds_target = [&](VN* vn) {
    if (vn->scheduled || std::exchange(vn->reach_mark, generation) == generation) return false;
    work.push_back(vn);
    return vn == target;
  };
  while (!work.empty()) {
    const VN* vn = work.back();
    work.pop_back();
    for (VN_EDGE edge : vn->constraining)
      if (finds_target(edge.vn)) return true;
    for (VN* operand : vn->operands)
      if (finds_target(operand)) return true;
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
    for (VN_EDGE edge : vn->constrained) release(edge.vn);
  }
  require(int(order.size()) == VN_Table_Count(), "The value nodes of a trace form a cycle.");
  return order;
}

int VN_Constraint_Kind(const VN* vn, const VN* follower) {
  const bool forwards = vn->constrained.size() < follower->constraining.size();
  int kind = NO_CONSTRAINT;
  for (VN_EDGE edge : forwards ? vn->constrained : follower->constraining)
    if (edge.vn == (forwards ? follower : vn)) kind = std::max(kind, edge.kind);
  return kind;
}

bool VN_Keeps_Live(const VN* vn, const VN* branch) { return vn->off_live_reading.contains(const_cast<VN*>(branch)); }

bool VN_Readers_Distinct(const VN* vn, int count) {
  const int generation = ++VN_Store().VN_memo_generation;
  for (VN* reader : vn->reading) count -= std::exchange(reader->memo_key, generation) != generation;
  return count == 0;
}
