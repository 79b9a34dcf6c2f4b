// Gives functions, variables and aliases their symbols, with LLVM's linkage in the back end's terms.

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/ConstantStorage.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/Demangle/Demangle.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalVariable.h"
#include "llvm/IR/Metadata.h"
#include "llvm/IR/Module.h"
#include "llvm/IR/Operator.h"
#include "qx/target.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/SymbolGen.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"

namespace simdgen::ilgen {

namespace {

// The largest alignment that the assembler's `.balign` takes; a packet could express more.
constexpr uint64_t MaxAlignment = 1 << 28;
// The largest section that the assembler takes: of data that the object stores, and of zeros that it only reserves
// room for (.bss). A larger variable is refused here, as its output would not assemble.
constexpr uint64_t MaxStoredSectionBytes = uint64_t{1} << 32;
constexpr uint64_t MaxReservedSectionBytes = uint64_t{1} << 48;

std::string getSymbolName(const llvm::GlobalValue& global) {
  return llvm::GlobalValue::dropLLVMManglingEscape(global.getName()).str();
}

VISIBILITY getVisibility(const llvm::GlobalValue& global) {
  if (global.hasHiddenVisibility()) return VISIBILITY_HIDDEN;
  return global.hasProtectedVisibility() ? VISIBILITY_PROTECTED : VISIBILITY_DEFAULT;
}

bool isWeak(const llvm::GlobalValue& global) { return global.isWeakForLinker() && !global.hasCommonLinkage(); }

// Writable data that begins as zeros, with every bit zero (-0.0 is not), goes to .bss and takes no room in the file.
bool startsAsZeros(const llvm::GlobalVariable& variable) {
  return variable.hasInitializer() && !variable.isDeclarationForLinker() && !variable.isConstant() &&
         variable.getInitializer()->isNullValue();
}

}  // namespace

VariableInfo::VariableInfo(const llvm::GlobalValue& global, bool HasInit) {
  using L = llvm::GlobalValue::LinkageTypes;
  switch (global.getLinkage()) {
    case L::ExternalLinkage: LoaderInfo = HasInit ? LINFO_DEFINED : LINFO_EXTERN; break;
    case L::AvailableExternallyLinkage: LoaderInfo = LINFO_EXTERN; break;
    case L::LinkOnceAnyLinkage:
    case L::LinkOnceODRLinkage:
    case L::WeakODRLinkage:
      LoaderInfo = HasInit ? LINFO_DEFINED : LINFO_EXTERN;
      Weak = true;
      break;
    case L::WeakAnyLinkage:
      SIMDGEN_ASSERT(HasInit);
      LoaderInfo = LINFO_DEFINED;
      Weak = true;
      break;
    case L::AppendingLinkage: SIMDGEN_INTERNAL_ERROR("'appending linkage' must not be processed here.");
    case L::InternalLinkage:
    case L::PrivateLinkage: LoaderInfo = LINFO_INTERN; break;
    case L::ExternalWeakLinkage:
      SIMDGEN_ASSERT(!HasInit);
      LoaderInfo = LINFO_EXTERN;
      Weak = true;
      break;
    case L::CommonLinkage: LoaderInfo = LINFO_COMMON; break;
  }
  AllocClass = ALLOC_STATIC;

  Visibility = global.hasLocalLinkage() ? NoVisibility : getVisibility(global);
  if (global.hasSection()) Section = global.getSection();

  const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&global);
  if (!variable) return;
  checkSupportedIR(variable->getDLLStorageClass() == llvm::GlobalValue::DefaultStorageClass, *variable,
                   "DLL is not supported.");
  ThreadLocal = variable->isThreadLocal();
  if (variable->isDeclarationForLinker()) return;
  ReadOnly = variable->isConstant() && !Weak && !variable->getInitializer()->needsRelocation();
}

void VariableInfo::applyTo(PACK* packet) const {
  packet->visibility = VISIBILITY(Visibility);
  packet->weak = Weak;
  if (Section) setSectionName(packet, *Section);
  // A thread-local constant still goes to the thread's own data.
  if (ThreadLocal)
    packet->thread = true;
  else if (ReadOnly)
    packet->rodata = true;
}

namespace {

RDECL* declareRoutine(const llvm::GlobalValue& global) {
  const std::string name = getSymbolName(global);
  return createRoutineDeclaration(name, llvm::demangle(name));
}

RDECL* declareIntrinsic(const llvm::Function& intrinsic) {
  if (RDECL* builtin = getBuiltinForIntrinsic(intrinsic)) return builtin;
  const auto name = getIntrinsicBuiltinName(intrinsic);
  return createRoutineDeclaration(name, name);
}

void SetFunctionDeclInfo(RDECL* declaration, const llvm::GlobalValue& global) {
  // Only the constructor and destructor lists are appended, and the module walk takes them apart.
  if (global.hasAppendingLinkage()) SIMDGEN_INTERNAL_ERROR("Appending linkage must not be processed here.");
  checkSupportedIR(!global.hasCommonLinkage(), global, "Function has common linkage.");
  declaration->ex = !global.hasLocalLinkage();
  declaration->we = isWeak(global);
  // A routine keeps its visibility whatever its linkage.
  declaration->visibility = getVisibility(global);
  checkSupportedIR(global.getDLLStorageClass() == llvm::GlobalValue::DefaultStorageClass, global,
                   "DLL is not supported.");
}

}  // namespace

const Address& GlobalAddressSpace::registerRoutine(const llvm::GlobalValue& global, const llvm::Function& body,
                                                   RDECL* declaration) {
  SetFunctionDeclInfo(declaration, global);
  declaration->al = true;
  if (body.doesNotReturn()) declaration->nr = true;
  return registerAddress(global, body.getType(),
                         Address::createFunction(declaration, Constants.emitFunctionAddress(declaration)),
                         Types.getLayout(body.getType()));
}

const Address& GlobalAddressSpace::registerVariable(const llvm::GlobalValue& global, const DataLayout& layout,
                                                    VAR* symbol) {
  return registerAddress(global, layout.getType(),
                         Address::create(symbol, Constants.emitSymbolAddress(symbol), /*dynamic=*/false), layout);
}

const Address& GlobalAddressSpace::allocate(const llvm::Function& function) {
  if (function.isIntrinsic()) return registerRoutine(function, function, declareIntrinsic(function));

  checkSupportedIR(!function.hasPrefixData() && !function.hasPrologueData(), function,
                   "Prefix and prologue data are not supported.");
  checkSupportedIR(function.getAlignment() <= MaxAlignment, function, "The alignment is too large.");
  RDECL* declaration = declareRoutine(function);
  declaration->alignment = function.getAlignment();
  if (function.hasSection()) declaration->section = SYMTAB_Concat(function.getSection().str());
  return registerRoutine(function, function, declaration);
}

const Address& GlobalAddressSpace::allocate(const llvm::GlobalVariable& variable) {
  checkSupportedIR(variable.getAlignment() <= MaxAlignment, variable, "The alignment is too large.");
  const VariableInfo info(variable, variable.hasInitializer());
  const std::string name = getSymbolName(variable);
  const DataLayout& layout = Types.getLayout(variable.getValueType());
  writeNames(name, "V." + name);
  const uint64_t minAlign = std::max<uint64_t>({1, layout.getIncoporatedAlign(), variable.getAlignment()});
  VAR* symbol = createVariable(layout, name, minAlign, info.AllocClass, info.LoaderInfo);
  symbol->has_const = variable.isConstant();

  PACK* packet = symbol->pack;
  info.applyTo(packet);
  packet->bss = startsAsZeros(variable);
  if (variable.hasInitializer()) {
    const bool reserved = packet->bss && !variable.hasSection();
    const uint64_t bytes = variable.getParent()->getDataLayout().getTypeAllocSize(variable.getValueType());
    checkSupportedIR(bytes <= (reserved ? MaxReservedSectionBytes : MaxStoredSectionBytes), variable,
                     "The variable is too large.");
  }
  packet->source_line = int32_t(getDefinitionLine(variable));
  return registerVariable(variable, layout, symbol);
}

// The front end lists the variables that the main source file defines, each with its line. Any other entry is ignored.
unsigned GlobalAddressSpace::getDefinitionLine(const llvm::GlobalVariable& variable) {
  if (!DefinitionLines) {
    DefinitionLines.emplace();
    const llvm::NamedMDNode* lines = variable.getParent()->getNamedMetadata(llvm::QXVariableLinesMetadata);
    for (unsigned i = 0; lines && i != lines->getNumOperands(); ++i) {
      const llvm::MDNode* entry = lines->getOperand(i);
      if (entry->getNumOperands() != 2) continue;
      const auto* name = llvm::dyn_cast<llvm::MDString>(entry->getOperand(0));
      const auto* line = llvm::mdconst::dyn_extract_or_null<llvm::ConstantInt>(entry->getOperand(1));
      if (name && line) DefinitionLines->try_emplace(name->getString(), unsigned(line->getLimitedValue(INT32_MAX)));
    }
  }
  return DefinitionLines->lookup(variable.getName());
}

const Address& GlobalAddressSpace::allocate(const llvm::GlobalAlias& alias) {
  const llvm::Value* aliasee = alias.getAliasee()->stripPointerCastsAndAliases();
  checkSupportedIR(llvm::isa<llvm::GlobalObject>(aliasee) && hasAddressFor(aliasee), alias,
                   "An alias must name the start of a function or variable.");
  const Address& aliased = getAddressFor(aliasee);

  if (const auto* function = llvm::dyn_cast<llvm::Function>(aliasee)) {
    RDECL* declaration = declareRoutine(alias);
    declaration->aliased = aliased.getDeclaration();
    return registerRoutine(alias, *function, declaration);
  }

  // An alias defines its name over the aliasee's storage, so that a weak alias is as valid as a weak variable.
  const VariableInfo info(alias, /*HasInit=*/true);
  const std::string name = getSymbolName(alias);
  PACK* packet = aliased.getVariableSymbol()->pack;
  pushNamedEntry(packet,
                 createNamedEntry(name, VISIBILITY(info.Visibility), info.LoaderInfo != LINFO_INTERN, info.Weak));
  const DataLayout& layout = Types.getLayout(alias.getValueType());
  writeNames(name, "V." + name);
  VAR* symbol = createVariable(layout, packet);
  symbol->is_gnu_alias = true;
  // A store under one name changes what the other names hold.
  for (VAR* sharer : PACK_All_Vars(packet)) sharer->has_unknown_alias = true;
  return registerVariable(alias, layout, symbol);
}

const Address& GlobalAddressSpace::allocate(const llvm::Value& value) {
  if (const auto* alias = llvm::dyn_cast<llvm::GlobalAlias>(&value)) return allocate(*alias);
  if (const auto* variable = llvm::dyn_cast<llvm::GlobalVariable>(&value)) return allocate(*variable);
  if (const auto* function = llvm::dyn_cast<llvm::Function>(&value)) return allocate(*function);
  SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
}

VALUE* GlobalAddressSpace::prepareUsedValue(const llvm::Value& value) { return M.prepareUsedValue(value); }

VALUE* GlobalAddressSpace::prepareIndex(const llvm::Value& index) {
  const auto* number = llvm::dyn_cast<llvm::ConstantInt>(&index);
  checkSupportedIR(number, index, "A static address must have constant indexes.");
  return constant::emitIndex(*number);
}

AddressIndicatorPtr GlobalAddressSpace::createAddressIndicator(const llvm::Value& value) {
  const auto* constant = llvm::dyn_cast<llvm::Constant>(&value);
  if (!constant) SIMDGEN_INTERNAL_ERROR("Unexpected value for address indication");
  return indicateWithIndex(createAddressIndicatorImpl(*constant));
}

AddressIndicatorPtr GlobalAddressSpace::createAddressIndicatorImpl(const llvm::Constant& constant) {
  const DataLayout& layout = Types.getLayout(constant.getType());
  checkSupportedIR(layout.isPointer(), constant);
  if (llvm::isa<llvm::GlobalValue>(constant)) {
    const Address* address = findAddressFor(&constant);
    checkSupportedIR(address, constant);
    return makeAddressIndicator(*address, layout);
  }
  if (const auto* gep = llvm::dyn_cast<llvm::GEPOperator>(&constant)) return createGEPAddressIndicator(*gep);
  if (llvm::isa<llvm::ConstantExpr>(constant))
    return makeAddressIndicatorFor(nullptr, M.emitModuleConstant(constant), layout, /*dynamic=*/false);
  SIMDGEN_INTERNAL_ERROR("Unexpected constant for address indication");
}

}  // namespace simdgen::ilgen
