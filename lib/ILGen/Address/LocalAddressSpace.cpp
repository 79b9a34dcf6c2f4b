// Gives a function's arguments, allocas and temporaries their variables, and resolves its pointers.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Address/LoadStore.h"
#include "ILGen/Address/PointerFacts.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenFunc.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenFunction.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/Instructions.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "option/settings.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBuilder.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/names.h"
#include "symtab/var.h"

using llvm::dyn_cast;
using llvm::isa;

namespace simdgen::ilgen {

namespace {

constexpr unsigned IndexBits = 64;
// What a run-time allocation is aligned to.
constexpr uint64_t StackAlignment = 16;

// The type of the variable that a static alloca stands for.
llvm::Type* getStaticAllocaType(const llvm::AllocaInst& alloca) {
  if (!alloca.isArrayAllocation()) return alloca.getAllocatedType();
  return llvm::ArrayType::get(alloca.getAllocatedType(),
                              llvm::cast<llvm::ConstantInt>(alloca.getArraySize())->getLimitedValue());
}

// Whether the alloca receives a pointer parameter that may point where another parameter does.
bool keepsParameter(const llvm::AllocaInst& alloca) {
  return llvm::any_of(alloca.users(), [&](const llvm::User* user) {
    const auto* store = dyn_cast<llvm::StoreInst>(user);
    const auto* argument = store ? dyn_cast<llvm::Argument>(store->getValueOperand()) : nullptr;
    return argument && store->getPointerOperand() == &alloca && argument->getType()->isPointerTy() &&
           !argument->hasNoAliasAttr();
  });
}

// Every pointer that is read through a parameter may reach what another such pointer reaches, as the parameters may:
// the pointees below a parameter's own are exempt, like it, from the rule for distinct names.
void exemptPointeesBelow(const AddressSpace& space, VAR* pointee) {
  std::vector<VAR*> pending{pointee};
  while (!pending.empty()) {
    VAR* object = pending.back();
    pending.pop_back();
    for (VAR* part : VAR_Tree(object)) {
      if (!space.hasPointee(part)) continue;
      VAR* below = space.getPointeeAddress(part).getVariableSymbol();
      below->info->unnamed = true;
      pending.push_back(below);
    }
  }
}

}  // namespace

LocalAddressSpace::LocalAddressSpace(ILGenFunction& F, TypeConverter& types, ConstantStorage& constants)
    : AddressSpace(types, constants, Local, &F.getILGenModule().getGlobalAddressSpace()), F(F) {}

std::string LocalAddressSpace::getVariableName(llvm::StringRef name) const {
  return ("V." + F.getLLVMFunction().getName() + "." + name).str();
}

const Address& LocalAddressSpace::allocate(const llvm::Value& value) {
  if (const auto* argument = dyn_cast<llvm::Argument>(&value)) return allocate(*argument);
  if (const auto* alloca = dyn_cast<llvm::AllocaInst>(&value)) return allocateAlloca(*alloca);
  SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
}

// Arguments come in their order, each once, before any instruction is converted.
const Address& LocalAddressSpace::allocate(const llvm::Argument& argument) {
  const FunctionInfo& signature = F.getILGenModule().getFunctionInfo(F.getLLVMFunction());
  const unsigned number = NumArguments;
  SIMDGEN_ASSERT(argument.getArgNo() == number);
  checkSupportedIR(!signature.isReturnAreaArgument(number), argument, "Return value type is not supported.");
  const DataType type = signature.getParameterDType(number);
  const DataLayout& layout = Types.getLayout(argument.getType());
  // A valid module may pass an aggregate by value; it is refused, as every valid module that cannot be converted.
  checkSupportedIR(!signature.isParameterByReference(number), argument, "Unavailable situation found!!");

  // Only long double is passed whole in a register pair. A wide integer has no scalar layout to pass it by.
  checkSupportedIR(layout.isScalar() && (type.byteWidth() <= 8 || type.isFloat(128)), argument,
                   "Argument type is not supported.");
  const std::string userName = "__dummyarg." + std::to_string(number);
  const std::string varName = getVariableName(userName);
  writeNames(userName, varName);
  VAR* symbol = createScalar(layout, type, type.byteWidth(), 0, type.byteWidth(), 0);
  setVarName(symbol, llvm::StringRef(userName), varName);
  // An integer is described as the integer of the width that it is passed in.
  const DataLayout& described = type.isInteger() ? Types.getIntegerLayout(type.width()) : layout;
  const Address& address = registerAddress(argument, described.getType(), Address::createDynamic(symbol), described);
  ++NumArguments;
  Parameters.push_back(symbol);

  if (VAR* pointee = findPointeeSymbol(symbol)) {
    // Two parameters may point to one object, so their pointees are exempt from the rule for distinct names.
    pointee->info->unnamed = true;
    exemptPointeesBelow(*this, pointee);
    // An access under another symbol would count as distinct from a restricted one.
    pointee->restricted = (argument.hasNoAliasAttr() || !P2OPT_dis_argument_alias) && isOnlyAccessedBySymbol(argument);
  }
  return address;
}

bool LocalAddressSpace::isParameter(const VAR* symbol) const { return llvm::is_contained(Parameters, symbol); }

// Outside the entry block even an alloca of a fixed size gives new memory each time that it runs. In the entry block
// one of a constant count, of one element or several, is a local of the routine: it lies in the frame, which a stack
// restore at the end of a variable-length array's scope does not take back.
const Address& LocalAddressSpace::allocateAlloca(const llvm::AllocaInst& alloca) {
  const std::string name = "__alloca." + std::to_string(NumAllocas++);
  checkSupportedIR(alloca.getAlignment() <= uint64_t(PACK_MAX_AUTO_ALIGN), alloca, "The alignment is too large.");
  if (!alloca.isStaticAlloca()) {
    llvm::Type* allocated = alloca.getAllocatedType();
    const DataLayout& element = Types.getLayout(allocated);
    VALUE* count = prepareUsedValue(*alloca.getArraySize());
    const DataLayout& pointerLayout = Types.getLayout(alloca.getType());
    const Address& pointer =
        OwnedAddresses.emplace_back(allocateLocalAddress(pointerLayout, name, pointerLayout.getAlign()));
    const Address object = emitDynamicAlloca(pointer, pointerLayout, element, count, alloca.getAlignment());
    pointer.getVariableSymbol()->is_vla_base = true;
    object.getVariableSymbol()->is_vla = true;
    return registerAddress(alloca, allocated, object, element);
  }
  llvm::Type* allocated = getStaticAllocaType(alloca);
  const DataLayout& layout = Types.getLayout(allocated);
  const Address& address =
      registerAddress(alloca, allocated, allocateLocalAddress(layout, name, alloca.getAlignment()), layout);
  // Under -fargument-noalias the parameter's own pointee is restricted, and the slot's stays a named one.
  if (P2OPT_dis_argument_alias && keepsParameter(alloca)) ParameterSlots.insert(address.getVariableSymbol());
  return address;
}

// The stack keeps its own alignment only: an object that needs more is placed in a block padded to reach it.
Address LocalAddressSpace::emitDynamicAlloca(const Address& pointer, const DataLayout& pointerLayout,
                                             const DataLayout& element, VALUE* count, uint64_t minAlign) {
  ILBuilder& B = F.getBuilder();
  const DataType bytes = makeUnsigned(IndexBits);
  const uint64_t align = element.getAlignAtLeast(minAlign);
  VALUE* slack = align > StackAlignment ? constant::emitInteger(bytes, align - 1) : nullptr;

  // The count is unsigned, whatever its width.
  count = B.convertToDType(bytes, B.convertToDType(makeUnsigned(getValueWidth(count)), count));
  VALUE* size = constant::emitMultiply(F, constant::emitInteger(bytes, element.getByteWidth()), count);
  VALUE* memory = emitAllocaCall(F, slack ? constant::emitAdd(F, size, slack) : size);
  if (slack) {
    VALUE* padded = constant::emitAdd(F, B.convertToDType(bytes, memory), slack);
    memory = B.emitAnd(makePointer(), padded, constant::emitInteger(bytes, -align));
  }

  emitScalarStore(F, ScalarValue(memory), *indicateWithIndex(makeAddressIndicator(pointer, Types.getPointerLayoutTo(pointerLayout.getType()))),
                  /*isVolatile=*/false);
  return Address::create(getPointeeAddress(pointer.getVariableSymbol()).getVariableSymbol(), memory, /*dynamic=*/true);
}

VAR* LocalAddressSpace::allocateLocalVariable(const DataLayout& layout, llvm::StringRef name, uint64_t minAlign) {
  const std::string userName = name.empty() ? "__unnamed." + std::to_string(NumUnnamed++) : name.str();
  const std::string packetName = (".LP." + F.getLLVMFunction().getName() + "." + userName).str();
  writeNames(userName, getVariableName(userName));
  VAR* symbol = createVariable(layout, packetName, minAlign, ALLOC_AUTO, LINFO_INTERN);
  describeVariable(layout, symbol);
  return symbol;
}

VAR* LocalAddressSpace::allocateTemporary(const DataLayout& layout) {
  return allocateLocalVariable(layout, "", std::max<uint64_t>(1, layout.getIncoporatedAlign()));
}

// Two calls with a by-value argument at one position get two variables of one name.
Address LocalAddressSpace::allocateByValArgument(const DataLayout& layout, unsigned argNo, uint64_t minAlign) {
  return allocateLocalAddress(layout, "__byvalarg." + std::to_string(argNo),
                              std::max<uint64_t>({1, layout.getIncoporatedAlign(), minAlign}));
}

AddressIndicatorPtr LocalAddressSpace::allocateDisposableVariable(const DataLayout& layout) {
  SIMDGEN_ASSERT_AS(layout.isPointer() && layout.getPointeeLayout(), "layout.isPointer()");
  return indicateWithIndex(makeDynamicAddressIndicator(allocateTemporary(*layout.getPointeeLayout()), nullptr, layout));
}

VALUE* LocalAddressSpace::prepareUsedValue(const llvm::Value& V) {
  checkSupportedIR(Types.getLayout(V.getType()).isScalar(), V);
  return F.prepareUsedValue(V).getValue();
}

// An index is signed, whatever the type of the value that holds it. The bitcode reader lets a constant expression
// through whose index is no integer, which the verifier does not look at.
VALUE* LocalAddressSpace::prepareIndex(const llvm::Value& index) {
  if (const auto* number = dyn_cast<llvm::ConstantInt>(&index)) return constant::emitIndex(*number);
  checkSupportedIR(index.getType()->isIntegerTy(), index, "The index is not an integer.");

  ILBuilder& B = F.getBuilder();
  const DataType type = makeSigned(IndexBits);
  VALUE* value = prepareUsedValue(index);
  const unsigned width = index.getType()->getIntegerBitWidth();
  if (width == IndexBits) return value;
  if (ORXIL::isIntegerWidth(width)) return B.convertToDType(type, B.convertToDType(makeSigned(width), value));
  VALUE* spare = constant::emitSigned32(IndexBits - width);
  return B.emitShiftRightArith(type, B.emitShiftLeft(type, B.convertToDType(type, value), spare), spare);
}

AddressIndicatorPtr LocalAddressSpace::createAddressIndicator(const llvm::Value& pointer) {
  checkSupportedIR(Types.getLayout(pointer.getType()).isPointer(), pointer);
  // A getelementptr expression folds into the indicator of its base like the instruction does.
  if (const auto* gep = dyn_cast<llvm::ConstantExpr>(&pointer); gep && gep->getOpcode() == llvm::Instruction::GetElementPtr)
    return createGEPAddressIndicator(*llvm::cast<llvm::GEPOperator>(gep));
  if (AddressIndicatorPtr named = createNamedIndicator(pointer)) return named;
  if (const auto* instruction = dyn_cast<llvm::Instruction>(&pointer))
    return indicateWithIndex(createAddressIndicatorImpl(*instruction));
  return createOpaqueIndicator(pointer, mayBePunned(pointer));
}

AddressIndicatorPtr LocalAddressSpace::createOpaqueIndicator(const llvm::Value& pointer, bool punned) {
  AddressIndicatorPtr indicator =
      makeDynamicAddressIndicator(nullptr, prepareUsedValue(pointer), Types.getLayout(pointer.getType()));
  indicator->ensureIndex();
  if (punned) indicator->setPunned();
  return indicator;
}

AddressIndicatorPtr LocalAddressSpace::createAddressIndicatorImpl(const llvm::Argument& argument) {
  SIMDGEN_ASSERT_AS(hasAddressFor(&argument), "hasAddressFor(&arg)");
  const DataLayout& layout = Types.getLayout(argument.getType());
  VAR* pointee = findPointeeSymbol(getAddressFor(&argument).getVariableSymbol());
  return indicateWithIndex(makeDynamicAddressIndicator(pointee, prepareUsedValue(argument), layout));
}

// A static alloca of several elements is one array variable: its address is that of the first element.
AddressIndicatorPtr LocalAddressSpace::indicateAlloca(const llvm::AllocaInst& alloca, const Address& address) {
  if (!alloca.isStaticAlloca() || !alloca.isArrayAllocation())
    return indicateWithIndex(makeAddressIndicator(address, Types.getLayout(alloca.getType())));
  AddressIndicatorPtr first = makeAddressIndicator(address, Types.getPointerLayoutTo(getStaticAllocaType(alloca)));
  first->ensureIndex();
  first->addIndex(constant::emitSigned64(0));
  return first;
}

// Null, and no statement, for a pointer that is neither an argument nor a variable of its own.
AddressIndicatorPtr LocalAddressSpace::createNamedIndicator(const llvm::Value& pointer) {
  const DataLayout& layout = Types.getLayout(pointer.getType());
  const Address* address = findAddressFor(&pointer);

  if (const auto* argument = dyn_cast<llvm::Argument>(&pointer)) {
    SIMDGEN_ASSERT_AS(hasAddressFor(argument), "hasAddressFor(&arg)");
    if (!findPointeeSymbol(address->getVariableSymbol())) return nullptr;
    return createAddressIndicatorImpl(*argument);
  }
  if (!address) return nullptr;
  if (const auto* alloca = dyn_cast<llvm::AllocaInst>(&pointer)) return indicateAlloca(*alloca, *address);
  if (const auto* load = dyn_cast<llvm::LoadInst>(&pointer)) {
    VAR* pointee = findPointeeSymbol(address->getVariableSymbol());
    if (pointee) return indicateWithIndex(makeDynamicAddressIndicator(pointee, prepareUsedValue(*load), layout));
    return nullptr;
  }
  return indicateWithIndex(makeAddressIndicator(*address, layout));
}

// A pointer-valued instruction without an address of its own. The symbol that a loaded pointer gets is what the
// variable that it is loaded from points to.
AddressIndicatorPtr LocalAddressSpace::createAddressIndicatorImpl(const llvm::Instruction& I) {
  const DataLayout& layout = Types.getLayout(I.getType());
  if (const auto* alloca = dyn_cast<llvm::AllocaInst>(&I)) return indicateAlloca(*alloca, getAddressFor(alloca));
  if (const auto* gep = dyn_cast<llvm::GetElementPtrInst>(&I))
    return createGEPAddressIndicator(*llvm::cast<llvm::GEPOperator>(gep));
  if (const auto* cast = dyn_cast<llvm::BitCastInst>(&I)) {
    VALUE* value = F.isInstructionConverted(*cast)
                       ? F.getInstructionResult(*cast).getValue()
                       : emitIndicatedAddress(*this, *createAddressIndicator(*cast->getOperand(0)));
    AddressIndicatorPtr indicator = makeDynamicAddressIndicator(nullptr, value, layout);
    if (mayBePunned(*cast)) indicator->setPunned();
    return indicator;
  }
  VAR* hint = nullptr;
  if (const auto* load = dyn_cast<llvm::LoadInst>(&I)) {
    SIMDGEN_ASSERT_AS(load->getPointerOperand()->getType()->getPointerElementType()->isPointerTy(),
                      "V->getType()->getPointerElementType()->isPointerTy()");
    hint = findLoadedPointee(*load);
  }
  AddressIndicatorPtr indicator = makeDynamicAddressIndicator(hint, prepareUsedValue(I), layout);
  if (!hint && mayBePunned(I)) indicator->setPunned();
  return indicator;
}

// The symbol for what a pointer points to, when the pointer was loaded from a variable or through an argument.
VAR* LocalAddressSpace::findLoadedPointee(const llvm::LoadInst& load) {
  const llvm::Value* source = load.getPointerOperand();
  const Address* address = findAddressFor(source);
  if (!address || !address->hasVariableSymbol()) return nullptr;

  VAR* variable = address->getVariableSymbol();
  if (address->isStatic()) return findPointeeSymbol(variable);
  if (isa<llvm::Argument>(source)) variable = findPointeeSymbol(variable);
  VAR* pointee = variable ? findPointeeSymbol(variable) : nullptr;
  // What a parameter's slot points to is what the parameter points to: exempt, as that is, from the rule for
  // distinct names. So is what a pointer read through a parameter points to (`(*dp)[i] = (*sp)[i]`): two such
  // pointers may reach one array as the parameters may.
  const bool throughParameter = variable && variable->info && variable->info->unnamed;
  if (pointee && P2OPT_dis_argument_alias &&
      (throughParameter || ParameterSlots.contains(address->getVariableSymbol())))
    pointee->info->unnamed = true;
  exemptPointeesBelow(*this, pointee);
  return pointee;
}

}  // namespace simdgen::ilgen
