// A record passed by value travels as the address of the caller's copy (`byval`). When LLVM 14 turns a call of a
// function to itself into a jump back to its start, it copies the new argument over the parameter's memory at the
// place of the call, before the statements that followed the call have run. Those may still read the old argument:
//
//     int rec(int n, struct sd s) { return n == 0 ? 0 : rec(n - 1, next(s)) + s.y; }
//
// becomes a loop whose `+ s.y` reads the `s` of the next round. Such functions keep their calls: a function with a
// by-value parameter is marked as one whose calls are not to become jumps, which is all that the elimination asks.
// Only the functions that have such a parameter when the pipeline starts can be hurt, as no later pass adds one.

#include "frontend/by_value_recursion.h"

#include "llvm/IR/Function.h"
#include "llvm/IR/Module.h"

namespace clang {
namespace {

using namespace llvm;

bool hasByValueParameter(const Function& function) {
  for (const Argument& parameter : function.args())
    if (parameter.hasByValAttr()) return true;
  return false;
}

struct KeepByValueRecursion : PassInfoMixin<KeepByValueRecursion> {
  // Also without optimisation, where a later pipeline of the same module may still eliminate.
  static bool isRequired() { return true; }

  PreservedAnalyses run(Module& module, ModuleAnalysisManager&) {
    bool changed = false;
    for (Function& function : module)
      if (!function.isDeclaration() && hasByValueParameter(function)) {
        function.addFnAttr("disable-tail-calls", "true");
        changed = true;
      }
    return changed ? PreservedAnalyses::none() : PreservedAnalyses::all();
  }
};

}  // namespace

void addByValueRecursionGuard(ModulePassManager& passes) { passes.addPass(KeepByValueRecursion()); }

}  // namespace clang
