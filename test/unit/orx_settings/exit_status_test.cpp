// What a long jump to the recovery point carries, and the exit status that the program ends with for it.

#include <gtest/gtest.h>

#include "util/fatal.h"

namespace {

TEST(ExitStatus, EachRecoveryValueHasItsStatus) {
  const int expected[][2] = {{1, 1},   {2, 1}, {3, 2}, {4, 3},    {5, 255},  {6, 255},
                             {7, 255}, {8, 1}, {9, 1}, {10, 255}, {11, 255}, {64, 255}};
  for (const auto& [recovery, status] : expected) EXPECT_EQ(exit_status_of(recovery), status) << recovery;
}

// Once the recovery point is planted, a stop returns to it with its value instead of ending the process.
TEST(ExitStatus, StopsReturnToThePlantedRecoveryPoint) {
  const bool was_set = run_jump_buffer_is_set;
  volatile int received = 0;
  if (int recovery = setjmp(run_jump_buffer)) {
    received = recovery;
  } else {
    run_jump_buffer_is_set = true;
    testing::internal::CaptureStderr();
    limit_exit("too many blocks");
  }
  run_jump_buffer_is_set = was_set;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "simdgen: Limit: too many blocks\n");
  EXPECT_EQ(received, RECOVERY_LIMIT);
}

}  // namespace
