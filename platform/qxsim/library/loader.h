// Puts a linked program into a new machine.
#pragma once

#include <string>
#include <vector>

#include "core/machine.h"

namespace qx {

// `arguments[0]` is the program's file. Maps its segments and sets pc, %sp, %tp, `routines` and `host_call`; %sl is
// left to the caller. `simulator` is the command that started the simulator, up to the program's file, with which
// the program's exec runs a QX program. Throws Fault if the file is no QX program.
void load_program(Machine& machine, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& simulator = {});

// Whether the file is a QX executable, by the bytes that qx-binfmt has the kernel match.
bool is_qx_program(const std::string& path);

}  // namespace qx
