// The conversion of LLVM IR into the back end's IL: one module generator, and one function generator at a time.
#pragma once

namespace llvm {
class DebugInfoFinder;
class Function;
class LoopInfo;
class Module;
class TargetLibraryInfo;
}  // namespace llvm

namespace simdgen {

class ORXVectorizer;

namespace ilgen {

class ILGenFunction;
class ILGenModule;

// Gives every function, variable and alias its symbol and every variable its initial data. The back end's module is
// open.
ILGenModule* createILGenModule(llvm::Module& M, ORXVectorizer& controller, const llvm::DebugInfoFinder& finder);
void deleteILGenModule(ILGenModule* Module);

// Converts a body into the back end's open routine. The generator answers the back end's queries, so it is deleted
// only after the routine has been emitted.
ILGenFunction* createILGenFunction(ILGenModule& M, llvm::Function& F, const llvm::TargetLibraryInfo& TLI,
                                   llvm::LoopInfo& LI);
void deleteILGenFunction(ILGenFunction* function);

}  // namespace ilgen
}  // namespace simdgen
