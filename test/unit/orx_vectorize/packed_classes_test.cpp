// Which temps of a loop stay the same in both halves of a packed element. The loop is block 1 to the latch 5, with
// an if on block 2's branch: its arms are blocks 3 and 4.
#include "../orx_optimize/graph_fixture.h"
#include "analysis/loop_nest.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

namespace {

struct branch_case {
  const char* name;
  bool on_index;            // whether the if's condition differs from element to element
  VTEMP_CLASS redefined;    // of a temp set before the if and again in its first arm
  VTEMP_CLASS set_in_arm;   // of a temp set once, in the first arm
};
class PackedClassTest : public GraphTest, public testing::WithParamInterface<branch_case> {};

TEST_P(PackedClassTest, ATempSetAgainUnderAMaskDiffersInTheHalvesOfAnElement) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {2}, {3, 4}, {5}, {5}, {1, 6}, {}});
  TEMP *a = temp(DTYPE_SI32), *k = temp(DTYPE_SI32), *t = temp(DTYPE_SI32), *x = temp(DTYPE_SI32);
  TEMP *y = temp(DTYPE_SI32), *z = temp(DTYPE_SI32);
  copy(0, a, number(3)), copy(0, k, number(0));
  put(1, OPER_New_Nary({OP_GADD, TC_SI32}, t, {a, number(1)}));
  put(2, OPER_New_Nary({OP_GADD, TC_SI32}, x, {a, number(2)}));
  if (GetParam().on_index) *b[2]->last_stat->oper->uses().begin() = k;
  put(3, OPER_New_Nary({OP_GADD, TC_SI32}, x, {a, number(3)}));
  put(3, OPER_New_Nary({OP_GADD, TC_SI32}, z, {a, number(4)}));
  put(4, OPER_New_Nary({OP_GADD, TC_SI32}, y, {k, number(1)}));
  put(5, OPER_New_Nary({OP_GADD, TC_SI32}, k, {k, number(1)}));
  for (const phase_info* info :
       {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_DOM_Reverse_Dominate_Compute,
        &INFO_DOM_Compute_Reverse_Dominate_Immediates, &INFO_DOM_Reachable_Compute, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  require_def_use_chains();

  VEC_Begin_Pools();
  QLOOP* loop = QLOOP_first;
  loop->info = QLOOP_INFO_New(loop, LoopStatements());
  VEC_Create_Loop_Vstats(loop);
  for (TEMP* defined : {k, t, x, y, z})
    VTEMP_Info_For(loop, defined)->vtemp_class = defined == k ? VTEMP_INDUCTION : VTEMP_NONE;
  PLOOP piece;
  piece.loop = loop;
  piece.first = loop->info->first_vstat;
  piece.last = loop->info->last_vstat;
  piece.vector = true;
  loop->info->ploops.push_front(&piece);

  PACKED_Mask_Analysis(loop);
  EXPECT_EQ(VTEMP_Info_Of(t)->packed_class, VTEMP_BROADCAST);
  EXPECT_EQ(VTEMP_Info_Of(x)->packed_class, GetParam().redefined);
  EXPECT_EQ(VTEMP_Info_Of(z)->packed_class, GetParam().set_in_arm);
  EXPECT_EQ(VTEMP_Info_Of(y)->packed_class, VTEMP_VECTOR);  // from the loop index
  EXPECT_EQ(VTEMP_Info_Of(k)->packed_class, VTEMP_INDUCTION);
  // The blocks that stand for masks are gone again.
  EXPECT_EQ(BBLOCK_Table_Live_Count(), 7);
  loop->info->ploops = {};
  VEC_End_Pools();
  invalidate_all_infos();
}

INSTANTIATE_TEST_SUITE_P(Branches, PackedClassTest,
                         testing::Values(branch_case{"SameInEveryElement", false, VTEMP_BROADCAST, VTEMP_BROADCAST},
                                         branch_case{"OnTheLoopIndex", true, VTEMP_VECTOR, VTEMP_BROADCAST}),
                         [](const testing::TestParamInfo<branch_case>& info) { return info.param.name; });

}  // namespace
