// The float ABI and the target features that the driver's options ask for.
#pragma once

#include <vector>

#include "clang/Basic/LLVM.h"
#include "llvm/ADT/Triple.h"
#include "llvm/Option/ArgList.h"

namespace clang::driver {

class Driver;

namespace tools::qx {

enum class FloatABI { Invalid, Soft, Hard };

/// Never `Invalid`: a value that names no ABI is reported, and counts as `Hard`.
FloatABI getQXFloatABI(const Driver& driver, const llvm::opt::ArgList& args);

void getQXTargetFeatures(const Driver& driver, const llvm::opt::ArgList& args, std::vector<StringRef>& features);

/// The assembler has one mode for all processors.
inline const char* getQXAsmModeForCPU(StringRef /*cpu*/, const llvm::Triple& /*triple*/) { return ""; }

}  // namespace tools::qx
}  // namespace clang::driver
