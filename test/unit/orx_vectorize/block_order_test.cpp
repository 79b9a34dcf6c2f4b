// The vectoriser's block order keeps each loop together, which its depth-first walk alone does not.
#include "../orx_optimize/graph_fixture.h"
#include "il/dominators.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "source_info/position.h"

namespace {

using BlockOrderTest = GraphTest;

std::vector<int> block_order() {
  std::vector<int> order;
  for (const BBLOCK* block : dfo_bblocks()) order.push_back(block->number);
  return order;
}

// The inner loop 2-4 leaves from its header to 3, a block of the outer loop 1-6. The walk takes the arm that stays
// first, so 3 comes between the inner loop's header and its latch, and walking the inner loop from 2 meets it.
TEST_F(BlockOrderTest, AnInnerLoopStandsTogetherInTheOuterOne) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {2}, {4, 3}, {6}, {5, 2}, {6}, {1, 7}, {}});
  require_phase_info(INFO_DFO_Compute);
  VEC_Number_Blocks();
  for (const phase_info* info : {&INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  const QLOOP* outer = QLOOP_first;
  ASSERT_TRUE(outer && outer->first_child);
  ASSERT_EQ(outer->header, b[1]);
  ASSERT_EQ(outer->first_child->header, b[2]);
  EXPECT_EQ(block_order(), (std::vector<int>{b[0]->number, b[1]->number, b[2]->number, b[3]->number, b[4]->number,
                                             b[5]->number, b[6]->number, b[7]->number}));
  EXPECT_FALSE(VEC_Blocks_Stand_Together(outer));

  VEC_Keep_Loops_Together();
  EXPECT_EQ(block_order(), (std::vector<int>{b[0]->number, b[1]->number, b[2]->number, b[4]->number, b[3]->number,
                                             b[5]->number, b[6]->number, b[7]->number}));
  EXPECT_TRUE(VEC_Blocks_Stand_Together(outer));
  for (const BBLOCK* block : {b[2], b[3], b[5]}) EXPECT_LT(block->dom_parent->dfo_number, block->dfo_number);
  invalidate_all_infos();
}

// Each arm of the branch in 0 holds a loop, 1-2 on line 10 and 3-4 on line 20. The first depth-first order puts the
// arm that the branch lists first last; the vectoriser's puts the earlier line first. A loop nest built on the first
// order and kept would list the loop of line 20 first, and the loops would be taken in that order.
TEST_F(BlockOrderTest, TheLoopNestFollowsTheNewOrder) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{6, 7}, {2}, {1, 5}, {4}, {3, 5}, {}, {1}, {3}});
  for (auto [block, line] : {std::pair{6, 9}, {1, 10}, {7, 19}, {3, 20}})
    put(block, OPER_New_Assign(TEMP_Create(DTYPE_SI64, "t"), number(line)))->oper->position =
        POSITION_Create(1, line, "t.c");
  for (const phase_info* info : {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_QLOOP_Compute}) require_phase_info(*info);
  ASSERT_EQ(QLOOP_first->header, b[3]);

  VEC_Number_Blocks();
  for (const phase_info* info : {&INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  ASSERT_TRUE(QLOOP_first && QLOOP_first->next && !QLOOP_first->next->next);
  EXPECT_EQ(QLOOP_first->header, b[1]);
  EXPECT_EQ(QLOOP_first->next->header, b[3]);
  EXPECT_EQ(QLOOP_first->next_sibling, QLOOP_first->next);
  EXPECT_LT(b[1]->dfo_number, b[3]->dfo_number);
  for (int block : {1, 2, 3, 4, 5}) EXPECT_TRUE(DOM_Dominates(b[0], b[block]));
  EXPECT_FALSE(DOM_Dominates(b[1], b[3]));
  invalidate_all_infos();
}

}  // namespace
