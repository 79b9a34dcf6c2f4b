// What the initialisers of global variables become.
#pragma once

struct PACK;

namespace llvm {
class Constant;
class GlobalVariable;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenModule;

// Gives the packet initial data that cover it without a gap.
void emitGlobalInitializer(ILGenModule& M, const llvm::Constant& initializer, PACK* packet);

// Marks the routines of llvm.global_ctors or llvm.global_dtors for the init or fini array.
void emitCtorDtorList(ILGenModule& M, const llvm::GlobalVariable& list);

}  // namespace simdgen::ilgen
