#include "directive/statement_directives.h"
#include "option/opp.h"
#include "settings_fixture.h"

using kit::statement_base;
using namespace kit;

namespace {

TEST(Directives, DefaultsFollowTheOptions) {
  run_with("-O3 -fivdep -floop-count=9 -fmove-loop-invariants-unsafe -mparallel -finline-functions");
  const loop_directive_set* set = create_default_directive_set();
  EXPECT_TRUE(set->vector.on() && set->ivdep.on() && set->assume.on());
  EXPECT_FALSE(set->verror_check.on() || set->nofma.on() || set->packed_vector.on());
  EXPECT_EQ(set->move, MOVE_UNSAFE_BY_OPTION);
  EXPECT_EQ(set->loop_count, 9);
  EXPECT_EQ(set->outerunroll, UNROLL_ANY_FACTOR);
  EXPECT_EQ(set->concurrent_threshold, 500000);
  EXPECT_EQ(set->region_flags, REGION_INLINE);

  run_with("-O0 -mparallel");
  set = create_default_directive_set();
  EXPECT_FALSE(set->vector.on() || set->concurrent.on());
  EXPECT_EQ(set->move, NOMOVE_BY_OPTION);
}

TEST(Directives, EachLoopHasItsOwnCopy) {
  run_with("-O2");
  const loop_directive_set* defaults = create_default_directive_set();
  statement_base loop{stmk_for, nullptr, new_statement_directive_set()};
  statement_base bare{stmk_while}, expression{stmk_expr};
  EXPECT_EQ(*loop.directives, *defaults);

  opp_set_novector(&loop);
  EXPECT_NE(*loop.directives, *defaults);
  EXPECT_FALSE(opp_get_vector(&loop));
  EXPECT_TRUE(opp_get_vector(&bare));
  EXPECT_FALSE(opp_get_vector(&expression));
  EXPECT_EQ(opp_set_ivdep(&expression), nullptr);
  EXPECT_EQ(get_directive_of_statement(&expression), defaults);
}

TEST(Directives, TheOptimiserIsNotToldOfMostAtLevelOne) {
  run_with("-O1 -fno-loop-last-value");
  create_default_directive_set();
  statement_base loop{stmk_for};
  EXPECT_TRUE(opp_get_vector(&loop));
  EXPECT_FALSE(opp_get_lstval(&loop));
  opp_level_gate = true;
  EXPECT_FALSE(opp_get_vector(&loop));
  EXPECT_TRUE(opp_get_lstval(&loop) && opp_get_fusion_disallowed(&loop) && opp_get_vwork(&loop));
  opp_level_gate = false;
}

TEST(Directives, TheNearestInliningDirectiveCounts) {
  statement_base outer{stmk_block}, inner{stmk_block, &outer}, call{stmk_expr, &inner};
  outer.inline_ = true;
  EXPECT_TRUE(opp_get_inline(&call));
  inner.noinline = true;
  EXPECT_FALSE(opp_get_inline(&call));
  EXPECT_TRUE(opp_get_noinline(&call));
}

}  // namespace
