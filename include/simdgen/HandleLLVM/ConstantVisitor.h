// A visitor over LLVM constants in the manner of llvm::InstVisitor.
#pragma once

#include "llvm/IR/Constants.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/GlobalAlias.h"
#include "llvm/IR/GlobalIFunc.h"
#include "llvm/IR/GlobalVariable.h"
#include "simdgen/Backend/Error.h"

namespace simdgen {

// Each hook falls back on the hook of its base class, down to visitConstant, which Derived must provide.
template <typename Derived, typename Result = void>
class ConstantVisitor {
 public:
  // Tests the concrete class with dyn_cast and hands the constant, already downcast, to the
  // matching hook of Derived. No class tested here is a base of another, so at most one test
  // succeeds and their order does not affect the result.
  Result visit(const llvm::Constant& C) {
    if (const auto* specific = llvm::dyn_cast<llvm::Function>(&C)) return derived().visitFunction(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::GlobalAlias>(&C)) return derived().visitGlobalAlias(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::GlobalIFunc>(&C)) return derived().visitGlobalIFunc(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::GlobalVariable>(&C))
      return derived().visitGlobalVariable(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::BlockAddress>(&C)) return derived().visitBlockAddress(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantExpr>(&C)) return derived().visitConstantExpr(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantArray>(&C)) return derived().visitConstantArray(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantStruct>(&C))
      return derived().visitConstantStruct(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantVector>(&C))
      return derived().visitConstantVector(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::UndefValue>(&C))
      return derived().visitUndefValue(*specific);  // and poison
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantAggregateZero>(&C))
      return derived().visitConstantAggregateZero(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantDataArray>(&C))
      return derived().visitConstantDataArray(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantDataVector>(&C))
      return derived().visitConstantDataVector(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantInt>(&C)) return derived().visitConstantInt(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantFP>(&C)) return derived().visitConstantFP(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantPointerNull>(&C))
      return derived().visitConstantPointerNull(*specific);
    if (const auto* specific = llvm::dyn_cast<llvm::ConstantTokenNone>(&C))
      return derived().visitConstantTokenNone(*specific);
    // A constant of a class not tested above lands here directly, skipping intermediate hooks such
    // as visitConstantData even if it derives from that hook's class.
    return derived().visitConstant(C);
  }

  // The hooks are not virtual: Derived replaces one by declaring the same name, and the call
  // through derived() is what finds it. A plain visitGlobalValue(C) would bind to the version in
  // this class and bypass the replacement.
  Result visitFunction(const llvm::Function& C) { return derived().visitGlobalValue(C); }
  Result visitGlobalAlias(const llvm::GlobalAlias& C) { return derived().visitGlobalValue(C); }
  Result visitGlobalIFunc(const llvm::GlobalIFunc& C) { return derived().visitGlobalValue(C); }
  Result visitGlobalVariable(const llvm::GlobalVariable& C) { return derived().visitGlobalValue(C); }
  Result visitGlobalValue(const llvm::GlobalValue& C) { return derived().visitConstant(C); }
  Result visitBlockAddress(const llvm::BlockAddress& C) { return derived().visitConstant(C); }
  // No default hook descends into operands; a Derived that wants the parts of an expression calls
  // traverseOperands itself.
  Result visitConstantExpr(const llvm::ConstantExpr& C) { return derived().visitConstant(C); }
  Result visitConstantArray(const llvm::ConstantArray& C) { return derived().visitConstantAggregate(C); }
  Result visitConstantStruct(const llvm::ConstantStruct& C) { return derived().visitConstantAggregate(C); }
  Result visitConstantVector(const llvm::ConstantVector& C) { return derived().visitConstantAggregate(C); }
  // Receives only aggregates that hold their elements as operands. [2 x i32] [i32 1, i32 2] is a
  // ConstantDataArray and goes to visitConstantDataSequential, and a zeroinitializer goes to
  // visitConstantAggregateZero.
  Result visitConstantAggregate(const llvm::ConstantAggregate& C) { return derived().visitConstant(C); }
  Result visitConstantDataArray(const llvm::ConstantDataArray& C) { return derived().visitConstantDataSequential(C); }
  Result visitConstantDataVector(const llvm::ConstantDataVector& C) { return derived().visitConstantDataSequential(C); }
  Result visitConstantDataSequential(const llvm::ConstantDataSequential& C) { return derived().visitConstantData(C); }
  Result visitUndefValue(const llvm::UndefValue& C) { return derived().visitConstantData(C); }
  // Such a constant has no operands, so traverseOperands visits nothing for it; its element count
  // must come from its type.
  Result visitConstantAggregateZero(const llvm::ConstantAggregateZero& C) { return derived().visitConstantData(C); }
  Result visitConstantInt(const llvm::ConstantInt& C) { return derived().visitConstantData(C); }
  Result visitConstantFP(const llvm::ConstantFP& C) { return derived().visitConstantData(C); }
  Result visitConstantPointerNull(const llvm::ConstantPointerNull& C) { return derived().visitConstantData(C); }
  Result visitConstantTokenNone(const llvm::ConstantTokenNone& C) { return derived().visitConstantData(C); }
  // For an i32 7 the default path is visit, visitConstantInt, visitConstantData, visitConstant.
  Result visitConstantData(const llvm::ConstantData& C) { return derived().visitConstant(C); }

 protected:
  // Every operand must itself be a Constant, or the cast fails; a BlockAddress breaks this, since
  // it refers to a basic block. Results of the visits are dropped, so hooks collect what they find
  // in Derived. An operand used twice is visited twice, and nothing stops cycles: with @p = global
  // ptr @p, a visitGlobalVariable that traverses operands would recurse without end.
  void traverseOperands(const llvm::Constant& C) {
    for (const llvm::Use& operand : C.operands()) visit(*llvm::cast<llvm::Constant>(operand));
  }
  // The elements of a data sequence are never aggregates.
  void traverseConstantDataSequential(const llvm::ConstantDataSequential& C) {
    SIMDGEN_ASSERT(!C.getElementType()->isAggregateType());
    // The elements are packed raw data rather than operands, so each is materialised as a constant
    // first: c"abc" leads to three visits, with i8 97, 98 and 99.
    for (unsigned i = 0, n = C.getNumElements(); i != n; ++i) visit(*C.getElementAsConstant(i));
  }

 private:
  // Valid only when the object really is a Derived, that is, when the class passes itself as the
  // template argument.
  Derived& derived() { return static_cast<Derived&>(*this); }
};

}  // namespace simdgen
