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
  Result visit(const llvm::Constant& C) {
#define SIMDGEN_DISPATCH(Class) \
  if (const auto* specific = llvm::dyn_cast<llvm::Class>(&C)) return derived().visit##Class(*specific);
    SIMDGEN_DISPATCH(Function)
    SIMDGEN_DISPATCH(GlobalAlias)
    SIMDGEN_DISPATCH(GlobalIFunc)
    SIMDGEN_DISPATCH(GlobalVariable)
    SIMDGEN_DISPATCH(BlockAddress)
    SIMDGEN_DISPATCH(ConstantExpr)
    SIMDGEN_DISPATCH(ConstantArray)
    SIMDGEN_DISPATCH(ConstantStruct)
    SIMDGEN_DISPATCH(ConstantVector)
    SIMDGEN_DISPATCH(UndefValue)  // and poison
    SIMDGEN_DISPATCH(ConstantAggregateZero)
    SIMDGEN_DISPATCH(ConstantDataArray)
    SIMDGEN_DISPATCH(ConstantDataVector)
    SIMDGEN_DISPATCH(ConstantInt)
    SIMDGEN_DISPATCH(ConstantFP)
    SIMDGEN_DISPATCH(ConstantPointerNull)
    SIMDGEN_DISPATCH(ConstantTokenNone)
#undef SIMDGEN_DISPATCH
    return derived().visitConstant(C);
  }

#define SIMDGEN_DELEGATE(Class, Base) \
  Result visit##Class(const llvm::Class& C) { return derived().visit##Base(C); }
  SIMDGEN_DELEGATE(Function, GlobalValue)
  SIMDGEN_DELEGATE(GlobalAlias, GlobalValue)
  SIMDGEN_DELEGATE(GlobalIFunc, GlobalValue)
  SIMDGEN_DELEGATE(GlobalVariable, GlobalValue)
  SIMDGEN_DELEGATE(GlobalValue, Constant)
  SIMDGEN_DELEGATE(BlockAddress, Constant)
  SIMDGEN_DELEGATE(ConstantExpr, Constant)
  SIMDGEN_DELEGATE(ConstantArray, ConstantAggregate)
  SIMDGEN_DELEGATE(ConstantStruct, ConstantAggregate)
  SIMDGEN_DELEGATE(ConstantVector, ConstantAggregate)
  SIMDGEN_DELEGATE(ConstantAggregate, Constant)
  SIMDGEN_DELEGATE(ConstantDataArray, ConstantDataSequential)
  SIMDGEN_DELEGATE(ConstantDataVector, ConstantDataSequential)
  SIMDGEN_DELEGATE(ConstantDataSequential, ConstantData)
  SIMDGEN_DELEGATE(UndefValue, ConstantData)
  SIMDGEN_DELEGATE(ConstantAggregateZero, ConstantData)
  SIMDGEN_DELEGATE(ConstantInt, ConstantData)
  SIMDGEN_DELEGATE(ConstantFP, ConstantData)
  SIMDGEN_DELEGATE(ConstantPointerNull, ConstantData)
  SIMDGEN_DELEGATE(ConstantTokenNone, ConstantData)
  SIMDGEN_DELEGATE(ConstantData, Constant)
#undef SIMDGEN_DELEGATE

 protected:
  void traverseOperands(const llvm::Constant& C) {
    for (const llvm::Use& operand : C.operands()) visit(*llvm::cast<llvm::Constant>(operand));
  }
  // The elements of a data sequence are never aggregates.
  void traverseConstantDataSequential(const llvm::ConstantDataSequential& C) {
    SIMDGEN_ASSERT(!C.getElementType()->isAggregateType());
    for (unsigned i = 0, n = C.getNumElements(); i != n; ++i) visit(*C.getElementAsConstant(i));
  }

 private:
  Derived& derived() { return static_cast<Derived&>(*this); }
};

}  // namespace simdgen
