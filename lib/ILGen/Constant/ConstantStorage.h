// Constants and addresses for those who do not know whether a function is open. At module level the answer is always
// a constant or a load-time constant; inside a function statements may be inserted.
#pragma once

#include <memory>
#include <type_traits>

#include "simdgen/Backend/Error.h"
#include "simdgen/ILBuild/ILBasic.h"

struct RDECL;
struct VAR;

namespace llvm {
class Constant;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenModule;

class ConstantStorageConcept {
 public:
  virtual ~ConstantStorageConcept() = default;

  virtual VALUE* emitUndefValue(const llvm::Value& V) = 0;
  virtual VALUE* emitSymbolAddress(VAR* symbol) = 0;
  virtual VALUE* emitFunctionAddress(RDECL* routine) = 0;
  virtual VALUE* emitConstant(const llvm::Constant& C) = 0;
  virtual VALUE* emitAddressConversion(DataType dt, VALUE* address) = 0;
  // Whether the back end was switched to module level; the matching leave takes that answer.
  virtual bool enterModuleScope() = 0;
  virtual void leaveModuleScope(bool entered) = 0;
};

// Forwards to the module generator or to a function generator.
template <typename Generator>
class ConstantStorageModel final : public ConstantStorageConcept {
 public:
  explicit ConstantStorageModel(Generator& owner) : Owner(owner) {}

  VALUE* emitUndefValue(const llvm::Value& V) override { return Owner.emitUndefValue(V); }
  VALUE* emitSymbolAddress(VAR* symbol) override { return Owner.emitSymbolAddress(symbol); }
  VALUE* emitFunctionAddress(RDECL* routine) override { return Owner.emitFunctionAddress(routine); }
  VALUE* emitConstant(const llvm::Constant& C) override {
    if constexpr (std::is_same_v<Generator, ILGenModule>)
      return Owner.emitModuleConstant(C);
    else
      return Owner.emitConstant(C);
  }
  VALUE* emitAddressConversion(DataType dt, VALUE* address) override {
    return Owner.emitAddressConversion(dt, address);
  }
  bool enterModuleScope() override { return Owner.enterModuleScope(); }
  void leaveModuleScope(bool entered) override { Owner.leaveModuleScope(entered); }

 private:
  Generator& Owner;
};

// Empty until its owner, while it is constructed, fills it with the model over itself. An address space is handed the
// handle before that and only reads it later.
class ConstantStorage {
 public:
  ConstantStorage() = default;
  template <typename Generator>
  void fill(Generator& owner) {
    SIMDGEN_ASSERT(!Concept);
    Concept = std::make_unique<ConstantStorageModel<Generator>>(owner);
  }

  VALUE* emitUndefValue(const llvm::Value& V) { return Concept->emitUndefValue(V); }
  VALUE* emitSymbolAddress(VAR* symbol) { return Concept->emitSymbolAddress(symbol); }
  VALUE* emitFunctionAddress(RDECL* routine) { return Concept->emitFunctionAddress(routine); }
  VALUE* emitConstant(const llvm::Constant& C) { return Concept->emitConstant(C); }
  bool enterModuleScope() { return Concept->enterModuleScope(); }
  void leaveModuleScope(bool entered) { Concept->leaveModuleScope(entered); }
  // Converts a constant or a load-time constant. The result is null only for a constant that does not fold, like an
  // infinity or a float beyond the range of the integer type: its conversion is left to run time.
  VALUE* convert(DataType dt, VALUE* value);

 private:
  std::unique_ptr<ConstantStorageConcept> Concept;
};

}  // namespace simdgen::ilgen
