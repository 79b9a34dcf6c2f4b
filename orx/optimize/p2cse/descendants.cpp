// The descendant sets: for each pending node of the block, every node that it reads or follows, directly or through
// others. Once computed, every edge that naming adds keeps them right.

#include "p2cse/graph.h"

namespace {

// The union, over what the node reads and follows, of that node and, when it is pending, its own set.
bit_set* gathered_descendants(const CSE_NODE* node) {
  bit_set* set = BITSET_New_Sparse(CSE_all_nodes.size(), CSE_node_pool);
  for (const auto* preds : {&node->operands, &node->constraining})
    for (const CSE_NODE* pred : *preds) {
      BITSET_Add(set, pred->number);
      if (CSE_Node_Is_Pending(pred) && pred->descendants) BITSET_Unite(set, pred->descendants);
    }
  return set;
}

bool adds_descendant(CSE_NODE* node, const CSE_NODE* pred) {
  if (!node->descendants) node->descendants = BITSET_New_Sparse(CSE_all_nodes.size(), CSE_node_pool);
  bool grew = !BITSET_Member(node->descendants, pred->number);
  BITSET_Add(node->descendants, pred->number);
  if (CSE_Node_Is_Pending(pred) && pred->descendants) grew |= BITSET_Unite(node->descendants, pred->descendants);
  return grew;
}

}  // namespace

// Each node is counted once for each successor edge that will be walked, so a list that repeats an edge counts it
// twice on both sides.
void CSE_Compute_Descendants() {
  const int counted = CSE_New_Stamp();
  cse_nodes walked;
  auto count_edges_of = [&](CSE_NODE* node) {
    if (std::exchange(node->stamp, counted) == counted) return;
    walked.push_back(node);
    for (CSE_NODE* succ : node->successors)
      if (CSE_Node_Is_Pending(succ)) ++succ->remaining_count;
  };
  for (CSE_NODE* node : CSE_block.interior)
    if (CSE_Node_Is_Pending(node)) node->remaining_count = 0;
  for (CSE_NODE* node : CSE_block.interior) {
    if (!CSE_Node_Is_Pending(node)) continue;
    count_edges_of(node);
    for (const auto* preds : {&node->operands, &node->constraining})
      for (CSE_NODE* pred : *preds)
        if (!CSE_Node_Is_Pending(pred)) count_edges_of(pred);
  }

  CSE_work_stacks.open();
  for (CSE_NODE* node : walked)
    if (!CSE_Node_Is_Pending(node) || node->remaining_count == 0)
      CSE_work_stacks.push(node);
  while (!CSE_work_stacks.empty()) {
    CSE_NODE* node = CSE_work_stacks.pop();
    if (CSE_Node_Is_Pending(node)) node->descendants = gathered_descendants(node);
    for (CSE_NODE* succ : node->successors)
      if (CSE_Node_Is_Pending(succ) && --succ->remaining_count == 0) CSE_work_stacks.push(succ);
  }
  CSE_work_stacks.close();
  // Scheduling counts afresh from zero; only a cycle, which it reports, leaves a count here.
  for (CSE_NODE* node : walked) node->remaining_count = 0;
  CSE_block.descendants_ready = true;
}

void CSE_Node_Add_Descendant(CSE_NODE* node, CSE_NODE* pred) {
  if (!adds_descendant(node, pred)) return;
  CSE_work_stacks.open();
  CSE_work_stacks.push(node);
  while (!CSE_work_stacks.empty()) {
    CSE_NODE* grown = CSE_work_stacks.pop();
    for (CSE_NODE* succ : grown->successors)
      if (CSE_Node_Is_Pending(succ) && adds_descendant(succ, grown)) CSE_work_stacks.push(succ);
  }
  CSE_work_stacks.close();
}

void CSE_Node_Refresh_Descendants(CSE_NODE* node) {
  CSE_work_stacks.open();
  CSE_work_stacks.push(node);
  while (!CSE_work_stacks.empty()) {
    CSE_NODE* changed = CSE_work_stacks.pop();
    bit_set* fresh = gathered_descendants(changed);
    const bool same = changed->descendants && BITSET_Equal(fresh, changed->descendants);
    changed->descendants = fresh;
    if (same) continue;
    for (CSE_NODE* succ : changed->successors)
      if (CSE_Node_Is_Pending(succ)) CSE_work_stacks.push(succ);
  }
  CSE_work_stacks.close();
}
