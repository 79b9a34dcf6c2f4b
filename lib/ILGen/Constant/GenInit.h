// What the initialisers of global variables become.
#pragma once

#include <cstdint>

struct init_item;

namespace llvm {
class Constant;
class GlobalVariable;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenModule;

// The initial data of a variable, covering it without a gap, in the back end's pool of the current level; null for
// none. `count` receives their number.
init_item* emitGlobalInitializer(ILGenModule& M, const llvm::Constant& initializer, uint64_t& count);

// Marks the routines of llvm.global_ctors or llvm.global_dtors for the init or fini array.
void emitCtorDtorList(ILGenModule& M, const llvm::GlobalVariable& list);

}  // namespace simdgen::ilgen
