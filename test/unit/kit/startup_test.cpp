/*
 * Starts the front end, then checks one limit, smallest or largest, of four integer kinds in its
 * target table.
 */
#include "kit/startup.h"

#include <gtest/gtest.h>

TEST(Startup, DescribesTheTargetsIntegers) {
  kit::start_front_end();
  const auto& integers = kit::target_types().integers;
  EXPECT_EQ(integers[kit::ik_char].min, -128);
  EXPECT_EQ(integers[kit::ik_unsigned_int].max, UINT32_MAX);
  EXPECT_EQ(integers[kit::ik_long].min, INT64_MIN);
  EXPECT_EQ(integers[kit::ik_unsigned_long_long].max, UINT64_MAX);
}
