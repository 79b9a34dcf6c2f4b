// A function's signature under the QX calling rules.
#pragma once

#include "llvm/ADT/ArrayRef.h"
#include "llvm/ADT/SmallVector.h"
#include "simdgen/ILBuild/ILBasic.h"

namespace llvm {
class AttributeList;
class Function;
class FunctionType;
class Type;
}  // namespace llvm

namespace simdgen::ilgen {

class DataLayout;
class ILGenModule;
class TypeConverter;

// The attributes signext and zeroext choose the signedness of an integer, and widen nothing.
class FunctionInfo {
 public:
  enum ReturnKind { RK_Value, RK_Reference, RK_Void };
  enum PassKind { PK_Value, PK_Reference };

  FunctionInfo(ILGenModule& M, llvm::FunctionType& type, const llvm::AttributeList& attributes);
  FunctionInfo(TypeConverter& types, llvm::FunctionType& type, const llvm::AttributeList& attributes);

  // One for a scalar and two for a complex pair. Any other result is returned through memory.
  llvm::SmallVector<DataType, 2> getReturnValueDTypes() const;
  unsigned getNumReturnValues() const;
  bool hasReturnValue() const { return getNumReturnValues() != 0; }
  // Null for a function that returns nothing.
  const DataLayout* getReturnLayout() const { return RetLayout; }
  // Whether the argument is the hidden address of a result that is returned through memory.
  bool isReturnAreaArgument(unsigned ArgNo) const { return ArgNo == 0 && RetKind == RK_Reference; }

  unsigned getNumParameters() const { return ParamTypes.size(); }
  PassKind getParameterKind(unsigned ArgNo) const;
  bool isParameterByReference(unsigned ArgNo) const { return getParameterKind(ArgNo) == PK_Reference; }
  DataType getParameterDType(unsigned ArgNo) const;
  operand_type_code getParameterOperand(unsigned ArgNo) const { return getOperand(getParameterDType(ArgNo)); }
  bool isVarArg() const { return IsVarArg; }

  static PassKind getParameterPassKind(const DataLayout& layout);
  static PassKind getParameterPassKind(TypeConverter& types, llvm::Type* type);
  static DataType getParameterDataType(const DataLayout& layout);

 private:
  ReturnKind RetKind = RK_Void;
  const DataLayout* RetLayout = nullptr;
  llvm::SmallVector<PassKind, 8> ParamKinds;
  llvm::SmallVector<DataType, 8> ParamTypes;
  bool IsVarArg;
};

// A function that gets no IL: an intrinsic that is converted in line or ignored.
bool isIgnoredFunction(const llvm::Function& F);

}  // namespace simdgen::ilgen
