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

CSE_NODE* new_copy(TEMP* dest, CSE_NODE* source, int order, POSITION* position) {
  OPER* op = OPER_New_Assign(dest, source->orig_name);
  op->position = position;
  CSE_NODE* copy = CSE_New_Node(op, {source}, order);
  copy->name = copy->orig_name = dest;
  copy->plain_copy = true;
  return copy;
}

void CSE_Add_Label_Copies(CSE_NODE* node) {
  for (TEMP* label : node->labels) new_copy(label, node, CSE_Name(label).order, CSE_Name(label).position);
  node->labels.clear();
}

void CSE_Copy_Before_Clobber(CSE_NODE* old_value, const cse_nodes& readers, const CSE_NODE* writer) {
  CSE_NODE* copy = new_copy(CSE_New_Temp(old_value->name), old_value, writer->order, writer->oper->position);
  for (CSE_NODE* reader : readers)
    for (int i = 0; i < reader->operands.size(); ++i)
      if (reader->operands[i] == old_value) CSE_Node_Set_Operand(reader, i, copy);
}

void order_after_old_readers(CSE_NODE* node) {
  CSE_NODE* old_value = old_value_of(node->name);
  if (!old_value) return;
  CSE_NODE* writer = CSE_Node_Writer(node);
  if (const cse_nodes late = CSE_Dependents_Among(writer, CSE_Readers(old_value)); !late.empty())
    CSE_Copy_Before_Clobber(old_value, late, writer);
  for (CSE_NODE* reader : CSE_Readers(old_value)) CSE_Node_Add_Dependence(writer, reader);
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

bool is_read_within_block(const CSE_NODE* node) {
  const cse_nodes readers = CSE_Readers(node);
  return std::any_of(readers.begin(), readers.end(), [](const CSE_NODE* reader) { return reader != CSE_block.ending; });
}

// Loop phases look for `i = i + c`, so a counter is stepped by a sum of its own rather than set by a copy.
void give_counters_own_increments(CSE_NODE* sum) {
  const cse_nodes operands(sum->operands.begin(), sum->operands.end());
  auto stepped_separately = [&](TEMP* label) {
    if (!CSE_Is_Added_Operand(sum, label)) return false;
    CSE_NODE* increment = CSE_New_Node(OPER_Copy(sum->oper), operands, CSE_Name(label).order);
    increment->name = increment->orig_name = label;
    return true;
  };
  sum->labels.count = std::remove_if(sum->labels.begin(), sum->labels.end(), stepped_separately) - sum->labels.begin();
}

// ---- Names

TEMP* choose_name(CSE_NODE* node, bool repeatable) {
  if (node->labels.empty() && node->spare_label && can_overwrite(node, node->spare_label)) return node->spare_label;

  const bool keep_counter_apart = repeatable && P2OPT_cse_copy_induction_variable && is_read_within_block(node);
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
  CSE_Add_Label_Copies(node);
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

// Every reader of an old value exists by the time its temp is claimed: the copies of old values are made first, and a
// repeated increment reads only temps that nothing else writes.
void CSE_Name_Block() {
  for (TEMP* temp : CSE_block.assigned)
    if (CSE_NODE* node = CSE_Interior_Node(temp); !CSE_Node_Is_Pending(node)) CSE_Add_Label_Copies(node);

  // The copies join the list as they are made.
  for (int i = 0; i < CSE_block.interior.size(); ++i) {
    CSE_NODE* node = CSE_block.interior[i];
    if (!CSE_Node_Is_Pending(node) || node->dead || !node->orig_name || CSE_Is_Pinned(node->name)) continue;
    if (!node->name) name_node(node);
    if (!node->dead) order_after_old_readers(node);
  }
}
