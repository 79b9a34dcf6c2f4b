// The dumps of a divided loop, which only a debugger calls, and the values that cross its cuts.
#include <algorithm>
#include <functional>
#include <vector>

#include "../orx_optimize/graph_fixture.h"
#include "analysis/loop_nest.h"
#include "il/directive_text.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/analysis/ploop_dump.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/qloop_info.h"
#include "p2vec/records/queries.h"
#include "p2vec/records/temp_vec_set.h"
#include "tdu/tdu.h"
#include "util/text.h"

namespace {

// Each test starts from a loop of one block, block 1 with an edge to itself, already divided into
// a vector piece and a scalar piece. A derived fixture changes the statements and the place of the
// cut by overriding fill_loop; the rest of SetUp is shared.
class PloopDumpTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    p2mem_begin_analysis_pools(0, 0, 0);
    make_graph({{1}, {1, 2}, {}});
    // The statements go in before the phases run, because the loop and def-use information is
    // computed from them. The call reaches a derived fixture's override, since SetUp runs after
    // construction.
    const STAT* cut = fill_loop();
    for (const phase_info* info :
         {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
      require_phase_info(*info);
    require_def_use_chains();

    VEC_Begin_Pools();
    loop = QLOOP_first;
    loop->info = QLOOP_INFO_New(loop, LoopStatements());
    VEC_Create_Loop_Vstats(loop);
    // A statement's vstat is there only once VEC_Create_Loop_Vstats has run, so the cut is kept as
    // a STAT until now. The vector piece ends just before it, so the cut cannot be the loop's
    // first statement.
    PLOOP* vector = piece(loop->info->first_vstat, cut->vstat->prev, true);
    vector->next = piece(cut->vstat, loop->info->last_vstat, false);
    loop->info->ploops.first = vector;
  }

  // The loop t1 = -x; t2 = -t1, cut between the two negations. Answers the first statement of the scalar piece.
  virtual const STAT* fill_loop() {
    VALUE* x = temp(DTYPE_SI64);
    first = put(1, OPER_New_Unary({OP_NEG, TC_SI64}, t1 = temp(DTYPE_SI64), x));
    return second = put(1, OPER_New_Unary({OP_NEG, TC_SI64}, temp(DTYPE_SI64), t1));
  }

  // The vector piece and the scalar piece after it, their temp sets made and emptied.
  std::pair<PLOOP*, PLOOP*> pieces_with_temp_sets() {
    // Every temp that the loop's statements mention gets its VTEMP record before the sets are
    // computed; values that are not temps are passed over.
    for (const VSTAT* vstat : loop->info->vstats())
      for (VALUE* value : vstat->oper()->values())
        if (TEMP* temp = VALUE_As_Temp(value)) VTEMP_Info_For(loop, temp);
    PLOOP* vector = loop->info->ploops.first;
    for (PLOOP* ploop : {vector, vector->next}) {
      // A set has room only for the temps that exist when it is made, so these are made after
      // fill_loop has created all the loop's temps.
      ploop->temp_in = TEMP_Vec_Set_New_Empty();
      ploop->temp_out = TEMP_Vec_Set_New_Empty();
    }
    return {vector, vector->next};
  }

  // The numbers come in the set's own order; the tests compare them with ascending lists.
  static std::vector<int> members(const bit_set* set) {
    std::vector<int> numbers;
    for (int number : *set) numbers.push_back(number);
    return numbers;
  }

  void TearDown() override {
    VEC_End_Pools();
    invalidate_all_infos();
    GraphTest::TearDown();
  }

  // Both ends belong to the piece. The link to the next piece is left to the caller, and loop must
  // be set before the call.
  PLOOP* piece(VSTAT* from, VSTAT* to, bool vector) {
    PLOOP* ploop = PLOOP_New();
    ploop->loop = loop;
    ploop->first = from;
    ploop->last = to;
    ploop->vector = vector;
    return ploop;
  }

  // The dumps write to stderr. Google Test allows one capture at a time, so a dump passed here
  // must not call printed itself.
  static std::string printed(const std::function<void()>& dump) {
    testing::internal::CaptureStderr();
    dump();
    return testing::internal::GetCapturedStderr();
  }

  QLOOP* loop = nullptr;
  VALUE* t1 = nullptr;
  // Set by this class's fill_loop only; in PloopFenceTest both statements stay null.
  STAT* first = nullptr;
  STAT* second = nullptr;
};

TEST_F(PloopDumpTest, AValueThatCrossesTheCutIsMarkedOnBothSides) {
  const int t = VALUE_As_Temp(t1)->number;
  const std::string text = printed([&] { PLOOP_Dump_All(loop); });
  // The mark and the temp are set right in ten columns: for t5, "<OUT> t5" has eight characters
  // and gets two blanks in front. The numbers are those of the statement at the other end: the
  // reader on the OUT side, the definition on the IN side.
  auto link = [&](const char* arrow, const char* mark, const STAT* other) {
    return format_text("%10s %s (s#:%04d,vs#:%04d) * VS_NORMAL ", format_text("%s t%d", mark, t).c_str(), arrow,
                       other->number, other->vstat->isn);
  };
  EXPECT_EQ(text.find(">>>>> PLOOP(0001)\nVS_NORMAL(s#:"), 0u) << text;
  EXPECT_NE(text.find(link("->", "<OUT>", second)), std::string::npos) << text;
  EXPECT_NE(text.find(link("<-", " <IN>", first)), std::string::npos) << text;
  EXPECT_NE(text.find("\n>>>>> PLOOP(0002)\n"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 8), "\n\n>>>>>\n");
}

// What crosses the cut: the value that one piece defines and the other reads, unless the reader only keeps the books.
TEST_F(PloopDumpTest, AValueCrossesTheCutOnlyToAStatementThatWorksWithIt) {
  auto [vector, scalar] = pieces_with_temp_sets();
  const std::vector<int> t = {VALUE_As_Temp(t1)->number};
  // Starting from -1 shows that the call sets the counts: left alone, they would add up to -2 and
  // not to 0.
  int inner_in = -1, inner_out = -1;
  EXPECT_EQ(PLOOP_Compute_Temp_Sets(loop, vector, &inner_in, &inner_out), vector->last);
  EXPECT_EQ(members(vector->temp_out), t);
  EXPECT_TRUE(members(vector->temp_in).empty());
  EXPECT_EQ(inner_in + inner_out, 0);
  PLOOP_Compute_Temp_Sets(loop, scalar, &inner_in, &inner_out);
  EXPECT_EQ(members(scalar->temp_in), t);
  EXPECT_TRUE(members(scalar->temp_out).empty());

  // Only the reader changes, yet the set of the defining piece must empty too. Nothing clears the
  // sets in between, so this also checks that each call works them out afresh instead of adding to
  // them.
  second->vstat->vs_type = VS_INDEX;
  PLOOP_Compute_Temp_Sets(loop, vector, &inner_in, &inner_out);
  PLOOP_Compute_Temp_Sets(loop, scalar, &inner_in, &inner_out);
  EXPECT_TRUE(members(vector->temp_out).empty());
  EXPECT_TRUE(members(scalar->temp_in).empty());
}

// The loop x' = fence(x); t1 = -z; y = x' + t1; x = t1, cut before the sum: the value carried round the back edge
// reaches the sum through the fence at the head of the vector piece.
class PloopFenceTest : public PloopDumpTest {
 protected:
  const STAT* fill_loop() override {
    x = temp(DTYPE_SI64);
    // The fence is built with x as its result and no operand, so its reading of x has to come from
    // how the analysis treats the operation.
    put(1, OPER_New_Nullary(OP_DERIV_FENCE, x));
    put(1, OPER_New_Unary({OP_NEG, TC_SI64}, t1 = temp(DTYPE_SI64), temp(DTYPE_SI64)));
    const STAT* sum = put(1, OPER_New_Binary({OP_ADD, TC_SI64}, temp(DTYPE_SI64), x, t1));
    // This stands after the sum, so that the sum reads the fence's x and the new value reaches
    // only the next iteration.
    copy(1, x, t1);
    return sum;
  }

  VALUE* x = nullptr;
};

// The fence reads the value that the scalar piece leaves and hands it to the scalar piece's sum: it crosses the cut
// both ways, and so the loop cannot be divided there.
TEST_F(PloopFenceTest, AFenceIsADefinitionAndAUseOfItsValue) {
  auto [vector, scalar] = pieces_with_temp_sets();
  const int fenced = VALUE_As_Temp(x)->number, negated = VALUE_As_Temp(t1)->number;
  int inner_in = 0, inner_out = 0;
  PLOOP_Compute_Temp_Sets(loop, vector, &inner_in, &inner_out);
  // The operand of the negation is read here too, but no statement of the loop defines it, so it
  // does not cross the cut.
  EXPECT_EQ(members(vector->temp_in), std::vector<int>{fenced});
  // The fence's x goes to the sum, and t1 to the sum and the copy. The smaller number is put first
  // because members lists them in ascending order.
  EXPECT_EQ(members(vector->temp_out), (std::vector<int>{std::min(fenced, negated), std::max(fenced, negated)}));
  PLOOP_Compute_Temp_Sets(loop, scalar, &inner_in, &inner_out);
  EXPECT_EQ(members(scalar->temp_in), (std::vector<int>{std::min(fenced, negated), std::max(fenced, negated)}));
  // The copy's x goes round the back edge to the fence. The sum's result has no reader and is left
  // out.
  EXPECT_EQ(members(scalar->temp_out), std::vector<int>{fenced});
}

// Each number takes five columns, and an empty set prints a dash in the same width. Eleven members
// are the fewest that need a second line.
TEST_F(PloopDumpTest, SetsAreTenNumbersALine) {
  bit_set* temps = BITSET_New_Sparse(64, VEC_Pools().per_loop);
  EXPECT_EQ(printed([&] { TEMP_Set_Print(temps); }), "    -\n");
  for (int number = 1; number <= 11; ++number) BITSET_Add(temps, number);
  EXPECT_EQ(printed([&] { TEMP_Set_Print(temps); }), "    1    2    3    4    5    6    7    8    9   10\n   11\n");
}

TEST_F(PloopDumpTest, AStatementIsNamedByItsNumbers) {
  EXPECT_EQ(printed([&] { Unvec_If_Print(second->vstat); }),
            format_text("***Unvec_If:Unvec VS isn# %04d(stat# %04d, bblock# %03d)\n", second->vstat->isn,
                        second->number, second->bblock->number));
  // Without a LOOP_BEGIN or a known position there is no line to show.
  EXPECT_EQ(printed([&] { SPL_Print_Line(loop); }), "# SPL: Line[0]\n");
}

// A loop without a LOOP_BEGIN is named and nothing more; one with it shows every flag of its record, by name.
TEST_F(PloopDumpTest, ALoopRecordShowsEveryFlagOfALoopWithABeginning) {
  // This must come before the LOOP_BEGIN is inserted below, as the short answer depends on its
  // absence.
  EXPECT_EQ(printed([] { QLOOP_INFO_Dump(); }), "Loop begin stat is NULL\n");

  STAT_Insert_Before(loop->header->first_stat, new_stat(OPER_New_Loop_Begin(get_default_loop_directives())));
  // These are the first, the thirteenth and the last of the sixteen names, so a value printed
  // beside the wrong name would show.
  loop->info->unvectorizable = loop->info->large_loop_division_overhead = loop->info->nofma = true;
  const std::string text = printed([] { QLOOP_INFO_Dump(); });
  const char* const names[] = {"unvectorizable", "loop_exit", "protected_loop", "no_message", "has_unvec_dep",
                               "has_2_cond_def", "if_expand", "expand_last", "gen_all_0_mask", "need_assumed_len_msg",
                               "has_matrix_multiply_call", "has_no_func_name_proc_call",
                               "large_loop_division_overhead", "packed", "new_loop_length_p", "nofma"};
  std::string flags = "QLOOP_INFO :\n  flags :\n";
  for (const char* name : names) {
    const bool set = name == std::string("unvectorizable") || name == std::string("large_loop_division_overhead") ||
                     name == std::string("nofma");
    // Names are padded to 27 columns, but large_loop_division_overhead has 28 characters; 29
    // leaves it one blank before the colon.
    flags += format_text("    %-*s: %d\n", name == std::string("large_loop_division_overhead") ? 29 : 27, name, set);
  }
  flags += "\n";
  EXPECT_EQ(text.find("Loop begin stat :"), 0u) << text;
  // Stops the test on a short text, for which the subtraction below would wrap round and substr
  // would throw.
  ASSERT_GE(text.size(), flags.size());
  EXPECT_EQ(text.substr(text.size() - flags.size()), flags) << text;
  EXPECT_NE(text.find("    unvectorizable             : 1\n"), std::string::npos) << text;
}

TEST_F(PloopDumpTest, AnIndexShowsItsStatementsValuesAndFlags) {
  // The fields not set below print as -1 or as nothing, which the expected text relies on.
  INDEX_INFO index;
  index.Def_Stat = second;
  index.Index_Temp = VALUE_As_Temp(t1);
  index.Incr = CONST_Int(DTYPE_SI64, 4);
  index.Incr_Flag = 1;
  index.conditional = index.progress = true;
  const std::string text = printed([&] { INDEX_INFO_Dump(&index); });
  const std::string expected = format_text(
      "\n       >>INDEX_INFO\n"
      "           Def_Stat    :%d\n"
      "           Init_Stat   :-1\n"
      "           Index_Temp  :%d\n"
      "           Index_Temp2 :-1\n"
      "           Init_de :\n\n"
      "           Incr_de :\n\n"
      "           Init        :\n",
      second->number, index.Index_Temp->number);
  // Only the head and the tail of the text are compared. The tail runs from Incr_Flag to the end,
  // so a further flag name would fail the test.
  EXPECT_EQ(text.substr(0, expected.size()), expected) << text;
  const std::string flags =
      "           Incr_Flag   :T\n           Index_Flags :\n"
      "               CONDITIONAL\n               PROGRESS\n";
  EXPECT_EQ(text.substr(text.size() - flags.size()), flags) << text;
}

TEST_F(PloopDumpTest, ATempSetHasRoomForTheTempsOfItsTimeOnly) {
  bit_set* set = TEMP_Vec_Set_New_Empty();
  TEMP_Vec_Set_Add(set, VALUE_As_Temp(t1));
  // The set is made before these temps, so the last of them lies beyond its room. The fixture must
  // have made no more than 128 temps, or the loop would not run and later would stay null.
  TEMP* later = nullptr;
  while (TEMP_Count() <= 128) later = TEMP_Create(DTYPE_SI32, "t");
  // The exit happens in a child process, so the test goes on to its TearDown.
  EXPECT_EXIT(TEMP_Vec_Set_Add(set, later), testing::ExitedWithCode(1), "No realloc for TEMP_vec_set_pool.");
}

// No fixture is needed: the call must end the program with code 1 whatever it is given, even null.
TEST(PloopRecordsDeathTest, ARecordIsNeverFreedAlone) {
  EXPECT_EXIT(PLOOP_INFO_Delete(nullptr), testing::ExitedWithCode(1), "XXX_Delete must not be called.");
}

}  // namespace
