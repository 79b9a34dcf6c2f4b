#include <gtest/gtest.h>

#include "with_controller.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "llvm/Support/CommandLine.h"

using namespace simdgen::ilgen;

namespace {

// The texts of internal errors are shown with the stack trace.
void showInternalTexts() {
  auto& options = llvm::cl::getRegisteredOptions();
  static_cast<llvm::cl::opt<bool>*>(options["dump-err-stack-trace"])->setValue(true);
}

class Converter : public WithControllerTest {
 protected:
  llvm::Type* i(unsigned width) { return llvm::IntegerType::get(Context, width); }
  const ScalarLayout& scalar(llvm::Type* type, bool isSigned) {
    return llvm::cast<ScalarLayout>(Types.getLayout(type, isSigned));
  }

  llvm::LLVMContext Context;
  const llvm::DataLayout Target{"e-m:e-i64:64-n32:64-S128"};
  TypeConverter Types{Context, Target, /*signedDefault=*/false};
};

TEST(IntegerWidths, PromoteAndDivide) {
  const struct { unsigned Width, Promoted, Piece; } rows[] = {
      {1, 8, 0},    {7, 8, 0},    {8, 8, 8},    {9, 16, 8},   {16, 16, 16}, {24, 32, 16},  {33, 64, 32},
      {40, 64, 32}, {48, 64, 32}, {56, 64, 32}, {64, 64, 64}, {72, 0, 64},  {128, 0, 64},
  };
  for (const auto& row : rows) {
    if (row.Promoted) EXPECT_EQ(promoteIntegerWidth(row.Width), row.Promoted) << row.Width;
    if (row.Piece) EXPECT_EQ(getDivideWidth(row.Width), row.Piece) << row.Width;
  }
  showInternalTexts();
  EXPECT_DEATH(promoteIntegerWidth(65), "Bitwidth for integer is over 64 bit");
  EXPECT_DEATH(getDivideWidth(7), "Width cannot be divided into the orx data types");
}

// Two tables of integers, one per signedness; i1 is the signed 32-bit integer whichever is asked for.
TEST_F(Converter, SignednessTables) {
  const DataLayout& plain = Types.getLayout(i(32));
  EXPECT_EQ(&plain, &Types.getLayout(i(32), false));
  EXPECT_EQ(Types.getSymbolFor(plain), Types.getSymbolForType(i(32)));
  const ScalarLayout& sign = scalar(i(32), true);
  EXPECT_NE(&sign, &plain);
  EXPECT_NE(Types.getSymbolFor(sign), Types.getSymbolFor(plain));
  EXPECT_EQ(sign.getDataType(), simdgen::makeSigned(32));
  EXPECT_EQ(llvm::cast<ScalarLayout>(plain).getDataType(), simdgen::makeUnsigned(32));

  EXPECT_EQ(&scalar(i(1), true), &scalar(i(1), false));
  EXPECT_EQ(scalar(i(1), false).getDataType(), simdgen::makeSigned(32));
  EXPECT_EQ(scalar(i(7), true).getDataType(), simdgen::makeSigned(8));
  EXPECT_EQ(scalar(i(33), false).getDataType(), simdgen::makeUnsigned(64));
  EXPECT_EQ(Types.getDataTypeSymbol(simdgen::makeSigned(32)), Types.getSymbolFor(sign));
  EXPECT_EQ(Types.getDataTypeSymbol(simdgen::makePointer()), Types.getSymbolFor(Types.getVoidPointerLayout()));
  EXPECT_EQ(&Types.getBoolLayout(), &scalar(i(1), true));
  EXPECT_EQ(&Types.getInt64Layout(), &scalar(i(64), true));

  // Members take the default signedness whatever the outer request.
  const auto& members = llvm::cast<CompositeLayout>(Types.getLayout(llvm::StructType::get(Context, llvm::ArrayRef<llvm::Type*>{i(32)}), true));
  EXPECT_EQ(&members.getElement(0), &plain);
}

// A wide integer is packed pieces; only the top one carries the sign.
TEST_F(Converter, WideIntegers) {
  const auto& wide = llvm::cast<CompositeLayout>(Types.getLayout(i(128), true));
  EXPECT_TRUE(wide.isPacked());
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(&wide.getElement(0), &Types.getIntegerLayout(64, false));
  EXPECT_EQ(&wide.getElement(1), &Types.getIntegerLayout(64, true));
  const auto& plain = llvm::cast<CompositeLayout>(Types.getLayout(i(128), false));
  EXPECT_NE(&plain, &wide);
  EXPECT_EQ(&plain.getElement(1), &Types.getIntegerLayout(64, false));
  EXPECT_EQ(wide.getByteWidth(), 16u);
  EXPECT_DEATH(Types.getLayout(i(65)), "Unsupported llvm-ir is found!\n(.*\n)*i65");
}

TEST_F(Converter, RecursionAndRefusals) {
  auto* node = llvm::StructType::create(Context, "node");
  llvm::Type* link = node->getPointerTo();
  node->setBody({i(32), link});
  const auto& record = llvm::cast<CompositeLayout>(Types.getLayout(node));
  EXPECT_EQ(llvm::cast<PointerLayout>(record.getElement(1)).getPointedLayout(), &record);
  EXPECT_EQ(&Types.getLayout(link), &record.getElement(1));

  auto* function = llvm::FunctionType::get(i(32), {i(32)}, false);
  const auto& code = llvm::cast<PointerLayout>(Types.getLayout(function->getPointerTo()));
  EXPECT_EQ(code.getPointedLayout(), &Types.getLayout(function));
  EXPECT_TRUE(llvm::cast<PointerLayout>(Types.getLayout(function)).isFunction());

  const auto& empty = llvm::cast<SequenceLayout>(Types.getLayout(llvm::ArrayType::get(i(32), 0)));
  EXPECT_EQ(constant::getAsInteger(empty.getLowerBound()), 0);
  EXPECT_EQ(constant::getAsInteger(empty.getUpperBound()), -1);

  EXPECT_EQ(&Types.getTypeInfoFor(llvm::Type::getVoidTy(Context)), &Types.getTypeInfoFor(llvm::Type::getVoidTy(Context)));
  showInternalTexts();
  auto* vector = llvm::FixedVectorType::get(i(32), 4);
  EXPECT_DEATH(Types.getLayout(llvm::StructType::get(Context, llvm::ArrayRef<llvm::Type*>{vector})), "Unavailable situation found!!");
  EXPECT_DEATH(Types.getLayout(llvm::Type::getX86_FP80Ty(Context)), "Unknown floating point type found.");
  EXPECT_DEATH(Types.getDataTypeSymbol(simdgen::DataType()), "ty.isScalar()");
}

}  // namespace
