// What QX and -fsimdgen add to the "-cc1" command lines that clang builds.
#pragma once

#include <vector>

#include "llvm/ADT/Triple.h"
#include "llvm/Option/ArgList.h"

namespace clang::driver {

class Compilation;
class Driver;

namespace tools {

/// Marks the options that `amendCompileJobs` will read as used: clang reports the unused ones before that runs.
void claimQXTargetArgs(const llvm::opt::ArgList& args);

/// Keeps, of each feature, the last occurrence: "+name" or "-name", whichever the list ends with.
std::vector<llvm::StringRef> unifyTargetFeatures(const std::vector<llvm::StringRef>& features);

/// Appends the features of the triple's processor, each as "-target-feature" (for an auxiliary target
/// "-aux-target-feature") and the feature.
void getTargetFeatures(const Driver& driver, const llvm::Triple& triple, const llvm::opt::ArgList& args,
                       llvm::opt::ArgStringList& line, bool isAux);

void amendCompileJobs(Compilation& compilation);

}  // namespace tools
}  // namespace clang::driver
