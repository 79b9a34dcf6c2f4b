// What QX and -fsimdgen add to the "-cc1" command lines that clang builds.
#pragma once

#include "llvm/Option/ArgList.h"

namespace clang::driver {

class Compilation;

namespace tools {

/// Marks the options that `amendCompileJobs` will read as used: clang reports the unused ones before that runs.
void claimQXTargetArgs(const llvm::opt::ArgList& args);

void amendCompileJobs(Compilation& compilation);

}  // namespace tools
}  // namespace clang::driver
