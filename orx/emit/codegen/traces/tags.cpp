// A tag is a label that an indirect jump may name. No code can be put on such an edge, so both of its ends agree
// beforehand on where the values are: each source ends in a join reach, and the target begins with a split reach.

#include <algorithm>
#include <vector>

#include "codegen/state.h"
#include "codegen/traces/picker.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "const/temp_set.h"

namespace {

bool has_one_pred(const mi* m) { return !m->preds.empty() && !MI_Is_Join(m); }

bool is_loop_marker(const mi* m) { return MI_Has_Property(m, OPER_PROP_QLOOP); }

// The markers of a chain come farthest first, so that bypassing them in that order relinks the chain step by step
// down to `m`. The walk keeps its own stack, since a chain of markers may be long.
mi_list* TS_Collect_Loop_Markers(mi_list* markers, mi* m) {
  struct step {
    mi* marker;
    LIST<mi*> rest;  // the predecessors still to look at
  };
  std::vector<step> path = {{nullptr, m->preds}};
  while (!path.empty()) {
    LIST<mi*>& rest = path.back().rest;
    if (rest.empty()) {
      if (mi* marker = path.back().marker) markers = MILIST_Append(markers, marker);
      path.pop_back();
      continue;
    }
    mi* pred = rest.front();
    rest = rest.rest();
    if (pred != m && is_loop_marker(pred) && std::find(markers->begin(), markers->end(), pred) == markers->end())
      path.push_back({pred, pred->preds});
  }
  return markers;
}

// A marker that carries tags hands them down to `m`: its labels must still name the code that they name.
void TS_Remove_Loop_Markers_Above(mi* m) {
  constexpr int MARKERS_CAPACITY = 4;
  for (mi* marker : *TS_Collect_Loop_Markers(MILIST_New(MARKERS_CAPACITY), m)) {
    EXPECT_BUCKET_Remove(marker);
    MI_Bypass(marker);
    MI_Move_Tags(m, marker);
    MI_Delete(marker);
  }
}

mi* new_reach_mi(location_reach* reach) { return REACH_Make_Partial_Mi(reach, NO_CYCLE); }

mi* TS_New_Join_Reach_Mi(def_use_list* uses) { return new_reach_mi(REACH_New_Use(nullptr, nullptr, uses)); }
mi* TS_New_Split_Reach_Mi(def_use_list* defs) { return new_reach_mi(REACH_New_Def(nullptr, nullptr, defs)); }

// A compact mi of an empty cycle: the indirect jump itself is written by its source.
mi* TS_New_Igoto_Mi() {
  mi* jump = MI_New(MI_COMPACT);
  jump->schedule_number = TSCG_Trace().TSCG_trace_number;
  MI_Mark_Empty(jump);
  return jump;
}

// The values that pass from the join reach above the jump to the split reach below it are live through.
void TS_Link_Reaches(const mi* split_reach, const mi* join_reach) {
  DAG_Live_Through_Values(join_reach->reach->def_use, split_reach->reach->def_use);
}

void wait_like(mi* reach, const mi* neighbour) {
  MI_Set_Expect_Clamped(reach, neighbour->expect);
  EXPECT_BUCKET_Insert(reach);
}

void TS_Split_Igoto_Source(mi* source) {
  mi* reach = TS_New_Join_Reach_Mi(
      DAG_Live_Out_Values(MI_Live_After(source, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool))));
  mi* jump = TS_New_Igoto_Mi();
  wait_like(reach, source);
  MI_Set_Expect_Clamped(jump, source->expect);
  MI_Copy_Edge_Probs(jump, source);
  MI_Free_Edge_Probs(source);
  MI_Set_Edge_Count(source, 1);
  source->edge_probs[0] = 1;
  mi_vector below;
  EDGELIST_Append(below, source->succs);
  MI_Insert_Below(source, jump, below);
  MI_Insert_On_Edge(source, reach, jump);
  jump->is_igoto = true;
  source->is_igoto = false;
}

void TS_Insert_Split_Reach(mi* target) {
  mi* reach = TS_New_Split_Reach_Mi(
      DAG_Live_In_Values(MI_Live_Before(target, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool))));
  wait_like(reach, target);
  MI_Insert_Above(EDGELIST_Mis(target->preds), reach, target);
  MI_Move_Tags(reach, target);
}

mi_vector tagged_mis() {
  mi_vector tagged;
  if (MI_Routine_Graph().tagged == 0) return tagged;
  for (mi* m : routine_mis())
    if (MI_Has_Tags(m)) tagged.push_back(m);
  return tagged;
}

}  // namespace

void TS_Hoist_Tags() {
  for (mi* m : tagged_mis()) {
    if (!has_one_pred(m)) continue;
    mi* top = m;
    while (has_one_pred(top->preds.front()) && top->preds.front() != m) top = top->preds.front();
    if (top != m) MI_Move_Tags(top, m);
  }
}

void TS_Prepare_Tagged_Joins() {
  mi_vector joins, sources;
  const mi_vector tagged = tagged_mis();
  for (mi* m : tagged)
    if (MI_Is_Join(m)) joins.push_back(m);
  if (joins.empty()) return;

  for (mi* join : joins) TS_Remove_Loop_Markers_Above(join);
  for (mi* join : joins)
    for (mi* pred : join->preds) {
      if (pred->is_unstructured_igoto) continue;
      pred->is_unstructured_igoto = true;
      sources.push_back(pred);
    }
  for (mi* source : sources) LIST_Unique_Pointer(source->succs);
  for (mi* join : joins) LIST_Unique_Pointer(join->preds);
  for (mi* source : sources) TS_Split_Igoto_Source(source);
  for (mi* m : tagged) {
    if (m->preds.empty() || !MI_Is_Compact(m->preds.front()) || !m->preds.front()->empty) continue;
    TS_Insert_Split_Reach(m);
    mi* reach = m->preds.front();
    for (const mi* jump : reach->preds) TS_Link_Reaches(reach, jump->preds.front());
  }
}
