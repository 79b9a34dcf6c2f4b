#include "ILGen/ILGenModule.h"

#include <cstdio>

#include "ILGen/Address/AddressSpace.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Constant/GenInit.h"
#include "ILGen/ConstrainedOperations.h"
#include "ILGen/ConversionInfo.h"
#include "ILGen/GenEH.h"
#include "ILGen/GenFunc.h"
#include "ILGen/GenIntrinsic.h"
#include "ILGen/GenSourceInfo.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/IR/Module.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Option.h"
#include "simdgen/ILBuild/Directive.h"
#include "simdgen/ILGen/ILGen.h"
#include "symtab/frame.h"
#include "symtab/var.h"
#include "vom/directives.h"

namespace simdgen::ilgen {

namespace {

option::internal<bool> MakeSignedInteger("make-signed-integer",
                                         llvm::cl::desc("Default integer variable is predicted as signed integer"));
option::internal<bool> DumpModuleSymInfo("dump-module-syminfo",
                                         llvm::cl::desc("Dump module SYM_INFO post il generation."));
option::internal<bool> DumpModuleDirective("dump-module-directive",
                                           llvm::cl::desc("Dump module DIRECTIVE post il generation."));

ILGenModule* CurrentIGM = nullptr;

void trace(const char* action, const llvm::GlobalValue& global) {
  SIMDGEN_DEBUG(indentedDbgs(2) << action << global.getName() << "'\n");
}

bool isSymbolCharacter(char c) { return llvm::isAlnum(c) || !llvm::isASCII(c) || llvm::StringRef("_.$").contains(c); }

// LLVM's names are any text, or none. Those that nobody outside the module knows can be changed to suit the assembler.
void makeNamesAssemblable(llvm::Module& M) {
  unsigned unnamed = 0;
  for (llvm::GlobalValue& global : M.global_values()) {
    std::string name = llvm::GlobalValue::dropLLVMManglingEscape(global.getName()).str();
    if (name.empty()) {
      global.setName("__unnamed_" + llvm::Twine(++unnamed));
    } else if (llvm::isDigit(name[0]) || name == "." || !llvm::all_of(name, isSymbolCharacter)) {
      checkSupportedIR(global.hasLocalLinkage(), global, "The name is not a symbol of the assembler.");
      std::replace_if(name.begin(), name.end(), std::not_fn(isSymbolCharacter), '_');
      global.setName("_" + name);
    }
    if (const auto* object = llvm::dyn_cast<llvm::GlobalObject>(&global); object && object->hasSection())
      checkSupportedIR(VOM_Is_Section_Name(object->getSection()), global,
                       "The section name is not one that the assembler reads.");
  }
}

void emitModuleAsm(const llvm::Module& M) {
  if (M.getModuleInlineAsm().empty()) return;
  VOM_Text_Section();
  VOM_Text(M.getModuleInlineAsm());
  VOM_Forget_Section();
}

// Only an alias that names its function as it stands is made with the functions. One through a cast or another alias
// is made with the variables; its allocation finds the function all the same.
bool isFunctionAlias(const llvm::GlobalAlias& alias) { return llvm::isa<llvm::Function>(alias.getAliasee()); }

// Lists like llvm.used and llvm.global.annotations only speak to tools.
bool isMetadataList(const llvm::GlobalVariable& list) {
  return list.getSection() == "llvm.metadata" || list.getName() == "llvm.used" ||
         list.getName() == "llvm.compiler.used";
}

// The back end drops a local variable that it sees no use of. It cannot see those by another name or in assembly text.
void keepHiddenUses(const llvm::Module& M, const GlobalAddressSpace& space) {
  llvm::SmallVector<llvm::GlobalValue*, 8> used;
  llvm::collectUsedGlobalVariables(M, used, /*CompilerUsed=*/false);
  llvm::collectUsedGlobalVariables(M, used, /*CompilerUsed=*/true);
  auto keep = [&](const llvm::GlobalValue& global) {
    const Address* address = space.findAddressFor(&global);
    if (address && address->isVariable()) PACK_Mark_Seen(address->getVariableSymbol()->pack, /*raddr=*/true);
  };
  for (const llvm::GlobalValue* global : used) keep(*global);
  for (const llvm::GlobalAlias& alias : M.aliases()) keep(alias);
}

// The back end prints the symbols through the C library's buffer, and the headers go to the debug stream: each list is
// flushed before its successor's header, so that the two keep their order where they meet.
void dumpSymbolInfos(const ILGenModule& generator) {
  indentedDbgs() << "----\n< Type SYM_INFO >\n";
  dumpSymbolList(generator.getTypeConverter().getSymbolInfos());
  std::fflush(stdout);
  indentedDbgs() << "< Variable SYM_INFO >\n";
  dumpSymbolList(generator.getGlobalAddressSpace().getSymbolInfos());
  std::fflush(stdout);
}

}  // namespace

ILGenModule::ILGenModule(llvm::Module& M, ORXVectorizer& controller) : M(M), Controller(&controller) {
  makeNamesAssemblable(M);
  replaceConstrainedOperations(M);
  TypeConv = std::make_unique<TypeConverter>(*this, MakeSignedInteger);
  GlobalSpace = std::make_unique<GlobalAddressSpace>(*this, *TypeConv, ConstStorage);
  EHSupport = std::make_unique<EHModuleSupport>();
  ModDirective = std::make_unique<ModuleDirective>();
  ConstStorage.fill(*this);
  ConvertInfo = createModuleConvertInfo(*this);
  SourceInfo = createSourceInfoMgr(M);
  NullValue = constant::emitZero(DataType::signed64());

  emitModuleAsm(M);
  allocateFunctions();
  allocateVariables();
  for (const llvm::GlobalVariable& variable : M.globals())
    if (variable.hasInitializer()) {
      const ConversionPlace at(variable);
      emitInitializer(variable);
    }
  keepHiddenUses(M, *GlobalSpace);
}

ILGenModule::~ILGenModule() = default;

void ILGenModule::allocateFunctions() {
  for (const llvm::Function& function : M) {
    const ConversionPlace at(function);
    const bool ignored = isIgnoredFunction(function);
    trace(ignored ? "Ignore Function '" : "Allocate Function '", function);
    if (ignored) continue;
    GlobalSpace->allocate(function);
    Functions[&function] = createFunctionInfo(*function.getFunctionType(), function.getAttributes());
  }
  for (const llvm::GlobalAlias& alias : llvm::make_filter_range(M.aliases(), isFunctionAlias)) {
    trace("Allocate GlobalAlias(Function) '", alias);
    GlobalSpace->allocate(alias);
  }
  if (!M.ifunc_empty()) reportUnsupportedValue(*M.ifunc_begin(), "IFunc is not supported.");
}

void ILGenModule::allocateVariables() {
  for (const llvm::GlobalVariable& variable : M.globals()) {
    if (variable.hasAppendingLinkage()) continue;
    const ConversionPlace at(variable);
    trace("Allocate GlobalVariable '", variable);
    GlobalSpace->allocate(variable);
  }
  for (const llvm::GlobalAlias& alias : M.aliases()) {
    if (isFunctionAlias(alias)) continue;
    trace("Allocate GlobalAlias(Variable) '", alias);
    GlobalSpace->allocate(alias);
  }
}

void ILGenModule::emitInitializer(const llvm::GlobalVariable& variable) {
  if (variable.hasCommonLinkage() || variable.hasAvailableExternallyLinkage() ||
      (variable.hasAppendingLinkage() && isMetadataList(variable))) {
    trace("Ignore initializer for '", variable);
  } else if (variable.hasAppendingLinkage()) {
    trace("Create ctors or dtors '", variable);
    emitCtorDtorList(*this, variable);
  } else {
    trace("Create initializer for '", variable);
    PACK* packet = getAddressFor(variable).getVariableSymbol()->pack;
    uint64_t count = 0;
    init_item* items = emitGlobalInitializer(*this, *variable.getInitializer(), count);
    if (count == 0) return;
    packet->init_count = count;
    packet->init_items = items;
  }
}

llvm::LLVMContext& ILGenModule::getContext() const { return M.getContext(); }

const FunctionInfo& ILGenModule::getFunctionInfo(const llvm::Function& F) {
  const auto found = Functions.find(&F);
  SIMDGEN_ASSERT_AS(found != Functions.end(), "Functions.count(&F)");
  return *found->second;
}

std::unique_ptr<FunctionInfo> ILGenModule::createFunctionInfo(llvm::FunctionType& type,
                                                              const llvm::AttributeList& attributes) {
  return std::make_unique<FunctionInfo>(*this, type, attributes);
}

bool ILGenModule::hasAddressFor(const llvm::Value& V) const { return GlobalSpace->hasAddressFor(&V); }

VALUE* ILGenModule::prepareUsedValue(const llvm::Value& V) {
  const auto* constant = llvm::dyn_cast<llvm::Constant>(&V);
  SIMDGEN_ASSERT_AS(constant, "llvm::isa<llvm::Constant>(V)");
  return emitModuleConstant(*constant);
}

const Address& ILGenModule::getAddressFor(const llvm::GlobalValue& V) const { return GlobalSpace->getAddressFor(&V); }

ILGenModule* createILGenModule(llvm::Module& M, ORXVectorizer& controller, const llvm::DebugInfoFinder&) {
  SIMDGEN_DEBUG(indentedDbgs() << "\nGENERATE MODULE IL\n");
  SIMDGEN_ASSERT(!CurrentIGM);
  SYM_Clear_Global_Infos();
  CurrentIGM = new ILGenModule(M, controller);

  if (DumpModuleSymInfo) SIMDGEN_DEBUG(dumpSymbolInfos(*CurrentIGM));
  if (DumpModuleDirective)
    SIMDGEN_DEBUG(indentedDbgs() << "----\n< Module DIRECTIVE >\n"
                                 << CurrentIGM->getModuleDirective().getText() << '\n');
  return CurrentIGM;
}

void deleteILGenModule(ILGenModule* Module) {
  SIMDGEN_ASSERT(Module == CurrentIGM);
  delete std::exchange(CurrentIGM, nullptr);
}

}  // namespace simdgen::ilgen
