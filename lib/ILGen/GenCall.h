// Calls: those of the program, and those that other converters make of the run-time library.
#pragma once

#include "ILGen/Address/Address.h"
#include "ILGen/ValueRef.h"
#include "llvm/ADT/Optional.h"
#include "oper/operation_word.h"

namespace llvm {
class CallBase;
class Value;
}  // namespace llvm

struct VAR;

namespace simdgen::ilgen {

class FunctionInfo;

// One call that is being put together: a slot for each argument, each set once.
class CallDescriptor {
 public:
  // An LLVM call under the passing rules of the callee's signature. May emit the arguments' conversions and the
  // copies of arguments passed by value.
  CallDescriptor(ILGenFunction& F, const Address& callee, const FunctionInfo& FI, const llvm::CallBase& call);
  // A call that a converter makes itself; `argsInMemory` puts the arguments in the parameter area as well.
  CallDescriptor(ILGenFunction& F, const Address& callee, llvm::Optional<DataType> result,
                 llvm::ArrayRef<VALUE*> arguments, bool argsInMemory);
  CallDescriptor(ILGenFunction& F, const Address& callee, llvm::ArrayRef<VALUE*> arguments, bool argsInMemory)
      : CallDescriptor(F, callee, llvm::None, arguments, argsInMemory) {}
  CallDescriptor(ILGenFunction& F, const Address& callee) : CallDescriptor(F, callee, llvm::None, {}, false) {}
  CallDescriptor(ILGenFunction& F, const Address& callee, DataType result, llvm::ArrayRef<VALUE*> arguments,
                 bool argsInMemory)
      : CallDescriptor(F, callee, llvm::Optional<DataType>(result), arguments, argsInMemory) {}

  bool isIndirectCall() const { return !Callee.hasDeclaration(); }
  RDECL* getDeclaration() const;
  VALUE* getFunctionAddress() const;

  void setArg(unsigned ArgNo, VALUE* value, VAR* symbol, int32_t kind);
  // With the value's type symbol and operand kind.
  void setArg(unsigned ArgNo, VALUE* value);
  void setArg(unsigned ArgNo, const llvm::Value& value);

  llvm::ArrayRef<VALUE*> getArgVals() const { return ArgVals; }
  llvm::ArrayRef<VAR*> getArgSymbols() const { return ArgSymbols; }
  llvm::ArrayRef<int32_t> getArgKinds() const { return ArgKinds; }
  llvm::ArrayRef<DataType> getRetTypes() const { return RetTypes; }
  argument_passing getArgsMode() const;

 private:
  void resizeArgs(unsigned numArgs);
  VALUE* prepareArgument(const FunctionInfo& FI, const llvm::CallBase& call, unsigned i, bool& argsInMemory);

  ILGenFunction& F;
  Address Callee;
  llvm::SmallVector<VALUE*, 8> ArgVals;
  llvm::SmallVector<VAR*, 8> ArgSymbols;
  llvm::SmallVector<int32_t, 8> ArgKinds;  // operand_type_code, -1 until set
  llvm::SmallVector<DataType, 2> RetTypes;
  int32_t ArgsMode = -1;  // an argument_passing once built
};

// Inserts the call and returns its results.
llvm::ArrayRef<VALUE*> emitCallDescriptor(ILBuilder& B, const CallDescriptor& call, bool isVolatile);

// With the arguments in registers. Returns the result, or null without a type for it.
VALUE* emitRoutineCall(ILGenFunction& F, const Address& callee, llvm::ArrayRef<VALUE*> arguments,
                       DataType resultType = {}, bool isVolatile = false);
VALUE* emitRoutineCall(ILGenFunction& F, RDECL* routine, llvm::ArrayRef<VALUE*> arguments, DataType resultType = {},
                       bool isVolatile = false);

Result emitCallInstruction(ILGenFunction& F, const llvm::CallBase& call, bool isVolatile);
// The instruction visitor's way in: a direct call or one through a pointer.
Result emitCall(ILGenFunction& F, const llvm::CallBase& call, bool isVolatile);

}  // namespace simdgen::ilgen
