// The floating-point operations that may assume neither the rounding mode nor the absence of exceptions.
#pragma once

namespace llvm {
class Module;
}

namespace simdgen::ilgen {

// Replaces each constrained operation of the module by its plain form, and drops the declarations that were used by
// them only. It runs before any position is taken from an instruction.
void replaceConstrainedOperations(llvm::Module& M);

}  // namespace simdgen::ilgen
