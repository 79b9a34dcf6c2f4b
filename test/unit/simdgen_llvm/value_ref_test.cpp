/*
 * Checks the holders that carry back-end values, as a single scalar, the words of a wide integer
 * or the members of a record, and the map that finds such a holder by its LLVM value. The fixture
 * supplies layouts from a type converter whose default is unsigned. Tests fill the slots of a
 * holder and read them back through the typed class or its base ValueRef. Misuse is checked with
 * death tests, whose statement runs in a child process, so the objects here keep their state
 * afterwards.
 */
#include <gtest/gtest.h>

#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "ILGen/ValueRef.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/LLVMContext.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "with_controller.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;

namespace {

class Values : public WithModuleGeneratorTest {
 protected:
  Values() : WithModuleGeneratorTest(/*signedDefault=*/false) {}
  // Returns the converter's own layout by reference; the tests below compare layout addresses,
  // which a copy would break.
  const DataLayout& integer(unsigned width, bool isSigned) { return Types->getIntegerLayout(width, isSigned); }
};

TEST_F(Values, KindsAndTheWordsOfWideIntegers) {
  EXPECT_STREQ(ValueRef::getKindString(ValueRef::VRK_Unknown), "unknown");
  EXPECT_STREQ(ValueRef::getKindString(ValueRef::VRK_BigInt), "bigint");
  EXPECT_STREQ(ValueRef::getKindString(ValueRef::VRK_End), "end");
  EXPECT_DEATH(ValueRef::getKindString(5), "Internal error");

  const struct {
    unsigned width;
    bool isSigned;
    unsigned words, padding;
    // Words are 64 bits wide, so 96 bits take two words, and 2 * 64 - 96 = 32 bits are padding.
    // Only the unsigned case asks for zeros there; 128 and 192 bits fill their words and need
    // none.
    bool zeroPadding;
  } cases[] = {{128, false, 2, 0, false}, {96, false, 2, 32, true}, {96, true, 2, 32, false}, {192, false, 3, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    BigIntValue value(integer(c.width, c.isSigned));
    EXPECT_EQ(value.getNumWords(), c.words);
    EXPECT_EQ(value.getPaddingBits(), c.padding);
    EXPECT_EQ(value.needsZeroPadding(), c.zeroPadding);
    EXPECT_EQ(value.getSingleWidth(), 64 * c.words);
    // Layout members run opposite to elements: with three words, element 0 is described by member
    // 2.
    EXPECT_EQ(value.getLayoutIndex(0), c.words - 1);
  }
  // No layout is given here, so the width of 32 has to come from the type of the temporary itself.
  ScalarValue scalar(simdgen::GraphBuilder::createTemp(simdgen::DataType::signed32()));
  EXPECT_EQ(scalar.getWholeWidth(), 32u);
}

// Element slots: a scalar has element 0 only; a wide integer's element 0 is its most significant word, described by
// the last member of its layout, and its last word is the one that a narrowing cast reads.
TEST_F(Values, ElementSlotsAndTheirLayouts) {
  VALUE* temp = simdgen::GraphBuilder::createTemp(simdgen::DataType::signed32());
  ScalarValue scalar(temp);
  EXPECT_EQ(scalar.getElement(0), temp);
  EXPECT_EQ(scalar.getTopValue(), temp);
  EXPECT_DEATH(scalar.getElement(1), "Internal error");

  const DataLayout& layout = integer(128, false);
  BigIntValue wide(layout);
  // The slots start out null, while the layouts of the elements can already be asked for.
  EXPECT_EQ(wide.getElement(0), nullptr);
  EXPECT_EQ(&wide.getElementLayout(0), &layout.getCompositeElement(1));
  EXPECT_EQ(&wide.getElementLayout(1), &layout.getCompositeElement(0));
  // getElement hands out the slot itself, so this assignment stores into the wide integer. Slot 1
  // is the last of two and therefore the top value.
  wide.getElement(1) = temp;
  EXPECT_EQ(wide.getTopValue(), temp);
  EXPECT_DEATH(wide.getElement(2), "Internal error");
}

// A wide integer prints inside angle brackets, most significant word first, so that it is not taken for a record.
TEST_F(Values, TextsOfTheThreeShapes) {
  BigIntValue wide(integer(128, false));
  wide.setValue(0, constant::emitInteger(simdgen::makeUnsigned(64), 1));
  wide.setValue(1, constant::emitInteger(simdgen::makeUnsigned(64), 2));
  // The expected text is put together from the printed words, so the test fixes only brackets,
  // separator and order, not how a constant prints.
  const std::string high = simdgen::valueString(wide.getValue(0)), low = simdgen::valueString(wide.getValue(1));
  EXPECT_EQ(wide.getString(), "<{ " + high + ", " + low + " }>");
  EXPECT_EQ(wide.clone().getString(), wide.getString());
  ScalarValue scalar(wide.getValue(1));
  EXPECT_EQ(scalar.getString(), low);
}

// A value is moved, never copied: what it was moved from holds nothing, and a typed target takes only its own kind.
TEST_F(Values, MovesReleaseTheSourceAndClonesHaveSlotsOfTheirOwn) {
  // Needed before the death tests below, which match the wording of the failed check and not just
  // the general "Internal error".
  showInternalErrorMessages();
  const DataLayout& wideLayout = integer(96, false);
  BigIntValue wide(wideLayout);
  VALUE* high = constant::emitInteger(simdgen::makeUnsigned(64), 1);
  wide.setValues({high, constant::emitInteger(simdgen::makeUnsigned(64), 2)});
  EXPECT_EQ(&wide.getElementLayout(0), &wideLayout.getCompositeElement(1));
  // Moving into the base type carries the layout and both words along, and leaves the source
  // without a layout and with zero values.
  ValueRef moved = std::move(wide);
  EXPECT_EQ(moved.getLayout(), &wideLayout);
  EXPECT_EQ(moved.getValue(0), high);
  EXPECT_EQ(wide.getLayout(), nullptr);
  EXPECT_FALSE(wide.isMultiValue());
  EXPECT_EQ(wide.getNumValues(), 0u);

  ScalarValue scalar;
  EXPECT_EQ(scalar.getValue(), nullptr);
  scalar.setValue(high);
  EXPECT_EQ(scalar.getElement(0), high);
  EXPECT_DEATH(scalar.getElement(1), "i == 0");
  // The target's type decides what it accepts: a wide integer does not fit a scalar, and in the
  // next line a scalar does not fit a wide integer.
  EXPECT_DEATH(scalar = std::move(moved), "scalar");
  EXPECT_DEATH(BigIntValue{ValueRef(ScalarValue(high))}, "bigint");
  // A value of unknown kind can be constructed, but counting or cloning its values is fatal.
  EXPECT_DEATH(ValueRef(ValueRef::VRK_Unknown).getNumValues(), "Unknown value kind");
  EXPECT_DEATH(ValueRef(ValueRef::VRK_Unknown).clone(), "Unknown value kind");

  auto* pair = llvm::StructType::get(Context, {llvm::Type::getInt32Ty(Context), llvm::Type::getInt64Ty(Context)});
  CompositeValue record(Types->getLayout(pair));
  record.setValues({high, high});
  ValueRef copy = record.clone();
  // clone copies the slots but shares the values in them, so clearing a slot of the copy leaves
  // the record's slot alone.
  copy.getElement(1) = nullptr;
  EXPECT_EQ(record.getValue(1), high);
  simdgen::GraphBuilder graph;
  // cloneDeep also makes new values, which is why it takes a graph builder; each keeps its
  // member's type.
  ValueRef deep = record.cloneDeep(graph);
  EXPECT_NE(deep.getValue(0), high);
  EXPECT_EQ(simdgen::getValueDTYPE(deep.getValue(1)), record.getMemberDType(1));

  testing::internal::CaptureStderr();
  scalar.dump(2);
  // The argument 2 is the indentation of both lines. The scalar was built without a layout, hence
  // null, and it still holds the value set before the death tests.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "  layout: null\n  " + simdgen::valueString(high) + "\n");
}

TEST_F(Values, ResultsAreFoundByTheirLLVMValue) {
  // LLVM keeps one constant per type and number in a context, so 1, 2 and 3 give three distinct
  // keys.
  llvm::Value* first = llvm::ConstantInt::get(llvm::Type::getInt32Ty(Context), 1);
  llvm::Value* second = llvm::ConstantInt::get(llvm::Type::getInt32Ty(Context), 2);
  InstructionResults results;
  EXPECT_FALSE(results.hasResult(first));
  EXPECT_DEATH(results.getResult(first), "Internal error");

  VALUE* scalar = simdgen::GraphBuilder::createTemp(simdgen::DataType::signed32());
  results.addResult(first, ScalarValue(scalar));
  results.addResult(second, ValueRef::createTemps(integer(128, false)));
  EXPECT_EQ(results.at(first).getValue(), scalar);
  EXPECT_TRUE(llvm::isa<BigIntValue>(results.getResult(second)));
  EXPECT_EQ(results.getResult(second).getNumValues(), 2u);
  // A key takes one result; a second is fatal even when it holds the same value.
  EXPECT_DEATH(results.addResult(first, ScalarValue(scalar)), "Internal error");

  testing::internal::CaptureStderr();
  simdgen::debugEnabled = true;
  llvm::Value* third = llvm::ConstantInt::get(llvm::Type::getInt32Ty(Context), 3);
  results.addResult(third, ScalarValue(scalar));
  // The flag is global and has to be off again before other tests run.
  simdgen::debugEnabled = false;
  // Without the dump switched on, the debug flag alone prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
