// The program's name and version.
#pragma once

#include <string>

namespace simdgen {

const char* setProgramName(const char* Name);
const char* getProgramName();

std::string getVersionString();
std::string getBuildString();

}  // namespace simdgen
