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

}  // namespace
