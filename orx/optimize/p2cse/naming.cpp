// Decides which nodes are needed and which temp holds each. Writing a temp destroys the value that it had at the start
// of the block, so the readers of that value are ordered first; one that cannot come first gets a copy to read.

#include "const/temp_set.h"
#include "option/settings.h"
#include "p2cse/graph.h"

namespace {

bool merges(const CSE_NODE* node) { return node->oper->has(OPER_PROP_UPDATES_DEST); }

// Keeps of the temps that the block assigns those that anybody will ask for, each on the node that it holds, in the
// order in which they came to it. Of those that nobody asks for, the newest stays at hand as the name its node may
// take.
void filter_labels(int wanted) {
  for (size_t i = 0; i < CSE_block.assigned.size(); ++i) {
    TEMP* temp = CSE_block.assigned[i];
    const cse_name& name = CSE_Name(temp);
    CSE_NODE* node = name.interior;
    if (name.joined != int(i) || node == name.initial) continue;

    // Liveness knows nothing of the lanes that a vector operation leaves alone.
    if (!TEMP_Set_Member(CSE_block.block->live_temps_out, temp) && !TEMP_Has_Flags(temp)) {
      if (DTYPE_Can_Hold(node->required_dtype, temp->dtype)) node->spare_label = temp;
      continue;
    }
    if (!CSE_Is_Pinned(temp)) node->labels.push_back(temp, CSE_node_pool);
    node->stamp = wanted;
  }
}

// A value that no temp is left to hold is dead until something that is needed reads it. An operation without a
// result of its own, and one that updates its destination in place, stays; so does a store, unless a later one
// overwrote it unread. A vector inverse that only keys a sum has a result but never a name, and stays dead.
void mark_unlabelled_dead(int wanted) {
  for (CSE_NODE* node : CSE_block.interior) {
    if (!CSE_Node_Is_Pending(node)) continue;
    const bool keys_only = !node->orig_name && !node->oper->defs().empty() && !OPER_Is_Call(node->oper);
    if (node->orig_name && (OPER_Is_Vector(node->oper) || !merges(node)))
      node->dead = node->stamp != wanted && !node->essential;
    else if (!OPER_Is_Store(node->oper) && !keys_only)
      node->dead = false;
  }
}

// A needed value that has no temp to hold it gets one of its own; a copy that a select updates, and a select, are
// named with each other instead.
bool wants_own_temp(const CSE_NODE* node) {
  return node->orig_name && !node->name && !merges(node) && !OPER_Is_Vector(node->oper) && !node->merged_by &&
         node->labels.empty() && !node->spare_label;
}

// Everything that a needed node reads is needed too, and so are the results of a needed call, but not the accesses
// that only follow the call: a store that a later one overwrote unread has no edge to that one, and could come after
// it. A marker reads nothing.
void revive_needed_nodes() {
  CSE_work_stacks.open();
  for (auto node = CSE_block.interior.rbegin(); node != CSE_block.interior.rend(); ++node)
    if (CSE_Node_Is_Pending(*node) && !(*node)->miscellaneous && (OPER_Is_Call((*node)->oper) || !(*node)->dead))
      CSE_work_stacks.push(*node);
  const int revived = CSE_New_Stamp();
  while (!CSE_work_stacks.empty()) {
    CSE_NODE* node = CSE_work_stacks.pop();
    if (std::exchange(node->stamp, revived) == revived) continue;
    node->dead = false;
    if (wants_own_temp(node)) node->labels.push_back(CSE_New_Temp(node->orig_name), CSE_node_pool);
    if (!node->written_def)
      for (CSE_NODE* result : node->results)
        if (result->stamp != revived) CSE_work_stacks.push(result);
    for (CSE_NODE* operand : node->operands)
      if (CSE_Node_Is_Pending(operand) && operand->stamp != revived) CSE_work_stacks.push(operand);
  }
  CSE_work_stacks.close();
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
// A vector is copied over the lanes of the reader that it is copied for.
CSE_NODE* new_copy(TEMP* dest, CSE_NODE* source, int order, const char* illegal, const CSE_NODE* reader = nullptr) {
  require(is_copyable(source->orig_name->dtype), illegal);
  OPER* op;
  CSE_NODE* operands[] = {source, nullptr};
  size_t operand_count = 1;
  if (reader && VALUE_Is_Vector_Temp(dest) && VALUE_Is_Vector_Temp(source->orig_name)) {
    VALUE* length = reader->oper->value_in(SLOT_vector_length);
    op = OPER_New_Unary({OP_VASSIGN, VALUE_Type_Code(dest)}, dest, source->orig_name, {nullptr, length});
    if (CSE_NODE* length_node = CSE_Operand_In(reader, SLOT_vector_length)) operands[operand_count++] = length_node;
  } else {
    op = OPER_New_Assign(dest, source->orig_name);
  }
  op->position = source->oper ? source->oper->position : source->copy_position;
  CSE_NODE* copy = CSE_New_Node(op, {operands, operand_count}, order);
  CSE_Node_Set_Orig_Name(copy, copy->name = dest);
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

}  // namespace

// The reader takes the old value from a new temp.
CSE_NODE* CSE_Copy_Before_Clobber(CSE_NODE* reader, CSE_NODE* old_value, int order) {
  CSE_NODE* copy =
      new_copy(CSE_New_Temp(old_value->name), old_value, order, "Illegal VALUE_dtype_btype_get(initial_name).", reader);
  for (int i = 0; i < reader->operands.size(); ++i)
    if (reader->operands[i] == old_value) CSE_Node_Set_Operand(reader, i, copy);
  return copy;
}

// The node's result goes to a new temp of the type that its name must hold. What has been written already reads the
// new temp, and a name that a later block reads is given the value after the node's statement.
TEMP* CSE_Make_Temp_Available(CSE_NODE* node) {
  TEMP* temp = CSE_New_Temp(node->orig_name, node->required_dtype);
  CSE_NODE* writer = CSE_Node_Writer(node);
  OPER* op = writer->oper;
  if (node->written_def) {
    // The written-def nodes stand for the defined slots in order.
    CSE_NODE* const* result = writer->results.begin();
    VALUE** slot = nullptr;
    for (VALUE*& value : op->defs())
      if (result != writer->results.end() && *result++ == node) slot = &value;
    require(slot, "Cannot make temp available.");
    *slot = temp;
  } else {
    require(op->has(SLOT_dest), "Cannot make temp available.");
    op->dest() = temp;
  }
  VALUE* old_name = std::exchange(node->name, temp);
  CSE_Name(temp).interior = node;

  cse_nodes readers = {node};
  while (!readers.empty()) {
    const CSE_NODE* read = readers.back();
    readers.pop_back();
    for (CSE_NODE* succ : read->successors) {
      if (!succ->stat || !succ->oper) continue;
      CSE_NODE* const* operand = succ->operands.begin();
      for (VALUE*& value : succ->oper->uses())
        if (*operand++ == read) value = temp;
      if (merges(succ) && !succ->operands.empty() && succ->operands[0] == read) readers.push_back(succ);
    }
  }

  if (node->stat && old_name && TEMP_Set_Member(node->stat->bblock->live_temps_out, VALUE_As_Temp(old_name))) {
    require(is_copyable(node->required_dtype), "Illegal DTYPE_btype_get(CSE_NODE_dtype(node)).");
    OPER* copy = OPER_New_Assign(old_name, temp);
    copy->position = op->position;
    STAT_Insert_After(node->stat, new_stat(copy));
  }
  return temp;
}

namespace {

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
    CSE_Node_Set_Orig_Name(increment, increment->name = label);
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
  if (!node->name)
    name_node(node);
  else if (!merges(node) && !DTYPE_Can_Hold(node->required_dtype, node->name->dtype))
    CSE_Make_Temp_Available(node);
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

void CSE_Find_Dead_Nodes() {
  const int wanted = CSE_New_Stamp();
  filter_labels(wanted);
  mark_unlabelled_dead(wanted);
  revive_needed_nodes();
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
