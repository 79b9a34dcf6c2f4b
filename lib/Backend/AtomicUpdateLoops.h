// The atomic library has routines for exchange, add, subtract and the bitwise updates only. A minimum, a maximum or a
// floating-point sum that is updated atomically becomes a loop that tries a compare-and-exchange until no other
// thread wrote between the load and the exchange:
//
//   old = load p; loop: new = max(old, v); {old, ok} = cmpxchg p, old, new; br ok, done, loop
#pragma once

namespace llvm {
class Module;
}

namespace simdgen {

void expandAtomicUpdateLoops(llvm::Module& M);

}  // namespace simdgen
