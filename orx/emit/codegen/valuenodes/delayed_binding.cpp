/*
 * Manages places that are still to be chosen, as a union-find forest whose roots carry the chosen
 * place and the queue of traces that the value passes through. The boundary lists hand out fresh
 * bindings, DAG_Live_Through_Values unites those of a value that is in both lists, and
 * DELAYED_Note_Trace adds the trace in hand. LOC_Fits_All_Users then tests a register against the
 * `allowed_regs` of the queued traces, and Loc_Bind fixes the place and takes the register out of
 * those sets. Different sets have to be united before either is bound.
 */
#include "codegen/valuenodes/delayed_binding.h"

#include <algorithm>

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/dag_record.h"
#include "util/fatal.h"

namespace {

delayed_binding* root_of(LOC binding) {
  require(LOC_Is_Delayed_Binding(binding));
  return DELAYED_Find(LOC_Binding(binding));
}

void note_trace(delayed_binding* root, dag_trace_record* trace) {
  LIST_Push(root->traces.list, trace, P3MEM_Work_Pool);
  // New entries go in front, so the first one ever pushed stays the last.
  if (!root->traces.last) root->traces.last = root->traces.list.head;
}

// The bindings of one boundary must all get different registers, so they share a trace record of their own.
def_use_list* with_fresh_bindings(def_use_list* list, const bit_set* temps) {
  // When one of these bindings gets a register, Loc_Bind removes it from the shared record, and
  // LOC_Fits_All_Users then refuses it to the others.
  auto* boundary = pool_new<dag_trace_record>(P3MEM_Work_Pool);
  for (TEMP* temp : temp_table.members(temps)) {
    const LOC binding = DELAYED_New();
    note_trace(LOC_Binding(binding), boundary);
    DEFUSE_Add(list, temp, binding);
  }
  return list;
}

}  // namespace

LOC DELAYED_New() { return DELAYED_Tag(pool_new<delayed_binding>(P3MEM_Work_Pool)); }

delayed_binding* DELAYED_Find(delayed_binding* binding) {
  // The second loop hangs every binding on the way directly under the root: with c under b under
  // a, a search from c leaves both b and c under a.
  delayed_binding* root = binding;
  while (root->parent) root = root->parent;
  while (binding != root) binding = std::exchange(binding->parent, root);
  return root;
}

LOC DELAYED_Resolve(delayed_binding* binding) {
  delayed_binding* root = DELAYED_Find(binding);
  return root->bound_location ? root->bound_location : DELAYED_Tag(root);
}

LOC DELAYED_Union(LOC a, LOC b) {
  delayed_binding *root = root_of(a), *other = root_of(b);
  // Has to come before the joining: a queue appended to itself would become a ring, and the size
  // would be counted twice.
  if (root == other) return DELAYED_Resolve(root);
  require(!root->bound_location && !other->bound_location, "A delayed binding is united after it has been bound.");
  // The smaller set goes under the larger, which keeps the paths to the root short.
  if (root->size < other->size) std::swap(root, other);
  other->parent = root;
  root->size += other->size;
  // Joins the queues without walking them. An empty queue at the root takes over both ends of the
  // other one.
  if (!other->traces.empty()) {
    (root->traces.empty() ? root->traces.list.head : root->traces.last->next) = other->traces.list.head;
    root->traces.last = other->traces.last;
  }
  return DELAYED_Resolve(root);
}

void DELAYED_Note_Trace(LOC binding) { note_trace(root_of(binding), DAG_Current_Trace()); }

void Loc_Bind(LOC binding, LOC location, VN* vn) {
  delayed_binding* root = root_of(binding);
  // Binding again to the same place is allowed.
  require(!root->bound_location || root->bound_location == location, "A delayed binding is bound twice.");
  if (LOC_Is_Register(location) && vn->is(VN_USE1)) REG_Claim_Use_Location(location);

  // Every exit and entry reader that waits on the set takes the place with it: one left with its delayed word would
  // bind the set again later, and the value would be looked for in a second place.
  auto bind_ends = [&](const vn_list<VN*>& ends, WHERE_TO_LOCATION_TYPE where) {
    for (VN* end : ends)
      if (LOC_Is_Delayed_Binding(end->location) && root_of(end->location) == root)
        VN_Set_Location(end, location, where);
  };
  const dag_record* record = DAG_Record_Of_Value(vn->value);
  if (record->exit_use) bind_ends(record->exit_use->operands, PLACED_del_bind_Loc_Bind_operand);
  if (record->entry_def) bind_ends(record->entry_def->reading, PLACED_del_bind_Loc_Bind_reading);

  root->bound_location = location;
  VN_Set_Location(vn, location, PLACED_del_bind_Loc_Bind);
  // Memory is not part of any register set, so nothing remains to be reserved.
  if (!LOC_Is_Register(location)) return;
  // Keeps any other value that passes through these traces from being bound to the same register.
  for (dag_trace_record* trace : root->traces) LOC_SET_Remove_Location(trace->allowed_regs, location);
  if (LOC_Is_Scalar_Bank(location)) CG_Routine().callee_saved_used |= LOC_Register_Bits(location);
}

bool LOC_Fits_All_Users(LOC location, LOC binding) {
  const auto& traces = root_of(binding)->traces;
  return std::all_of(traces.begin(), traces.end(), [&](const dag_trace_record* trace) {
    return REG_Location_Free_In_Set(trace->allowed_regs, location);
  });
}

def_use_list* DAG_Live_In_Values(const bit_set* temps) {
  return with_fresh_bindings(DEFUSE_New_Def(0, 0, 0, 0), temps);
}

def_use_list* DAG_Live_Out_Values(const bit_set* temps) { return with_fresh_bindings(DEFUSE_New_Use(0, 0, 0), temps); }

// The records' `location` holds B's binding for the values that are also in B while the pass runs, and is 0 again
// after it.
void DAG_Live_Through_Values(const def_use_list* a, const def_use_list* b) {
  // The order matters: clearing A first and then entering B leaves a location only on values of B.
  // With A = {x, y} and B = {y, z}, the third loop finds one for y alone and unites its two
  // bindings.
  for (const auto& [value, loc] : a->entries) DAG_Record_Set_Location(DAG_Record_Of_Value(value), LOC_NULL);
  for (const auto& [value, loc] : b->entries) DAG_Record_Set_Location(DAG_Record_Of_Value(value), loc);
  for (const auto& [value, loc] : a->entries)
    if (const LOC other = DAG_Record_Get_Location(DAG_Record_Of_Value(value)))
      DELAYED_Union(LOC_Resolve(other), LOC_Resolve(loc));
  for (const auto& [value, loc] : b->entries) DAG_Record_Set_Location(DAG_Record_Of_Value(value), LOC_NULL);
}
