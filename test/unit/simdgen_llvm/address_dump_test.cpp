#include <gtest/gtest.h>

#include <regex>

#include "with_controller.h"
#include "ILGen/Address/Address.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/ADT/Optional.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "simdgen/ILBuild/SymbolGen.h"

using namespace simdgen::ilgen;
using simdgen::DataType;
using simdgen::getRecordChild;
using simdgen::GraphBuilder;
using simdgen::isConstantValue;

namespace {

// Layouts make their type symbols at module level, through the controller.
class AddressDump : public WithModuleGeneratorTest {
 protected:
  AddressDump() : WithModuleGeneratorTest(/*signedDefault=*/true) {}
};

// The dumps show object addresses, which differ from run to run.
std::string withoutAddresses(const std::string& text) { return std::regex_replace(text, std::regex("0x[0-9a-f]+"), "@"); }

template <typename Dump>
std::string dumped(Dump dump) {
  testing::internal::CaptureStderr();
  dump();
  return withoutAddresses(testing::internal::GetCapturedStderr());
}

TEST_F(AddressDump, ShowsKindSymbolValueAndEachOffset) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  llvm::Type* pair = llvm::StructType::get(context, {llvm::Type::getInt32Ty(context), llvm::Type::getInt64Ty(context)});
  const DataLayout& pointer = types.getPointerLayoutTo(pair);
  VALUE* value = GraphBuilder::createTemp(DTYPE_I64);

  EXPECT_EQ(withoutAddresses(Address::createDynamic(nullptr).getString()), "dynamic var(null)");
  EXPECT_EQ(withoutAddresses(Address::create(nullptr, value, /*dynamic=*/false).getString()), "static var(null), val(@)");
  EXPECT_EQ(withoutAddresses(Address::createFunction(nullptr, value).getString()), "func(null), val(@)");

  const Address base = Address::createDynamic(nullptr);
  AddressIndicator indicator(base, pointer);
  AddressOffset offset(pointer);
  const std::string bare = withoutAddresses(offset.getString());
  EXPECT_EQ(bare, withoutAddresses(pointer.getString()));
  offset.addIndex(constant::emitSigned64(0));
  offset.addIndex(constant::emitSigned64(0));
  const std::string indexed = withoutAddresses(offset.getString());
  EXPECT_EQ(indexed, bare + ", idx(0=@(SI64)), idx(0=@(SI64)) ");
  indicator.addOffset(offset);

  EXPECT_EQ(dumped([&] { Address::createDynamic(nullptr).dump(2); }), "  address(@): dynamic var(null)\n");
  EXPECT_EQ(dumped([&] { offset.dump(1); }), " offset(@):  layout: " + bare + "\n" + indexed + "\n");
  EXPECT_EQ(dumped([&] { indicator.dump(); }),
            "indicator(@): 2 offsets\n  base: dynamic var(null)\n  offset0: " + bare + "\n  offset1: " + indexed + "\n");
}

// An indicator made for a variable owns its address, and so does each copy of it, with a base of its own that lives
// as long as the copy; an indicator over a registered address only refers to it.
TEST_F(AddressDump, AnIndicatorOwnsOnlyTheAddressMadeForIt) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  const DataLayout& pointer = types.getPointerLayoutTo(llvm::Type::getInt32Ty(context));
  VALUE* value = GraphBuilder::createTemp(DTYPE_I64);

  const Address registered = Address::createDynamic(nullptr);
  const AddressIndicator borrowing = *makeAddressIndicator(registered, pointer);
  EXPECT_FALSE(borrowing.ownsBase());
  EXPECT_EQ(&borrowing.getBase(), &registered);
  EXPECT_EQ(&AddressIndicator(borrowing).getBase(), &registered);

  AddressIndicatorPtr owning = makeAddressIndicatorFor(nullptr, value, pointer, /*dynamic=*/false);
  EXPECT_TRUE(owning->ownsBase());
  const AddressIndicator copy = *owning;
  AddressIndicator moved = std::move(*owning);
  owning.reset();
  EXPECT_TRUE(copy.ownsBase());
  EXPECT_NE(&copy.getBase(), &moved.getBase());
  for (const AddressIndicator* indicator : {&copy, static_cast<const AddressIndicator*>(&moved)}) {
    EXPECT_TRUE(indicator->getBase().isStatic());
    EXPECT_EQ(indicator->getBase().getAddressValue(), value);
  }
  moved = borrowing;
  EXPECT_FALSE(moved.ownsBase());
  EXPECT_TRUE(makeDynamicAddressIndicator(nullptr, value, pointer)->getBase().isDynamic());
}

// A factory makes one step without an index, which indicates the pointer itself; ensureIndex gives it the index 0 of
// the pointer's index type once, so that it indicates the pointee. A second step that does not start where the first
// ended cannot be resolved.
TEST_F(AddressDump, EnsureIndexMakesABareStepIndicateThePointee) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  const DataLayout& pointer = types.getPointerLayoutTo(i32);
  const Address registered = Address::createDynamic(nullptr);

  AddressIndicatorPtr indicator = makeAddressIndicator(registered, pointer);
  EXPECT_FALSE(indicator->hasIndex());
  EXPECT_EQ(&indicator->getIndicatedLayout(), &pointer);
  indicator->ensureIndex();
  ASSERT_EQ(indicator->getLastIndexes().size(), 1u);
  EXPECT_TRUE(isConstantValue(indicator->getLastIndexes()[0]));
  EXPECT_EQ(constant::getAsInteger(indicator->getLastIndexes()[0]), 0);
  EXPECT_EQ(GraphBuilder::getValueDType(indicator->getLastIndexes()[0]), DataType::signed64());
  EXPECT_EQ(&indicator->getIndicatedLayout(), pointer.getPointeeLayout());
  indicator->ensureIndex();
  EXPECT_EQ(indicator->getLastIndexes().size(), 1u);

  // The index goes to the last step, and only when no step has one.
  AddressIndicatorPtr chained = makeDynamicAddressIndicator(nullptr, nullptr, pointer);
  chained->addOffset(AddressOffset(types.getPointerLayoutTo(llvm::Type::getInt8Ty(context))));
  EXPECT_FALSE(chained->isResolvable());
  EXPECT_DEATH(chained->getIndicatedLayout(), "Internal error");
  chained->ensureIndex();
  EXPECT_TRUE(chained->getAddressOffset(1).hasIndex());
  EXPECT_FALSE(chained->getAddressOffset(0).hasIndex());
}

// s of {i32, [4 x {i16, i16}]} with the indexes 0, 1, 2, 1: the pointer step and the array step leave the symbol where
// it is, and each member step takes the member.
TEST_F(AddressDump, SymbolWalkTakesMembersAndStaysOnArrays) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  llvm::Type* i16 = llvm::Type::getInt16Ty(context);
  llvm::Type* pair = llvm::StructType::get(context, {i16, i16});
  llvm::Type* outer = llvm::StructType::get(context, {llvm::Type::getInt32Ty(context), llvm::ArrayType::get(pair, 4)});
  const DataLayout& pointer = types.getPointerLayoutTo(outer);
  VAR* s = types.getSymbolForType(outer);

  AddressOffset offset(pointer);
  for (int64_t index : {0, 1, 2}) offset.addIndex(constant::emitSigned64(index));
  offset.addIndex(constant::emitSigned32(1));
  const TypeSymbolResolve resolve(types);
  VAR* array = getRecordChild(s, 1);
  EXPECT_EQ(offset.getIndicatedSymbol(s, resolve), getRecordChild(array, 1));
  offset.popIndex();
  EXPECT_EQ(offset.getNumIndexes(), 3u);
  EXPECT_EQ(offset.getIndicatedSymbol(s, resolve), array);
  struct Bare : SymbolResolveAdaptor {};
  EXPECT_DEATH(Bare().getElement(pointer, s, nullptr, 0), "Internal error");
}

// Only steps along a sequence, and a pointer step that is not over zero, are array steps; a member is reached through
// its symbol.
TEST_F(AddressDump, ArrayStepsAreTheSequenceAndNonZeroPointerSteps) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  llvm::Type* grid = llvm::ArrayType::get(llvm::ArrayType::get(i32, 20), 10);
  llvm::Type* record = llvm::StructType::get(context, {i32, llvm::ArrayType::get(llvm::Type::getInt16Ty(context), 4)});
  VALUE* i = GraphBuilder::createTemp(DTYPE_SI64);
  auto offset = [&](llvm::Type* pointee, std::initializer_list<VALUE*> indexes) {
    AddressOffset result(types.getPointerLayoutTo(pointee));
    for (VALUE* index : indexes) result.addIndex(index);
    return result;
  };
  VALUE *zero = constant::emitSigned64(0), *one = constant::emitSigned32(1), *two = constant::emitSigned64(2);
  EXPECT_TRUE(offset(grid, {zero, i, i}).hasArrayIndication());
  EXPECT_TRUE(offset(i32, {i}).hasArrayIndication());
  EXPECT_FALSE(offset(i32, {zero}).hasArrayIndication());
  EXPECT_TRUE(offset(grid, {i}).hasArrayIndication());  // a step over whole arrays
  EXPECT_TRUE(offset(record, {zero, one, two}).hasArrayIndication());
  EXPECT_FALSE(offset(record, {zero, one}).hasArrayIndication());
}

}  // namespace

namespace {

// A pointer step counts whole pointees, an array step its elements, and a member step adds the member's place.
TEST_F(AddressDump, OffsetBytesCountEveryStep) {
  llvm::LLVMContext& context = Context;
  TypeConverter& types = *Types;
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  llvm::Type* record = llvm::StructType::get(context, {i32, llvm::Type::getInt64Ty(context)});
  const struct {
    llvm::Type* pointee;
    std::vector<int64_t> indexes;
    int64_t bytes;
  } cases[] = {
      {llvm::ArrayType::get(i32, 4), {2, 1}, 2 * 16 + 1 * 4},
      {llvm::ArrayType::get(i32, 4), {-1, 3}, -16 + 3 * 4},
      {record, {1, 1}, 16 + 8},
      {record, {0, 0}, 0},
      {i32, {5}, 20},
      {i32, {}, 0},
  };
  for (const auto& c : cases) {
    AddressOffset offset(types.getPointerLayoutTo(c.pointee));
    for (size_t i = 0; i != c.indexes.size(); ++i)
      offset.addIndex(c.pointee->isStructTy() && i != 0 ? constant::emitSigned32(c.indexes[i])
                                                        : constant::emitSigned64(c.indexes[i]));
    VALUE* bytes = offset.emitOffsetBytes(DataType::signed64());
    EXPECT_EQ(bytes->dtype, DTYPE_SI64);
    EXPECT_EQ(constant::getAsInteger(bytes), c.bytes) << c.bytes;
  }
  AddressOffset variable(types.getPointerLayoutTo(i32));
  variable.addIndex(GraphBuilder::createTemp(DTYPE_SI64));
  EXPECT_EXIT(variable.emitOffsetBytes(DataType::signed64()), testing::ExitedWithCode(1), "Internal error");
}

}  // namespace
