/*
 * Checks how an error ends the process and what it prints. Terminate jumps to a recovery point
 * when one is set and otherwise exits; the remaining tests compare the exit status and the text on
 * standard error.
 */
#include <gtest/gtest.h>

#include <csetjmp>

#include "llvm/Support/raw_ostream.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "util/fatal.h"

using namespace simdgen;

namespace {

// The anchors make the whole output match, so any extra detail would fail the check.
constexpr const char* NoAddressText =
    "^Internal error occures.\nPLEASE submit a bug report and include the reproducible environment.\n$";

// What Terminate hands to the recovery point for the category.
int recoveryValueOf(ErrorCategory Category) {
  // Set only around the jump: once this function returns, its buffer is no longer valid to jump
  // to.
  run_jump_buffer_is_set = true;
  const int value = setjmp(run_jump_buffer);
  if (value == 0) Terminate(Category);
  run_jump_buffer_is_set = false;
  return value;
}

TEST(TerminateOf, EachCategoryLeavesWithItsValueAndStatus) {
  const struct {
    ErrorCategory category;
    int value, status;
  } cases[] = {{ErrorCategory::Fatal, RECOVERY_TERMINATED, 1},
               {ErrorCategory::Internal, RECOVERY_INTERNAL_ERROR, 1},
               {ErrorCategory::Abnormal, RECOVERY_ABNORMAL, 255}};
  for (const auto& c : cases) {
    EXPECT_EQ(recoveryValueOf(c.category), c.value);
    EXPECT_EQ(exit_status_of(c.value), c.status);
  }
  // No recovery point is set here, so a value outside the enumeration exits with status 1.
  EXPECT_EXIT(Terminate(static_cast<ErrorCategory>(7)), testing::ExitedWithCode(1), NoAddressText);
}

// The user sees the fixed text only: neither the check nor its place.
TEST(InternalErrors, ShowTheFixedTextWithOrWithoutAnAddress) {
  EXPECT_EXIT(SIMDGEN_ASSERT(1 + 1 == 3), testing::ExitedWithCode(1), NoAddressText);
  EXPECT_EXIT(
      {
        setReportAddress("<support@example>");
        SIMDGEN_INTERNAL_ERROR("broken");
      },
      testing::ExitedWithCode(1),
      "^Internal error occures.\nPLEASE submit a bug report to <support@example> and include the reproducible "
      "environment.\n$");
}

// Both streams must be flushed before the error text for this order to hold.
TEST(InternalErrors, WriteWhatTheStreamsStillHoldFirst) {
  EXPECT_EXIT(
      {
        indentedDbgs(2) << "pending trace";
        llvm::errs() << " and more\n";
        SIMDGEN_INTERNAL_ERROR("broken");
      },
      testing::ExitedWithCode(1), "^  pending trace and more\nInternal error occures.\n");
}

TEST(FatalErrors, WriteTheMessageAsItStands) {
  EXPECT_EXIT(reportFatalError("no line end"), testing::ExitedWithCode(1), "^no line end$");
}

}  // namespace
