// The debugging pictures and listings of value nodes: what they show of each kind, and what they leave alone.

#include <gtest/gtest.h>

#include <algorithm>

#include "codegen/asmwriter/node_text.h"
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

// The debugger's print adds the line that stands for the scheduler's record, which nodes here never have; a number
// that names no node prints the empty node alone.
TEST_F(Dag, TheDebuggersPrintAddsTheSchedulerLine) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* made = sum(y, x);
  build({y});
  const VN* vn = made->cg_ptr;
  EXPECT_EQ(printed_by([&] { EXPECT_EQ(dag_PrintVn(vn), 0); }), VN_Dump_Json(vn) + "    @@@ scheduler make vn\n");
  EXPECT_EQ(printed_by([&] { dag_PrintVnNumber(vn->number); }), VN_Dump_Json(vn) + "    @@@ scheduler make vn\n");
  for (int number : {-1, 1 << 20}) EXPECT_EQ(printed_by([&] { dag_PrintVnNumber(number); }), "(nil)\n") << number;
  EXPECT_EQ(printed_by([] { dag_PrintVn(nullptr); }), "(nil)\n");
}

// A location record is written only under its setting, its members in their order, the node's inside.
TEST_F(Dag, ALocationRecordIsWrittenUnderItsSettingOnly) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* made = sum(y, x);
  build({y});
  const VN* vn = made->cg_ptr;
  EXPECT_EQ(printed_by([&] { VN_Trace_Set_Open(vn, 3, "here.cpp", 7, "f"); }), "");
  scoped_value open(P3OPT_set_open, true);
  EXPECT_EQ(printed_by([&] { VN_Trace_Set_Location(vn, 3, "here.cpp", 7, "f"); }), "");
  const std::string record = printed_by([&] { VN_Trace_Set_Open(vn, 3, "here.cpp", 7, "f"); });
  const std::string head = "{\n  \"id\": \"set_open_3\",\n  \"function\": \"f\",\n  \"file\": \"here.cpp\",\n"
                           "  \"line\": 7,\n  \"source file\": \"";
  EXPECT_EQ(record.compare(0, head.size(), head), 0) << record;
  EXPECT_NE(record.find(format_text("  \"trace_number\": 1,\n  \"vn\": {\n      \"number\": %d,\n"
                                    "      \"type\": \"VN_OPERATION\",\n      \"stat\": \"%s\",\n",
                                    vn->number, OPER_Text(VN_Oper(vn)).c_str())),
            std::string::npos)
      << record;
  const std::string end = "      \"vacate\": 0,\n      \"open\": 0\n  }\n},\n";
  EXPECT_EQ(record.substr(record.size() - end.size()), end) << record;
}

// The short texts that the dumps are made of.
TEST_F(Dag, TheDumpsPiecesJoinTheirEntriesAsTheySay) {
  TEMP *x = temp(), *y = temp(), *z = temp();
  const trace_stat* made = sum(y, x);
  const trace_stat* other = sum(z, x);
  build({y, z});
  VN* const pair[] = {made->cg_ptr, other->cg_ptr};
  EXPECT_EQ(VN_List_Numbers_Text({}), "");
  EXPECT_EQ(VN_List_Numbers_Text(Span<VN* const>(pair, 2)), format_text("%d %d", pair[0]->number, pair[1]->number));
  LIST<LOC> locations{};
  LIST_Append(locations, LOC_Scalar(3), P3MEM_Scheduler_Pool);
  LIST_Append(locations, LOC_Scalar(5), P3MEM_Scheduler_Pool);
  EXPECT_EQ(LOCSET_Text(locations),
            "[ " + LOC_Format(LOC_Scalar(3)) + ", " + LOC_Format(LOC_Scalar(5)) + " ]");
  EXPECT_EQ(LOCSET_Entries_Text({}), "");

  // A node whose one operand has one other reader: two edges, each once.
  VN* o = VN_Allocate(VN_DEF, 0);
  VN* v = VN_Allocate(VN_OPERATION, 1);
  VN* w = VN_Allocate(VN_OPERATION, 1);
  for (VN* reader : {v, w}) VN_Add_Reader(o, reader);
  const std::string edges = printed_by([&] { VN_Graph_Edges_Dot(v); });
  EXPECT_EQ(std::count(edges.begin(), edges.end(), '\n'), 2) << edges;
  for (const VN* reader : {v, w})
    EXPECT_NE(edges.find(format_text("%d -> %d;\n", o->number, reader->number)), std::string::npos) << edges;
}

// The comments of scheduled lines: nothing for a plain line and the cycle only under its setting; spill code and
// variables are named; a name that begins with two underscores is the system's own and is not shown.
TEST_F(Dag, ScheduledLinesEndInTheirComments) {
  TEMP *x = temp(), *y = temp();
  const trace_stat* made = sum(y, x);
  build({y});
  VN* vn = made->cg_ptr;
  vn->final_cycle = 12;
  EXPECT_EQ(VN_Asm_Cycle_Comment(vn), "");
  EXPECT_EQ(VN_Asm_Comment(vn), "");
  EXPECT_EQ(VN_Spill_Comment(vn, false), "\t# spill");
  EXPECT_EQ(VN_Spill_Comment(vn, true), "\t# restore");
  EXPECT_EQ(VN_Asm_Note_Comment(vn, "x"), "\t# x");
  scoped_value cycle(P3OPT_cycle, true);
  EXPECT_EQ(VN_Asm_Cycle_Comment(vn), "\t#  cycle:12");
  EXPECT_EQ(VN_Asm_Comment(vn), "\t#  cycle:12");
  EXPECT_EQ(VN_Spill_Comment(vn, false), "\t# spill cycle:12");
  EXPECT_EQ(VN_Asm_Note_Comment(vn, "x"), "\t# x cycle:12");
}

TEST_F(Dag, AMemoryOperationIsNotedWithItsVariablesName) {
  VAR *shown = variable(DTYPE_SI64), *own = variable(DTYPE_SI64);
  shown->user_defined_name = "x";
  own->user_defined_name = "__x";
  TEMP *a = temp(), *b = temp();
  const trace_stat* first = load(a, shown);
  const trace_stat* second = load(b, own);
  build({a, b});
  EXPECT_EQ(VN_Oper_Text(first->cg_ptr), "x");
  EXPECT_EQ(VN_Asm_Comment(first->cg_ptr), "\t# x");
  EXPECT_EQ(VN_Oper_Text(second->cg_ptr), "__x");
  EXPECT_EQ(VN_Asm_Comment(second->cg_ptr), "");
  // The comment ends the line: a name that holds a line feed would put the rest of it where an instruction goes.
  shown->user_defined_name = "y\nadd";
  EXPECT_EQ(VN_Asm_Comment(first->cg_ptr), "\t# y");
}

}  // namespace
