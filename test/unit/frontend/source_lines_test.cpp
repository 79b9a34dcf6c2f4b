#include "cfei/source_lines.h"
#include "front_end_fixture.h"
#include "kit/builder.h"

using namespace kit;
using namespace kit::builder;

namespace {

a_type* int_type() { return integer_type_of_kind(ik_int); }

// Positions count lines from 1, so a statement at `line` has that sequence number.
a_statement* at(a_statement* statement, uint32_t line, uint32_t end_line = 0) {
  statement->position.seq = line;
  // An end line of 0 means that the statement ends on the line where it starts.
  statement->end_position.seq = end_line ? end_line : line;
  return statement;
}

a_statement* loop(uint32_t line, uint32_t end_line, a_statement* body) {
  return at(for_statement(nullptr, integer(int_type(), 1), nullptr, body), line, end_line);
}

a_statement* simple(uint32_t line) { return at(expr_statement(integer(int_type(), 0)), line); }

struct source_lines : testing::Test {
  a_routine* f;

  void SetUp() override {
    run_with("-O0");
    start_front_end();
    begin_translation_unit();
    add_source_lines(add_source_file("t.c", "/src/t.c", false), 1, 40);
    f = routine("f", routine_type(void_type(), {}));
    f->decl_position.seq = 1;
  }

  // Returns the first record of the line. A miss fails the test without stopping it, so there must
  // still be something to return.
  const source_line_record& line_at(uint32_t line) {
    for (int32_t index = 0; index < CFEI_Source_Line_Count(); ++index)
      if (CFEI_Source_Line(index)->line == int32_t(line)) return *CFEI_Source_Line(index);
    ADD_FAILURE() << "no line " << line;
    // Static, since the caller receives a reference that has to outlive the call.
    static const source_line_record none{};
    return none;
  }
  // The picture is exactly eight characters, so the length is given and no terminator is relied
  // on.
  static std::string format(const source_line_record& line) { return std::string(line.format, 8); }
};

TEST_F(source_lines, ALoopOnOneLineOpensAndClosesThere) {
  append(body(f), loop(2, 2, simple(2)));
  CFEI_Gen_Source_Line_Information();
  const source_line_record& line = line_at(2);
  EXPECT_EQ(line.flags, LINE_LOOP_BEGINS | LINE_LOOP_ENDS | LINE_ROUTINE_LAST);
  EXPECT_EQ(line.loop_ends, 1);
  // Double strokes mark a loop that opens and closes on one line; one that merely opens is drawn
  // with single strokes, as in "+------>".
  EXPECT_EQ(format(line), "+======>");
  EXPECT_EQ(line.sequence, 2);
}

TEST_F(source_lines, TwoLoopsSideBySideOnOneLineStayInsideThePicture) {
  // for (...) x; for (...) y;  More loops end on the line than its depth counts.
  append(body(f), loop(3, 3, simple(3)));
  append(body(f), loop(3, 3, simple(3)));
  append(body(f), simple(4));
  CFEI_Gen_Source_Line_Information();
  const source_line_record& line = line_at(3);
  EXPECT_EQ(line.flags, LINE_LOOP_BEGINS | LINE_LOOP_ENDS);
  // Two loops end where the depth is 1. Taking the ends from the depth gives -1, so the bracket's
  // column has to be kept from falling left of the picture.
  EXPECT_EQ(line.loop_ends, 2);
  EXPECT_EQ(line.depth, 1);
  EXPECT_EQ(format(line), "+======>");
  EXPECT_EQ(line_at(4).depth, 0);
}

TEST_F(source_lines, NestedLoopsDrawTheirBrackets) {
  // 2: for {   3: for {   4: x;   5: } }
  append(body(f), loop(2, 5, loop(3, 5, simple(4))));
  CFEI_Gen_Source_Line_Information();
  EXPECT_EQ(format(line_at(1)), "        ");
  EXPECT_EQ(format(line_at(2)), "+------>");
  EXPECT_EQ(format(line_at(3)), "|+----->");
  EXPECT_EQ(format(line_at(4)), "||      ");
  EXPECT_EQ(format(line_at(5)), "++----- ");
  EXPECT_EQ(line_at(5).flags, LINE_LOOP_ENDS | LINE_ROUTINE_LAST) << "the routine's last line ends its loops";
  EXPECT_EQ(line_at(1).flags, LINE_ROUTINE_HEADER);

  int32_t first = -1, last = -1;
  EXPECT_EQ(CFEI_Get_Routine_Source_Line_Range(f, &first, &last), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, CFEI_Source_Line_Count() - 1);
  EXPECT_EQ(CFEI_Find_Source_Line_Index(nullptr, 4, 4), 3);
  EXPECT_EQ(CFEI_Find_Source_Line_Index(nullptr, 0, 0), 3) << "0 answers the last one found";
  EXPECT_EQ(CFEI_Find_Source_Line_Index(nullptr, 2, 2), 1);
  EXPECT_EQ(CFEI_Find_Source_Line_Index(nullptr, 39, 39), 1) << "a miss answers the last one found";
}

TEST_F(source_lines, DeepNestsShowSevenBarsAtMost) {
  a_statement* inner = simple(12);
  for (uint32_t depth = 9; depth >= 1; --depth) inner = loop(2 + depth, 20, inner);
  append(body(f), inner);
  CFEI_Gen_Source_Line_Information();
  EXPECT_EQ(line_at(12).depth, 9);
  EXPECT_EQ(format(line_at(12)), "||||||| ");
  EXPECT_EQ(format(line_at(11)), "|||||||>");
}

TEST_F(source_lines, EachRoutineHasItsOwnLinesOnce) {
  append(body(f), simple(2));
  a_routine* g = routine("g", routine_type(void_type(), {}));
  g->decl_position.seq = 4;
  append(body(g), simple(5));
  CFEI_Gen_Source_Line_Information();
  ASSERT_EQ(CFEI_Source_Line_Count(), 4);
  EXPECT_EQ(CFEI_Source_Line(1)->flags, LINE_ROUTINE_LAST);
  EXPECT_EQ(CFEI_Source_Line(2)->routine, g);
  int32_t first = -1, last = -1;
  EXPECT_EQ(CFEI_Get_Routine_Source_Line_Range(g, &first, &last), 1);
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 3);
}

// Repeats the fixture's start but registers no source lines, so the table stays empty.
TEST(SourceLinesWithoutATable, FindNothing) {
  run_with("-O0");
  start_front_end();
  begin_translation_unit();
  CFEI_Gen_Source_Line_Information();
  EXPECT_EQ(CFEI_Source_Line_Count(), 0);
  // With an empty table 0 is no valid index; the count has to be checked before the answer is
  // used.
  EXPECT_EQ(CFEI_Find_Source_Line_Index(nullptr, 5, 5), 0);
  a_routine* g = routine("g", routine_type(void_type(), {}));
  // Odd starting values, so that the checks below can tell that a failed range query leaves its
  // outputs untouched.
  int32_t first = 7, last = 8;
  EXPECT_EQ(CFEI_Get_Routine_Source_Line_Range(g, &first, &last), 0);
  EXPECT_EQ(first, 7);
  EXPECT_EQ(last, 8);
}

}  // namespace
