// Calls: those of the program, and those that other converters make of the run-time library.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"
#include "oper/operation_word.h"

namespace llvm {
class CallBase;
}

namespace simdgen::ilgen {

// One call that is being put together.
struct CallDescriptor {
  explicit CallDescriptor(const Address& callee) : Callee(callee) {}
  bool isIndirectCall() const { return !Callee.hasDeclaration(); }

  Address Callee;
  llvm::SmallVector<VALUE*, 8> ArgVals;
  llvm::SmallVector<DataType, 2> RetTypes;
  argument_passing ArgsMode = ARGS_REGS;
};

// Inserts the call and returns its results.
llvm::ArrayRef<VALUE*> emitCallDescriptor(ILGenFunction& F, const CallDescriptor& call, bool isVolatile = false);

// With the arguments in registers. Returns the result, or null without a type for it.
VALUE* emitRoutineCall(ILGenFunction& F, const Address& callee, llvm::ArrayRef<VALUE*> arguments,
                       DataType resultType = {}, bool isVolatile = false);
VALUE* emitRoutineCall(ILGenFunction& F, RDECL* routine, llvm::ArrayRef<VALUE*> arguments, DataType resultType = {},
                       bool isVolatile = false);

Result emitCallInstruction(ILGenFunction& F, const llvm::CallBase& call);

}  // namespace simdgen::ilgen
