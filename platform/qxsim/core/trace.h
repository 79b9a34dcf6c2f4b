// The lines of `--trace`.
#pragma once

#include <cstdio>

#include "core/machine.h"
#include "isa.h"

namespace qx {

// Prints the instruction at the machine's pc, with its result if it has been completed.
void trace(std::FILE* file, const Machine& machine, const Instruction& instruction, bool completed);

}  // namespace qx
