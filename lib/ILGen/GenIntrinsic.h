// LLVM's intrinsics, and calls of the back end's builtins. An intrinsic is dropped, converted in line, replaced by a
// builtin, or refused.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"
#include "intrin/builtin.h"
#include "llvm/ADT/StringRef.h"

struct BBLOCK;
struct RDECL;

namespace llvm {
class CallBase;
class Function;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenFunction;

// A call of it produces no IL.
bool isIgnoredIntrinsic(const llvm::Function& F);
// A call of an intrinsic that produces no IL; a store of its value stores nothing.
bool isIgnoredIntrinsicCall(const llvm::CallBase& call);
// An intrinsic that IntrinsicGenerator converts.
bool isInlineIntrinsic(const llvm::Function& F);
// An intrinsic that is expanded in line or dropped, and so needs no declaration and gets no IL.
bool needsNoDeclaration(const llvm::Function& F);
// The builtin that implements the intrinsic. Null for one that needs none, and for a name that LLVM does not know.
RDECL* getBuiltinForIntrinsic(const llvm::Function& F);
// The routine that is called for an intrinsic without a builtin.
llvm::StringRef getIntrinsicBuiltinName(const llvm::Function& F);

Result emitIntrinsicCall(ILGenFunction& F, const llvm::CallBase& call);

// The declaration of a builtin of the catalogue, made on first use.
RDECL* getBuiltinRdeclFor(builtin_kind builtin);
// Null for a name that the catalogue does not know.
RDECL* findBuiltinRdecl(llvm::StringRef name);
// The builtin as a callee; it has to exist.
Address getBuiltin(llvm::StringRef name);
// Neither returns. The declarations are made once and shared.
Address getTrapBuiltinAddress();
Address getUnreachableBuiltinAddress();

// A call of the builtin of that name with the three arguments; returns its pointer result.
VALUE* emitMemOpCall(ILGenFunction& F, llvm::StringRef name, VALUE* dest, VALUE* second, VALUE* size,
                     bool isVolatile);
VALUE* emitMemcpyCall(ILGenFunction& F, VALUE* dest, VALUE* source, VALUE* size, bool isVolatile = false);
VALUE* emitMemmoveCall(ILGenFunction& F, VALUE* dest, VALUE* source, VALUE* size, bool isVolatile = false);
VALUE* emitMemsetCall(ILGenFunction& F, VALUE* dest, VALUE* fill, VALUE* size, bool isVolatile = false);
// Allocates bytes on the stack, with the stack's alignment.
VALUE* emitAllocaCall(ILGenFunction& F, VALUE* size);

// Whether the IL block lies in a loop of the function that holds no other loop.
bool isInInnermostLoop(ILGenFunction& F, const BBLOCK* block);

// Marks the header of each outermost loop. No step of the conversion calls it yet, --enable-loop-begin included: the
// loop-begin marks are not wanted on the way to the optimiser until it reads them.
void emitLoopBegins(ILGenFunction& F);

}  // namespace simdgen::ilgen
