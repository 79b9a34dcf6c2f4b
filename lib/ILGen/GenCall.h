// Calls: those of the program, and those that other converters make of the run-time library.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"
#include "oper/operation_word.h"

namespace llvm {
class CallBase;
class Value;
}  // namespace llvm

struct VAR;

namespace simdgen::ilgen {

// One call that is being put together: a slot for each argument, each set once.
struct CallDescriptor {
  CallDescriptor(ILGenFunction& F, const Address& callee, unsigned numArgs)
      : F(F), Callee(callee), ArgVals(numArgs, nullptr), ArgSymbols(numArgs, nullptr), ArgKinds(numArgs, -1) {}

  bool isIndirectCall() const { return !Callee.hasDeclaration(); }
  RDECL* getDeclaration() const;
  VALUE* getFunctionAddress() const;

  void setArg(unsigned ArgNo, VALUE* value, VAR* symbol, int32_t kind);
  // With the value's type symbol and operand kind.
  void setArg(unsigned ArgNo, VALUE* value);
  void setArg(unsigned ArgNo, const llvm::Value& value);

  ILGenFunction& F;
  Address Callee;
  llvm::SmallVector<VALUE*, 8> ArgVals;
  llvm::SmallVector<VAR*, 8> ArgSymbols;
  llvm::SmallVector<int32_t, 8> ArgKinds;  // operand_type_code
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
