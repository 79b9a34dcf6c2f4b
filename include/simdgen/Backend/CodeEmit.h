// The pass pipeline that converts a module and writes its assembly text.
#pragma once

namespace llvm {
class Module;
class TargetMachine;
}  // namespace llvm

namespace simdgen {

void runCodeEmitPipeline(llvm::Module& M, llvm::TargetMachine& TM);

}  // namespace simdgen
