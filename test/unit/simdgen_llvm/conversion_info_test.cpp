// The answers that the conversion gives the back end's type queries, row for row, on the LLVM types that each row
// tells apart.

#include <gtest/gtest.h>

#include "ILGen/ConversionInfo.h"
#include "ILGen/Type/SymbolInfo.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/Unsupported.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/Function.h"
#include "llvm/IR/LLVMContext.h"
#include "with_controller.h"

using namespace simdgen::ilgen;
using simdgen::EntityHandle;
using simdgen::ModuleGenInfo;

namespace {

class ModuleAnswers : public WithModuleGeneratorTest {
 protected:
  ModuleAnswers() : WithModuleGeneratorTest(/*signedDefault=*/true) {}
  void SetUp() override {
    WithModuleGeneratorTest::SetUp();
    Info = createModuleConvertInfo(*Generator);
  }
  TypeConverter& types() { return Generator->getTypeConverter(); }
  EntityHandle handle(llvm::Type* type) { return &types().getTypeInfoFor(type); }
  llvm::Type* i(unsigned width) { return llvm::IntegerType::get(Context, width); }

  // The answers come from the module generator's own converter.
  std::unique_ptr<ModuleGenInfo> Info;
};

// One row per type; each column is one yes-or-no query of the module. Arrays and records are told by the kind of
// the type symbol, the rest by the LLVM type.
TEST_F(ModuleAnswers, TypePredicatesRowForRow) {
  llvm::Type* record = llvm::StructType::get(Context, {i(32), i(8)});
  llvm::Type* function = llvm::FunctionType::get(i(32), false);
  const struct {
    const char* Name;
    llvm::Type* Type;
    bool Function, Integer, Character, Pointer, Array, Record;
  } rows[] = {
      // An i1 lies in a byte of its own and an i128 in words: their type symbols are records.
      {"i1", i(1), false, true, false, false, false, true},
      {"i8", i(8), false, true, true, false, false, false},
      {"i16", i(16), false, true, false, false, false, false},
      {"i128", i(128), false, true, false, false, false, true},
      {"double", llvm::Type::getDoubleTy(Context), false, false, false, false, false, false},
      {"i8*", llvm::Type::getInt8PtrTy(Context), false, false, false, true, false, false},
      {"[4 x i32]", llvm::ArrayType::get(i(32), 4), false, false, false, false, true, false},
      {"{i32, i8}", record, false, false, false, false, false, true},
      {"i32 ()*", function->getPointerTo(), false, false, false, true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const EntityHandle type = handle(row.Type);
    EXPECT_EQ(Info->skipTypeReferences(type), type);
    EXPECT_EQ(Info->isFunctionType(type), row.Function);
    EXPECT_EQ(Info->isIntegerType(type), row.Integer);
    EXPECT_EQ(Info->isCharacterType(type), row.Character);
    EXPECT_FALSE(Info->isComplextType(type));
    EXPECT_EQ(Info->isPointerType(type), row.Pointer);
    EXPECT_EQ(Info->isPtrOrRefType(type), row.Pointer);
    EXPECT_EQ(Info->isArrayType(type), row.Array);
    EXPECT_EQ(Info->isClassStructUnionType(type), row.Record);
    EXPECT_FALSE(Info->isPointerPointingScalar(type));
    if (row.Pointer) EXPECT_FALSE(Info->isVoidStarType(type));
  }
  EXPECT_DEATH(Info->isVLAType(handle(i(32))), "Internal error");
}

// The queries that lead from one type to another, and the comparisons.
TEST_F(ModuleAnswers, TypeStepsAndComparisons) {
  llvm::Type* inner = llvm::ArrayType::get(i(16), 3);
  llvm::Type* nest = llvm::ArrayType::get(inner, 2);
  EXPECT_EQ(Info->arrayElementType(handle(nest)), handle(inner));
  EXPECT_EQ(Info->underlyingArrayElementType(handle(nest)), handle(i(16)));
  EXPECT_EQ(Info->underlyingArrayElementType(handle(i(32))), handle(i(32)));
  EXPECT_EQ(Info->typePointedTo(handle(i(32)->getPointerTo())), handle(i(32)));

  EXPECT_TRUE(Info->identicalTypes(handle(i(32)), handle(i(32))));
  EXPECT_FALSE(Info->identicalTypes(handle(i(32)), handle(i(64))));
  EXPECT_TRUE(Info->identicalTypesIgnoringQualifiers(handle(i(32)), handle(i(32))));
  EXPECT_TRUE(Info->integralTypesTheSameExceptForSignedness(handle(i(32)), handle(i(32))));
  EXPECT_FALSE(Info->integralTypesTheSameExceptForSignedness(handle(i(32)), handle(i(64))));

  // A data type leads to the handle of its own type symbol, for each signedness and for floating types.
  for (const simdgen::DataType type :
       {simdgen::makeSigned(32), simdgen::makeUnsigned(32), simdgen::makeSigned(64), simdgen::makeFloat(64)}) {
    const EntityHandle answer = Info->getTypeDType(type);
    EXPECT_EQ(answer->getCorrepondSymbol(), types().getDataTypeSymbol(type));
    EXPECT_EQ(Info->getVarType(answer), types().getDataTypeSymbol(type));
  }
  EXPECT_DEATH(Info->getVarVariable(handle(i(32))), "Internal error");
  EXPECT_DEATH(Info->getVarField(handle(i(32))), "Internal error");
}

// The report of input that the conversion refuses: its header, the reason on a line of its own when there is one, then
// the value as LLVM prints it: a constant whole, a named value by its name, an unnamed one by its number; a type whole.
TEST_F(ModuleAnswers, RefusedInputIsPrintedAsLLVMWritesIt) {
  llvm::Function* f = llvm::Function::Create(llvm::FunctionType::get(i(32), {i(32), i(64)}, false),
                                             llvm::GlobalValue::ExternalLinkage, "f", *Module);
  f->getArg(1)->setName("count");
  const llvm::Value& unnamed = *f->getArg(0);
  EXPECT_DEATH(reportUnsupportedValue(unnamed), "Unsupported llvm-ir is found!\n%0\n");
  EXPECT_DEATH(reportUnsupportedValue(unnamed, "Argument type is not supported."),
               "Unsupported llvm-ir is found!\nArgument type is not supported.\n%0\n");
  EXPECT_DEATH(reportUnsupportedValue(*f->getArg(1)), "Unsupported llvm-ir is found!\ncount\n");
  EXPECT_DEATH(reportUnsupportedValue(*llvm::ConstantInt::get(i(16), 7)), "Unsupported llvm-ir is found!\ni16 7\n");
  EXPECT_DEATH(
      reportUnsupportedType(*llvm::StructType::get(Context, {i(32), i(8)}), "Return value type is not supported."),
      "Unsupported llvm-ir is found!\nReturn value type is not supported.\n\\{ i32, i8 \\}\n");
}

}  // namespace
