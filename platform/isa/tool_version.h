// What the stand-in tools answer to --version.
#pragma once

#include <cstdio>

namespace qx {

constexpr char kToolsVersion[] = "1.0.0";

// Returns the exit status: 0, or 1 when the text cannot be written. A note follows the version in parentheses.
inline int print_tool_version(const char* program, const char* note = nullptr) {
  if (note) return std::printf("%s version %s (%s)\n", program, kToolsVersion, note) < 0;
  return std::printf("%s version %s\n", program, kToolsVersion) < 0;
}

}  // namespace qx
