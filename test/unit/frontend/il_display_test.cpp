/*
 * Checks the printed form of directive sets: the default is shown in full, a loop's set only where
 * it differs. The order of calls matters: run_with sets the options, create_default_directive_set
 * derives the default from them, and new_statement_directive_set then gives a set equal to that
 * default for the test to change.
 */
#include "cfei/il_display.h"
#include "directive/statement_directives.h"
#include "front_end_fixture.h"

namespace {

std::string shown(const loop_directive_set* set) {
  return stdout_of([&] { CFEI_Display_Directive_Set(set); });
}

TEST(DirectiveDisplay, TheDefaultShowsItsNumbersAndHowInvariantsMove) {
  for (const auto& [options, move] : {std::pair{"-O2 -mvector", "move"},
                                      {"-O2 -fmove-loop-invariants-unsafe", "move_unsafe"},
                                      {"-O2 -fno-move-loop-invariants", "nomove"}}) {
    run_with(options);
    // The default is made anew in each round, because it reflects the options in force when it is
    // created.
    const loop_directive_set* defaults = create_default_directive_set();
    const std::string text = shown(defaults);
    EXPECT_TRUE(contains(text, display_line("move", move))) << options;
    EXPECT_TRUE(contains(text, display_line("loop_count", "0")));
    EXPECT_TRUE(contains(text, display_line("unroll", std::to_string(defaults->unroll))));
    EXPECT_TRUE(contains(text, display_line("vwork_max_size", "0")));
    EXPECT_TRUE(contains(text, display_line("inline", "FALSE")));
    EXPECT_TRUE(contains(text, display_line("noconcurrent", "TRUE")));
  }
  run_with("-O2 -mvector");
  EXPECT_TRUE(contains(shown(create_default_directive_set()), display_line("vector", "TRUE")));
}

TEST(DirectiveDisplay, ALoopShowsOnlyWhatItsDirectivesChanged) {
  run_with("-O2 -mvector -floop-unroll");
  const loop_directive_set* defaults = create_default_directive_set();
  loop_directive_set* loop = new_statement_directive_set();
  const std::string same = shown(loop);
  EXPECT_EQ(same.rfind("Same as default. See ", 0), 0u) << same;
  EXPECT_TRUE(contains(same, "orx-directive@"));

  loop->vector = OFF_BY_DIRECTIVE;
  loop->move = MOVE_UNSAFE_BY_DIRECTIVE;
  loop->unroll = 4;
  loop->unroll_completely = ON_BY_COMPILER;
  loop->concurrent = OFF_BY_DIRECTIVE;
  loop->lopt_ = LOPT_FUSED | LOPT_UNROLLED;
  // The lines come in the display's own order, not that of the assignments: concurrent is set
  // fifth but printed first. Each bit of lopt_ has a line to itself.
  EXPECT_EQ(shown(loop), display_line("noconcurrent", "TRUE") + display_line("move", "move_unsafe") +
                             display_line("unroll", "4") + display_line("unroll_completely", "TRUE") +
                             display_line("novector", "TRUE") + display_line("lopt_.fused", "TRUE") +
                             display_line("lopt_.unrolled", "TRUE"));
  EXPECT_NE(*loop, *defaults);
}

TEST(DirectiveDisplay, ALongLabelTakesALineOfItsOwn) {
  run_with("-O2");
  create_default_directive_set();
  loop_directive_set* loop = new_statement_directive_set();
  // This label has 24 characters and its colon makes 25, which leaves no room before the value's
  // column. The value therefore goes on the next line, behind 25 spaces.
  loop->outerloop_unroll_stencil = OFF_BY_DIRECTIVE;
  EXPECT_EQ(shown(loop), "outerloop_unroll_stencil:\n" + std::string(25, ' ') + "FALSE\n");
}

}  // namespace
