#pragma once

#include "clang/Basic/LLVM.h"

namespace clang {

/// Compiles for QX as the arguments after "-cc1" ask. Returns the exit status.
int runQXCompiler(ArrayRef<const char*> arguments, StringRef program);

}  // namespace clang
