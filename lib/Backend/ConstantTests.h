// clang at -O0 computes the argument of `__builtin_constant_p` and hands it to `llvm.is.constant`, which the back end
// answers with 0. C does not evaluate that argument, so its computation goes with the test: it may read outside every
// object, as `__builtin_constant_p(p[123456])` does.
#pragma once

namespace llvm {
class Module;
}

namespace simdgen {

void answerConstantTests(llvm::Module& M);

}  // namespace simdgen
