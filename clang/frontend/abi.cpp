// The QX calling convention, as far as it differs from clang's default: every integer fills a 64-bit register, a wider
// one travels as a record does (an argument as the address of a copy, a result through a hidden pointer), complex
// values travel as their two parts, and a call without a prototype is variadic.

#include "frontend/abi.h"

#include "clang/AST/ASTContext.h"
#include "clang/CodeGen/CGFunctionInfo.h"
#include "internals.h"

namespace clang {
namespace {

using CodeGen::ABIArgInfo;

constexpr unsigned RegisterBits = 64;

class QXABIInfo {
 public:
  explicit QXABIInfo(const ASTContext& context) : context(context) {}

  void computeInfo(CodeGen::CGFunctionInfo& function) const {
    classify(function.getReturnType(), function.getReturnInfo(), /*isResult=*/true);
    for (auto& argument : function.arguments()) classify(argument.type, argument.info);
  }

 private:
  void classify(QualType type, ABIArgInfo& passing, bool isResult = false) const {
    if (type->isIntegerType() && context.getTypeSize(type) < RegisterBits)
      passing = ABIArgInfo::getExtend(type);
    else if (type->isIntegerType() && context.getTypeSize(type) > RegisterBits)
      passing = ABIArgInfo::getIndirect(context.getTypeAlignInChars(type), /*ByVal=*/!isResult);
    else if (type->isAnyComplexType())
      passing = ABIArgInfo::getDirect();
  }

  const ASTContext& context;
};

class QXTargetCodeGenInfo final : public internals::ABIOverrides {
  void computeInfo(const ASTContext& context, CodeGen::CGFunctionInfo& function) const override {
    QXABIInfo(context).computeInfo(function);
  }
  bool isNoProtoCallVariadic() const override { return true; }
};

}  // namespace

void useQXABI(CodeGenerator& generator) {
  static const QXTargetCodeGenInfo abi;
  internals::overrideABI(generator, abi);
}

}  // namespace clang
