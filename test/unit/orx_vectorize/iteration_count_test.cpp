// How often a counted loop runs, from its index's start, step and limit: the count, a count known only at run time,
// or a refusal.
#include <limits>

#include "../routine_fixture.h"
#include "const/const.h"
#include "const/value.h"
#include "option/settings.h"
#include "p2vec/analysis/loop_length.h"

namespace {

using IterationCountTest = RoutineTest;

constexpr int64_t REFUSED = -1;
constexpr int64_t AT_RUN_TIME = -2;
constexpr int64_t INF = std::numeric_limits<int64_t>::max();

// The count as a number; REFUSED where the loop cannot be counted, AT_RUN_TIME for no constant.
int64_t count_of(VALUE* init, int64_t step, VALUE* limit, comparison_code c, bool is_protected = false,
                 bool subtract = false) {
  bool exact = true, rewritten = false;
  VALUE* count = VEC_Iteration_Count(nullptr, init, CONST_Int(DTYPE_SI64, step), limit, subtract, is_protected, c,
                                     exact, rewritten);
  if (!exact) return REFUSED;
  if (!count) return AT_RUN_TIME;
  return CONST_Is_Int(count) ? CONST_Int_Value(count) : AT_RUN_TIME - 1;
}

int64_t count_of(int64_t init, int64_t step, int64_t limit, comparison_code c, bool is_protected = false) {
  return count_of(CONST_Int(DTYPE_SI64, init), step, CONST_Int(DTYPE_SI64, limit), c, is_protected);
}

// Each row: start, step, limit, the comparison that keeps the loop going, and the count unprotected and protected.
TEST_F(IterationCountTest, ConstantEndsGiveTheCountOfEachComparison) {
  struct Row {
    int64_t init, step, limit;
    comparison_code c;
    int64_t count, protected_count;
  };
  const Row rows[] = {
      {0, 1, 10, CMP_LT, 10, 10},  // 1 .. 9 and 10 seen by the test
      {0, 1, 10, CMP_LE, 11, 11},
      {0, 3, 10, CMP_LT, 4, 4},    // rounds up
      {0, 20, 10, CMP_LT, 1, 1},   // the first step already leaves the range
      {10, 1, 0, CMP_LT, 1, -10},  // runs once, unless a test in front skips it
      {10, 1, 10, CMP_LE, 1, 1},
      {0, -1, 10, CMP_LT, REFUSED, REFUSED},  // moves away from the limit
      {10, -1, 0, CMP_GT, 10, 10},
      {10, -1, 0, CMP_GE, 11, 11},
      {10, -3, 0, CMP_GT, 4, 4},
      {0, -1, 10, CMP_GT, 1, -10},
      {10, 1, 0, CMP_GT, REFUSED, REFUSED},
      {0, 2, 10, CMP_NE, 5, 5},
      {0, 3, 10, CMP_NE, REFUSED, REFUSED},  // steps over its limit
      {10, 1, 0, CMP_NE, REFUSED, REFUSED},
      {0, 0, 0, CMP_NE, 1, REFUSED},
      {0, 0, 5, CMP_NE, REFUSED, REFUSED},
      {0, 5, 5, CMP_EQ, 2, 1},
      {0, 5, 7, CMP_EQ, 1, 1},
      {0, 0, 5, CMP_EQ, 1, REFUSED},
      {0, 0, 0, CMP_EQ, REFUSED, REFUSED},
      {INT64_MIN, 1, INT64_MAX, CMP_LT, REFUSED, REFUSED},  // the distance overflows
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.init << " " << int(row.c) << " " << row.limit << " by " << row.step);
    EXPECT_EQ(count_of(row.init, row.step, row.limit, row.c), row.count);
    EXPECT_EQ(count_of(row.init, row.step, row.limit, row.c, true), row.protected_count);
  }
}

// A subtracted step counts as its negation; a refused count is the largest SI64 value with `exact` cleared.
TEST_F(IterationCountTest, ASubtractedStepFallsAndARefusalIsInfinite) {
  EXPECT_EQ(count_of(CONST_Int(DTYPE_SI64, 10), 1, CONST_Int(DTYPE_SI64, 0), CMP_GT, false, true), 10);
  bool exact = true, rewritten = false;
  VALUE* count = VEC_Iteration_Count(nullptr, CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, -1),
                                     CONST_Int(DTYPE_SI64, 10), false, false, CMP_LT, exact, rewritten);
  EXPECT_FALSE(exact);
  EXPECT_EQ(CONST_Int_Value(count), INF);
  // Ends of other integer types are taken by value.
  EXPECT_EQ(count_of(CONST_Int(DTYPE_I32, 0), 1, CONST_Int(DTYPE_I32, 0xffffffff), CMP_LT), 0xffffffff);
}

// With one end a value of the program, the count is that value for the unit steps that start or stop at the edge,
// else known only at run time; a step the wrong way, or one that may step over the limit of an equality, is refused.
TEST_F(IterationCountTest, AnEndKnownAtRunTimeGivesAValueOrNone) {
  TEMP* n = TEMP_Create(DTYPE_SI64, "n");
  VALUE* zero = CONST_Int(DTYPE_SI64, 0);
  VALUE* one = CONST_Int(DTYPE_SI64, 1);
  auto symbolic = [&](VALUE* init, int64_t step, VALUE* limit, comparison_code c) {
    bool exact = true, rewritten = false;
    VALUE* count =
        VEC_Iteration_Count(nullptr, init, CONST_Int(DTYPE_SI64, step), limit, false, false, c, exact, rewritten);
    EXPECT_FALSE(rewritten);
    return exact ? count : CONST_Int(DTYPE_SI64, REFUSED);
  };
  EXPECT_EQ(symbolic(zero, 1, n, CMP_LT), n);
  EXPECT_EQ(symbolic(one, 1, n, CMP_LE), n);
  EXPECT_EQ(symbolic(n, -1, zero, CMP_GT), n);
  EXPECT_EQ(symbolic(n, -1, one, CMP_GE), n);
  EXPECT_EQ(symbolic(one, 1, n, CMP_LT), nullptr);
  EXPECT_EQ(symbolic(zero, 2, n, CMP_LT), nullptr);
  EXPECT_EQ(symbolic(n, -2, zero, CMP_GT), nullptr);
  EXPECT_TRUE(CONST_Is_Int(symbolic(zero, -1, n, CMP_LT), REFUSED));
  EXPECT_TRUE(CONST_Is_Int(symbolic(n, 1, zero, CMP_GE), REFUSED));

  const bool if_eqt = P2OPT_vec_enable_if_eqt;
  P2OPT_vec_enable_if_eqt = true;
  EXPECT_EQ(symbolic(zero, 1, n, CMP_NE), nullptr);
  EXPECT_EQ(symbolic(zero, -1, n, CMP_EQ), nullptr);
  EXPECT_TRUE(CONST_Is_Int(symbolic(zero, 2, n, CMP_NE), REFUSED));
  EXPECT_TRUE(CONST_Is_Int(symbolic(zero, 2, n, CMP_EQ), REFUSED));
  P2OPT_vec_enable_if_eqt = false;
  EXPECT_TRUE(CONST_Is_Int(symbolic(zero, 1, n, CMP_NE), REFUSED));
  EXPECT_TRUE(CONST_Is_Int(symbolic(zero, 0, n, CMP_EQ), 1));
  P2OPT_vec_enable_if_eqt = if_eqt;
}

}  // namespace
