// The fetch and execute loop.
#pragma once

#include <cstdio>

#include "core/machine.h"
#include "core/statistics.h"

namespace qx {

// Null for what is not wanted.
struct Observers {
  Statistics* statistics = nullptr;
  std::FILE* trace = nullptr;
};

// Runs from the machine's pc until the program exits, and gives its status. After a Fault, pc is at the instruction
// that caused it.
int run(Machine& machine, const Observers& observers = {});

}  // namespace qx
