// A function's signature under the QX calling rules.
#pragma once

#include "simdgen/ILBuild/ILBasic.h"

namespace llvm {
class AttributeList;
class Function;
class FunctionType;
}  // namespace llvm

namespace simdgen::ilgen {

class ILGenModule;

class FunctionInfo {
 public:
  FunctionInfo(ILGenModule& M, llvm::FunctionType& type, const llvm::AttributeList& attributes);

  DataType getParameterDType(unsigned ArgNo) const;
  // Whether the argument is the hidden address of a result that is returned through memory.
  bool isReturnAreaArgument(unsigned ArgNo) const;
};

// An intrinsic that is expanded in line or dropped, and so needs no declaration.
bool isIgnoredFunction(const llvm::Function& F);

}  // namespace simdgen::ilgen
