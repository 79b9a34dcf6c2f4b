// LLVM's partial-redundancy elimination steps a loop's counter in each arm of a branch when one arm needs `i + 1`:
//
//   then: a = i + 1      else: b = i + 1      join: next = phi(a, b)
//
// That is no counter to the vectoriser, so the step goes back to the join.
#pragma once

namespace llvm {
class Function;
}

namespace simdgen {

void rejoinCounterSteps(llvm::Function& F);

}  // namespace simdgen
