// LLVM's optimiser makes, from plain C, IR that simdgen does not accept. This rewrites it into IR that it does.
#pragma once

namespace llvm {

class Module;

/// What the programmer wrote and simdgen refuses, such as vector types, is left for simdgen to refuse.
void legalizeForSimdgen(Module& module);

}  // namespace llvm
