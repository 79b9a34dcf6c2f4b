/*
 * Keeps the program name, which callers may replace, and builds the version and build strings from
 * its current value.
 */
#include "simdgen/Backend/Version.h"

namespace simdgen {

static const char* ProgramName = "simdgen";

// Only the pointer is kept, so the name must outlive its use.
const char* setProgramName(const char* Name) { return ProgramName = Name; }
const char* getProgramName() { return ProgramName; }

std::string getVersionString() { return std::string(ProgramName) + " version 1.0.0"; }
std::string getBuildString() { return getVersionString() + " : Build " __TIME__ " " __DATE__; }

}  // namespace simdgen
