// The vectoriser's questions about a loop, and its re-linking of flow edges around generated code.
#include "../orx_optimize/graph_fixture.h"
#include "il/dominators.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "p2vec/records/queries.h"
#include "source_info/position.h"

namespace {

using LoopQueriesTest = GraphTest;

std::vector<BBLOCK*> list_of(const LIST<BBLOCK*>& list) { return {list.begin(), list.end()}; }

// The moved edge keeps its place among the successors and goes first among the new target's predecessors. An edge
// that is not there changes nothing; one that its target does not list gives the new target no predecessor either.
TEST_F(LoopQueriesTest, AnEdgeIsRedirectedInItsPlace) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1, 2}, {3}, {3}, {}, {3}});
  VEC_Redirect_Edge(b[0], b[1], b[4]);
  EXPECT_EQ(list_of(b[0]->succs), (std::vector<BBLOCK*>{b[4], b[2]}));
  EXPECT_TRUE(b[1]->preds.empty());
  EXPECT_EQ(list_of(b[4]->preds), (std::vector<BBLOCK*>{b[0]}));

  VEC_Redirect_Edge(b[0], b[3], b[1]);
  EXPECT_EQ(list_of(b[0]->succs), (std::vector<BBLOCK*>{b[4], b[2]}));
  EXPECT_TRUE(b[1]->preds.empty());

  LIST_Remove(b[2]->preds, b[0]);
  VEC_Redirect_Edge(b[0], b[2], b[1]);
  EXPECT_EQ(list_of(b[0]->succs), (std::vector<BBLOCK*>{b[4], b[1]}));
  EXPECT_TRUE(b[1]->preds.empty());
}

// Without a LOOP_BEGIN, the loop is placed at the smallest known line of its header; line 0 is no line.
TEST_F(LoopQueriesTest, ALoopIsPlacedAtTheFirstKnownLineOfItsHeader) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {2}, {1, 3}, {}});
  for (int line : {12, 0, 10})
    put(1, OPER_New_Assign(TEMP_Create(DTYPE_SI64, "t"), number(line)))->oper->position = POSITION_Create(1, line, "t.c");
  for (const phase_info* info : {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_QLOOP_Compute}) require_phase_info(*info);
  ASSERT_TRUE(QLOOP_first && QLOOP_first->header == b[1]);
  EXPECT_EQ(POSITION_Get_Line(VEC_Loop_Position(QLOOP_first)), 10);
  EXPECT_TRUE(ILG_Loop_Contains_Block(QLOOP_first, b[2]));
  EXPECT_FALSE(ILG_Loop_Contains_Block(QLOOP_first, b[3]));
  invalidate_all_infos();
}

}  // namespace
