// Which branches on values that are the same for all elements stay branches, and the ways out of a branch kept in a
// loop body generated with its branches.
#include "../orx_optimize/graph_fixture.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/vblock_info.h"

namespace {

class UniformBranchTest : public GraphTest {
 protected:
  void analyse() {
    p2mem_begin_analysis_pools(0, 0, 0);
    for (const phase_info* info : {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Reverse_Dominate_Compute,
                                   &INFO_DOM_Compute_Reverse_Dominate_Immediates, &INFO_QLOOP_Compute})
      require_phase_info(*info);
  }
  void TearDown() override {
    invalidate_all_infos();
    GraphTest::TearDown();
  }
};

struct branch_shape {
  const char* name;
  std::vector<std::vector<int>> succs;
  bool stays;
};
class UniformBranchShapes : public UniformBranchTest, public testing::WithParamInterface<branch_shape> {};

// The loop is blocks 1 to the latch, and the branch is block 2's.
TEST_P(UniformBranchShapes, ArmsThatMeetOrAreEnteredFromOutsideDoNotStay) {
  make_graph(GetParam().succs);
  analyse();
  ASSERT_TRUE(b[2]->qloop && b[2]->qloop->header == b[1]);
  EXPECT_EQ(ILG_Uniform_Branch_Ok(b[2], BBLOCK_First_Succ(b[2]), BBLOCK_Second_Succ(b[2])), GetParam().stays);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, UniformBranchShapes,
    testing::Values(
        branch_shape{"IfThenElseOfSingleBlocks", {{1}, {2}, {3, 4}, {5}, {5}, {1, 6}, {}}, true},
        branch_shape{"IfThenWhoseArmBranchesAgain", {{1}, {2}, {3, 5}, {4, 5}, {5}, {1, 6}, {}}, true},
        branch_shape{"ArmsMeetBeforeTheirJoin", {{1}, {2}, {3, 4}, {5, 6}, {6}, {7}, {7}, {1, 8}, {}}, false},
        branch_shape{"JoinEnteredByAWayThatTheBranchLeadsTo", {{1}, {2, 6}, {3, 4}, {5}, {6}, {1, 7}, {5}, {}}, false}),
    [](const testing::TestParamInfo<branch_shape>& info) { return info.param.name; });

// A successor whose code comes later gets a record and ends the walk; one whose code is there already is linked at
// once, in the branch's order. The loop's head and the blocks outside it are passed over.
TEST_F(UniformBranchTest, LoopEdgesLinkEarlierSuccessorsAndRecordTheLaterOne) {
  VEC_Begin_Pools();
  make_graph({{1}, {2}, {3, 4}, {5}, {5}, {1, 6}, {}});
  for (int arm : {3, 4}) copy(arm, temp(), number(arm));
  analyse();
  auto generated = [&](int block) {
    ILG_Add_Edge(b[block], new_bblock(), b[2], nullptr);
    return ILG_Edge_Target_Block(b[block]);
  };

  BBLOCK* out = new_bblock();
  BBLOCK* first = generated(3);
  b[3]->dfo_number = b[2]->dfo_number - 1;
  ILG_Add_Loop_Edges(out, b[2]);
  ASSERT_EQ(LIST_Length(out->succs), 1);
  EXPECT_EQ(BBLOCK_First_Succ(out), first);
  const MASK_EDGE* later = vblock(b[4]).edges.first;
  ASSERT_TRUE(later);
  EXPECT_EQ(later->source, out);
  EXPECT_EQ(later->branch_block, b[2]);
  EXPECT_EQ(later->mask_block, nullptr);
  EXPECT_TRUE(later->direct && later->second);

  BBLOCK* both = new_bblock();
  BBLOCK* second = generated(4);
  b[4]->dfo_number = b[2]->dfo_number - 1;
  ILG_Add_Loop_Edges(both, b[2]);
  EXPECT_EQ(BBLOCK_First_Succ(both), first);
  EXPECT_EQ(BBLOCK_Second_Succ(both), second);

  BBLOCK* latch = new_bblock();
  ILG_Add_Loop_Edges(latch, b[5]);
  EXPECT_TRUE(latch->succs.empty());
  EXPECT_TRUE(vblock(b[6]).edges.empty());
  VEC_End_Pools();
}

}  // namespace
