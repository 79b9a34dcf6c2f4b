// No C program brings an operation without a vector template to the vectoriser, so the loop is built by hand.
#include "../orx_optimize/graph_fixture.h"
#include "analysis/loop_nest.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

namespace {

using ClassificationTest = GraphTest;

TEST_F(ClassificationTest, AGroupWithoutATemplateIsUnsupported) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {1, 2}, {}});
  VALUE* x = temp(DTYPE_SI64);
  const STAT* negation = put(1, OPER_New_Unary({OP_NEG, TC_SI64}, temp(DTYPE_SI64), x));
  const STAT* reversal = put(1, OPER_New_Unary(OP_BRV, temp(DTYPE_SI64), x));
  // The manager keeps the records themselves, so the loop goes over them and not over copies.
  for (const phase_info* info :
       {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  require_def_use_chains();

  VEC_Begin_Pools();
  QLOOP_first->info = QLOOP_INFO_New(QLOOP_first, LoopStatements());
  VEC_Create_Loop_Vstats(QLOOP_first);
  EXPECT_FALSE(negation->vstat->unsupported);
  EXPECT_TRUE(reversal->vstat->unsupported);
  VEC_End_Pools();
  invalidate_all_infos();
}

}  // namespace
