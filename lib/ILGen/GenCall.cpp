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
  ILBuilder& B = F.getBuilder();
  VALUE* target = F.prepareScalar(*call.getCalledOperand(), call);
  return Address::createFunction(nullptr,
                                 isTemporaryValue(target) ? target : B.emit(B.createAssignTo(makePointer(), target)));
}

// The callee gets the address of a copy that it may change. The copy has the alignment of its type, or the one that
// the call site promises the callee where that is larger.
VALUE* copyByValArgument(ILGenFunction& F, const llvm::CallBase& call, unsigned number, VALUE* original) {
  TypeConverter& types = F.getTypeConverter();
  llvm::Type* type = call.getArgOperand(number)->getType()->getPointerElementType();
  const DataLayout& pointee = types.getLayout(type);
  const uint64_t align =
      std::max<uint64_t>({pointee.getAlign(), call.getParamAlign(number).valueOrOne().value(), 1});
  checkSupportedIR(align <= uint64_t(PACK_MAX_AUTO_ALIGN), call, "The alignment is too large.");

  const Address copy = F.getAddressSpace().allocateByValArgument(pointee, number, align);
  VALUE* address = emitIndicatedAddress(F.getAddressSpace(),
                                        *indicateWithIndex(makeAddressIndicator(copy, types.getPointerLayoutTo(type))));
  emitMemcpyCall(F, address, original, constant::emitInteger(DataType::signed64(), pointee.getByteWidth()));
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

// The back end takes a narrow integer in a register to be extended as its type says. Without an attribute, as on the
// library calls that LLVM's optimiser makes, the callee promises no such thing.
bool returnsUnextendedInteger(const llvm::CallBase& call, const llvm::AttributeList& attributes) {
  return call.getType()->isIntegerTy() && !call.getType()->isIntegerTy(BigIntValue::WordBits) &&
         !attributes.hasRetAttr(Attribute::SExt) && !attributes.hasRetAttr(Attribute::ZExt);
}

Result emitCallTo(ILGenFunction& F, const Address& callee, const llvm::CallBase& call, const FunctionInfo& signature,
                const llvm::AttributeList& attributes, bool isVolatile) {
  checkSupportedIR(!call.isMustTailCall() || !signature.isVarArg(), call, "Variable arguments cannot be forwarded.");
  const CallDescriptor descriptor(F, callee, signature, call);
  const llvm::ArrayRef<VALUE*> RetVals = emitCallDescriptor(F.getBuilder(), descriptor, isVolatile);
  if (RetVals.empty()) return llvm::None;

  const DataLayout* DL = &F.getTypeConverter().getLayout(call.getType());
  if (DL->isScalar()) {
    SIMDGEN_ASSERT(RetVals.size() == 1);
    if (attributes.hasRetAttr(Attribute::ZExt)) return ScalarValue(RetVals.front());
    return ScalarValue(readFromRegister(F.getBuilder(), RetVals.front(), signature.getReturnValueDTypes().front(),
                                        *call.getType()));
  }
  if (DL->isComposite()) {
    SIMDGEN_ASSERT(RetVals.size() == DL->getNumElements());
    ValueRef pair = CompositeValue(*DL);
    pair.setValues(RetVals);
    return pair;
  }
  reportUnsupportedValue(call, "Call does not follow QX ABI.");
}

}  // namespace

CallDescriptor::CallDescriptor(ILGenFunction& F, const Address& callee, const FunctionInfo& FI,
                               const llvm::CallBase& call)
    : F(F), Callee(callee) {
  if (FI.hasReturnValue()) {
    const auto types = FI.getReturnValueDTypes();
    RetTypes.assign(types.begin(), types.end());
    if (returnsUnextendedInteger(call, call.getCalledFunction() ? call.getCalledFunction()->getAttributes()
                                                                : call.getAttributes()))
      RetTypes = {makeUnsigned(BigIntValue::WordBits)};
  }
  checkSupportedIR(!FI.isReturnAreaArgument(0), call, "Return value type is not supported.");
  resizeArgs(call.arg_size());
  bool argsInMemory = false;
  for (unsigned i = 0; i != call.arg_size(); ++i) setArg(i, prepareArgument(FI, call, i, argsInMemory));
  ArgsMode = argsInMemory || FI.isVarArg() ? ARGS_BOTH : ARGS_REGS;
}

CallDescriptor::CallDescriptor(ILGenFunction& F, const Address& callee, llvm::Optional<DataType> result,
                               llvm::ArrayRef<VALUE*> arguments, bool argsInMemory)
    : F(F), Callee(callee) {
  resizeArgs(arguments.size());
  for (unsigned i = 0; i != arguments.size(); ++i) setArg(i, arguments[i]);
  if (result) RetTypes = {*result};
  ArgsMode = argsInMemory ? ARGS_BOTH : ARGS_REGS;
}

void CallDescriptor::resizeArgs(unsigned numArgs) {
  ArgVals.assign(numArgs, nullptr);
  ArgSymbols.assign(numArgs, nullptr);
  ArgKinds.assign(numArgs, -1);
}

// A signed or unsigned extension attribute reads the integer from its LLVM width, the spare bits included.
VALUE* CallDescriptor::prepareArgument(const FunctionInfo& FI, const llvm::CallBase& call, unsigned i,
                                       bool& argsInMemory) {
  const llvm::Value& operand = *call.getArgOperand(i);
  // A structure passed as a value has no place in the calling convention; nor has a sequence, which the IL holds
  // in no single value.
  const DataLayout& layout = F.getTypeConverter().getLayout(operand.getType());
  checkSupportedIR(FunctionInfo::getParameterPassKind(layout) != FunctionInfo::PK_Reference && layout.isScalar(), call,
                   "Argument type is not supported.");
  ILBuilder& B = F.getBuilder();
  VALUE* v = F.prepareUsedValue(operand).getValue();
  const bool extended = call.paramHasAttr(i, Attribute::SExt) || call.paramHasAttr(i, Attribute::ZExt);
  if (call.paramHasAttr(i, Attribute::SExt))
    v = readSigned(B, v, *operand.getType());
  else if (call.paramHasAttr(i, Attribute::ZExt))
    v = readUnsigned(B, v);
  if (i == 0 && call.paramHasAttr(0, Attribute::StructRet)) {
    argsInMemory = true;
  } else if (call.paramHasAttr(i, Attribute::ByVal)) {
    v = copyByValArgument(F, call, i, v);
    argsInMemory = true;
  } else if (!extended && i < FI.getNumParameters()) {
    v = asParameter(B, v, FI.getParameterDType(i), *operand.getType());
  }
  return v;
}

argument_passing CallDescriptor::getArgsMode() const {
  SIMDGEN_ASSERT(ArgsMode != -1);
  return argument_passing(ArgsMode);
}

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

llvm::ArrayRef<VALUE*> emitCallDescriptor(ILBuilder& B, const CallDescriptor& call, bool isVolatile) {
  llvm::SmallVector<operand_type_code, 8> kinds;
  for (const int32_t kind : call.getArgKinds()) kinds.push_back(operand_type_code(kind));
  OPER* op = call.isIndirectCall()
                 ? B.createPCall(call.getFunctionAddress(), kinds, call.getArgVals(), call.getArgSymbols(),
                                 call.getRetTypes(), call.getArgsMode(), isVolatile)
                 : B.createCall(call.getDeclaration(), kinds, call.getArgVals(), call.getArgSymbols(),
                                call.getRetTypes(), call.getArgsMode(), isVolatile);
  B.insertOperation(op);
  return B.getCallResults(op);
}

VALUE* emitRoutineCall(ILGenFunction& F, RDECL* routine, llvm::ArrayRef<VALUE*> arguments, DataType resultType,
                       bool isVolatile) {
  return emitRoutineCall(F, Address::createFunction(routine, nullptr), arguments, resultType, isVolatile);
}

VALUE* emitRoutineCall(ILGenFunction& F, const Address& callee, llvm::ArrayRef<VALUE*> arguments,
                       DataType resultType, bool isVolatile) {
  const CallDescriptor call =
      resultType != DTYPE_NONE ? CallDescriptor(F, callee, resultType, arguments, false)
                               : CallDescriptor(F, callee, arguments, false);
  const llvm::ArrayRef<VALUE*> results = emitCallDescriptor(F.getBuilder(), call, isVolatile);
  return results.empty() ? nullptr : results.front();
}

// An indirect call takes its signature from the call site; the callee is the called operand's value.
Result emitCallInstruction(ILGenFunction& F, const llvm::CallBase& call, bool isVolatile) {
  ILGenModule& M = F.getILGenModule();
  if (const llvm::Function* callee = call.getCalledFunction())
    return emitCallTo(F, M.getAddressFor(*callee), call, M.getFunctionInfo(*callee), callee->getAttributes(),
                    isVolatile);
  const std::unique_ptr<FunctionInfo> signature =
      M.createFunctionInfo(*call.getFunctionType(), call.getAttributes());
  return emitCallTo(F, prepareCallee(F, call), call, *signature, call.getAttributes(), isVolatile);
}

Result emitCall(ILGenFunction& F, const llvm::CallBase& call, bool isVolatile) {
  return emitCallInstruction(F, call, isVolatile);
}

}  // namespace simdgen::ilgen
