/*
 * Checks the memory layouts that the type converter derives from LLVM types: offsets, sizes,
 * alignments, bounds and printed forms. Most tests build an LLVM type through the fixture, ask the
 * converter for its layout and compare the numbers; the set-once checks construct layouts by hand
 * instead. Walks over nested layouts are recorded as parent and child addresses, so those
 * comparisons depend on the converter returning the same layout object for the same type.
 */
#include <gtest/gtest.h>

#include <regex>

#include "with_controller.h"
#include "ILGen/Constant/GenConstant.h"
#include "ILGen/Type/TypeConverter.h"
#include "llvm/IR/DataLayout.h"
#include "llvm/IR/DerivedTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "internal_errors.h"

using namespace simdgen::ilgen;

namespace {

class Layouts : public WithModuleGeneratorTest {
 protected:
  Layouts() : WithModuleGeneratorTest(/*signedDefault=*/true) {}
  llvm::Type* i(unsigned width) { return llvm::IntegerType::get(Context, width); }
  llvm::Type* record(llvm::ArrayRef<llvm::Type*> members, bool packed = false) {
    return llvm::StructType::get(Context, members, packed);
  }
  llvm::Type* array(llvm::Type* element, uint64_t n) { return llvm::ArrayType::get(element, n); }
  const DataLayout& layout(llvm::Type* type) { return Types->getLayout(type); }
  // The loop includes the index one past the last member, whose offset is the end of the
  // composite. A record of three members therefore gives four numbers.
  std::vector<int64_t> offsets(const DataLayout& composite) {
    std::vector<int64_t> result;
    for (unsigned k = 0; k <= composite.getNumElements(); ++k) result.push_back(composite.getOffset(k));
    return result;
  }
};

using Steps = std::vector<std::pair<const DataLayout*, const DataLayout*>>;

// Records each step of a walk as (parent, child).
struct Recorder {
  Steps Seen;
  bool preVisitLayout(const DataLayout&, VALUE*, unsigned) { return true; }
  // Addresses are stored, not copies, so a test can check that a step reached the very layout the
  // converter holds.
  void postVisitLayout(const DataLayout& parent, const DataLayout* child, VALUE*, unsigned) {
    Seen.push_back({&parent, child});
  }
};

// Turns each index into a signed 64-bit constant, as the walker takes values and not plain
// numbers, and returns the steps in the order they were reported.
Steps walked(const DataLayout& start, std::vector<int64_t> indexes) {
  std::vector<VALUE*> values;
  for (int64_t index : indexes) values.push_back(constant::emitSigned64(index));
  Recorder recorder;
  LayoutWalker<Recorder>(recorder, values).walk(start);
  return recorder.Seen;
}

// Each member starts at a multiple of its alignment, and the end at a multiple of the widest member's.
TEST_F(Layouts, CompositesFollowTheRulesOfC) {
  struct Case {
    std::vector<unsigned> widths;
    bool packed;
    std::vector<int64_t> offsets;  // of each member, then of the end
    uint32_t align;
  };
  // In the first row i8 takes byte 0, i32 moves up to 4 and i16 follows at 8, ending at 10; the
  // widest alignment, 4, rounds the end to 12. Packed, the same members touch each other and end
  // at 7.
  const Case cases[] = {
      {{8, 32, 16}, false, {0, 4, 8, 12}, 4},
      {{8, 32, 16}, true, {0, 1, 5, 7}, 1},
      {{32, 8}, false, {0, 4, 8}, 4},
      {{8, 64, 8}, false, {0, 8, 16, 24}, 8},
      {{}, false, {0}, 0},
  };
  for (const Case& c : cases) {
    std::vector<llvm::Type*> members;
    for (unsigned width : c.widths) members.push_back(i(width));
    const auto& composite = llvm::cast<CompositeLayout>(layout(record(members, c.packed)));
    SCOPED_TRACE(composite.getString());
    EXPECT_FALSE(composite.keepsIRExtent());
    EXPECT_EQ(offsets(composite), c.offsets);
    EXPECT_EQ(composite.getByteWidth(), uint64_t(c.offsets.back()));
    EXPECT_EQ(composite.getIncoporatedAlign(), c.align);
    // The empty record incorporates alignment 0, yet the alignment it reports is never below 1.
    EXPECT_EQ(composite.getAlign(), std::max(c.align, 1u));
    EXPECT_EQ(composite.getNumIncorporatedElements(), c.widths.size());
  }
  const auto& padded = llvm::cast<CompositeLayout>(layout(record({i(8), i(32), i(16)})));
  // After one byte, member 1 needs 3 more to reach offset 4. Index 3 in the next check stands for
  // the end, where 10 is padded by 2 to 12.
  EXPECT_EQ(padded.getPaddingSize(1, 1), 3u);
  EXPECT_EQ(padded.getPaddingSize(3, 10), 2u);
  EXPECT_EQ(padded.getElementAlign(3), 4u);
  EXPECT_EQ(llvm::cast<CompositeLayout>(layout(record({i(8), i(32)}, true))).getElementAlign(1), 1u);
}

// LLVM computed the IR's addresses, so its placement stands where the rule over the IL types would differ: i1 is held
// as a 32-bit integer but lies in one byte, and i128 is held in packed words but aligned as a word.
TEST_F(Layouts, KeepLLVMPlacementWhereTheRuleWouldMoveAMember) {
  const DataLayout& flag = layout(i(1));
  EXPECT_TRUE(flag.keepsIRExtent());
  EXPECT_EQ(flag.getByteWidth(), 1u);
  // The i8 follows directly at offset 1; placed after a 32-bit integer it would have started at 4.
  const DataLayout& afterFlag = layout(record({i(1), i(8)}));
  EXPECT_EQ(offsets(afterFlag), (std::vector<int64_t>{0, 1, 2}));

  const DataLayout& wide = layout(i(128));
  EXPECT_TRUE(wide.keepsIRExtent());
  EXPECT_EQ(wide.getAlign(), 8u);
  // Alignment 8 moves the i128 from offset 1 to 8, and its 16 bytes end at 24.
  const DataLayout& afterByte = layout(record({i(8), i(128)}));
  EXPECT_EQ(offsets(afterByte), (std::vector<int64_t>{0, 8, 24}));
  // Three elements in 48 bytes make a stride of 16: the 12 bytes of an i96 are rounded up to a
  // multiple of 8.
  EXPECT_EQ(layout(array(i(96), 3)).getByteWidth(), 48u);
  EXPECT_EQ(layout(array(i(1), 5)).getByteWidth(), 5u);
}

TEST_F(Layouts, SequencesAndPointers) {
  const auto& empty = llvm::cast<SequenceLayout>(layout(array(i(32), 0)));
  EXPECT_EQ(empty.getNumElements(), 0u);
  EXPECT_EQ(empty.getByteWidth(), 0u);
  // The upper bound is inclusive, so no elements means -1, which the printed form below shows as
  // an unsigned 64-bit number.
  EXPECT_EQ(constant::getAsInteger(empty.getUpperBound()), -1);
  EXPECT_EQ(empty.getString(), "[ 0(0:18446744073709551615) x SI32 ]");

  const auto& matrix = llvm::cast<SequenceLayout>(layout(array(array(i(32), 20), 10)));
  EXPECT_EQ(matrix.getNumDimensions(), 2u);
  EXPECT_EQ(matrix.getNumIncorporatedElements(), 200u);
  EXPECT_EQ(&matrix.getInnermostElementLayout(), &layout(i(32)));
  // One step of the outer dimension skips a whole row of 20 four-byte integers, 80 bytes.
  EXPECT_EQ(matrix.getOffset(3), 3 * 80);
  EXPECT_TRUE(matrix.isInBound(9));
  EXPECT_FALSE(matrix.isInBound(10));
  EXPECT_FALSE(matrix.isInBound(-1));

  const DataLayout& pointer = Types->getPointerLayoutTo(record({i(8), i(32), i(16)}));
  // A pointer is indexed in units of its pointee, here 12 bytes with padding, so 3 gives 36 and -1
  // gives -12. It has no element count, which is why index 1000 is in bound.
  EXPECT_EQ(pointer.getOffset(3), 36);
  EXPECT_EQ(pointer.getOffset(-1), -12);
  EXPECT_TRUE(pointer.isInBound(1000));
  EXPECT_EQ(pointer.getIndexDataType(), simdgen::DataType::signed64());
  // A scalar accepts index 0 alone and has no index type.
  EXPECT_EQ(layout(i(32)).getOffset(0), 0);
  EXPECT_DEATH(layout(i(32)).getOffset(1), "Internal error");
  EXPECT_DEATH(layout(i(32)).getIndexDataType(), "Internal error");
  // The address differs between runs and is replaced before comparing.
  EXPECT_EQ(std::regex_replace(pointer.getString(), std::regex("0x[0-9a-f]+"), "@"), "composite(@)*");
}

TEST_F(Layouts, SetOnceChecks) {
  SequenceLayout sequence({nullptr, 0, 0, 1});
  VALUE* zero = constant::emitSigned64(0);
  // Death checks run in a child process, so the rejected call leaves this object unset and the
  // next call can still set the bounds.
  EXPECT_DEATH(sequence.setBound(zero, simdgen::GraphBuilder::createTemp(DTYPE_SI64)), "Internal error");
  sequence.setBound(zero, zero);
  EXPECT_EQ(sequence.size(), 1u);
  EXPECT_DEATH(sequence.setBound(zero, zero), "Internal error");
  sequence.setElement(&layout(i(8)));
  EXPECT_DEATH(sequence.setElement(&layout(i(8))), "Internal error");

  // Until a pointee is set, a pointer that is not a function pointer counts as a void pointer.
  PointerLayout pointer({nullptr, 8, 8, 8}, /*function=*/false);
  EXPECT_TRUE(pointer.isVoidPointer());
  pointer.setPointTo(&layout(i(8)));
  EXPECT_DEATH(pointer.setPointTo(&layout(i(8))), "Internal error");
  PointerLayout function({nullptr, 8, 8, 8}, /*function=*/true);
  EXPECT_TRUE(function.isFunctionPointer());
  EXPECT_EQ(function.getString(), "fn*");
  EXPECT_DEATH(function.getPointedLayout(), "Internal error");
  // A missing pointee is reported before the function flag.
  showInternalErrorMessages();
  EXPECT_DEATH(function.setPointTo(nullptr), "Assertion \"pointee\"");
  EXPECT_DEATH(function.setPointTo(&layout(i(8))), "Assertion \"!Function\"");
  showInternalErrorMessages(false);
}

TEST_F(Layouts, WalkerStepsLikeAnElementAddress) {
  const DataLayout& members = layout(record({i(8), i(32), i(16)}));
  const DataLayout& toMembers = Types->getPointerLayoutTo(members.getType());
  // The first index steps through the pointer to the record, the second picks the member, hence
  // two steps.
  EXPECT_EQ(walked(toMembers, {0, 1}), (Steps{{&toMembers, &members}, {&members, &members.getCompositeElement(1)}}));

  const DataLayout& elements = layout(array(i(32), 4));
  const DataLayout& toElements = Types->getPointerLayoutTo(elements.getType());
  // Index 5 lies beyond the four elements, but the walk still reaches the element layout, as all
  // elements share it. A member index past the end of a record, as in {0, 3} below, dies instead.
  EXPECT_EQ(walked(toElements, {0, 5}).back().second, &elements.getElementLayout());
  EXPECT_TRUE(walked(toElements, {}).empty());

  const DataLayout& toScalar = Types->getPointerLayoutTo(i(32));
  EXPECT_DEATH(walked(toScalar, {0, 0}), "Internal error");
  EXPECT_DEATH(walked(toMembers, {0, 3}), "Internal error");
}

TEST_F(Layouts, DumpShowsOffsetsAndAlignments) {
  testing::internal::CaptureStderr();
  // The argument is the starting indentation: 1 shifts each line of this dump by one space
  // compared with the 0 below.
  layout(record({i(8), i(32)})).dumpInternal(1);
  layout(array(i(16), 2)).dumpInternal(0);
  const std::string text = std::regex_replace(testing::internal::GetCapturedStderr(), std::regex("0x[0-9a-f]+"), "@");
  EXPECT_EQ(text,
            " composite-layout(@)\n"
            "   size: 8 bytes\n"
            "   num-elems: 2\n"
            "   [ elem1: offset: 0, align: 1 ]\n"
            "     SI8\n"
            "   [ elem2: offset: 4, align: 4 ]\n"
            "     SI32\n"
            "sequence-layout(@)\n"
            "  size: 4 bytes\n"
            "    [ lower: 0, upper: 1 ]\n"
            "      SI16\n");
}

}  // namespace
