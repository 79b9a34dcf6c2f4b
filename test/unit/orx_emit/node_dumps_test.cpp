// The debugging pictures and listings of value nodes: what they show of each kind, and what they leave alone.

#include <gtest/gtest.h>

#include "const/value_text.h"
#include "dag_fixture.h"
#include "util/text.h"

namespace {

// An argument or a result names its kind and value even where it carries the call's statement; the other kinds show
// the operation. The picture's edges run both ways along the links, and empty slots are passed over.
TEST_F(Dag, APictureShowsEachKindByItsOwnTextAndSkipsEmptySlots) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* first = sum(y, x);
  build({y});
  VN* sum_vn = first->cg_ptr;
  VN* argument = VN_Allocate(VN_CALL_ARG, 2);
  argument->value = x;
  argument->trace_stat = sum_vn->trace_stat;
  VN_Add_Reader(sum_vn, argument);
  argument->operands.append(nullptr);

  const std::string nodes = printed_by([&] { VN_Graph_Nodes_Dot(argument); });
  EXPECT_NE(nodes.find(format_text("%d [shape=record,label=<%d|{CALL_ARG %s\n|Value: %s\n", argument->number,
                                   argument->number, VALUE_Text(x).c_str(), VALUE_Text(x).c_str())),
            std::string::npos)
      << nodes;
  EXPECT_NE(nodes.find(format_text("|{%s\n", OPER_Text(VN_Oper(sum_vn)).c_str())), std::string::npos) << nodes;

  const std::string edges = printed_by([&] { VN_Graph_Edges_Dot(argument); });
  EXPECT_NE(edges.find(format_text("%d -> %d;\n", sum_vn->number, argument->number)), std::string::npos) << edges;

  // Only the argument's one operand is printed; the empty slot adds no "(nil)".
  EXPECT_EQ(printed_by([&] { VN_Print_Operand_Tree(argument, 1); }), VN_Dump_Json(sum_vn));
  EXPECT_EQ(printed_by([&] { VN_Print_Operand_Tree(argument, 0); }), "");
}

// A listing that cannot be written says so and leaves the nodes' search marks as they were.
TEST_F(Dag, AListingThatCannotBeOpenedChangesNothing) {
  TEMP *x = temp(), *y = temp();
  sum(y, x);
  trace_dag dag = build({y});
  DAG_Trace_Begin(dag);
  const int generation = VN_Store().VN_search_generation;
  testing::internal::CaptureStderr();
  SCH_Print_Scheduled_Components(dag, "/nonexistent/listing");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open /nonexistent/listing for output.\n");
  EXPECT_EQ(VN_Store().VN_search_generation, generation);
  testing::internal::CaptureStderr();
  VN_Dump_All_Json("/nonexistent/all");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cannot open /nonexistent/all for output.\n");
}

// The listing walks back from each anchor, predecessors first, and lists each operation once: a cancelled one is
// listed without a number, and a component of nothing but cancelled ones takes no number from the count.
TEST_F(Dag, TheComponentsListingNumbersWhatIssuedOnceEach) {
  TEMP *x = temp(), *y = temp(), *z = temp(), *w = temp(), *v = temp();
  trace_stat *first = sum(y, x), *second = sum(z, y), *cancelled = sum(w, x), *last = sum(v, w);
  trace_dag dag = build({z, v});
  DAG_Trace_Begin(dag);
  ME* adder = OC_Units(OC(ADD_SI64))[0];
  const struct {
    trace_stat* statement;
    int cycle;
  } issued[] = {{first, 1}, {second, 4}, {cancelled, 2}, {last, 6}};
  for (const auto& [statement, cycle] : issued) {
    statement->cg_ptr->me = statement == cancelled ? ME_NOP : adder;
    statement->cg_ptr->scheduled_cycle = cycle;
  }
  VN* anchors[] = {second->cg_ptr, first->cg_ptr, cancelled->cg_ptr, last->cg_ptr};
  dag.dag_anchor_nodes = anchors;
  dag.dag_anchor_count = 4;

  auto line = [&](int component, int index, const trace_stat* statement) {
    const VN* vn = statement->cg_ptr;
    return format_text("%3d.%3d  %4d  %-9s  %4d  %s\n", component, index, vn->scheduled_cycle, adder->name, vn->number,
                       OPER_Text(VN_Oper(vn)).c_str());
  };
  EXPECT_EQ(printed_by([&] { SCH_Print_Scheduled_Components(dag); }),
            format_text("\nScheduled components for Trace %d:\n", TSCG_Trace().TSCG_trace_number) + line(0, 0, first) +
                line(0, 1, second) +
                format_text("  -1. -1  %4d  %-9s %s\n", 2, "CANCELED", OPER_Text(VN_Oper(cancelled->cg_ptr)).c_str()) +
                line(1, 0, last));
}

}  // namespace
