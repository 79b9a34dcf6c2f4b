/*
 * Runs the option processing inside the test as if the program had just started: it resets the
 * settings, splits the text into arguments and processes them, while the other helpers capture
 * stderr and search it.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "option/option_nodes.h"
#include "option/options.h"
#include "option/settings.h"

// Starts over as `program` with this command line.
inline void run_with(const std::string& command_line, const char* program = "simdgen") {
  reset_settings();
  GLOB_drv_name = program;
  std::string text = command_line;
  char** vector = split_option_string(text.data());
  // The pieces are strings of their own, so the vector can be freed first; argv then points into
  // them, and they must stay unchanged until processing returns.
  const std::vector<std::string> arguments = argument_vector_pieces(vector);
  free_argument_vector(vector);
  std::vector<const char*> argv = {program};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  process_compiler_options(argv.size(), argv.data());
}

template <typename Action>
std::string stderr_of(Action action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

inline testing::AssertionResult contains(const std::string& text, const std::string& part) {
  if (text.find(part) != text.npos) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no\n" << part << "\nin\n" << text;
}
