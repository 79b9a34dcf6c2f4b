// Makes nodes and edges, and answers what depends on what.

#include <algorithm>
#include <utility>

#include "p2cse/graph.h"

namespace {

CSE_NODE* new_numbered_node(CSE_NODE_KIND kind) {
  CSE_NODE* node = pool_new<CSE_NODE>(CSE_node_pool);
  node->kind = kind;
  node->number = CSE_all_nodes.size();
  node->block = CSE_block.block;
  CSE_all_nodes.push_back(node);
  CSE_block.live.push_back(node);
  (kind == CSE_LEAF ? CSE_block.leaves : CSE_block.interior).push_back(node);
  return node;
}

// False if the edge has just been made. An older one may be repeated, which does no harm.
bool add_successor(CSE_NODE* pred, CSE_NODE* node) {
  if (!pred->successors.empty() && pred->successors.back() == node) return false;
  pred->successors.push_back(node, CSE_node_pool);
  ++pred->successor_count;
  CSE_Leaf_List_Unlink(pred);
  if (CSE_block.descendants_ready && CSE_Node_Is_Pending(node)) CSE_Node_Add_Descendant(node, pred);
  if (CSE_Node_Is_Pending(pred) && pred->order > node->order)
    CSE_block.horizon = std::max(CSE_block.horizon, pred->order);
  return true;
}

// A pending node that nothing reads or follows any longer is a leaf again, so that the walks from the leaf list still
// reach it.
void return_to_leaf_list(CSE_NODE* node) {
  if (CSE_Node_Is_Pending(node) && CSE_Walked_Edges_Into(node) == 0) CSE_Leaf_List_Push(node);
}

}  // namespace

int CSE_New_Stamp() {
  static int stamp = 0;
  return ++stamp;
}

void cse_block::start(BBLOCK* next) {
  while (leaf_list) CSE_Leaf_List_Unlink(leaf_list);
  interior.clear();
  live.clear();
  leaves.clear();
  assigned.clear();
  *this = cse_block{next, interior, live, leaves, nullptr, std::move(assigned)};
}

void CSE_Nodes_Init() {
  for (cse_node_array* array : {&CSE_all_nodes, &CSE_block.interior, &CSE_block.live, &CSE_block.leaves})
    array->create(CSE_node_array_pool);
  CSE_block.leaf_list = nullptr;
}

void CSE_Leaf_List_Push(CSE_NODE* node) {
  if (node->on_leaf_list) return;
  node->previous_leaf = nullptr;
  node->next_leaf = CSE_block.leaf_list;
  if (CSE_block.leaf_list) CSE_block.leaf_list->previous_leaf = node;
  CSE_block.leaf_list = node;
  node->on_leaf_list = true;
}

void CSE_Leaf_List_Unlink(CSE_NODE* node) {
  if (!node->on_leaf_list) return;
  (node->previous_leaf ? node->previous_leaf->next_leaf : CSE_block.leaf_list) = node->next_leaf;
  if (node->next_leaf) node->next_leaf->previous_leaf = node->previous_leaf;
  node->previous_leaf = node->next_leaf = nullptr;
  node->on_leaf_list = false;
}

CSE_NODE* CSE_New_Leaf(VALUE* value) {
  CSE_NODE* leaf = new_numbered_node(CSE_LEAF);
  leaf->name = leaf->orig_name = value;
  return leaf;
}

CSE_NODE* CSE_New_Node(OPER* op, Span<CSE_NODE* const> operands, int order) {
  CSE_NODE* node = new_numbered_node(CSE_INTERIOR);
  node->oper = op;
  node->order = order;
  CSE_Node_Set_Operands(node, operands);
  return node;
}

int CSE_Walked_Edges_Into(const CSE_NODE* node) {
  // A value that a whole block reads, such as an array's address, has thousands of successors, and the memory-order
  // walk asks this of it again for every access: each successor is taken once through a sorted copy, not by a search
  // of those before it.
  cse_nodes successors(node->successors.begin(), node->successors.end());
  std::sort(successors.begin(), successors.end(),
            [](const CSE_NODE* one, const CSE_NODE* other) { return one->number < other->number; });
  successors.erase(std::unique(successors.begin(), successors.end()), successors.end());
  int count = 0;
  for (const CSE_NODE* succ : successors) {
    if (!CSE_Node_Is_Pending(succ)) continue;
    for (const auto* preds : {&succ->operands, &succ->constraining})
      count += std::count(preds->begin(), preds->end(), node);
  }
  return count;
}
void CSE_Node_Set_Operand(CSE_NODE* node, int index, CSE_NODE* operand) {
  CSE_NODE* old = std::exchange(node->operands[index], operand);
  add_successor(operand, node);
  return_to_leaf_list(old);
}

void CSE_Node_Set_Operands(CSE_NODE* node, Span<CSE_NODE* const> operands) {
  const cse_nodes old(node->operands.begin(), node->operands.end());
  node->operands.clear();
  for (CSE_NODE* operand : operands) {
    node->operands.push_back(operand, CSE_node_pool);
    add_successor(operand, node);
  }
  for (CSE_NODE* operand : old) return_to_leaf_list(operand);
}

// An edge that the node has already, as operand or as constraint, is not made again.
void CSE_Node_Add_Dependence(CSE_NODE* node, CSE_NODE* pred) {
  if (!pred || pred == node || !CSE_Node_Is_Pending(pred)) return;
  for (const auto* preds : {&node->operands, &node->constraining})
    if (std::find(preds->begin(), preds->end(), pred) != preds->end()) return;
  if (add_successor(pred, node)) node->constraining.push_back(pred, CSE_node_pool);
}

void CSE_Node_Remove(CSE_NODE* node) {
  auto drop = [](pool_array<CSE_NODE*>& list, const CSE_NODE* gone) {
    list.count = std::remove(list.begin(), list.end(), gone) - list.begin();
  };
  for (const auto* preds : {&node->operands, &node->constraining})
    for (CSE_NODE* pred : *preds) drop(pred->successors, node);
  for (CSE_NODE* succ : node->successors) {
    drop(succ->operands, node);
    drop(succ->constraining, node);
  }
  CSE_Leaf_List_Unlink(node);
  for (cse_node_array* array : {&CSE_block.live, &CSE_block.leaves, &CSE_block.interior}) array->remove_all(node);
}

CSE_NODE* CSE_Operand_In(const CSE_NODE* node, slot_id slot) {
  if (!node->oper->has(slot)) return nullptr;
  int index = 0;
  for (VALUE*& value : node->oper->uses()) {
    if (&value == &node->oper->slot<VALUE*>(slot)) return node->operands[index];
    ++index;
  }
  return nullptr;
}

cse_nodes CSE_Readers(const CSE_NODE* node) {
  const int seen = CSE_New_Stamp();
  cse_nodes readers;
  for (CSE_NODE* succ : node->successors) {
    if (!CSE_Node_Is_Pending(succ) || succ->dead || std::exchange(succ->stamp, seen) == seen) continue;
    if (std::count(succ->operands.begin(), succ->operands.end(), node)) readers.push_back(succ);
  }
  return readers;
}

// Nearly all edges lead down the block, so the search seldom has to go beyond the last candidate.
cse_nodes CSE_Dependents_Among(CSE_NODE* node, const cse_nodes& candidates) {
  int last = -1;
  for (const CSE_NODE* candidate : candidates)
    if (candidate != node && candidate != CSE_block.ending)
      last = std::max({last, candidate->order, CSE_block.horizon});

  const int reached = CSE_New_Stamp();
  for (cse_nodes work = {node}; !work.empty();) {
    const CSE_NODE* from = work.back();
    work.pop_back();
    for (CSE_NODE* succ : from->successors)
      if (succ->order <= last && std::exchange(succ->stamp, reached) != reached) work.push_back(succ);
  }

  cse_nodes dependents;
  for (CSE_NODE* candidate : candidates)
    if (candidate != node && (candidate->stamp == reached || candidate == CSE_block.ending))
      dependents.push_back(candidate);
  return dependents;
}
