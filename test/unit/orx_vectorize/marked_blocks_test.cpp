// Whether a statement under a mask reads a value that only blocks whose code may have been skipped define.
#include "../orx_optimize/graph_fixture.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/vblock_info.h"
#include "tdu/tdu.h"

namespace {

using MarkedBlocksTest = GraphTest;

// The loop is blocks 1 to 3, and block 2 runs only on some iterations. t is set in block 2 alone, z before the loop
// and in block 2, w in block 3 itself. A definition outside the loop or in the reader's own block is passed over.
TEST_F(MarkedBlocksTest, OperandsDefinedOnlyInSkippableBlocks) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {2, 3}, {3}, {1, 4}, {}});
  TEMP *t = temp(DTYPE_SI64, "t"), *z = temp(DTYPE_SI64, "z"), *w = temp(DTYPE_SI64, "w");
  copy(0, z, number(0));
  copy(2, t, number(5));
  copy(2, z, number(6));
  copy(3, w, number(7));
  STAT* reads_t = copy(3, temp(), t);
  STAT* reads_z = copy(3, temp(), z);
  STAT* reads_w = copy(3, temp(), w);
  for (const phase_info* info : {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_QLOOP_Compute}) require_phase_info(*info);
  require_def_use_chains();
  ASSERT_TRUE(QLOOP_first && QLOOP_first->contains(b[2]) && QLOOP_first->contains(b[3]));

  for (const STAT* stat : {reads_t, reads_z, reads_w}) EXPECT_FALSE(ILG_Defs_In_Marked_Blocks(stat));
  VBLOCK_INFO skipped;
  skipped.may_be_skipped = true;
  b[2]->vblock_info = &skipped;
  EXPECT_TRUE(ILG_Defs_In_Marked_Blocks(reads_t));
  EXPECT_TRUE(ILG_Defs_In_Marked_Blocks(reads_z));
  EXPECT_FALSE(ILG_Defs_In_Marked_Blocks(reads_w));
  b[3]->vblock_info = &skipped;
  EXPECT_FALSE(ILG_Defs_In_Marked_Blocks(reads_w));
  b[2]->vblock_info = b[3]->vblock_info = nullptr;
  invalidate_all_infos();
}

}  // namespace
