/*
 * Checks the functions that make and fold constants: their stored bytes, the limits of integer
 * types, comparisons, offsets and address arithmetic. Most tests build constants through the
 * makers and read them back as a 64-bit integer, as raw bytes or by pointer identity. Identity
 * carries meaning here: equal booleans are one shared object, whereas floating constants are new
 * each time. Inputs that a maker does not accept are expected to end the process, while the
 * folding helpers report failure through their result.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "with_controller.h"
#include "ILGen/Constant/GenConstant.h"
#include "const/const.h"
#include "const/value.h"
#include "llvm/ADT/APFloat.h"
#include "llvm/IR/Constants.h"
#include "llvm/IR/InstrTypes.h"
#include "llvm/IR/LLVMContext.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/ILBuild/GraphBuild.h"
#include "simdgen/ILBuild/SymbolGen.h"

using namespace simdgen::ilgen;
using llvm::CmpInst;

namespace {

using ConstantMakers = WithControllerTest;

int64_t valueOf(const VALUE* value) { return constant::getAsInteger(value); }
const void* bytesOf(const VALUE* value) { return &VALUE_As_Const(value)->bits; }

TEST_F(ConstantMakers, FloatsKeepTheirIEEEBytesLowFirstAndZerosAfter) {
  // 1.0f is 0x3F800000 and 1.0 is 0x3FF0000000000000, stored lowest byte first. The array elements
  // not listed are zero, so comparing all 16 bytes also checks the padding.
  const uint8_t single[16] = {0x00, 0x00, 0x80, 0x3F};
  const uint8_t dbl[16] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const VALUE* one32 = constant::emitAPFloat(DTYPE_F32, llvm::APFloat(1.0f));
  const VALUE* one64 = constant::emitAPFloat(DTYPE_F64, llvm::APFloat(1.0));
  EXPECT_EQ(std::memcmp(bytesOf(one32), single, 16), 0);
  EXPECT_EQ(std::memcmp(bytesOf(one64), dbl, 16), 0);
  // Floating constants are never shared.
  EXPECT_NE(constant::emitAPFloat(DTYPE_F64, llvm::APFloat(1.0)), one64);
  // The value's format must match the type exactly: neither a half nor a double is converted to
  // F32, even though 1.0 is exact in all three.
  EXPECT_DEATH(constant::emitAPFloat(DTYPE_F32, llvm::APFloat(llvm::APFloat::IEEEhalf(), "1.0")), "");
  EXPECT_DEATH(constant::emitAPFloat(DTYPE_F32, llvm::APFloat(1.0)), "");
}

TEST_F(ConstantMakers, LimitsAndMasksOfIntegerTypes) {
  EXPECT_EQ(valueOf(constant::emitSIMin(DTYPE_SI8)), -128);
  EXPECT_EQ(valueOf(constant::emitSIMin(DTYPE_SI64)), INT64_MIN);
  EXPECT_EQ(valueOf(constant::emitSIMax(DTYPE_SI32)), 2147483647);
  EXPECT_EQ(valueOf(constant::emitUIMax(DTYPE_I16)), 65535);
  EXPECT_EQ(valueOf(constant::emitLowMask(DTYPE_I32, 5)), 31);
  // The mask as wide as the type is the edge case, as shifting a 64-bit one by 64 is undefined in
  // C++. It reads back as -1, hence the cast.
  EXPECT_EQ(uint64_t(valueOf(constant::emitLowMask(DTYPE_I64, 64))), ~uint64_t{0});
  EXPECT_EQ(constant::emitBool(true), constant::emitBool(true));
  EXPECT_DEATH(constant::emitSIMax(simdgen::makeSigned(24)), "");
  EXPECT_DEATH(constant::emitUIMax(DTYPE_SI16), "");
}

TEST_F(ConstantMakers, APIntNeedsALegalType) {
  EXPECT_TRUE(constant::IsLegalDTypeForAPInt(DTYPE_SI32, 1));
  EXPECT_FALSE(constant::IsLegalDTypeForAPInt(DTYPE_SI8, 1));
  EXPECT_TRUE(constant::IsLegalDTypeForAPInt(DTYPE_I8, 7));
  EXPECT_FALSE(constant::IsLegalDTypeForAPInt(DTYPE_I8, 9));
  EXPECT_FALSE(constant::IsLegalDTypeForAPInt(DTYPE_F64, 64));
  // A one-bit 1 would become -1 if its sign were extended; here it must stay 1.
  EXPECT_EQ(valueOf(constant::emitAPInt(DTYPE_SI32, llvm::APInt(1, 1))), 1);
  // The 8-bit pattern of -3 is 0xFD. The signed type extends its sign and keeps -3; the unsigned
  // one fills with zeros and gives 253.
  EXPECT_EQ(valueOf(constant::emitAPInt(DTYPE_SI16, llvm::APInt(8, -3, true))), -3);
  EXPECT_EQ(valueOf(constant::emitAPInt(DTYPE_I16, llvm::APInt(8, -3, true))), 253);
  // The width decides, not the value: 1 would fit into 8 bits, but a 16-bit APInt is refused.
  EXPECT_DEATH(constant::emitAPInt(DTYPE_SI8, llvm::APInt(16, 1)), "");
}

TEST_F(ConstantMakers, FoldedComparisonsFollowThePredicate) {
  struct Case {
    CmpInst::Predicate predicate;
    VALUE *a, *b;
    bool holds;
  };
  VALUE* two = constant::emitSigned32(2);
  VALUE* three = constant::emitSigned32(3);
  VALUE* minusOne = constant::emitSigned32(-1);
  VALUE* one = constant::emitAPFloat(DTYPE_F64, llvm::APFloat(1.0));
  VALUE* twoF = constant::emitAPFloat(DTYPE_F64, llvm::APFloat(2.0));
  VALUE* nan = constant::emitAPFloat(DTYPE_F64, llvm::APFloat::getNaN(llvm::APFloat::IEEEdouble()));
  // The unsigned predicates read -1 as 4294967295, so it is above 2. With a NaN operand the
  // ordered predicates fail and the unordered ones hold, whatever the other operand is.
  const Case cases[] = {
      {CmpInst::ICMP_SLT, two, three, true},       {CmpInst::ICMP_EQ, three, three, true},
      {CmpInst::FCMP_OGT, one, twoF, false},       {CmpInst::ICMP_SGE, three, three, true},
      {CmpInst::ICMP_SLE, three, two, false},      {CmpInst::ICMP_NE, two, three, true},
      {CmpInst::ICMP_SLT, minusOne, two, true},    {CmpInst::ICMP_ULT, minusOne, two, false},
      {CmpInst::ICMP_UGT, minusOne, two, true},    {CmpInst::FCMP_FALSE, one, one, false},
      {CmpInst::FCMP_TRUE, one, twoF, true},       {CmpInst::FCMP_OEQ, nan, nan, false},
      {CmpInst::FCMP_UNE, nan, one, true},         {CmpInst::FCMP_ULT, nan, one, true},
      {CmpInst::FCMP_ONE, nan, one, false},        {CmpInst::FCMP_UNO, nan, one, true},
      {CmpInst::FCMP_ORD, one, twoF, true},
  };
  // Comparing pointers is enough, because emitBool returns the same object for the same truth
  // value.
  for (const Case& c : cases)
    EXPECT_EQ(constant::emitCompare(c.predicate, c.a, c.b), constant::emitBool(c.holds))
        << CmpInst::getPredicateName(c.predicate).str();
  // LLVM numbers its floating predicates 0 to 15 and its integer ones 32 to 41, so 16 and 42 lie
  // just past each range.
  EXPECT_DEATH(constant::isLLVMExpectedResultValue(16, 0), "");
  EXPECT_DEATH(constant::isLLVMExpectedResultValue(42, 0), "");
}

TEST_F(ConstantMakers, NegativeOffsetsTurnIntoTheirMagnitude) {
  llvm::LLVMContext context;
  llvm::Type* i32 = llvm::Type::getInt32Ty(context);
  VALUE* slot = constant::emitSigned32(-5);
  EXPECT_TRUE(constant::tryGetConstantOffset(*llvm::ConstantInt::get(i32, -5, true), slot));
  EXPECT_EQ(valueOf(slot), 5);

  VALUE* five = constant::emitSigned32(5);
  // Passed as the slot to both refused calls, a positive integer and a floating constant, to show
  // that a false answer leaves the slot alone.
  VALUE* unchanged = five;
  EXPECT_FALSE(constant::tryGetConstantOffset(*llvm::ConstantInt::get(i32, 5), unchanged));
  EXPECT_FALSE(constant::tryGetConstantOffset(*llvm::ConstantFP::get(llvm::Type::getDoubleTy(context), -1.0), unchanged));
  EXPECT_EQ(unchanged, five);
  // The magnitude of INT32_MIN is 2147483648, one more than a signed 32-bit integer holds, so
  // there is nothing to turn it into.
  VALUE* least = constant::emitSIMin(DTYPE_SI32);
  EXPECT_FALSE(constant::tryGetConstantOffset(*llvm::ConstantInt::get(i32, INT32_MIN, true), least));
}

TEST_F(ConstantMakers, RoutineAddressesChangeOnlyBetweenSixtyFourBitTypes) {
  RDECL* routine = simdgen::createRoutineDeclaration("routine", "routine");
  VALUE* address = constant::emitFunctionAddressConstant(routine);
  EXPECT_EQ(constant::emitAddrConv(DTYPE_SI64, address), address);
  EXPECT_EQ(constant::emitAddrConv(DTYPE_I64, address), address);
  EXPECT_DEATH(constant::emitAddrConv(DTYPE_SI32, address), "");
  // The operand must be a constant: a temp is refused even when the type would stay the same.
  EXPECT_DEATH(constant::emitConv(DTYPE_SI32, simdgen::GraphBuilder::createTemp(DTYPE_SI32)), "");
}

TEST_F(ConstantMakers, AddressLayerFoldingGivesNullOrUnorderedWhereItCannotFold) {
  // This is 2 to the power 62. Doubled below, it is one past INT64_MAX, and the fold answers null
  // instead of wrapping.
  VALUE* big = constant::emitSigned64(INT64_MAX / 2 + 1);
  EXPECT_EQ(valueOf(IL::addConstants(constant::emitSigned64(16), constant::emitSigned64(-4))), 12);
  // The two operands are multiplied, not added: 6 * -7 = -42.
  EXPECT_EQ(valueOf(IL::offsetConstantAddress(constant::emitSigned64(6), constant::emitSigned64(-7))), -42);
  EXPECT_EQ(IL::offsetConstantAddress(big, constant::emitSigned64(2)), nullptr);

  VALUE* nan = constant::emitAPFloat(DTYPE_F64, llvm::APFloat::getNaN(llvm::APFloat::IEEEdouble()));
  EXPECT_EQ(IL::compareConstants(constant::emitSigned32(-1), constant::emitSigned32(2)), -1);
  EXPECT_EQ(IL::compareConstants(constant::emitSigned32(2), constant::emitSigned32(2)), 0);
  EXPECT_EQ(IL::compareConstants(nan, nan), CONST_UNORDERED);
  // The answer is the sign, not the value: -9 gives -1.
  EXPECT_EQ(IL::getConstantIntValue(constant::emitSigned32(-9)), -1);
  EXPECT_EQ(IL::getConstantIntValue(nan), CONST_UNORDERED);
  EXPECT_TRUE(IL::isZeroConstant(constant::emitZero(DTYPE_I64)));
  // Negative zero counts as zero although its sign bit is set, so a test for all-zero bytes would
  // not do.
  EXPECT_TRUE(IL::isZeroConstant(constant::emitAPFloat(DTYPE_F64, llvm::APFloat(-0.0))));
  EXPECT_FALSE(IL::isZeroConstant(constant::emitSigned32(1)));
  EXPECT_FALSE(IL::isZeroConstant(simdgen::GraphBuilder::createTemp(DTYPE_SI32)));
}

}  // namespace
