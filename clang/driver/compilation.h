#pragma once

#include <memory>

#include "clang/Basic/LLVM.h"

namespace clang::driver {

class Compilation;
class Driver;

/// `Driver::BuildCompilation` for a driver that knows QX. `argv` begins with the program's name.
std::unique_ptr<Compilation> buildCompilation(Driver& driver, ArrayRef<const char*> argv);

}  // namespace clang::driver
