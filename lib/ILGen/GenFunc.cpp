/*
 * Works out from an LLVM function type and its attributes how the result and the parameters travel
 * between caller and callee. The constructor classifies everything once, and the queries only read
 * what it stored. The result's layout is kept as a pointer to what the type converter returned, so
 * that layout must outlive the object.
 */
#include "ILGen/GenFunc.h"

#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/Backend/Error.h"

namespace simdgen::ilgen {

// A zeroext i32 gets the unsigned layout of i32; with neither attribute the converter's own choice
// of signedness holds.
static const DataLayout& getPassedLayout(TypeConverter& types, llvm::Type* type, llvm::AttributeSet attributes) {
  if (attributes.hasAttribute(llvm::Attribute::SExt)) return types.getLayout(type, /*isSigned=*/true);
  if (attributes.hasAttribute(llvm::Attribute::ZExt)) return types.getLayout(type, /*isSigned=*/false);
  return types.getLayout(type);
}

// The two floating-point types are not compared, so { float, double } qualifies as well, and
// getReturnValueDTypes reads each element's type separately.
static bool isComplex(const DataLayout& layout) {
  return layout.isComposite() && layout.getNumElements() == 2 && layout.getCompositeElement(0).isScalarFloat() &&
         layout.getCompositeElement(1).isScalarFloat();
}

FunctionInfo::FunctionInfo(ILGenModule& M, llvm::FunctionType& type, const llvm::AttributeList& attributes)
    : FunctionInfo(M.getTypeConverter(), type, attributes) {}

FunctionInfo::FunctionInfo(TypeConverter& types, llvm::FunctionType& type, const llvm::AttributeList& attributes)
    : IsVarArg(type.isVarArg()) {
  if (!type.getReturnType()->isVoidTy()) {
    RetLayout = &getPassedLayout(types, type.getReturnType(), attributes.getRetAttrs());
    // { double, double } comes back as two values, but a struct of three doubles goes through
    // memory.
    RetKind = RetLayout->isScalar() || isComplex(*RetLayout) ? RK_Value : RK_Reference;
  }
  for (unsigned i = 0; i != type.getNumParams(); ++i) {
    // Signedness chooses the type a parameter is passed as, never how it is passed.
    ParamKinds.push_back(getParameterPassKind(types, type.getParamType(i)));
    ParamTypes.push_back(getParameterDataType(getPassedLayout(types, type.getParamType(i), attributes.getParamAttrs(i))));
  }
}

// Must agree with the length of getReturnValueDTypes. A result returned through memory counts as
// 0, so hasReturnValue is false for it as it is for void, and getReturnLayout tells the two apart.
unsigned FunctionInfo::getNumReturnValues() const {
  if (RetKind == RK_Void) return 0;
  if (RetKind == RK_Value) {
    if (RetLayout->isScalar()) return 1;
    SIMDGEN_ASSERT_AS(isComplex(*RetLayout), "isComplex(RetLayout)");
    return 2;
  }
  SIMDGEN_ASSERT(RetKind == RK_Reference);
  return 0;
}

llvm::SmallVector<DataType, 2> FunctionInfo::getReturnValueDTypes() const {
  if (RetKind != RK_Value) return {};
  if (RetLayout->isScalar()) return {RetLayout->getScalarDataType()};
  if (!isComplex(*RetLayout)) SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
  return {RetLayout->getCompositeElement(0).getScalarDataType(), RetLayout->getCompositeElement(1).getScalarDataType()};
}

FunctionInfo::PassKind FunctionInfo::getParameterKind(unsigned ArgNo) const {
  SIMDGEN_ASSERT(ArgNo < ParamKinds.size());
  return ParamKinds[ArgNo];
}

DataType FunctionInfo::getParameterDType(unsigned ArgNo) const {
  SIMDGEN_ASSERT(ArgNo < ParamTypes.size());
  return ParamTypes[ArgNo];
}

FunctionInfo::PassKind FunctionInfo::getParameterPassKind(const DataLayout& layout) {
  switch (layout.getKind()) {
    case DataLayout::DLK_Scalar:
    case DataLayout::DLK_Sequence: return PK_Value;
    case DataLayout::DLK_Composite: return PK_Reference;
  }
  SIMDGEN_INTERNAL_ERROR("Unavailable situation found!!");
}

FunctionInfo::PassKind FunctionInfo::getParameterPassKind(TypeConverter& types, llvm::Type* type) {
  return getParameterPassKind(types.getLayout(type));
}

// A sequence is classed as PK_Value, yet like a composite it has a pointer as its type here.
DataType FunctionInfo::getParameterDataType(const DataLayout& layout) {
  return layout.isScalar() ? layout.getScalarDataType() : makePointer();
}

bool isIgnoredFunction(const llvm::Function& F) { return needsNoDeclaration(F); }

}  // namespace simdgen::ilgen
