/*
 * Checks how inline assembly is turned into IL1: first the flags worked out for single operands
 * and clobbers, then the statements generated for whole asm entries. The flag tests call the
 * functions directly on hand-made records. The generation test needs a routine and a flow graph
 * begun first, then feeds one statement three different asm entries or operand lists and reads the
 * result from the current basic block.
 */
#include <cstring>
#include <string>

#include "il1/generation_parts.h"
#include "il1_fixture.h"

namespace {

class Asm : public FrontEndTest {
 protected:
  static asm_operand_flags flags_of(const char* constraint, int number = 0) {
    kit::an_asm_operand operand{};
    operand.constraint = constraint;
    // A writable array, since the callee edits the asm text in place when an operand has a name.
    char text[] = "";
    return IL1_Asm_Operand_Flags(&operand, text, number);
  }
};

// A constraint that offers both places, "rm", is expected in a register and not in memory. "=&"
// names no place at all and still gets a register.
TEST_F(Asm, OneLetterDecidesWhereAnOperandLives) {
  const struct {
    const char* constraint;
    bool in_register, memory, immediate;
    int matching;
  } cases[] = {
      {"=r", true, false, false, 0}, {"m", false, true, false, 0}, {"rm", true, false, false, 0},
      {"i", false, false, true, 0},  {"=&", true, false, false, 0}, {"0", false, false, false, 1},
      {"12", false, false, false, 13}, {"r,m", true, false, false, 0},  // only the first alternative counts
      // A star makes the letter after it a preference alone: that letter places nothing.
      {"*mr", true, false, false, 0}, {"=*m", true, false, false, 0}, {"m*r", false, true, false, 0},
  };
  for (const auto& c : cases) {
    const asm_operand_flags flags = flags_of(c.constraint, 2);
    EXPECT_EQ(flags.in_register, c.in_register) << c.constraint;
    EXPECT_EQ(flags.memory, c.memory) << c.constraint;
    EXPECT_EQ(flags.immediate, c.immediate) << c.constraint;
    // Matching is the operand number plus one, so that 0 can mean no match: "0" gives 1 and "12"
    // gives 13.
    EXPECT_EQ(flags.matching, unsigned(c.matching)) << c.constraint;
    EXPECT_EQ(flags.number, 2u);
  }
  EXPECT_TRUE(flags_of("=&r").early_clobber);
}

TEST_F(Asm, ANamedOperandBecomesItsNumberAndTheTextKeepsItsLength) {
  char text[] = "add %[sum], %[sum]x, %[abc]";
  kit::an_asm_operand operand{};
  operand.constraint = "r";
  operand.name = "abc";
  IL1_Asm_Operand_Flags(&operand, text, 2);
  // The six characters of "%[abc]" become "%2" and four blanks. "%[sum]" stays, as it is not this
  // operand's name.
  EXPECT_STREQ(text, "add %[sum], %[sum]x, %2    ");
}

TEST_F(Asm, ClobbersNameTheirRegisterOrMemory) {
  const struct {
    const char* name;
    asm_operand_flags::register_kind kind;
    unsigned reg;
    bool memory;
  } cases[] = {
      {"vm3", asm_operand_flags::mask, 3, false}, {"s12", asm_operand_flags::scalar, 12, false},
      {"v63", asm_operand_flags::vector, 63, false}, {"cc", asm_operand_flags::no_register, 0, false},
      {"memory", asm_operand_flags::no_register, 0, true},
  };
  for (const auto& c : cases) {
    kit::an_asm_clobber clobber{c.name, nullptr};
    const asm_operand_flags flags = IL1_Asm_Clobber_Flags(4, &clobber);
    EXPECT_EQ(flags.kind, c.kind) << c.name;
    EXPECT_EQ(flags.reg, c.reg) << c.name;
    EXPECT_EQ(flags.clobbers_memory, c.memory) << c.name;
    EXPECT_EQ(flags.number, 4u);
  }
  kit::an_asm_clobber unknown{"q7", nullptr};
  // The death test runs the call in a child process, so the abort does not end the test program.
  EXPECT_DEATH(IL1_Asm_Clobber_Flags(0, &unknown), "Unknown clobbered register.");
}

TEST_F(Asm, OutputsInRegistersAreStoredAfterTheStatement) {
  SYM_Begin_Routine(routine);
  IL1_Begin_Flow_Graph();
  kit::a_variable* x = variable(int_type(), "x");
  kit::a_variable* y = variable(int_type(), "y");
  kit::an_asm_operand input{kit::aok_input, "r", nullptr, ref(y), nullptr};
  // The last member links the operands into a list, so the input is built first and the output,
  // operand %0, points to it.
  kit::an_asm_operand output{kit::aok_output, "=r", nullptr, ref(x, true), &input};
  kit::an_asm_entry entry{};
  entry.asm_string = "mov %0, %1";
  entry.gnu_asm_form = true;
  entry.operands = &output;
  kit::a_statement* s = statement(kit::stmk_asm);
  s->asm_entry = &entry;
  IL1_Gen_Asm(s);
  // The part after EASM is the write-back: the result is converted and stored into x.
  EXPECT_EQ(outline(IL1_Current_Bblock()), "SADDR SADDR STLOAD EASM CONV STSTORE");
  const OPER* easm = stats_of(OP_EASM).front()->oper;
  EXPECT_EQ(easm->asm_outputs().size(), 1u);
  EXPECT_EQ(easm->asm_inputs().size(), 1u);
  EXPECT_EQ(easm->volatility(), NV);

  // An object that the text reads and writes in memory is passed by its address, and nothing is stored back.
  kit::a_type* record = kit::builder::struct_type("r", {{"c", integer(kit::ik_char)}});
  IL1_Pack_Type(record);
  kit::a_variable* object = variable(record, "s");
  IL1_Pack_Var_Type(object);
  kit::an_asm_operand in_memory{kit::aok_in_out, "+m", nullptr, ref(object, true), nullptr};
  entry.operands = &in_memory;
  // A fresh block keeps the first statement's code out of the next outline.
  IL1_New_Current_Bblock();
  IL1_Gen_Asm(s);
  EXPECT_EQ(outline(IL1_Current_Bblock()), "SADDR EASM");
  // The address of the object counts as an ordinary input, although the operand is both read and
  // written.
  EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->asm_inputs().size(), 1u);

  kit::an_asm_entry basic{};
  basic.asm_string = "nop";
  basic.is_volatile = true;
  s->asm_entry = &basic;
  IL1_Gen_Asm(s);
  // With neither operands nor gnu_asm_form the statement becomes OP_ASM instead of OP_EASM, and
  // is_volatile shows as MEM_VOL. The block still holds the earlier code, so the last statement
  // alone is compared.
  EXPECT_EQ(IL1_Current_Bblock()->last_stat->oper->word(), operation_word(OP_ASM).with_volatility(MEM_VOL));
}

}  // namespace
