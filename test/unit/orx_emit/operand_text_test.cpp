/*
 * Checks how operands are written as assembler text: registers, constants, mask immediates,
 * addresses, symbols and their relocations. The tests mostly build a node by hand, giving it
 * either a register location or a constant with a generator, and compare the returned string with
 * a literal. An empty string means that the operand has no such text, and the last test turns this
 * into a decision whether an operand may stand in its line or has to be loaded first. The fixture
 * selects the machine model after the routine set-up and before a test builds its nodes. Where the
 * text depends on global settings, scoped values hold them for the case at hand.
 */
#include <gtest/gtest.h>

#include <string>

#include "../routine_fixture.h"
#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/operand_text.h"
#include "codegen/machine/me.h"
#include "codegen/machine/resources.h"
#include "codegen/valuenodes/spill_slots.h"
#include "codegen/valuenodes/vn.h"

namespace {

class OperandTextTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    Machine_Model_Select(1, 1);
  }

  // Only the location is filled in, so the text has to come from bank and number; the node has no
  // value and no generator to fall back on.
  static VN in_register(REG_BANK bank, int number) {
    VN vn;
    vn.location = LOC_Make_Register(bank, number);
    return vn;
  }
  // Made by a constant generator, as an immediate operand is.
  static VN generated(VALUE* value) {
    VN vn;
    vn.value = value;
    // The generator is what makes the value writable: a node with the same value but no unit gives
    // an empty text, as the bare nodes in the tests below show.
    vn.me = ME_Constant_Generators()[0];
    return vn;
  }
};

TEST_F(OperandTextTest, RegistersAreNamedByTheirNumberAndBank) {
  // Registers 8 to 11 and 14 to 16 go by names of their own; 12, 13 and 17 lie beside them and
  // keep the plain number.
  const std::pair<int, const char*> names[] = {{0, "%s0"},   {8, "%sl"},   {9, "%fp"},   {10, "%lr"},
                                               {11, "%sp"},  {12, "%s12"}, {13, "%s13"}, {14, "%tp"},
                                               {15, "%got"}, {16, "%plt"}, {17, "%s17"}, {63, "%s63"}};
  for (const auto& [number, name] : names) {
    const VN vn = in_register(REG_BANK_SCALAR, number);
    EXPECT_EQ(VN_Register_Text(&vn), name);
    EXPECT_EQ(VN_Bank_Operand_Text(&vn), name);
  }
  const VN vector = in_register(REG_BANK_VECTOR, 5), mask = in_register(REG_BANK_MASK, 2);
  EXPECT_EQ(VN_Bank_Register_Text(&vector), "%v5");
  EXPECT_EQ(VN_Mask_Register_Text(&mask), "%vm2");
  EXPECT_TRUE(VN_In_Mask_Register(&mask));
  // A mask register gives an empty text here instead of "%vm2", so a caller has to ask the mask
  // function for it.
  EXPECT_EQ(VN_Bank_Register_Text(&mask), "");
  EXPECT_EQ(VN_Bank_Operand_Text_Mimm(&mask), "");

  // Neither in a register nor made by a generator: nothing to write.
  VN temp;
  temp.value = number(3);
  EXPECT_EQ(VN_Get_Me(&temp), ME_NOP);
  EXPECT_EQ(VN_Operand_Text(&temp), "");
  EXPECT_EQ(VN_Bank_Register_Text(&temp), "");
}

TEST_F(OperandTextTest, ConstantsAreWrittenByTheirType) {
  // The type decides the sign: the same 64 one bits are "-1" as SI64 but 2^64 - 1 as I64, while
  // P64 is written signed. Floating constants appear as their bits, at the full width of the type,
  // and a wide constant is written with its second word first.
  const struct {
    VALUE* constant;
    const char* text;
  } cases[] = {
      {number(-1, DTYPE_SI64), "-1"},
      {number(-1, DTYPE_I64), "18446744073709551615"},
      {number(200, DTYPE_I8), "200"},
      {number(-5, DTYPE_P64), "-5"},
      {CONST_Float(DTYPE_F32, 1.0), "0x3f800000"},
      {CONST_Float(DTYPE_F64, 1.0), "0x3ff0000000000000"},
      {CONST_New_Wide(DTYPE_F128, {0x0123456789abcdef, 0x3fff000000000000}), "0x3fff0000000000000123456789abcdef"},
      {CONST_New_Complex(DTYPE_C64, {}, {}), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Const_Text(c.constant), c.text) << c.text;
  // The integer text refuses a floating constant, for which Const_Text gives the bits.
  EXPECT_EQ(Operand_Integer_Text(CONST_Float(DTYPE_F64, 1.0)), "");
  // The value is cut to the width of its type: -1 in 32 unsigned bits is 2^32 - 1.
  EXPECT_EQ(Operand_Integer_Text(number(-1, DTYPE_I32)), "4294967295");
  EXPECT_EQ(Hex8_Text(0xabc), "00000abc");

  const VN minus_one = generated(number(-1, DTYPE_I64)), twelve = generated(number(12));
  // The sum wraps at 64 bits: all ones plus 1 is 0, not 2^64.
  EXPECT_EQ(VN_Constant_Plus_Text(&minus_one, 1), "0");
  EXPECT_EQ(VN_Constant_Plus_Text(&twelve, -20), "-8");
  EXPECT_TRUE(VN_Is_Constant_Operand(&twelve));
  EXPECT_EQ(VN_Operand_Text(&twelve), "12");
}

TEST_F(OperandTextTest, MaskImmediatesCountTheRunFromTheTop) {
  // "(n)b" stands for n leading bits equal to b and the opposite bit in the rest. So 0xf, with 60
  // zeros before its four ones, is "(60)0", and its complement is "(60)1". With n = 0 only the
  // rest remains: "(0)1" is all zeros and "(0)0" all ones.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "(0)1"},        {1, "(63)0"},          {0x00000000ffffffff, "(32)0"}, {~uint64_t(0), "(0)0"},
      {0xf, "(60)0"},     {~uint64_t(0xf), "(60)1"}, {uint64_t(1) << 63, "(1)1"},
  };
  for (const auto& [word, text] : cases) EXPECT_EQ(Const_Mimm_Text(number(int64_t(word), DTYPE_I64), false), text);
  // A pair's first register holds the upper half.
  VALUE* wide = CONST_New_Wide(DTYPE_F128, {0, ~uint64_t(0)});
  // The flag picks the half: true reads the second word, all ones, and false the first word, which
  // is zero.
  EXPECT_EQ(Const_Mimm_Text(wide, true), "(0)0");
  EXPECT_EQ(Const_Mimm_Text(wide, false), "(0)1");
  // A single-precision value lies in the upper half of its register, where the immediate has to put it.
  EXPECT_EQ(Const_Mimm_Text(CONST_Float(DTYPE_F32, -0.0), true), "(1)1");
  const VN generated_ones = generated(number(0xff, DTYPE_I64));
  EXPECT_EQ(VN_Operand_Text_Mimm(&generated_ones), "(56)0");
}

TEST_F(OperandTextTest, AddressesLeaveOutWhatIsAbsent) {
  EXPECT_EQ(ASM_Address_Text("8", "%s1", "%s2"), "8(%s1,%s2)");
  // The comma stays when the first register is absent, as it marks the remaining one as the
  // second; without a second register it goes.
  EXPECT_EQ(ASM_Address_Text("8", "", "%s2"), "8(,%s2)");
  EXPECT_EQ(ASM_Address_Text("8", "%s1", ""), "8(%s1)");
  EXPECT_EQ(ASM_Address_Text("8", "", ""), "8");

  // An index that is the constant 0 counts as absent, and so does a null one further down.
  VN displacement = generated(number(16)), zero = generated(number(0)), base = in_register(REG_BANK_SCALAR, 2);
  EXPECT_EQ(VN_Address_Text(&displacement, &zero, &base), "16(,%s2)");
  // A numeric displacement takes the 8 into its number, 16 + 8 = 24; a symbol gets "+8" appended
  // instead.
  EXPECT_EQ(VN_Address_Text_Plus8(&displacement, &zero, &base, true), "24(,%s2)");
  const VN index = in_register(REG_BANK_SCALAR, 1);
  EXPECT_EQ(VN_Address_Text(nullptr, &index, &base), "(%s1,%s2)");

  // The element lies at 0x40 in its pack, and its address is written from the pack's name, never
  // from "element".
  VAR* element = VAR_Create_Scalar("element", 8, 0x40, 8, 0, DTYPE_SI64);
  VAR_Set_Pack(PACK_Create("buf", 8, 0x80, ALLOC_STATIC, LINFO_INTERN), element);
  const VN symbol = generated(LTCONST_Var_Address(DTYPE_P64, element));
  EXPECT_EQ(VN_Address_Text_Plus8(&symbol, nullptr, &base, true), "buf + 0x40+8(,%s2)");
  EXPECT_EQ(VN_Ltconst_Text(&symbol, false), "buf");
}

// A sum or a difference of addresses is written as its expression, as an empty text would drop the operand from its
// line; the forms that a line cannot take are empty and reported by name.
TEST_F(OperandTextTest, SymbolsAreWrittenByTheirKind) {
  VAR* element = VAR_Create_Scalar("element", 8, 0x40, 8, 0, DTYPE_SI64);
  VAR_Set_Pack(PACK_Create("buf", 8, 0x80, ALLOC_STATIC, LINFO_INTERN), element);
  LTCONST* address = LTCONST_Var_Address(DTYPE_P64, element);
  // The constructors refuse these kinds; a record of one is written as nothing.
  LTCONST negation = {}, product = {};
  // Only the kind is set and the operands stay null, so the text has to be decided without
  // following them.
  negation.lttype = LTCONST_neg;
  product.lttype = LTCONST_times;
  // A report does not imply an empty text: the "g" row has both.
  const struct {
    const LTCONST* ltconst;
    const char* text;
    const char* report;
  } cases[] = {
      {address, "buf + 0x40", ""},
      {LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("g")), "g", "LTCONST_RDECL\n"},
      {&negation, "", "LTCONST_neg\n"},
      {&product, "", "LTCONST_times\n"},
  };
  for (const auto& c : cases) {
    // Capture starts and ends within each round, so that a row is compared with its own report
    // alone.
    testing::internal::CaptureStdout();
    EXPECT_EQ(Ltconst_Text(c.ltconst, true), c.text);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.report) << c.text;
  }
  EXPECT_EQ(Ltconst_Text(LTCONST_Create_Binary(DTYPE_P64, LTCONST_plus, address, number(8)), true), "(buf + 0x40 + 8)");
  EXPECT_EQ(Ltconst_Text(LTCONST_Create_Binary(DTYPE_P64, LTCONST_minus, address, number(8)), true),
            "(buf + 0x40 - 8)");
}

TEST_F(OperandTextTest, FarFrameSlotsAreReachedThroughBothHalves) {
  // Gives the lines that load a frame slot's address into %s13, for a slot at the given offset.
  const auto text_at = [](int64_t offset) {
    VAR* slot = VAR_Create_Scalar("slot", 8, offset, 8, 0, DTYPE_SI64);
    memory_location location;
    location.slot = slot;
    return ASM_Frame_Address_S13_Text(MEMLOC_Tag(&location));
  };
  EXPECT_EQ(text_at(-16), "\tlea\t%s13,-16(,%fp)");
  EXPECT_EQ(text_at(INT32_MIN), "\tlea\t%s13,-2147483648(,%fp)");
  // One below INT32_MIN no longer fits a single lea. The low half is loaded, the "and" with (32)0
  // clears the upper 32 bits, and lea.sl adds the upper half and %fp.
  EXPECT_EQ(text_at(int64_t(INT32_MIN) - 1),
            "\tlea\t%s13,-2147483649&0xffffffff\n\tand\t%s13,%s13,(32)0\n\tlea.sl\t%s13,-2147483649>>32(%s13,%fp)");
  // Offsets from 0 up take the long form as well, though 4096 would fit in 32 bits.
  EXPECT_EQ(text_at(4096), "\tlea\t%s13,4096&0xffffffff\n\tand\t%s13,%s13,(32)0\n\tlea.sl\t%s13,4096>>32(%s13,%fp)");
  EXPECT_EQ(text_at(0).rfind("\tlea\t%s13,0&0xffffffff\n", 0), 0u);
}

TEST_F(OperandTextTest, SymbolAddressesTakeTheRelocationsOfTheirCase) {
  // Without pic, only a global call in glibc mode leaves the plain @LO and @HI pair. With pic, a
  // local symbol is reached relative to the program counter, a global call through the PLT, and
  // global data through the GOT, which needs a final ld to fetch the address. The plt flag drops
  // the sic line, so %lr must already hold its base.
  const struct {
    bool pic, glibc, global, plt, call;
    const char* lines;
  } cases[] = {
      {false, false, true, false, true, "\tlea\t%s1,f@LO\n\tand\t%s1,%s1,(32)0\n\tlea.sl\t%s1,f@HI(,%s1)\n"},
      {false, true, false, false, true, "\tlea\t%s1,f@LO\n\tand\t%s1,%s1,(32)0\n\tlea.sl\t%s1,f@HI(,%s1)\n"},
      {false, true, true, false, true,
       "\tlea\t%s1,f@CALL_LO\n\tand\t%s1,%s1,(32)0\n\tlea.sl\t%s1,f@CALL_HI(,%s1)\n"},
      {true, true, false, false, false,
       "\tlea\t%s1,f@PC_LO(-24)\n\tand\t%s1,%s1,(32)0\n\tsic\t%lr\n\tlea.sl\t%s1,f@PC_HI(%s1,%lr)\n"},
      {true, true, true, false, true,
       "\tlea\t%s1,f@PLT_LO(-24)\n\tand\t%s1,%s1,(32)0\n\tsic\t%lr\n\tlea.sl\t%s1,f@PLT_HI(%s1,%lr)\n"},
      {true, true, true, false, false,
       "\tlea\t%s1,f@GOT_LO\n\tand\t%s1,%s1,(32)0\n\tlea.sl\t%s1,f@GOT_HI(%s1,%got)\n\tld\t%s1,(,%s1)\n"},
      {true, true, true, true, true,
       "\tlea\t%s1,f@PLT_LO(8)\n\tand\t%s1,%s1,(32)0\n\tlea.sl\t%s1,f@PLT_HI(%s1,%lr)\n"},
  };
  for (const auto& c : cases) {
    scoped_value pic(P3OPT_generate_pic_object, c.pic), glibc(GLOB_glibc_mode, c.glibc);
    EXPECT_EQ(ASM_Symbol_Address_Lines("f", "%s1", c.global, c.plt, c.call), c.lines);
  }
  scoped_value pic(P3OPT_generate_pic_object, true);
  EXPECT_EQ(ASM_Data_Reloc_Prefix(true, false), "@GOT_");
  EXPECT_EQ(ASM_Data_Reloc_Prefix(false, false), "@GOTOFF_");
  EXPECT_EQ(ASM_Data_Reloc_Prefix(false, true), "@TLS_GD_");
  // Assigned directly while the scoped value above is still in force, which puts the setting back
  // at the end of the test.
  P3OPT_generate_pic_object = false;
  EXPECT_EQ(ASM_Data_Reloc_Prefix(true, false), "@");
}

// An operand stands in its line when it is in a register of the position's bank, or when the constant's text is the
// number that the position takes; the zero of a floating comparison is written as its bits.
TEST_F(OperandTextTest, OperandsStandWhereTheirPositionTakesThem) {
  const VN scalar = in_register(REG_BANK_SCALAR, 9), vector = in_register(REG_BANK_VECTOR, 3),
           mask = in_register(REG_BANK_MASK, 2);
  // The constants lie on both sides of what a position takes. 5 stands and 100 does not; all ones
  // as I64 is refused because its text is the large unsigned number, and minus zero because its
  // sign bit is set.
  const VN five = generated(number(5)), big = generated(number(100)), low_bits = generated(number(0xf)),
           huge = generated(number(-1, DTYPE_I64)), zero = generated(CONST_Float(DTYPE_F64, 0.0)),
           minus_zero = generated(CONST_Float(DTYPE_F64, -0.0)), zero32 = generated(CONST_Float(DTYPE_F32, 0.0));
  // Has the same value as `five` but no generator, so it is refused where `five` stands.
  VN bare;
  bare.value = number(5);
  const struct {
    const VN* operand;
    operand_form form;
    // The writer matters as much as the form: `low_bits` fits FORM_Z as "(60)0" but not as its
    // plain number.
    std::string (*text)(const VN*);
    const char* expected;  // null: the operand has to be loaded first
  } cases[] = {
      {&scalar, FORM_Y, VN_Operand_Text, "%fp"},
      {&scalar, FORM_V, VN_Operand_Text, nullptr},
      {&vector, FORM_V, VN_Operand_Text, "%v3"},
      {&mask, FORM_M, VN_Operand_Text, "%vm2"},
      {&five, FORM_Y, VN_Operand_Text, "5"},
      {&big, FORM_Y, VN_Operand_Text, nullptr},
      {&bare, FORM_Y, VN_Operand_Text, nullptr},
      {&low_bits, FORM_Z, VN_Operand_Text_Mimm, "(60)0"},
      {&low_bits, FORM_Z, VN_Operand_Text, nullptr},
      {&huge, FORM_Y, VN_Operand_Text, nullptr},
      {&zero, FORM_FLOAT_Y, VN_Operand_Text, "0x0000000000000000"},
      {&zero32, FORM_FLOAT_Y, VN_Operand_Text, "0x00000000"},
      {&minus_zero, FORM_FLOAT_Y, VN_Operand_Text, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> text = VN_Standing_Operand_Text(c.operand, c.form, c.text);
    // value_or turns a missing text into a failed comparison, so an empty optional is not read.
    if (c.expected)
      EXPECT_EQ(text.value_or("(none)"), c.expected);
    else
      EXPECT_FALSE(text) << *text;
  }
}

}  // namespace
