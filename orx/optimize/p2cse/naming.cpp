// Decides which nodes are needed and which temp holds each. Writing a temp destroys the value that it had at the start
// of the block, so the readers of that value are ordered first; one that cannot come first gets a copy to read.

#include "const/temp_set.h"
#include "option/settings.h"
#include "p2cse/graph.h"

namespace {

// Sorts the temps that the block assigns by whether anybody will ask for them. Adds the nodes that are asked for.
void collect_labels(cse_nodes& wanted) {
  for (size_t i = 0; i < CSE_block.assigned.size(); ++i) {
    TEMP* temp = CSE_block.assigned[i];
    const cse_name& name = CSE_Name(temp);
    CSE_NODE* node = name.interior;
    if (name.assignment != int(i) || node == name.initial) continue;

    // Liveness knows nothing of the lanes that a vector operation leaves alone.
    if (!TEMP_Set_Member(CSE_block.block->live_temps_out, temp) && !TEMP_Has_Flags(temp)) {
      node->spare_label = temp;
      continue;
    }
    if (!CSE_Is_Pinned(temp)) node->labels.push_back(temp, CSE_node_pool);
    wanted.push_back(node);
  }
}

// The node that is read from the temp before the block writes it; null if there is none.
CSE_NODE* old_value_of(const VALUE* value) {
  const cse_name* name = VALUE_As_Temp(value)->cse;
  if (!name || name->written_in != CSE_block.block) return nullptr;
  CSE_NODE* old_value = name->initial;
  return old_value && old_value->block == CSE_block.block && old_value->name == value ? old_value : nullptr;
}

bool can_overwrite(CSE_NODE* node, const TEMP* temp) {
  const CSE_NODE* old_value = old_value_of(temp);
  return !old_value || CSE_Dependents_Among(CSE_Node_Writer(node), CSE_Readers(old_value)).empty();
}

// The types that a scalar copy can move: pointers, integers of up to a word and the floating types.
bool is_copyable(DTYPE dtype) {
  const int width = DTYPE_Width(dtype);
  switch (DTYPE_Btype(dtype)) {
    case BTYPE_P: return true;
    case BTYPE_SI:
    case BTYPE_I: return width >= 8 && width <= 64;
    case BTYPE_F: return width == 32 || width == 64 || width == 128;
    default: return false;
  }
}

// A copy stands where its source was made, or, for a value that the block found on entry, where that was last copied.
CSE_NODE* new_copy(TEMP* dest, CSE_NODE* source, int order, const char* illegal) {
  require(is_copyable(source->orig_name->dtype), illegal);
  OPER* op = OPER_New_Assign(dest, source->orig_name);
  op->position = source->oper ? source->oper->position : source->copy_position;
  CSE_NODE* copy = CSE_New_Node(op, {source}, order);
  copy->name = copy->orig_name = dest;
  copy->plain_copy = true;
  return copy;
}

// One copy for each label, read from the node's name; each writes its label and so joins the naming walk.
cse_nodes CSE_Add_Label_Copies(CSE_NODE* node) {
  cse_nodes copies;
  for (TEMP* label : node->labels)
    copies.push_back(new_copy(label, node, CSE_Name(label).order, "Illegal VALUE_dtype_btype_get(name)."));
  node->labels.clear();
  return copies;
}

// The reader takes the old value from a new temp.
CSE_NODE* CSE_Copy_Before_Clobber(CSE_NODE* reader, CSE_NODE* old_value, int order) {
  CSE_NODE* copy =
      new_copy(CSE_New_Temp(old_value->name), old_value, order, "Illegal VALUE_dtype_btype_get(initial_name).");
  for (int i = 0; i < reader->operands.size(); ++i)
    if (reader->operands[i] == old_value) CSE_Node_Set_Operand(reader, i, copy);
  return copy;
}

// Each reader of the value that the name held on entry is ordered before the node that writes it, or, when it cannot
// come first, reads a copy made before it.
void order_after_old_readers(CSE_NODE* node) {
  CSE_NODE* old_value = old_value_of(node->name);
  if (!old_value) return;
  CSE_NODE* writer = CSE_Node_Writer(node);
  const cse_nodes readers = CSE_Readers(old_value);
  const cse_nodes late = CSE_Dependents_Among(writer, readers);
  for (CSE_NODE* reader : readers) {
    if (reader == writer) continue;
    const bool is_late = std::find(late.begin(), late.end(), reader) != late.end();
    CSE_Node_Add_Dependence(writer, is_late ? CSE_Copy_Before_Clobber(reader, old_value, writer->order) : reader);
  }
}

// The block's statement that ends it reads a value from its entry whose name the block writes: it takes a copy, as it
// can only come last.
void copy_for_ending(TEMP* temp) {
  CSE_NODE* ending = CSE_block.ending;
  CSE_NODE* old_value = old_value_of(temp);
  if (!ending || !CSE_Node_Is_Pending(ending) || !old_value || CSE_Is_Pinned(temp)) return;
  if (CSE_Interior_Node(temp) == old_value) return;
  if (std::count(ending->operands.begin(), ending->operands.end(), old_value))
    CSE_Copy_Before_Clobber(ending, old_value, CSE_Name(temp).order);
}

// ---- Increments

bool is_protected(const CSE_NODE* node) {
  return CSE_run.increment_protection && CSE_Is_Increment_Candidate(node->oper);
}

// Whether the sum could be computed again at the end of the block.
bool operands_hold(const CSE_NODE* sum) {
  return std::all_of(sum->operands.begin(), sum->operands.end(), [&](const CSE_NODE* operand) {
    return CSE_Holder(operand) || (!CSE_Is_Pinned(operand->name) && CSE_Interior_Node(operand->name) == sum);
  });
}

// Whether anything but the statement that ends the block reads or follows the node.
bool is_followed_within_block(const CSE_NODE* node) {
  return std::any_of(node->successors.begin(), node->successors.end(),
                     [](const CSE_NODE* succ) { return succ != CSE_block.ending; });
}

// Loop phases look for `i = i + c`, so a counter is stepped by a sum of its own rather than set by a copy.
void give_counters_own_increments(CSE_NODE* sum) {
  const cse_nodes operands(sum->operands.begin(), sum->operands.end());
  auto stepped_separately = [&](TEMP* label) {
    if (!CSE_Is_Added_Operand(sum, label)) return false;
    CSE_NODE* increment = CSE_New_Node(OPER_Copy(sum->oper), operands, CSE_Name(label).order);
    increment->name = increment->orig_name = label;
    CSE_work_stacks.push(increment);
    return true;
  };
  sum->labels.count = std::remove_if(sum->labels.begin(), sum->labels.end(), stepped_separately) - sum->labels.begin();
}

// ---- Names

// A copy that a select updates in place takes the select's temp only where the select leaves the block its value;
// else both take a temp of their own, as no other of the block's values is written to a temp that it later loses.
TEMP* name_of_merged_copy(CSE_NODE* copy) {
  TEMP* temp = VALUE_As_Temp(copy->orig_name);
  const CSE_NODE* select = copy->merged_by;
  const bool leaves_value = std::count(select->labels.begin(), select->labels.end(), temp) ||
                            (select->labels.empty() && select->spare_label == temp);
  return leaves_value && can_overwrite(copy, temp) ? temp : CSE_New_Temp(copy->orig_name);
}

TEMP* choose_name(CSE_NODE* node, bool repeatable) {
  if (node->merged_by) return name_of_merged_copy(node);
  if (const CSE_NODE* copy = CSE_Operand_In(node, SLOT_dest); copy && copy->merged_by == node)
    return VALUE_As_Temp(copy->name);
  if (node->labels.empty() && node->spare_label && can_overwrite(node, node->spare_label)) return node->spare_label;

  const bool keep_counter_apart = repeatable && P2OPT_cse_copy_induction_variable && is_followed_within_block(node);
  for (TEMP* label : node->labels)
    if (!(keep_counter_apart && CSE_Is_Added_Operand(node, label)) && can_overwrite(node, label)) return label;

  if (is_protected(node) && !repeatable)
    for (TEMP* label : node->labels)
      if (CSE_Is_Added_Operand(node, label)) return label;
  return CSE_New_Temp(node->orig_name);
}

void name_node(CSE_NODE* node) {
  const bool repeatable = is_protected(node) && operands_hold(node);
  node->name = choose_name(node, repeatable);
  TEMP** label = std::find(node->labels.begin(), node->labels.end(), node->name);
  const bool name_is_wanted = label != node->labels.end();
  if (name_is_wanted) node->labels.erase(label);
  if (repeatable) {
    give_counters_own_increments(node);
    node->dead = !name_is_wanted && !node->essential && node->labels.empty() && CSE_Readers(node).empty();
  }
}

// The node has its name: the readers of what that name held are ordered before it, and its other labels become
// copies, which are named by their labels and walked in turn.
void settle_name(CSE_NODE* node) {
  if (!node->name) name_node(node);
  if (node->dead) return;
  order_after_old_readers(node);
  for (CSE_NODE* copy : CSE_Add_Label_Copies(node)) CSE_work_stacks.push(copy);
}

bool needs_naming(const CSE_NODE* node) {
  return CSE_Node_Is_Pending(node) && !node->dead && node->orig_name && !CSE_Is_Pinned(node->name);
}

}  // namespace

bool CSE_Is_Added_Operand(const CSE_NODE* sum, const VALUE* temp) {
  const CSE_NODE* old_value = old_value_of(temp);
  for (int i = 0; i < sum->operands.size(); ++i)
    if (sum->operands[i] == old_value && !sum->oper->inverted()[i]) return true;
  return false;
}

void CSE_Find_Dead_Nodes(cse_scratch& scratch) {
  cse_nodes& work = scratch.work;
  work.clear();
  collect_labels(work);
  for (CSE_NODE* node : CSE_block.interior)
    if (node->essential && !node->dead) work.push_back(node);

  const int needed = CSE_New_Stamp();
  while (!work.empty()) {
    CSE_NODE* node = work.back();
    work.pop_back();
    if (!CSE_Node_Is_Pending(node) || std::exchange(node->stamp, needed) == needed) continue;
    work.insert(work.end(), node->operands.begin(), node->operands.end());
    work.insert(work.end(), node->results.begin(), node->results.end());
  }
  for (CSE_NODE* node : CSE_block.interior) node->dead = CSE_Node_Is_Pending(node) && node->stamp != needed;
}

// The walk takes a node once all that it reads or follows has been taken, so what a node is named for is settled
// before anything that waits for it chooses. Each copy that naming makes for a label, and each counter's own
// increment, is walked as it is made; the nodes that old readers come to follow have been taken already and are not
// taken again.
void CSE_Name_Block() {
  for (TEMP* temp : CSE_block.assigned) {
    copy_for_ending(temp);
    if (CSE_NODE* node = CSE_Interior_Node(temp); !CSE_Node_Is_Pending(node)) CSE_Add_Label_Copies(node);
  }

  for (CSE_NODE* node : CSE_block.interior) node->remaining_count = 0;
  for (CSE_NODE* node : CSE_block.interior)
    if (CSE_Node_Is_Pending(node))
      for (CSE_NODE* succ : node->successors) ++succ->remaining_count;
  const int counted = CSE_block.interior.size();
  CSE_work_stacks.open();
  for (auto node = CSE_block.interior.rbegin(); node != CSE_block.interior.rend(); ++node)
    if (CSE_Node_Is_Pending(*node) && (*node)->remaining_count == 0) CSE_work_stacks.push(*node);

  // The searches of naming use the visit stamps, so the walk keeps its own marks, by node number.
  std::vector<bool> taken;
  auto is_taken = [&](const CSE_NODE* node) { return node->number < int(taken.size()) && taken[node->number]; };
  while (!CSE_work_stacks.empty()) {
    CSE_NODE* node = CSE_work_stacks.pop();
    if (is_taken(node)) continue;
    if (node->number >= int(taken.size())) taken.resize(CSE_all_nodes.size());
    taken[node->number] = true;
    if (needs_naming(node)) settle_name(node);
    for (CSE_NODE* succ : node->successors)
      if (CSE_Node_Is_Pending(succ) && !is_taken(succ) && --succ->remaining_count == 0) CSE_work_stacks.push(succ);
  }
  CSE_work_stacks.close();
  // The copies of old values that naming made are named by their new temps and need no walk.
  for (int i = 0; i < counted; ++i) {
    const CSE_NODE* node = CSE_block.interior[i];
    require(is_taken(node) || !CSE_Node_Is_Pending(node), "The naming walk missed a node of the block.");
  }
  for (CSE_NODE* node : CSE_block.interior) node->remaining_count = 0;
}
