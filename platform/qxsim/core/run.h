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

// Thrown when the program has run as many instructions as it may.
struct OutOfInstructions : Fault {
  using Fault::Fault;
};

constexpr uint64_t kNoLimit = UINT64_MAX;

// Runs from the machine's pc until the program exits, and gives its status. After a Fault, pc is at the instruction
// that caused it.
int run(Machine& machine, const Observers& observers = {}, uint64_t max_instructions = kNoLimit);

// Counts what the running thread has executed since it last began to run, as a run that ends by a fault has not.
void charge_thread(Machine& machine, const Observers& observers);

}  // namespace qx
