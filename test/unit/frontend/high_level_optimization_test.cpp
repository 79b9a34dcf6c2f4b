// The step between the parse and IL-1 generation.

#include "cfei/high_level_optimization.h"
#include "front_end_fixture.h"
#include "kit/builder.h"

using namespace kit;
using namespace kit::builder;

namespace {

struct HighLevelOptimization : testing::Test {
  a_statement* loop;
  a_statement* step;

  // The next tests find no optimiser options and the settings as they were.
  void TearDown() override {
    run_with("-O0");
    reset_settings();
  }

  // f() { while (1) ; } with the parent links lost, as after statements have been moved.
  void make_unit(const char* options) {
    run_with(options);
    start_front_end();
    begin_translation_unit();
    a_type* int_type = integer_type_of_kind(ik_int);
    a_routine* f = routine("f", routine_type(int_type, {}));
    step = statement(stmk_empty);
    loop = while_statement(integer(int_type, 1), step);
    append(body(f), loop);
    loop->parent = step->parent = nullptr;
    switch_il_region(file_scope_region);
  }
};

TEST_F(HighLevelOptimization, TheOptimiserRunsAboveO1AndTheStatementsFindTheirParentsAgain) {
  make_unit("-O2");
  EXPECT_EQ(stderr_of([] { EXPECT_EQ(run_high_level_optimization(), 0); }), ">>> OPP dummy version invoked.\n");
  ASSERT_NE(loop->parent, nullptr);
  EXPECT_EQ(static_cast<a_statement*>(loop->parent)->kind, stmk_block);
  EXPECT_EQ(step->parent, loop);
}

TEST_F(HighLevelOptimization, AtO0OnlyWhatTheSettingsAskFor) {
  make_unit("-O0");
  EXPECT_EQ(stderr_of([] { run_high_level_optimization(); }), "");
  EXPECT_EQ(loop->parent, nullptr) << "no optimiser moved anything";

  make_unit("-O0 -qP1OPT_show_edg_il_post_opp=true");
  const std::string display = stdout_of([] { run_high_level_optimization(); });
  EXPECT_TRUE(contains(display, "f")) << display;
}

}  // namespace
