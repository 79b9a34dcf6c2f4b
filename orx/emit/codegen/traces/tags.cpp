// A tag is a label that an indirect jump may name. No code can be put on such an edge, so both of its ends agree
// beforehand on where the values are: each source ends in a join reach, and the target begins with a split reach.

#include "codegen/state.h"
#include "codegen/traces/picker.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "const/temp_set.h"

namespace {

bool has_one_pred(const mi* m) { return !m->preds.empty() && !MI_Is_Join(m); }

void TS_Remove_Loop_Markers_Above(mi* m) {
  for (bool found = true; std::exchange(found, false);) {
    for (mi* pred : EDGELIST_Mis(m->preds)) {
      if (pred == m || !MI_Has_Property(pred, OPER_PROP_QLOOP)) continue;
      EXPECT_BUCKET_Remove(pred);
      MI_Bypass(pred);
      MI_Move_Tags(m, pred);
      MI_Delete(pred);
      found = true;
    }
  }
}

mi* new_reach_mi(location_reach* reach, const mi* neighbour) {
  mi* m = REACH_Make_Partial_Mi(reach, NO_CYCLE);
  MI_Set_Expect_Clamped(m, neighbour->expect);
  EXPECT_BUCKET_Insert(m);
  return m;
}

void TS_Split_Igoto_Source(mi* source) {
  def_use_list* uses = DAG_Live_Out_Values(MI_Live_After(source, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool)));
  mi* reach = new_reach_mi(REACH_New_Use(nullptr, nullptr, uses), source);
  mi* jump = MI_New(MI_COMPACT);
  jump->schedule_number = TSCG_Trace().TSCG_trace_number;
  jump->expect = source->expect;
  jump->is_igoto = true;
  MI_Mark_Empty(jump);
  source->is_igoto = false;
  MI_Copy_Edge_Probs(jump, source);
  MI_Set_Edge_Probs(source, {1});
  MI_Insert_Below(source, jump);
  MI_Insert_On_Edge(source, reach, jump);
}

void TS_Insert_Split_Reach(mi* target) {
  def_use_list* defs = DAG_Live_In_Values(MI_Live_Before(target, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool)));
  mi* reach = new_reach_mi(REACH_New_Def(nullptr, nullptr, defs), target);
  MI_Insert_Above(EDGELIST_Mis(target->preds), reach, target);
  MI_Move_Tags(reach, target);
  for (const mi* jump : reach->preds) DAG_Live_Through_Values(jump->preds.front()->reach->def_use, defs);
}

mi_list tagged_mis() {
  mi_list tagged;
  if (MI_Routine_Graph().tagged == 0) return tagged;
  for (mi* m : routine_mis())
    if (!m->tags.empty()) tagged.push_back(m);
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
  mi_list joins, sources;
  for (mi* m : tagged_mis())
    if (MI_Is_Join(m)) joins.push_back(m);
  if (joins.empty()) return;

  for (mi* join : joins) TS_Remove_Loop_Markers_Above(join);
  for (mi* join : joins) {
    LIST_Unique(join->preds);
    for (mi* pred : join->preds) {
      if (pred->is_unstructured_igoto) continue;
      pred->is_unstructured_igoto = true;
      sources.push_back(pred);
    }
  }
  for (mi* source : sources) {
    LIST_Unique(source->succs);
    TS_Split_Igoto_Source(source);
  }
  for (mi* m : tagged_mis())
    if (!m->preds.empty() && m->preds.front()->empty) TS_Insert_Split_Reach(m);
}
