// The module generator: makes the module's symbols and data, and owns what the function generators share.
#pragma once

#include <map>
#include <memory>

#include "ILGen/Constant/ConstantStorage.h"

namespace llvm {
class AttributeList;
class Function;
class FunctionType;
class GlobalValue;
class GlobalVariable;
class LLVMContext;
class Module;
}  // namespace llvm

namespace simdgen {

class ModuleDirective;
class ModuleGenInfo;
class ORXVectorizer;

namespace ilgen {

class Address;
class EHModuleSupport;
class FunctionInfo;
class GlobalAddressSpace;
class SourceInfoMgr;
class TypeConverter;

class ILGenModule {
 public:
  ILGenModule(llvm::Module& M, ORXVectorizer& controller);
  ~ILGenModule();

  llvm::Module& getLLVMModule() const { return M; }
  llvm::LLVMContext& getContext() const;
  TypeConverter& getTypeConverter() const { return *TypeConv; }
  ConstantStorage& getConstantStorage() { return ConstStorage; }
  GlobalAddressSpace& getGlobalAddressSpace() const { return *GlobalSpace; }
  EHModuleSupport& getEHModuleSupport() const { return *EHSupport; }
  ModuleDirective& getModuleDirective() const { return *ModDirective; }
  ModuleGenInfo& getModuleGenInfo() const { return *ConvertInfo; }
  SourceInfoMgr& getSourceInfoMgr() const { return *SourceInfo; }

  // The signature of a function that has a declaration.
  const FunctionInfo& getFunctionInfo(const llvm::Function& F);
  // For a call through a pointer, of the call's type.
  std::unique_ptr<FunctionInfo> createFunctionInfo(llvm::FunctionType& type, const llvm::AttributeList& attributes);
  bool hasAddressFor(const llvm::Value& V) const;
  // A constant operand converted at module level.
  VALUE* prepareUsedValue(const llvm::Value& V);
  const Address& getAddressFor(const llvm::GlobalValue& V) const;

  // The module's side of ConstantStorage. No statement is emitted.
  VALUE* emitUndefValue(const llvm::Value& V) { return emitNullValue(V); }
  // The zero of V's scalar type.
  VALUE* emitNullValue(const llvm::Value& V);
  VALUE* emitSymbolAddress(VAR* symbol);
  VALUE* emitFunctionAddress(RDECL* routine);
  VALUE* emitModuleConstant(const llvm::Constant& C);
  VALUE* emitAddressConversion(DataType dt, VALUE* address);

  // Module-level work while a function is open. The pair nests: only the outermost enter switches the back end to
  // module level and answers true, and only the leave that is given that answer switches it back.
  bool enterModuleScope();
  void leaveModuleScope(bool entered);

 private:
  void allocateFunctions();
  void allocateVariables();
  void emitInitializer(const llvm::GlobalVariable& variable);

  std::unique_ptr<TypeConverter> TypeConv;
  std::unique_ptr<GlobalAddressSpace> GlobalSpace;
  std::unique_ptr<EHModuleSupport> EHSupport;
  std::unique_ptr<ModuleDirective> ModDirective;
  ConstantStorage ConstStorage;
  std::unique_ptr<ModuleGenInfo> ConvertInfo;
  // Looked up by pointer only: nothing is emitted in this order.
  std::map<const llvm::Function*, std::unique_ptr<FunctionInfo>> Functions;
  std::unique_ptr<SourceInfoMgr> SourceInfo;
  llvm::Module& M;
  ORXVectorizer* Controller;
  VALUE* NullValue = nullptr;  // a signed 64-bit zero, converted to the type that is asked for
};

}  // namespace ilgen
}  // namespace simdgen
