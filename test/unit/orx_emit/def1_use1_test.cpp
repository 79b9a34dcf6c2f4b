// The nodes through which a trace takes its values in and gives them out, and the places that they get before the
// scheduler sees them.

#include <gtest/gtest.h>

#include "dag_fixture.h"

namespace {

int noted_traces(LOC binding) {
  int count = 0;
  for (const dag_trace_record* trace : DELAYED_Find(LOC_Binding(binding))->traces) count += trace != nullptr;
  return count;
}

// A value that enters at a binding decided later is taken in once, at that binding, for all its readers; the binding
// learns of the trace once, and the last reader of the entry comes first among the readers of the new node.
TEST_F(Dag, AValueEnteringAtALaterBindingIsTakenInOnceForAllItsReaders) {
  TEMP *x = temp(), *y = temp(), *z = temp();
  const trace_stat* first = sum(y, x);
  const trace_stat* second = sum(z, x);
  trace_dag dag = build({y, z}, DAG_Live_In_Values(set_of({x})));
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  const VN* def = DAG_Record_Of_Value(x)->entry_def;
  ASSERT_EQ(def->reading.count, 1);
  const VN* def1 = def->reading[0];
  EXPECT_EQ(def1->where_to_location, PLACED_make_del_bind_def1);
  EXPECT_FALSE(def1->open);
  ASSERT_TRUE(LOC_Is_Delayed_Binding(def1->location));
  EXPECT_EQ(noted_traces(def1->location), 2);  // the boundary's record and this trace's
  // Each sum reads the value twice.
  const std::vector<VN*> readers(def1->reading.begin(), def1->reading.end());
  EXPECT_EQ(readers, (std::vector<VN*>{second->cg_ptr, second->cg_ptr, first->cg_ptr, first->cg_ptr}));
  schedule_trace(dag, nullptr);
  for (const VN* vn : VN_Store().VN_table) EXPECT_TRUE(vn->scheduled || vn->dead) << VN_Dump_Json(vn);
}

// A stack pointer that comes in unplaced and is read in the trace is left open, in its bank, and the scheduler gives it
// its own register.
TEST_F(Dag, AStackPointerReadInTheTraceIsLeftOpenForItsOwnRegister) {
  TEMP *stack = temp(DTYPE_P64), *total = temp(DTYPE_P64);
  stack->stack_ptr = true;
  sum(total, stack);
  trace_dag dag = build({total});
  DAG_Trace_Begin(dag);
  build_value_nodes(dag, nullptr);
  VN* def1 = DAG_Record_Of_Value(stack)->entry_def->reading[0];
  EXPECT_TRUE(def1->open);
  EXPECT_EQ(def1->me, LOC_Bank(LOC_sp));
  EXPECT_EQ(def1->where_to_location, PLACED_bug_SpliceNewReadingDef1_first);
  schedule_trace(dag, nullptr);
  EXPECT_EQ(def1->location, LOC_sp);
}

// United bindings have one root, which counts them and holds the traces of all, its own first; uniting within a set
// changes nothing. Pairing the boundaries of a schedule leaves the records' scratch places empty.
TEST_F(Dag, UnitedBindingsShareOneRootAndTheTracesOfAll) {
  TEMP *x = temp(), *y = temp();
  build();
  std::vector<LOC> bindings;
  for (int trace = 1; trace <= 3; trace++) {
    TSCG_Trace().TSCG_trace_number = trace;
    DAG_Trace_Init();
    bindings.push_back(DELAYED_New());
    DELAYED_Note_Trace(bindings.back());
  }
  DELAYED_Union(bindings[0], bindings[1]);
  DELAYED_Union(bindings[0], bindings[2]);
  DELAYED_Union(bindings[2], bindings[1]);
  const delayed_binding* root = DELAYED_Find(LOC_Binding(bindings[1]));
  EXPECT_EQ(root, LOC_Binding(bindings[0]));
  EXPECT_EQ(root->size, 3);
  std::vector<int> traces;
  for (const dag_trace_record* trace : root->traces) traces.push_back(trace->trace_number);
  EXPECT_EQ(traces, (std::vector<int>{1, 2, 3}));

  const def_use_list *above = DAG_Live_Out_Values(set_of({x, y})), *below = DAG_Live_In_Values(set_of({x}));
  DAG_Live_Through_Values(above, below);
  EXPECT_EQ(LOC_Resolve(above->entries[0].loc), LOC_Resolve(below->entries[0].loc));
  EXPECT_NE(LOC_Resolve(above->entries[1].loc), LOC_Resolve(below->entries[0].loc));
  for (TEMP* value : {x, y}) EXPECT_EQ(DAG_Record_Get_Location(DAG_Record_Of_Value(value)), LOC_NULL);
}

}  // namespace
