#include <map>

#include "analysis/available_defs.h"
#include "analysis/live_temps.h"
#include "analysis/loop_nest.h"
#include "disamb/alias_group.h"
#include "disamb/alias_groups.h"
#include "graph_fixture.h"
#include "il/directive_text.h"
#include "oper/construct.h"
#include "optimize_phases.h"
#include "symtab/sym_info.h"
#include "tdu/tdu.h"

namespace {

class AnalysisTest : public GraphTest {
 protected:
  // The markers met on the way along an edge of the original graph.
  std::string markers_between(int from, int succ_index) {
    std::string text;
    auto note = [&](const BBLOCK* block) {
      for (const STAT* stat : block->stats())
        if (stat->oper->has(OPER_PROP_QLOOP))
          text += stat->oper->group_name() + strlen("QLOOP_") + std::to_string(stat->oper->loop_number()) + " ";
    };
    const BBLOCK* block = LIST_Nth(b[from]->succs, succ_index)->value;
    for (; block->number >= int(b.size()); block = BBLOCK_Only_Succ(block)) note(block);
    if (BBLOCK_Only_Pred(block)) note(block);
    return text;
  }
};

TEST_F(AnalysisTest, NestsLoopsAndMarksEveryEdgeOfThem) {
  // 1 heads the outer loop; 2 and 4 follow each other in it, and 3 leaves two loops at once.
  make_graph({{1}, {2}, {3, 4}, {2, 6}, {4, 5}, {1, 6}, {}});
  require_phase_info(INFO_QLOOP_Compute);
  const QLOOP *outer = QLOOP_first, *first = outer->first_child, *second = first->next_sibling;
  EXPECT_EQ(outer->pre_header, b[0]);
  EXPECT_EQ(outer->next_sibling, nullptr);
  EXPECT_EQ(first->header, b[2]);
  EXPECT_EQ(second->header, b[4]);
  EXPECT_EQ(second->parent, outer);
  EXPECT_EQ(b[3]->qloop, first);
  EXPECT_EQ(b[5]->qloop, outer);
  EXPECT_EQ(b[6]->qloop, nullptr);

  run_phase(PHASE_QLOOPOP_Insert);
  EXPECT_EQ(markers_between(3, 0), "BACK_EDGE1 ");
  EXPECT_EQ(markers_between(3, 1), "EXIT1 EXIT0 ");
  EXPECT_EQ(markers_between(2, 1), "EXIT1 ENTRANCE2 ");
  EXPECT_EQ(markers_between(5, 0), "BACK_EDGE0 ");
  EXPECT_TRUE(b[4]->first_stat->oper->is(OP_LOOP_BEGIN));
}

TEST_F(AnalysisTest, ALoopMayHaveASideEntrance) {
  make_graph({{1, 2}, {2}, {1, 3}, {}});
  require_phase_info(INFO_QLOOP_Compute);
  EXPECT_EQ(QLOOP_first, QLOOP_last);
  EXPECT_EQ(BITSET_Count(QLOOP_first->entrances), 2);
}

TEST_F(AnalysisTest, FindsALoopOnlyWhereABackEdgeClosesOne) {
  make_graph({{1}, {}});
  require_phase_info(INFO_QLOOP_Compute);
  EXPECT_EQ(QLOOP_first, nullptr);
  const int blocks = BBLOCK_Count();
  run_phase(PHASE_QLOOPOP_Insert);
  EXPECT_EQ(BBLOCK_Count(), blocks);
  EXPECT_TRUE(BBLOCK_Is_Empty(b[0]) && BBLOCK_Is_Empty(b[1]));
}

TEST_F(AnalysisTest, ABlockThatBranchesToItselfIsALoopOnlyWhenItHoldsAStatement) {
  make_graph({{1}, {1}});
  require_phase_info(INFO_QLOOP_Compute);
  EXPECT_EQ(QLOOP_first, nullptr);

  invalidate_all_infos();
  put(1, OPER_New_Loop_Begin(get_default_loop_directives()));
  require_phase_info(INFO_QLOOP_Compute);
  ASSERT_NE(QLOOP_first, nullptr);
  EXPECT_EQ(QLOOP_first->header, b[1]);
  EXPECT_TRUE(BBLOCK_Set_Contains(QLOOP_first->back_edges, b[1]));
}

TEST_F(AnalysisTest, BackEdgesIntoOneHeaderMakeOneLoopWithOneLoopBegin) {
  // 2 and 3 both branch back to 1; 3 also leaves for 4, whose only predecessor it is.
  make_graph({{1}, {2, 3}, {1}, {1, 4}, {}});
  STAT* begin = put(1, OPER_New_Loop_Begin(get_default_loop_directives()));
  require_phase_info(INFO_QLOOP_Compute);
  ASSERT_EQ(QLOOP_first, QLOOP_last);
  EXPECT_EQ(BITSET_Count(QLOOP_first->back_edges), 2);
  EXPECT_TRUE(BBLOCK_Set_Contains(QLOOP_first->back_edges, b[2]) && BBLOCK_Set_Contains(QLOOP_first->back_edges, b[3]));

  run_phase(PHASE_QLOOPOP_Insert);
  EXPECT_EQ(b[1]->first_stat, begin);
  int begins = 0;
  for (const STAT* stat : b[1]->stats()) begins += stat->oper->is(OP_LOOP_BEGIN);
  EXPECT_EQ(begins, 1);
  ASSERT_EQ(BBLOCK_Only_Pred(b[4]), b[3]);
  EXPECT_TRUE(b[4]->first_stat->oper->is(OP_QLOOP_EXIT));
}

TEST_F(AnalysisTest, OnlyTempsThatDieInTheirBlockAreShared) {
  make_graph({{1}, {1, 2}, {3}, {}});
  TEMP *across = temp(), *carried = temp(), *sink = temp();
  copy(0, across, number(1));
  copy(1, sink, carried);  // defined once and in this block, but on the trip before
  copy(1, carried, across);
  for (int block : {0, 2, 3}) {
    TEMP* local = temp();
    copy(block, local, number(block));
    copy(block, sink, local);
  }
  const scoped_value mode(LT_short_lived_mode, true);
  require_phase_info(INFO_LT_Compute);

  EXPECT_FALSE(across->short_lived || carried->short_lived || sink->short_lived);
  EXPECT_TRUE(TEMP_Set_Member(b[1]->live_temps_out, carried));
  EXPECT_TRUE(TEMP_Set_Member(b[1]->live_temps_out, across));
  EXPECT_TRUE(BITSET_Is_Empty(b[2]->live_temps_in));
  EXPECT_EQ(b[2]->first_stat->oper->dest(), b[3]->last_stat->oper->src1());
  EXPECT_EQ(TEMP_Count(), 5);
}

TEST_F(AnalysisTest, ATempIsLiveBackToItsDefinitionsAroundALoop) {
  // 1 and 2 form a loop that 3 leaves; `around` crosses it untouched, `renewed` is read in 1 and written again in 2.
  make_graph({{1}, {2, 3}, {1}, {}});
  TEMP *around = temp(), *renewed = temp(), *sink = temp();
  copy(0, around, number(1));
  copy(0, renewed, number(2));
  copy(1, sink, renewed);
  copy(2, renewed, number(3));
  copy(3, sink, around);
  require_phase_info(INFO_LT_Compute);

  for (int block : {1, 2, 3}) EXPECT_TRUE(TEMP_Set_Member(b[block]->live_temps_in, around)) << block;
  for (int block : {0, 1, 2}) EXPECT_TRUE(TEMP_Set_Member(b[block]->live_temps_out, around)) << block;
  EXPECT_TRUE(TEMP_Set_Member(b[1]->live_temps_in, renewed));
  EXPECT_TRUE(TEMP_Set_Member(b[2]->live_temps_out, renewed));
  EXPECT_FALSE(TEMP_Set_Member(b[2]->live_temps_in, renewed));
  EXPECT_FALSE(TEMP_Set_Member(b[1]->live_temps_out, renewed));
  EXPECT_FALSE(TEMP_Set_Member(b[0]->live_temps_in, around));
  EXPECT_FALSE(TEMP_Set_Member(b[3]->live_temps_out, around));
}

TEST_F(AnalysisTest, OnlyAMaskKeepsAVectorDestinationAlive) {
  make_graph({{}});
  TEMP *whole = temp(), *merged = temp(), *source = temp();
  whole->vector_reg = merged->vector_reg = source->vector_reg = true;
  put(0, OPER_New_Unary({OP_VNEG, TC_SI64}, whole, source, {nullptr, number(8)}));
  put(0, OPER_New_Unary({OP_VNEG, TC_SI64}, merged, source, {temp(), number(8)}));
  require_phase_info(INFO_LT_Compute);
  EXPECT_FALSE(TEMP_Set_Member(b[0]->live_temps_in, whole));
  EXPECT_TRUE(TEMP_Set_Member(b[0]->live_temps_in, merged));
}

TEST_F(AnalysisTest, ADefinitionIsAvailableUntilItsTempOrAnOperandChanges) {
  make_graph({{1}, {2, 3}, {1}, {}});
  TEMP *changing = temp(), *redefined = temp(), *counter = temp(), *fixed = temp();
  const STAT* kept = copy(0, fixed, number(1));
  const STAT* outdated = copy(0, temp(), changing);
  const STAT* overwritten = copy(0, redefined, number(2));
  const STAT* step = put(1, OPER_New_Binary({OP_ADD, TC_SI64}, counter, counter, number(1)));
  const STAT* change = copy(2, changing, number(3));
  const STAT* last = copy(2, redefined, number(4));
  require_phase_info(INFO_RTC_Compute);

  auto holds = [](const bit_set* set, const STAT* def) { return BITSET_Member(set, def->tdefs[0]->number); };
  EXPECT_TRUE(holds(b[3]->rtc_in, kept));
  for (const STAT* def : {outdated, overwritten, step, change, last}) EXPECT_FALSE(holds(b[3]->rtc_in, def));
  EXPECT_TRUE(holds(RTC_Before_Stat(BITSET_Copy(b[0]->rtc_in, TDEF_rtc_set_pool), last), change));
}

// Nothing is available on entry, and where two paths define a temp apart neither definition holds after they meet.
TEST_F(AnalysisTest, PathsThatDefineATempApartLeaveNeitherDefinitionAvailable) {
  make_graph({{1, 2}, {3}, {3}, {}});
  TEMP* split = temp();
  const STAT* common = copy(0, temp(), number(7));
  const STAT* left = copy(1, split, number(1));
  const STAT* right = copy(2, split, number(2));
  require_phase_info(INFO_RTC_Compute);
  EXPECT_EQ(BITSET_Count(b[0]->rtc_in), 0);
  for (const BBLOCK* block : {b[1], b[2], b[3]}) EXPECT_TRUE(RTC_In_Contains(block, common->tdefs[0]));
  EXPECT_FALSE(RTC_In_Contains(b[3], left->tdefs[0]));
  EXPECT_FALSE(RTC_In_Contains(b[3], right->tdefs[0]));
}

// The arrays of the records keep room to grow into once they are long; growing and shrinking them in any order keeps
// their elements, across the sizes where the room runs out.
TEST_F(AnalysisTest, ARecordArrayGrowsAndShrinksLikeAVector) {
  make_graph({{}});
  TEMP* t = temp();
  for (int i = 0; i < 70; ++i) copy(0, temp(), t);
  require_def_use_chains();
  std::vector<TUSE*> uses;
  for (const STAT* stat : b[0]->stats()) uses.push_back(stat->tuses[0]);

  CompactSpan<TUSE*> array;
  std::vector<TUSE*> expected;
  for (int step = 0; step < 400; ++step) {
    TUSE* use = uses[(step * 37) % uses.size()];
    if (step % 5 == 4 && !expected.empty()) {
      use = expected[(step * 11) % expected.size()];
      TDU_Remove(array, use);
      expected.erase(std::remove(expected.begin(), expected.end(), use), expected.end());
    } else if (std::find(expected.begin(), expected.end(), use) == expected.end()) {
      TDU_Append(array, use);
      expected.push_back(use);
    }
    ASSERT_EQ(std::vector<TUSE*>(array.begin(), array.end()), expected) << "at step " << step;
  }
  EXPECT_GT(int(expected.size()), TDU_least_roomy_array * 2);
}

// Computing the groups anew forgets every symbol's old group, at module and routine level alike, and leaves the
// definitions and uses computed but no analysis valid, since the grouping may change what a phase takes as conflicts.
TEST_F(AnalysisTest, ComputingAliasGroupsStartsThemOver) {
  make_graph({{1}, {}});
  ALIAS_Reset_Groups();
  alias_group* old = ALIAS_New_Group();
  ALIAS_New_Group();
  VAR* global = nullptr;
  {
    const scoped_value<pool_level> module(current_pool_level, MODULE_LEVEL);
    global = variable(DTYPE_SI64, ALLOC_STATIC, "g");
  }
  VAR* local = variable(DTYPE_SI64, ALLOC_AUTO, "l");
  for (VAR* var : {global, local}) {
    SYM_New_Internal_Scalar_Info(nullptr, var);
    SYM_Set_Alias_Group(var->info, old);
  }
  ALIAS_Compute_Groups();
  EXPECT_EQ(SYM_Alias_Group(global->info), nullptr);
  EXPECT_EQ(SYM_Alias_Group(local->info), nullptr);
  EXPECT_EQ(ALIAS_Group_Count(), 0);
  EXPECT_EQ(ALIAS_First_Group(), nullptr);
  EXPECT_FALSE(phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses));
  EXPECT_FALSE(phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs));
  EXPECT_EQ(ALIAS_New_Group()->id, 0);
}

}  // namespace
