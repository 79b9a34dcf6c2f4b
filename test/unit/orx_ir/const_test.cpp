/*
 * Checks how constants are built, folded, converted, compared and written as text. Small builders
 * turn a C++ number into a constant of a given type, and expect_folds compares rows of results
 * with expected constants, where null stands for an operation left unfolded. Plain integer
 * arithmetic wraps to the operand width, while the checked forms give null on overflow. Tests of
 * sharing compare pointers instead, since a few common constants are one record that outlives the
 * routine it was made in.
 */
#include <cmath>
#include <limits>

#include "symbol_fixture.h"

namespace {

using Constants = SymbolFixture;

// The argument is 64 bits wide for the narrow types too and is cut to the type, so i32(-1) and
// i32(UINT32_MAX) are the same constant.
VALUE* si32(int64_t n) { return CONST_Int(DTYPE_SI32, n); }
VALUE* si64(int64_t n) { return CONST_Int(DTYPE_SI64, n); }
VALUE* i32(int64_t n) { return CONST_Int(DTYPE_I32, n); }
VALUE* i64(int64_t n) { return CONST_Int(DTYPE_I64, n); }
VALUE* f32(double x) { return CONST_Float(DTYPE_F32, x); }
VALUE* f64(double x) { return CONST_Float(DTYPE_F64, x); }

struct Fold {
  VALUE* result;
  VALUE* expected;  // null: not folded
};

// Rows are compared by VALUE_Identical and not by pointer, because equal constants can be separate
// records, as two si32(5) are. It also has to accept a pair of NaNs and a pair of nulls. All
// operations in a list run before the first comparison, and rows are numbered from 0.
void expect_folds(std::initializer_list<Fold> folds) {
  for (const Fold& fold : folds)
    EXPECT_TRUE(VALUE_Identical(fold.result, fold.expected))
        << "row " << &fold - folds.begin() << ": " << VALUE_Text(fold.result) << " for " << VALUE_Text(fold.expected);
}

TEST(Dtype, CommonTypes) {
  // The third column is a type for arithmetic, with small integers promoted: SI8 with I8 gives
  // SI32. DTYPE_Common below does not promote.
  const DTYPE usual[][3] = {
      {DTYPE_SI8, DTYPE_I8, DTYPE_SI32},   {DTYPE_SI32, DTYPE_I32, DTYPE_I32}, {DTYPE_I32, DTYPE_SI32, DTYPE_I32},
      {DTYPE_I32, DTYPE_SI64, DTYPE_SI64}, {DTYPE_P64, DTYPE_P64, DTYPE_SI64}, {DTYPE_P64, DTYPE_I8, DTYPE_I64},
      {DTYPE_SI64, DTYPE_F32, DTYPE_F32},  {DTYPE_F64, DTYPE_J32, DTYPE_J32},  {DTYPE_J128, DTYPE_C64, DTYPE_C64}};
  for (auto [a, b, common] : usual) EXPECT_EQ(dtype_common(a, b), common) << DTYPE_Text(a) << DTYPE_Text(b);

  // Nine signed bits are the fewest that hold both -128 to 127 and 0 to 255.
  EXPECT_EQ(DTYPE_Text(DTYPE_Common(DTYPE_I8, DTYPE_SI8)), "SI9");
  EXPECT_EQ(DTYPE_Common(DTYPE_SI32, DTYPE_I64), DTYPE_I64);
  EXPECT_EQ(DTYPE_Common(DTYPE_SI64, DTYPE_I64), DTYPE_I64);
  EXPECT_EQ(DTYPE_Common(DTYPE_SI32, DTYPE_SI16), DTYPE_SI32);
  // The first type is the one to be held: 65535 fits in SI32, but 4294967295 does not.
  EXPECT_TRUE(DTYPE_Can_Hold(DTYPE_I16, DTYPE_SI32));
  EXPECT_FALSE(DTYPE_Can_Hold(DTYPE_I32, DTYPE_SI32));
  EXPECT_FALSE(DTYPE_Can_Hold(DTYPE_SI8, DTYPE_I32));
}

// CONST_Int shares only its own few values, also where the table holds a record of the same value.
TEST_F(Constants, OnlyAFewIntegersAreShared) {
  EXPECT_NE(si32(5), si32(5));
  EXPECT_EQ(si32(6), si32(6));
  EXPECT_EQ(CONST_Long(DTYPE_SI64, -1), CONST_Index(DTYPE_SI64, -1));
  EXPECT_NE(i64(7), i64(7));
  EXPECT_EQ(i64(-1), i64(-1));
  EXPECT_NE(CONST_Int(DTYPE_I8, 0), CONST_Int(DTYPE_I8, 0));
  EXPECT_EQ(CONST_Int(DTYPE_F64, 8), i64(8));
  EXPECT_TRUE(CONST_Is_Int(si32(5), 5));
  EXPECT_TRUE(CONST_Is_Int(CONST_Complement(si32(5)), -6));
}

TEST_F(Constants, IntegersWrapLikeTheTarget) {
  EXPECT_EQ(CONST_Int_Value(CONST_Int(DTYPE_SI8, 200)), -56);
  EXPECT_EQ(CONST_Int_Value(CONST_Int(DTYPE_I8, 300)), 44);
  // Signed division truncates, so -7 / 2 is -3, but in I64 the dividend is 2^64 - 7 and the
  // quotient 2^63 - 4. INT64_MIN / -1 wraps to itself, where the plain C++ division would be
  // undefined. An SI32 shift by 63 acts as one by 31, while the I8 shift by 9 moves the bit out of
  // the byte. CONST_Bit_Mask clears the named bits: start 4 and length 8 give ~0xff0.
  expect_folds({
      {CONST_Add(si32(INT32_MAX), si32(1)), si32(INT32_MIN)},
      {CONST_Add(si32(-1), i32(3)), i32(2)},
      {CONST_Add(si32(1), f64(1)), nullptr},
      {CONST_Subtract(i32(0), i32(1)), i32(UINT32_MAX)},
      {CONST_Multiply(CONST_Int(DTYPE_P64, 3), CONST_Int(DTYPE_P64, 5)), si64(15)},
      {CONST_Divide(si32(-7), si32(2)), si32(-3)},
      {CONST_Divide(i64(-7), i64(2)), i64(INT64_MAX - 3)},
      {CONST_Divide(si64(INT64_MIN), si64(-1)), si64(INT64_MIN)},
      {CONST_Divide(si32(7), si32(0)), nullptr},
      {CONST_Remainder(si32(-7), si32(2)), si32(-1)},
      {CONST_Remainder(si64(INT64_MIN), si64(-1)), si64(0)},
      {CONST_Remainder(f64(3), f64(2)), nullptr},
      {CONST_Negate(i32(1)), i32(UINT32_MAX)},
      {CONST_Negate(si32(INT32_MIN)), nullptr},
      {CONST_Shift_Left(si32(1), 63), si32(INT32_MIN)},
      {CONST_Shift_Left(CONST_Int(DTYPE_I8, 1), 9), CONST_Int(DTYPE_I8, 0)},
      {CONST_Shift_Right(si32(-8), 1), si32(-4)},
      {CONST_Shift_Right(i32(-8), 1), i32(0x7ffffffc)},
      {CONST_Shift_Right_By(i64(-1), si32(32)), i64(UINT32_MAX)},
      {CONST_Shift_Left_By(si64(1), si64(1)), nullptr},
      {CONST_Eqv(i32(0xf0), i32(0xff)), i32(~0xf)},
      {CONST_And_Not(si32(7), si32(2)), si32(5)},
      {CONST_Bit_Mask(DTYPE_I64, 0, 64), i64(0)},
      {CONST_Bit_Mask(DTYPE_I32, 4, 8), i32(~0xff0)},
      {CONST_Logical_And_Not(si64(9), f64(0)), si64(1)},
      {CONST_Logical_Or(si32(1), CONST_Quiet_NaN(DTYPE_F64)), nullptr},
  });
}

TEST_F(Constants, CheckedFormsRefuseToWrap) {
  // Null is the only sign of overflow, so callers have to test for it. The limit is that of the
  // common type: INT32_MAX + 1 fails in SI32 but gives 2147483648 when one operand is SI64.
  expect_folds({
      {CONST_Add_Checked(si32(INT32_MAX), si32(1)), nullptr},
      {CONST_Add_Checked(si32(INT32_MAX), si64(1)), si64(INT32_MAX + 1LL)},
      {CONST_Add_Checked(i64(5), si64(-1)), i64(4)},
      {CONST_Subtract_Checked(i32(1), i32(2)), nullptr},
      {CONST_Subtract_Checked(si64(0), si64(INT64_MIN)), nullptr},
      {CONST_Multiply_Checked(i64(1LL << 32), i64(1LL << 32)), nullptr},
      {CONST_Multiply_Checked(si64(-1), si64(INT64_MIN)), nullptr},
      {CONST_Multiply_Checked(si64(-3), si64(7)), si64(-21)},
      {CONST_Multiply_Checked(si64(0), si64(7)), si64(0)},
  });
}

TEST_F(Constants, FloatsKeepTheSignOfZeroAndStayFinite) {
  EXPECT_TRUE(CONST_Is_Negative_Zero(f64(-0.0)));
  EXPECT_EQ(CONST_Sign(f64(-0.0)), 0);
  // A zero that is an identity returns the other operand itself, before the types are brought together.
  VALUE* const tenth = f64(0.1);
  // Negative zero leaves both zeros unchanged when added; +0.0 does not, since -0.0 + 0.0 is +0.0.
  EXPECT_EQ(CONST_Add(f64(-0.0), tenth), tenth);
  EXPECT_EQ(CONST_Add(tenth, si32(0)), tenth);
  EXPECT_EQ(CONST_Subtract(tenth, f64(0.0)), tenth);
  // Infinite results stay unfolded, as for 1 / 0, and so does the sum with an infinite operand.
  // F32 bits sit in the upper half of a 64-bit word, 1.0 being 0x3f80000000000000, so an and with
  // INT64_MAX clears the sign and turns -2.5 into 2.5.
  expect_folds({
      {CONST_Add(f64(0.0), f64(-0.0)), f64(0.0)},
      {CONST_Add(f64(-0.0), f64(0.0)), f64(0.0)},
      {CONST_Subtract(f64(-0.0), f64(-0.0)), f64(0.0)},
      {CONST_Subtract(f32(-0.0), f32(0.0)), f32(-0.0)},
      {CONST_Add(f64(-0.0), f64(-0.0)), f64(-0.0)},
      {CONST_Subtract(f64(0.0), f64(-0.0)), f64(0.0)},
      {CONST_Negate(f64(0.0)), f64(-0.0)},
      {CONST_Add(f32(0.1), f64(1)), f64(double(0.1f) + 1)},
      {CONST_Divide(f32(1), f32(3)), f32(1.0f / 3)},
      {CONST_Divide(f64(1), f64(0)), nullptr},
      {CONST_Multiply(f32(1e30), f32(1e30)), nullptr},
      {CONST_Add(CONST_Infinity(DTYPE_F64), f64(1)), nullptr},
      {CONST_And(f32(-2.5), i64(INT64_MAX)), f32(2.5)},
      {CONST_Bit_Not(f32(0)), CONST_From_Bits(DTYPE_F32, i64(-1))},
      {CONST_Float_Bits(f32(1)), i64(0x3f80000000000000)},
      {CONST_Infinity(DTYPE_F32, true), f32(-INFINITY)},
      {CONST_Quiet_NaN(DTYPE_F64), f64(NAN)},
      {CONST_Get_High_Qword(CONST_Signalling_NaN(DTYPE_F128)), i64(0x7fff400000000000)},
  });
  // One third, to 112 bits.
  EXPECT_EQ(VALUE_Asm_Text(CONST_Divide(CONST_Make(DTYPE_F128, 1), CONST_Make(DTYPE_F128, 3))),
            "0x3ffd555555555555,5555555555555555");
}

TEST_F(Constants, Conversions) {
  // The source type decides the extension: -1 in SI32 becomes all ones in I64, while the same bits
  // in I32 become 4294967295 in SI64. 2^64 - 1 has no exact double and rounds up to 2^64. 2^63
  // fits I64 but is one past the largest SI64, hence the null.
  expect_folds({
      {CONST_Convert(DTYPE_I8, si32(-1)), CONST_Int(DTYPE_I8, 255)},
      {CONST_Convert(DTYPE_I64, si32(-1)), i64(-1)},
      {CONST_Convert(DTYPE_SI64, i32(-1)), si64(UINT32_MAX)},
      {CONST_Convert(DTYPE_F64, i64(-1)), f64(0x1p64)},
      {CONST_Convert(DTYPE_F32, si64(-3)), f32(-3)},
      {CONST_Convert(DTYPE_SI32, f64(-2.9)), si32(-2)},
      {CONST_Convert(DTYPE_I64, f64(0x1p63)), i64(INT64_MIN)},
      {CONST_Convert(DTYPE_SI64, f64(0x1p63)), nullptr},
      {CONST_Convert(DTYPE_I32, f64(-1)), nullptr},
      {CONST_Convert(DTYPE_SI32, f64(NAN)), nullptr},
      {CONST_Convert(DTYPE_F32, f64(1e300)), nullptr},
      {CONST_Convert(DTYPE_C64, f32(1)), nullptr},
  });
}

TEST_F(Constants, CommonValuesAreOneRecordAcrossRoutines) {
  open_routine();
  // The two lists pair up by index. Each pair must be one pointer, even where one side comes from
  // folding, as 2 + 4 does for si32(6).
  VALUE* const shared[] = {i64(0), i32(-1), si32(6), f64(0.5), CONST_Make(DTYPE_F128, 2), CONST_No_Mask(true)};
  open_routine();
  VALUE* const again[] = {
      CONST_No_Mask(),         i32(UINT32_MAX), CONST_Add(si32(2), si32(4)), f64(0.5), CONST_Float(DTYPE_F128, 2),
      CONST_No_Mask(true)};
  for (size_t i = 0; i < std::size(shared); ++i) EXPECT_EQ(shared[i], again[i]) << i;
  EXPECT_DEATH(CONST_Int(DTYPE_Make(BTYPE_SI, 24), 1), "Unexpected signed integer width");
  // The zero of a mask pair is shared, but integer arithmetic has no 128-bit width.
  EXPECT_DEATH(CONST_Int(DTYPE_I128, 0), "Unexpected unsigned integer width");
}

TEST_F(Constants, ComparisonsAndWidths) {
  // Operands compare by mathematical value: the signed -1 lies below the I64 constant, which
  // stands for 2^64 - 1.
  EXPECT_EQ(CONST_Compare(si64(-1), i64(-1)), -1);
  EXPECT_EQ(CONST_Compare(i64(-1), i64(1)), 1);
  EXPECT_EQ(CONST_Compare(f32(0.1), f64(0.1)), 1);
  EXPECT_EQ(CONST_Compare(f64(NAN), f64(NAN)), CONST_UNORDERED);
  EXPECT_EQ(CONST_Equal(si32(1), f64(1)), CONST_UNDECIDED);
  EXPECT_EQ(CONST_Sign(i64(INT64_MIN)), 1);

  // The columns are value, signed width and significant bits. 63 takes six bits and a sign, so 7;
  // in these rows the two counts differ only at 0.
  const int widths[][3] = {{0, 1, 2}, {-1, 1, 1}, {1, 2, 2}, {63, 7, 7}, {-64, 7, 7}, {128, 9, 9}};
  for (auto [n, signed_width, significant] : widths) {
    EXPECT_EQ(CONST_Signed_Width(si32(n)), signed_width) << n;
    EXPECT_EQ(CONST_Significant_Bits(si32(n)), significant) << n;
  }
  EXPECT_EQ(CONST_Significant_Bits(i64(-1)), 64);
}

// The code generator splits constants into the words that its instructions can load.
TEST_F(Constants, PartsOfValues) {
  // Halves come back as SI32, so the upper half 0x80000001 reads as INT32_MIN + 1. CONST_New_Wide
  // takes the low quadword first, which makes 7 the high one here.
  expect_folds({
      {CONST_Get_High_Half(i64(0x8000000100000002)), si32(INT32_MIN + 1)},
      {CONST_Get_Low_Half(i64(0x80000001fffffffe)), si32(-2)},
      {CONST_Get_High_Half(si64(-1)), si32(-1)},
      {CONST_Get_Low_Qword(CONST_New_Wide(DTYPE_I128, {0xfffffffffffffffe, 7})), i64(-2)},
      {CONST_Get_High_Qword(CONST_New_Wide(DTYPE_I128, {0xfffffffffffffffe, 7})), i64(7)},
      {CONST_Float_Bits(f32(1)), i64(0x3f80000000000000)},
      {CONST_Float_Bits(f64(-2)), i64(0xc000000000000000)},
      {CONST_Float_From_Single(DTYPE_F64, 0.1f), f64(0.1f)},
  });
  EXPECT_DEATH(CONST_Get_High_Half(f64(1)), "");

  // Bits are counted from 1.
  EXPECT_TRUE(CONST_Test_Bit(i64(1), 1));
  EXPECT_FALSE(CONST_Test_Bit(i64(1), 2));
  EXPECT_TRUE(CONST_Test_Bit(si32(INT32_MIN), 32));
  EXPECT_TRUE(CONST_Test_Bit(i64(INT64_MIN), 64));
  EXPECT_FALSE(CONST_Test_Bit(i64(INT64_MAX), 64));
}

TEST_F(Constants, MaskImmediates) {
  // The form (m)b means m leading bits equal to b, with the opposite bit in the rest of the 64:
  // ~0xf is 60 ones and then four zeros. 5 and 6 change bits more than once and stay decimal.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "(0)1"},           {-1, "(0)0"},        {1, "(63)0"}, {~0xf, "(60)1"},
      {UINT32_MAX, "(32)0"}, {INT64_MIN, "(1)1"}, {5, "5"},     {6, "6"}};
  for (auto [n, expected] : cases) {
    std::string text;
    CONST_Append_Value(text, i64(n), true);
    EXPECT_EQ(text, expected);
  }
}

TEST_F(Constants, DebugTexts) {
  EXPECT_EQ(VALUE_Text(CONST_Int(DTYPE_SI8, -1)), "-1=0xff(SI8)");
  EXPECT_EQ(VALUE_Text(i32(-1)), "4294967295=0xffffffff(I32)");
  EXPECT_EQ(VALUE_Text(f64(1.5)), "1.5=0x3ff8000000000000(F64)");
  EXPECT_EQ(VALUE_Text(f32(-INFINITY)), "-Inf=0xff800000(F32)");
  EXPECT_EQ(VALUE_Text(CONST_Make(DTYPE_C64, 2)), "(2,0)=(0x40000000,0x00000000)(C64)");
  // A dump shows a double complex constant as well, rather than stopping the compiler.
  EXPECT_EQ(VALUE_Text(CONST_Make(DTYPE_C128, 2)), "(2,0)=(0x4000000000000000,0x0000000000000000)(C128)");
  // expect_folds depends on this, because it prints both sides of a failing row and either may be
  // null.
  EXPECT_EQ(VALUE_Text(nullptr), "(ERROR: NULL VALUE)");
  EXPECT_EQ(CONST_Format_Signed(-3) + CONST_Format_Unsigned(UINT64_MAX), "-318446744073709551615");
  EXPECT_EQ(CONST_Format_Float64({0x3fd0000000000000}) + CONST_Format_Float32({0xff800000}), "0.25-Inf");
}

// The bounded forms write what fits, and give the buffer's end once it is full.
TEST_F(Constants, TextsIntoABoundedBuffer) {
  // The first three texts take 4 + 4 + 2 = 10 characters, which leaves 6 for the error text.
  char buffer[16];
  char* const end = std::end(buffer);
  char* at = DTYPE_Append(buffer, end, DTYPE_SI32);
  at = CONST_Append_Value(at, end, i64(-1), true);
  at = VALUE_Append_Asm(at, end, si32(-7));
  EXPECT_STREQ(buffer, "SI32(0)0-7");
  EXPECT_EQ(VALUE_Append(at, end, nullptr), end);
  // The full buffer has no terminator, so the length must be given.
  EXPECT_EQ(std::string(buffer, std::size(buffer)), "SI32(0)0-7(ERROR");
  EXPECT_STREQ((DTYPE_Append(buffer, end, DTYPE_Make(BTYPE_STRING, 0)), buffer), "string");
  EXPECT_DEATH(DTYPE_Text(DTYPE_Make(BTYPE(BTYPE_REC + 1), 0)), "Unrecognized BTYPE.");
}

TEST_F(Constants, StaticAddressesStaySymbolic) {
  LTCONST* address = LTCONST_Var_Address(DTYPE_P64, variable("a", 64, 4, ALLOC_STATIC));
  EXPECT_EQ(address, LTCONST_Var_Address(DTYPE_SI64, address->var));

  // The address may be either operand. Offsets gather in one addend: 4 + 8 prints as a + 12, and 4
  // - 4 leaves the bare symbol.
  VALUE* element = CONST_Add_Address_Offset(si64(4), address);
  EXPECT_EQ(VALUE_Text(element), "(addr(V.a)(P64) + 0x4(SI64))(P64)");
  EXPECT_EQ(VALUE_Asm_Text(CONST_Add_Address_Offset(element, si32(8))), "(a + 12)");
  EXPECT_EQ(VALUE_Asm_Text(CONST_Subtract_Address_Offset(element, si32(4))), "a");
  EXPECT_EQ(CONST_Cast(DTYPE_P64, element), nullptr);
  EXPECT_DEATH(CONST_Add_Address_Offset(address, address), "Unexpected addition");

  VAR* field = variable("shape", 4, 4, ALLOC_TEMPLATE);
  // With this allocation the address is the offset itself, so 16 + 1 folds to the integer 17
  // without a symbol.
  field->offset = 16;
  expect_folds({{CONST_Add_Address_Offset(LTCONST_Var_Address(DTYPE_SI64, field), si32(1)), si64(17)}});
}

}  // namespace
