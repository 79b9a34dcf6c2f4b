// The program's pragmas, read again from the source and bound to the statement that follows them.

#include "option/settings.h"
#include "parse_fixture.h"

namespace {

using namespace kit;

using Pragmas = ParseTest;

// The kinds of the pragmas bound to a statement, in order.
std::vector<int> pragma_kinds(const a_statement* statement) {
  std::vector<int> kinds;
  for (const a_pragma* pragma = statement->pragmas; pragma; pragma = pragma->next) {
    EXPECT_EQ(pragma->statement, statement);
    kinds.push_back(pragma->kind);
  }
  return kinds;
}

TEST_F(Pragmas, BindToTheFollowingStatement) {
  P1OPT_naked_ivdep = true;
  const bool parsed = parse(R"(
    #define COUNT 40
    void g(float *a, int n) {
      int i;
    #pragma _ORX loop_count(COUNT)
    #pragma ivdep
      for (i = 0; i < n; i++) a[i] = 0;
      while (n--) {
    #pragma _ORX novector
        for (i = 0; i < n; i++) a[i] = 1;
      }
    }
  )");
  // The option is a global and a failed ASSERT leaves the test at once, so it is reset before the
  // result is checked; otherwise it would stay set for later tests.
  P1OPT_naked_ivdep = false;
  ASSERT_TRUE(parsed);
  a_statement* first = body("g");
  ASSERT_EQ(first->kind, stmk_for);
  EXPECT_EQ(pragma_kinds(first), (std::vector<int>{pk_orx, pk_ivdep}));
  a_token* tokens = first->pragmas->tokens;
  ASSERT_NE(tokens, nullptr);
  EXPECT_STREQ(tokens->text, "loop_count");
  ASSERT_NE(tokens->next, nullptr);
  EXPECT_STREQ(tokens->next->text, "(");
  ASSERT_NE(tokens->next->next, nullptr);
  EXPECT_EQ(tokens->next->next->kind, tok_integer_constant) << "the macro is expanded";
  EXPECT_EQ(tokens->next->next->integer_value, 40u);

  a_statement* loop = first->next;
  ASSERT_EQ(loop->kind, stmk_while);
  EXPECT_EQ(loop->pragmas, nullptr);
  a_statement* inner = loop->loop.statement->block.statements;
  EXPECT_EQ(pragma_kinds(inner), (std::vector<int>{pk_orx}));
  EXPECT_STREQ(inner->pragmas->tokens->text, "novector");
}

TEST_F(Pragmas, OpenMpLoopsAreSplitFromTheirDeclarations) {
  P1OPT_openmp = P1OPT_openmp_directive = true;
  const bool parsed = parse(R"(
    void g(float *a, int n) {
    #pragma omp parallel for
      for (int i = 0; i < n; i++) a[i] = 0;
      _Pragma("omp simd") for (int j = 0; j < n; j++) a[j] = 1;
    }
  )");
  P1OPT_openmp = P1OPT_openmp_directive = false;
  ASSERT_TRUE(parsed);
  a_statement* block = body("g");
  ASSERT_EQ(block->kind, stmk_block) << "the loop's declarations are in a block around it";
  a_statement* init = block->block.statements;
  ASSERT_EQ(init->kind, stmk_init);
  a_statement* loop = init->next;
  ASSERT_EQ(loop->kind, stmk_for);
  EXPECT_EQ(pragma_kinds(block), (std::vector<int>{pk_omp})) << "the parallel part";
  EXPECT_EQ(pragma_kinds(loop), (std::vector<int>{pk_omp})) << "the loop part";

  a_statement* second = block->next;
  ASSERT_EQ(second->kind, stmk_block);
  ASSERT_NE(second->block.statements->next, nullptr);
  // The _Pragma operator binds like the directive form. The loop is the second statement of its
  // block, after the initialisation of j.
  EXPECT_EQ(pragma_kinds(second->block.statements->next), (std::vector<int>{pk_omp}));
}

TEST_F(Pragmas, ThatPrecedeNothingAreReported) {
  testing::internal::CaptureStderr();
  parse(R"(
    void g(void) {
    #pragma ivdep
    }
  )");
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("must immediately precede"), std::string::npos) << messages;
}

}  // namespace
