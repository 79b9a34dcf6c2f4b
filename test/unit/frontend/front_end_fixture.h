/*
 * Captures what an action prints to stdout and builds the lines expected of the IL display.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "../orx_settings/settings_fixture.h"

template <typename Action>
std::string stdout_of(Action action) {
  testing::internal::CaptureStdout();
  action();
  fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// A labelled line of the IL display.
inline std::string display_line(const std::string& label, const std::string& value) {
  std::string line = label + ":";
  // The label and colon must fit in 25 characters, since the subtraction is unsigned.
  line.append(25 - line.size(), ' ');
  return line + value + "\n";
}
