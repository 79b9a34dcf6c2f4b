// Writes the graph back as statements, in their old order as far as the edges allow.

#include <algorithm>
#include <functional>
#include <tuple>

#include "p2cse/graph.h"
#include "util/fatal.h"

namespace {

// Ready nodes wait on one of two stacks. A counter is stepped, and a loop's markers stand, after everything that does
// not wait for them, where the loop phases expect them; the statement that ends the block is held back for its end.
// Within a stack the statement that came first in the block is taken first, so that an unchanged block keeps its
// order: a heap by place stands for each.
class ready_stacks {
 public:
  explicit ready_stacks(std::vector<std::tuple<int, int, int>>& heap) : heap_(heap) { heap_.clear(); }

  void push(const CSE_NODE* node, bool deferred) {
    heap_.emplace_back(deferred, node->order, node->number);
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>());
  }
  bool empty() const { return heap_.empty(); }
  // From the normal stack while it has entries, else from the deferred one.
  CSE_NODE* pop() {
    std::pop_heap(heap_.begin(), heap_.end(), std::greater<>());
    CSE_NODE* node = CSE_all_nodes[std::get<2>(heap_.back())];
    heap_.pop_back();
    return node;
  }

 private:
  std::vector<std::tuple<int, int, int>>& heap_;
};

// t = t + c: a sum of the counter's own value on entry, which the counter is named for.
bool is_self_increment(const CSE_NODE* node) {
  return !node->dead && CSE_Is_Increment_Candidate(node->oper) && CSE_Is_Added_Operand(node, node->name);
}

// Dead nodes take part: the order between two live ones may run through them.
void in_statement_order(const cse_nodes& pending, cse_nodes& ordered, std::vector<std::tuple<int, int, int>>& heap) {
  ready_stacks ready(heap);
  CSE_NODE* held = nullptr;
  auto release = [&](CSE_NODE* node, bool at_start) {
    if (node == CSE_block.ending)
      held = node;
    else
      ready.push(node, is_self_increment(node) || (at_start && node->oper->is(OP_QLOOP_ENTRANCE, OP_QLOOP_BACK_EDGE)));
  };

  for (const CSE_NODE* node : pending)
    for (CSE_NODE* succ : node->successors) ++succ->remaining_count;
  for (CSE_NODE* node : pending)
    if (node->remaining_count == 0) release(node, true);

  ordered.clear();
  while (!ready.empty() || held) {
    CSE_NODE* node = ready.empty() ? std::exchange(held, nullptr) : ready.pop();
    ordered.push_back(node);
    for (CSE_NODE* succ : node->successors)
      if (--succ->remaining_count == 0) release(succ, false);
  }
  require(ordered.size() == pending.size(), "The graph of a block has a cycle.");
}

// A vector operation that merges into its destination reads that
// destination in place: its slot takes the node's own name, as every other result slot does.
OPER* CSE_Finalize_Oper(const CSE_NODE* node) {
  OPER* op = node->oper;
  if (node->miscellaneous) return op;
  const bool reads_dest_in_place = OPER_Is_Vector(op) && op->has(OPER_PROP_UPDATES_DEST);
  CSE_NODE* const* operand = node->operands.begin();
  for (VALUE*& value : op->uses()) {
    const CSE_NODE* from = *operand++;
    if (!(reads_dest_in_place && &value == &op->dest())) value = from->name;
  }
  // An operation that defines through a list gives each result the name of its written-def node, in order.
  CSE_NODE* const* result = node->results.begin();
  for (VALUE*& value : op->defs()) value = op->has(SLOT_dest) ? node->name : (*result++)->name;
  return op;
}

bool is_discarded(const CSE_NODE* node) { return node->kind == CSE_INTERIOR && !node->oper; }

void CSE_Node_Discard(CSE_NODE* node) {
  CSE_Forget_Expr(node);
  if (!node->written_def) OPER_Delete(node->oper);
  node->oper = nullptr;
}

// The discarded nodes leave the edges of the nodes around them and the block's arrays, all in one pass over each list,
// as a constant may have thousands of readers. Nothing that is written reads a discarded node, so only what it reads
// and what is left of what merely follows it have lists to mend.
void drop_discarded(const cse_nodes& discarded) {
  if (discarded.empty()) return;
  auto drop = [](pool_array<CSE_NODE*>& list) {
    list.count = std::remove_if(list.begin(), list.end(), is_discarded) - list.begin();
  };
  for (const CSE_NODE* node : discarded) {
    for (const auto* preds : {&node->operands, &node->constraining})
      for (CSE_NODE* pred : *preds) drop(pred->successors);
    for (CSE_NODE* succ : node->successors) {
      if (is_discarded(succ)) continue;
      require(std::none_of(succ->operands.begin(), succ->operands.end(), is_discarded),
              "A discarded node is still read.");
      drop(succ->constraining);
    }
  }
  CSE_block.interior.remove_if(is_discarded);
  CSE_block.live.remove_if(is_discarded);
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

  // The statement that ends the block is written even where nothing reads what it gives.
  cse_nodes& discarded = scratch.work;
  discarded.clear();
  for (CSE_NODE* node : scratch.ordered) {
    if (node->dead && node != CSE_block.ending) {
      if (is_kept_inverse(node)) {
        kept_inverses.push_back(node);
      } else {
        CSE_Node_Discard(node);
        discarded.push_back(node);
      }
      continue;
    }
    node->stat = node->written_def ? CSE_Node_Writer(node)->stat
                                   : BBLOCK_Append_Stat(CSE_block.block, new_stat(CSE_Finalize_Oper(node)));
    if (TEMP* name = VALUE_As_Temp(node->name)) CSE_Name(name).interior = node->plain_copy ? node->operands[0] : node;
  }
  drop_discarded(discarded);
}

void CSE_Drop_Kept_Inverses() {
  for (CSE_NODE* node : kept_inverses) OPER_Delete(node->oper);
  kept_inverses.clear();
}
