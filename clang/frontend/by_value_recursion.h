#pragma once

#include "llvm/IR/PassManager.h"

namespace clang {

/// Adds the pass that keeps LLVM's tail recursion elimination away from functions with a by-value record parameter.
void addByValueRecursionGuard(llvm::ModulePassManager& passes);

}  // namespace clang
