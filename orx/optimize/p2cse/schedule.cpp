// Writes the graph back as statements, in their old order as far as the edges allow.

#include <algorithm>
#include <functional>
#include <tuple>

#include "p2cse/graph.h"
#include "util/fatal.h"

namespace {

// A counter is stepped after everything that does not wait for it, where the loop phases expect that.
enum class Urgency { normal, deferred, last };

Urgency urgency_of(const CSE_NODE* node) {
  if (node == CSE_block.ending) return Urgency::last;
  const bool steps_itself =
      !node->dead && CSE_Is_Increment_Candidate(node->oper) && CSE_Is_Added_Operand(node, node->name);
  return steps_itself || node->oper->is(OP_QLOOP_ENTRANCE, OP_QLOOP_BACK_EDGE) ? Urgency::deferred : Urgency::normal;
}

// Dead nodes take part: the order between two live ones may run through them. `ready` is a heap whose least rank
// comes first, kept from block to block for its room.
void in_statement_order(const cse_nodes& pending, cse_nodes& ordered, std::vector<std::tuple<int, int, int>>& ready) {
  ready.clear();
  auto release = [&](const CSE_NODE* node) {
    ready.emplace_back(int(urgency_of(node)), node->order, node->number);
    std::push_heap(ready.begin(), ready.end(), std::greater<>());
  };

  for (const CSE_NODE* node : pending)
    for (CSE_NODE* succ : node->successors) ++succ->remaining_count;
  for (const CSE_NODE* node : pending)
    if (node->remaining_count == 0) release(node);

  ordered.clear();
  while (!ready.empty()) {
    std::pop_heap(ready.begin(), ready.end(), std::greater<>());
    ordered.push_back(CSE_all_nodes[std::get<2>(ready.back())]);
    ready.pop_back();
    for (CSE_NODE* succ : ordered.back()->successors)
      if (--succ->remaining_count == 0) release(succ);
  }
  require(ordered.size() == pending.size(), "The graph of a block has a cycle.");
}

OPER* CSE_Finalize_Oper(const CSE_NODE* node) {
  OPER* op = node->oper;
  CSE_NODE* const* operand = node->operands.begin();
  for (VALUE*& value : op->uses()) value = (*operand++)->name;
  CSE_NODE* const* result = node->results.begin();
  for (VALUE*& value : op->defs()) value = op->has(SLOT_dest) ? node->name : (*result++)->name;
  return op;
}

void CSE_Node_Discard(CSE_NODE* node) {
  CSE_Forget_Expr(node);
  if (!node->written_def) OPER_Delete(node->oper);
  node->oper = nullptr;
}

// A negation or reciprocal that nobody reads still names its value in the keys of the chain's later expressions, so it
// stays in the table while its operand is there; it is never at hand, being dead.
std::vector<CSE_NODE*> kept_inverses;

bool is_kept_inverse(const CSE_NODE* node) {
  if (!node->oper || !node->oper->is(OP_NEG, OP_RECIP, OP_VNEG) || node->operands.empty()) return false;
  const CSE_NODE* operand = node->operands[0];
  return operand->kind == CSE_LEAF || !operand->dead;
}

}  // namespace

void CSE_Schedule_Block(cse_scratch& scratch) {
  cse_nodes& pending = scratch.pending;
  pending.clear();
  std::copy_if(CSE_block.interior.begin(), CSE_block.interior.end(), std::back_inserter(pending), CSE_Node_Is_Pending);
  in_statement_order(pending, scratch.ordered, scratch.ready);

  // A label that has got no statement does not hold its value after all.
  for (TEMP* temp : CSE_block.assigned) CSE_Name(temp).interior = CSE_Name(temp).initial;

  for (CSE_NODE* node : scratch.ordered) {
    if (node->dead) {
      if (is_kept_inverse(node))
        kept_inverses.push_back(node);
      else
        CSE_Node_Discard(node);
      continue;
    }
    node->stat = node->written_def ? CSE_Node_Writer(node)->stat
                                   : BBLOCK_Append_Stat(CSE_block.block, new_stat(CSE_Finalize_Oper(node)));
    if (TEMP* name = VALUE_As_Temp(node->name)) CSE_Name(name).interior = node->plain_copy ? node->operands[0] : node;
  }
}

void CSE_Drop_Kept_Inverses() {
  for (CSE_NODE* node : kept_inverses) OPER_Delete(node->oper);
  kept_inverses.clear();
}
