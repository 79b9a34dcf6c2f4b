// The QX calling convention, as far as it differs from clang's default: every integer fills a 64-bit register, a wider
// one travels as a record does (an argument as the address of a copy, a result through a hidden pointer), complex
// values travel as their two parts, and a call without a prototype is variadic.
//
// clang describes a processor that it does not know by its DefaultABIInfo. That object classifies every function
// first; QXABIInfo then revises the answers for the types that the rules below name, and leaves the rest as
// DefaultABIInfo gave them. va_arg is DefaultABIInfo::EmitVAArg's, which reads by the default classification, so the
// reads of the types that these rules pass differently are rewritten before any other pass sees them (see
// variadic_complex.cpp).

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

  /// Runs on the answers of DefaultABIInfo::computeInfo.
  void computeInfo(CodeGen::CGFunctionInfo& function) const {
    classifyReturnType(function.getReturnType(), function.getReturnInfo());
    for (auto& argument : function.arguments()) classifyArgumentType(argument.type, argument.info);
  }

 private:
  void classifyReturnType(QualType type, ABIArgInfo& passing) const {
    if (type->isIntegerType() && isNarrow(type))
      passing = ABIArgInfo::getExtend(type);
    else if (type.getCanonicalType()->isAnyComplexType())
      passing = ABIArgInfo::getDirect();
    else if (isWideInteger(type))
      passing = ABIArgInfo::getIndirect(context.getTypeAlignInChars(type), /*ByVal=*/false);
  }

  void classifyArgumentType(QualType type, ABIArgInfo& passing) const {
    if (isIntegerKind(type.getCanonicalType()) && isNarrow(type))
      passing = ABIArgInfo::getExtend(type);
    else if (type.getCanonicalType()->isAnyComplexType())
      passing = ABIArgInfo::getDirect();
    else if (isWideInteger(type))
      passing = ABIArgInfo::getIndirect(context.getTypeAlignInChars(type), /*ByVal=*/true);
  }

  // The integers that an argument widens: the builtin ones, a complete enumeration that is not scoped, and _BitInt.
  static bool isIntegerKind(QualType canonical) {
    if (const auto* builtin = canonical->getAs<BuiltinType>()) return builtin->isInteger();
    if (const auto* enumeration = canonical->getAs<EnumType>())
      return enumeration->getDecl()->isComplete() && !enumeration->getDecl()->isScoped();
    return canonical->isBitIntType();
  }

  bool isNarrow(QualType type) const { return context.getTypeSize(type) < RegisterBits; }

  // The back end takes no integer wider than a register as a value; it takes records.
  bool isWideInteger(QualType type) const { return type->isIntegerType() && context.getTypeSize(type) > RegisterBits; }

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
