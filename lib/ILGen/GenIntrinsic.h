// LLVM's intrinsics, and calls of the back end's builtins.
#pragma once

#include "llvm/ADT/StringRef.h"

struct RDECL;
struct VALUE;

namespace llvm {
class Function;
}

namespace simdgen::ilgen {

class ILGenFunction;

// The builtin that implements the intrinsic, or null.
RDECL* getBuiltinForIntrinsic(const llvm::Function& F);
// The routine that is called for an intrinsic without a builtin.
llvm::StringRef getIntrinsicBuiltinName(const llvm::Function& F);

// Allocates bytes on the stack, with the stack's alignment.
VALUE* emitAllocaCall(ILGenFunction& F, VALUE* size);

}  // namespace simdgen::ilgen
