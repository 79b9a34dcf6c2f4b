#include "ILGen/GenFunc.h"

#include "ILGen/GenIntrinsic.h"
#include "ILGen/ILGenModule.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/DerivedTypes.h"
#include "simdgen/Backend/Error.h"

namespace simdgen::ilgen {

static const DataLayout& getPassedLayout(TypeConverter& types, llvm::Type* type, llvm::AttributeSet attributes) {
  if (attributes.hasAttribute(llvm::Attribute::SExt)) return types.getLayout(type, /*isSigned=*/true);
  if (attributes.hasAttribute(llvm::Attribute::ZExt)) return types.getLayout(type, /*isSigned=*/false);
  return types.getLayout(type);
}

static bool isComplex(const DataLayout& layout) {
  return layout.isComposite() && layout.getNumElements() == 2 && layout.getCompositeElement(0).isScalarFloat() &&
         layout.getCompositeElement(1).isScalarFloat();
}

FunctionInfo::FunctionInfo(ILGenModule& M, llvm::FunctionType& type, const llvm::AttributeList& attributes)
    : IsVarArg(type.isVarArg()) {
  TypeConverter& types = M.getTypeConverter();
  if (!type.getReturnType()->isVoidTy()) {
    const DataLayout& result = getPassedLayout(types, type.getReturnType(), attributes.getRetAttrs());
    if (result.isScalar())
      RetTypes = {result.getScalarDataType()};
    else if (isComplex(result))
      RetTypes = {result.getCompositeElement(0).getScalarDataType(), result.getCompositeElement(1).getScalarDataType()};
    RetKind = hasReturnValue() ? RK_Value : RK_Reference;
  }
  for (unsigned i = 0; i != type.getNumParams(); ++i) {
    const DataLayout& layout = getPassedLayout(types, type.getParamType(i), attributes.getParamAttrs(i));
    ParamKinds.push_back(getParameterPassKind(layout));
    ParamTypes.push_back(getParameterDataType(layout));
  }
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
  return layout.isComposite() ? PK_Reference : PK_Value;
}

DataType FunctionInfo::getParameterDataType(const DataLayout& layout) {
  return layout.isScalar() ? layout.getScalarDataType() : makePointer();
}

bool isIgnoredFunction(const llvm::Function& F) { return needsNoDeclaration(F); }

}  // namespace simdgen::ilgen
