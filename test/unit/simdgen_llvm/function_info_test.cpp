#include <gtest/gtest.h>

#include <vector>

#include "with_controller.h"
#include "ILGen/GenFunc.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/Attributes.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;

namespace {

class Signature : public WithModuleGeneratorTest {
 protected:
  Signature() : WithModuleGeneratorTest(/*signedDefault=*/true) {}
  llvm::Type* i(unsigned width) { return llvm::IntegerType::get(Context, width); }
  llvm::Type* f32() { return llvm::Type::getFloatTy(Context); }
  llvm::Type* f64() { return llvm::Type::getDoubleTy(Context); }
  llvm::Type* record(llvm::ArrayRef<llvm::Type*> members) { return llvm::StructType::get(Context, members); }
  FunctionInfo info(llvm::Type* result, llvm::ArrayRef<llvm::Type*> params = {}, bool isVarArg = false,
                    llvm::AttributeList attributes = {}) {
    return FunctionInfo(*Types, *llvm::FunctionType::get(result, params, isVarArg), attributes);
  }
  static std::vector<DTYPE> resultTypes(const FunctionInfo& info) {
    const auto types = info.getReturnValueDTypes();
    return {types.begin(), types.end()};
  }
};

TEST_F(Signature, ResultsComeBackAsValuesOnlyForScalarsAndComplexPairs) {
  const FunctionInfo none = info(llvm::Type::getVoidTy(Context));
  EXPECT_EQ(none.getReturnLayout(), nullptr);
  EXPECT_FALSE(none.hasReturnValue());
  EXPECT_TRUE(resultTypes(none).empty());
  EXPECT_FALSE(none.isReturnAreaArgument(0));

  EXPECT_EQ(resultTypes(info(record({f32(), f32()}))), (std::vector<DTYPE>{DTYPE_F32, DTYPE_F32}));
  EXPECT_EQ(resultTypes(info(record({f64(), f32()}))), (std::vector<DTYPE>{DTYPE_F64, DTYPE_F32}));

  for (llvm::Type* result : {record({i(32), i(32)}), record({f32(), f32(), f32()}),
                             static_cast<llvm::Type*>(llvm::ArrayType::get(f32(), 2))}) {
    const FunctionInfo byMemory = info(result);
    EXPECT_FALSE(byMemory.hasReturnValue());
    EXPECT_TRUE(resultTypes(byMemory).empty());
    EXPECT_TRUE(byMemory.isReturnAreaArgument(0));
    EXPECT_FALSE(byMemory.isReturnAreaArgument(1));
  }
}

TEST_F(Signature, ExtensionAttributesChooseSignednessAndAggregatesPassAsPointers) {
  llvm::AttributeList attributes;
  attributes = attributes.addParamAttribute(Context, 0, llvm::Attribute::SExt);
  attributes = attributes.addParamAttribute(Context, 1, llvm::Attribute::ZExt);
  const FunctionInfo bytes = info(i(32), {i(8), i(8)}, false, attributes);
  EXPECT_EQ(resultTypes(bytes), std::vector<DTYPE>{DTYPE(Types->getLayout(i(32)).getScalarDataType())});
  EXPECT_EQ(bytes.getParameterKind(0), FunctionInfo::PK_Value);
  EXPECT_EQ(bytes.getParameterKind(1), FunctionInfo::PK_Value);
  EXPECT_EQ(bytes.getParameterDType(0), DTYPE_SI8);
  EXPECT_EQ(bytes.getParameterDType(1), DTYPE_I8);

  const FunctionInfo aggregates = info(llvm::Type::getVoidTy(Context),
                                       {record({i(32), i(32)}), llvm::ArrayType::get(i(32), 4)});
  EXPECT_TRUE(aggregates.isParameterByReference(0));
  EXPECT_EQ(aggregates.getParameterDType(0), DTYPE_P64);
  EXPECT_EQ(aggregates.getParameterKind(1), FunctionInfo::PK_Value);
  EXPECT_EQ(aggregates.getParameterDType(1), DTYPE_P64);

  const FunctionInfo variadic = info(i(32), {llvm::Type::getInt8PtrTy(Context)}, /*isVarArg=*/true);
  EXPECT_TRUE(variadic.isVarArg());
  EXPECT_EQ(variadic.getNumParameters(), 1u);
  EXPECT_EQ(variadic.getParameterDType(0), DTYPE_P64);

  showInternalErrorMessages();
  EXPECT_DEATH(variadic.getParameterDType(1), "ArgNo < ParamTypes.size\\(\\)");
  EXPECT_DEATH(variadic.getParameterKind(1), "ArgNo < ParamKinds.size\\(\\)");
}

}  // namespace
