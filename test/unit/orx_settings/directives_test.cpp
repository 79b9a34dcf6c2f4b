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

template <auto getter>
int64_t answer(const statement_base* statement) {
  return getter(statement);
}

// Every plain getter against its gate: while the optimiser runs at -O1, a gated getter answers 0 whatever the loop
// says, an ungated one reads the record.
TEST(Directives, EachGetterHasItsGate) {
  run_with("-O1");
  create_default_directive_set();
  statement_base loop{stmk_for, nullptr, new_statement_directive_set()};
  loop_directive_set& set = *loop.directives;
#define LOOP_SWITCH(field, label) set.field = ON_BY_DIRECTIVE;
#include "directive/loop_switches.def"
#undef LOOP_SWITCH
  set.notransform = {};
  set.loop_count = set.outerunroll = set.unroll = set.vector_threshold = set.vwork_max_size = 7;
  struct getter {
    const char* name;
    int64_t (*read)(const statement_base*);
    bool gated;
  };
  const getter getters[] = {
      {"opp_get_advance_gather", answer<opp_get_advance_gather>, false},
      {"opp_get_dependency_test", answer<opp_get_dependency_test>, true},
      {"opp_get_loop_count_test", answer<opp_get_loop_count_test>, true},
      {"opp_get_shortloop_reduction", answer<opp_get_shortloop_reduction>, true},
      {"opp_get_assoc", answer<opp_get_assoc>, true},
      {"opp_get_assume", answer<opp_get_assume>, false},
      {"opp_get_cncall", answer<opp_get_cncall>, true},
      {"opp_get_collapse", answer<opp_get_collapse>, false},
      {"opp_get_delinearize", answer<opp_get_delinearize>, true},
      {"opp_get_forced_collapse", answer<opp_get_forced_collapse>, true},
      {"opp_get_inner", answer<opp_get_inner>, true},
      {"opp_get_interchange", answer<opp_get_interchange>, true},
      {"get_statement_ivdep_directive", answer<get_statement_ivdep_directive>, true},
      {"opp_get_loop_count", answer<opp_get_loop_count>, false},
      {"opp_get_outerloop_unroll", answer<opp_get_outerloop_unroll>, true},
      {"opp_get_outerloop_unroll_stencil", answer<opp_get_outerloop_unroll_stencil>, true},
      {"opp_get_packed_stencil", answer<opp_get_packed_stencil>, true},
      {"opp_get_packed_vector", answer<opp_get_packed_vector>, true},
      {"opp_get_select_vector", answer<opp_get_select_vector>, true},
      {"opp_get_shortloop", answer<opp_get_shortloop>, true},
      {"opp_get_sparse", answer<opp_get_sparse>, true},
      {"opp_get_split", answer<opp_get_split>, true},
      {"opp_get_sync", answer<opp_get_sync>, true},
      {"opp_get_unroll", answer<opp_get_unroll>, true},
      {"opp_get_vector", answer<opp_get_vector>, true},
      {"opp_get_vector_threshold", answer<opp_get_vector_threshold>, false},
      {"opp_get_nodiagnostic", answer<opp_get_nodiagnostic>, false},
      {"opp_get_force_vector", answer<opp_get_force_vector>, false},
      {"opp_get_replace_loop_equation", answer<opp_get_replace_loop_equation>, false},
      {"opp_get_list_vector", answer<opp_get_list_vector>, false},
      {"opp_get_move_invariants_outer", answer<opp_get_move_invariants_outer>, false},
      {"opp_get_verror_check", answer<opp_get_verror_check>, false},
      {"opp_get_vob", answer<opp_get_vob>, false},
      {"opp_get_vovertake", answer<opp_get_vovertake>, false},
      {"opp_get_vwork", answer<opp_get_vwork>, false},
      {"opp_get_vwork_max_size", answer<opp_get_vwork_max_size>, false},
  };
  for (const getter& g : getters) EXPECT_NE(g.read(&loop), 0) << g.name << " with the gate open";
  opp_level_gate = true;
  for (const getter& g : getters) EXPECT_EQ(g.read(&loop) == 0, g.gated) << g.name << " with the gate closed";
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
