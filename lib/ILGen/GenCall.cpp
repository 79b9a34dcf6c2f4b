#include "ILGen/GenCall.h"

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenFunc.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Instruction/Integers.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/InstrTypes.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "symtab/pack.h"

using llvm::Attribute;

namespace simdgen::ilgen {

namespace {

Address prepareCallee(ILGenFunction& F, const llvm::CallBase& call) {
  if (const llvm::Function* callee = call.getCalledFunction()) return F.getILGenModule().getAddressFor(*callee);
  ILBuilder& B = F.getBuilder();
  VALUE* target = F.prepareScalar(*call.getCalledOperand(), call);
  return Address::createFunction(nullptr,
                                 isTemporaryValue(target) ? target : B.emit(B.createAssignTo(makePointer(), target)));
}

// The callee gets the address of a copy that it may change.
VALUE* copyByValArgument(ILGenFunction& F, const llvm::CallBase& call, unsigned number, VALUE* original) {
  TypeConverter& types = F.getTypeConverter();
  llvm::Type* type = call.getArgOperand(number)->getType()->getPointerElementType();
  const uint64_t align = call.getParamAlign(number).valueOrOne().value();
  checkSupportedIR(align <= uint64_t(PACK_MAX_AUTO_ALIGN), call, "The alignment is too large.");

  const Address copy = F.getAddressSpace().allocateByValArgument(types.getLayout(type), number, align);
  VALUE* address =
      emitIndicatedAddress(F.getAddressSpace(), makeAddressIndicator(copy, types.getPointerLayoutTo(type)));
  emitMemcpyCall(F, address, original, constant::emitSigned64(types.getLayout(type).getByteWidth()));
  return address;
}

// A narrow integer in a register is extended as its type says, and the callee reads a parameter without an attribute
// with the type that its signature gives it. A narrow argument of the other sign, such as a constant, is extended anew.
VALUE* asParameter(ILBuilder& B, VALUE* value, DataType parameter, const llvm::Type& type) {
  const DataType held = getValueDTYPE(value);
  if (!held.isInteger() || !parameter.isInteger() || held.isSigned() == parameter.isSigned() ||
      parameter.width() >= BigIntValue::WordBits)
    return value;
  return parameter.isSigned() ? readSigned(B, value, type) : clearSpareBits(B, readUnsigned(B, value), type);
}

VALUE* prepareArgument(ILGenFunction& F, const llvm::CallBase& call, const FunctionInfo& signature, unsigned number) {
  const llvm::Value& operand = *call.getArgOperand(number);
  checkSupportedIR(F.getTypeConverter().getLayout(operand.getType()).isScalar(), call,
                   "Argument type is not supported.");
  VALUE* value = F.prepareUsedValue(operand).getValue();
  if (call.paramHasAttr(number, Attribute::SExt)) return readSigned(F.getBuilder(), value, *operand.getType());
  if (call.paramHasAttr(number, Attribute::ZExt)) return readUnsigned(F.getBuilder(), value);
  if (call.isByValArgument(number)) return copyByValArgument(F, call, number, value);
  if (number >= signature.getNumParameters()) return value;
  return asParameter(F.getBuilder(), value, signature.getParameterDType(number), *operand.getType());
}

bool needsArgumentsInMemory(const llvm::CallBase& call, const FunctionInfo& signature) {
  return signature.isVarArg() || call.hasByValArgument() ||
         (!call.arg_empty() && call.paramHasAttr(0, Attribute::StructRet));
}

// The back end takes a narrow integer in a register to be extended as its type says. Without an attribute, as on the
// library calls that LLVM's optimiser makes, the callee promises no such thing.
bool returnsUnextendedInteger(const llvm::CallBase& call, const llvm::AttributeList& attributes) {
  return call.getType()->isIntegerTy() && !call.getType()->isIntegerTy(BigIntValue::WordBits) &&
         !attributes.hasRetAttr(Attribute::SExt) && !attributes.hasRetAttr(Attribute::ZExt);
}

Result emitCall(ILGenFunction& F, const llvm::CallBase& call, const FunctionInfo& signature,
                const llvm::AttributeList& attributes) {
  checkSupportedIR(!signature.isReturnAreaArgument(0), call, "Return value type is not supported.");
  checkSupportedIR(!call.isMustTailCall() || !signature.isVarArg(), call, "Variable arguments cannot be forwarded.");

  CallDescriptor descriptor(F, prepareCallee(F, call), call.arg_size());
  for (unsigned i = 0; i != call.arg_size(); ++i) descriptor.setArg(i, prepareArgument(F, call, signature, i));
  if (needsArgumentsInMemory(call, signature)) descriptor.ArgsMode = ARGS_BOTH;
  const auto types = signature.getReturnValueDTypes();
  descriptor.RetTypes.assign(types.begin(), types.end());
  if (returnsUnextendedInteger(call, attributes)) descriptor.RetTypes = {makeUnsigned(BigIntValue::WordBits)};

  const llvm::ArrayRef<VALUE*> results = emitCallDescriptor(F, descriptor);
  if (results.empty()) return llvm::None;
  if (results.size() == 1) {
    if (attributes.hasRetAttr(Attribute::ZExt)) return ScalarValue(results.front());
    return ScalarValue(readFromRegister(F.getBuilder(), results.front(), types.front(), *call.getType()));
  }
  ValueRef pair = CompositeValue(F.getTypeConverter().getLayout(call.getType()));
  pair.setValues(results);
  return pair;
}

}  // namespace

RDECL* CallDescriptor::getDeclaration() const {
  SIMDGEN_ASSERT(!isIndirectCall());
  return Callee.getDeclaration();
}

VALUE* CallDescriptor::getFunctionAddress() const {
  SIMDGEN_ASSERT(isIndirectCall());
  return Callee.getAddressValue();
}

void CallDescriptor::setArg(unsigned ArgNo, VALUE* value, VAR* symbol, int32_t kind) {
  SIMDGEN_ASSERT(!ArgVals.empty() && ArgNo < ArgVals.size() && ArgVals[ArgNo] == NULL);
  SIMDGEN_ASSERT(!ArgSymbols.empty() && ArgNo < ArgSymbols.size() && ArgSymbols[ArgNo] == NULL);
  SIMDGEN_ASSERT(!ArgKinds.empty() && ArgNo < ArgKinds.size() && ArgKinds[ArgNo] == -1);
  ArgVals[ArgNo] = value;
  ArgSymbols[ArgNo] = symbol;
  ArgKinds[ArgNo] = kind;
}

void CallDescriptor::setArg(unsigned ArgNo, VALUE* value) {
  setArg(ArgNo, value, F.getTypeConverter().getDataTypeSymbol(GraphBuilder::getValueDType(value)),
         F.getBuilder().getOperandKind(value));
}

void CallDescriptor::setArg(unsigned ArgNo, const llvm::Value& value) {
  setArg(ArgNo, F.prepareUsedValue(value).getValue());
}

llvm::ArrayRef<VALUE*> emitCallDescriptor(ILGenFunction& F, const CallDescriptor& call, bool isVolatile) {
  ILBuilder& B = F.getBuilder();
  llvm::SmallVector<operand_type_code, 8> kinds;
  for (const int32_t kind : call.ArgKinds) kinds.push_back(operand_type_code(kind));
  OPER* op = call.isIndirectCall() ? B.createPCall(call.getFunctionAddress(), kinds, call.ArgVals, call.ArgSymbols,
                                                   call.RetTypes, call.ArgsMode, isVolatile)
                                   : B.createCall(call.getDeclaration(), kinds, call.ArgVals, call.ArgSymbols,
                                                  call.RetTypes, call.ArgsMode, isVolatile);
  B.insertOperation(op);
  return B.getCallResults(op);
}

VALUE* emitRoutineCall(ILGenFunction& F, RDECL* routine, llvm::ArrayRef<VALUE*> arguments, DataType resultType,
                       bool isVolatile) {
  return emitRoutineCall(F, Address::createFunction(routine, nullptr), arguments, resultType, isVolatile);
}

VALUE* emitRoutineCall(ILGenFunction& F, const Address& callee, llvm::ArrayRef<VALUE*> arguments,
                       DataType resultType, bool isVolatile) {
  CallDescriptor call(F, callee, arguments.size());
  for (unsigned i = 0; i != arguments.size(); ++i) call.setArg(i, arguments[i]);
  if (resultType != DTYPE_NONE) call.RetTypes = {resultType};
  const llvm::ArrayRef<VALUE*> results = emitCallDescriptor(F, call, isVolatile);
  return results.empty() ? nullptr : results.front();
}

Result emitCallInstruction(ILGenFunction& F, const llvm::CallBase& call) {
  ILGenModule& M = F.getILGenModule();
  if (const llvm::Function* callee = call.getCalledFunction())
    return emitCall(F, call, M.getFunctionInfo(*callee), callee->getAttributes());
  return emitCall(F, call, *M.createFunctionInfo(*call.getFunctionType(), call.getAttributes()), call.getAttributes());
}

}  // namespace simdgen::ilgen
