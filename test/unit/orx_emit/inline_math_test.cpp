/*
 * Checks the assembly text of the inline square root and logarithm without assembling it. Fixed
 * texts are compared whole; the texts made for one copy are probed by prefix, substring, number of
 * matches and ordered label list. One test goes further: it reads the square root's table words
 * back out of the text and repeats the first approximation in doubles, to measure its error over
 * each row. The tests share only the small helpers, and each builds its own text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codegen/asmwriter/inline_math.h"
#include "codegen/asmwriter/texts.h"

namespace {

// The labels that a text defines, in their order.
std::vector<std::string> labels_of(const std::string& text) {
  // An empty line has '\n' at start, so text[end - 1] is not read for it. Directives begin with a
  // tab and do not match; a last line without '\n' is not looked at.
  std::vector<std::string> labels;
  for (size_t start = 0, end; (end = text.find('\n', start)) != text.npos; start = end + 1)
    if (text[start] == '.' && text[end - 1] == ':') labels.push_back(text.substr(start, end - 1 - start));
  return labels;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) count++;
  return count;
}

TEST(InlineMathTest, TheModuleTextsAndTheConstantsAreTheFixedOnes) {
  EXPECT_EQ(vector_length_restore_text, "\tsmvl\t%s13\n\tlvl\t%s13\n");
  EXPECT_EQ(rodata_switch_text, "\t.section .rodata\n\t.balign 16\n");
  EXPECT_EQ(text_switch_text, "\t.text\n\t.balign     16\n");

  const std::string expected =
      "# inline sqrt\n"
      "\t.set\tfxhf_p3,\t0x3fe0000000000000\n"
      "\t.set\tfx03_p3,\t0x4008000000000000\n"
      "\t.set\tfxmask_p3,\t0x00000000000000fc\n"
      "\t.set\tfxqnind_p3,\t0xfff8000000000000\n"
      "\t.set\tfxplinf_p3,\t0x7ff0000000000000\n"
      "\t# inline log\n"
      "\t.set\tfxscal_p3,\t0x4330000000000000\n"
      "\t.set\tfx1sq2_p3,\t0x3fe6a09e667f3bcc\n"
      "\t.set\tfxle2_p3,\t0x3fe62e42fefa39ef\n"
      "\t.set\tfxld2_p3,\t0x3fd34413509f79ff\n"
      "\t.set\tfxqnind_p3,\t0xfff8000000000000\n"
      "\t.set\tfxhaf_p3,\t0x3fe0000000000000\n"
      "\t.set\tfxone_p3,\t0x3ff0000000000000\n"
      "\t.set\tfxminf_p3,\t0xfff0000000000000\n"
      "\t.set\tfxp1_p3,\t0xc0604ad0318b4524\n"
      "\t.set\tfxp2_p3,\t0x4060e0f96ecc1227\n"
      "\t.set\tfxp3_p3,\t0xc03a7556912185fe\n"
      "\t.set\tfxq1_p3,\t0xc04695f992eb30de\n"
      "\t.set\tfxq2_p3,\t0x404eed77a37094c6\n"
      "\t.set\tfxq3_p3,\t0xc034c0fb52244e74\n";
  EXPECT_EQ(inline_math_constants_text, expected);
  // The count is of .set lines, 5 for the square root and 14 for the logarithm; fxqnind_p3 is set
  // in both, so there are 18 different names.
  EXPECT_EQ(INLINE_MATH_CONSTANT_COUNT, 19u);
}

TEST(InlineMathTest, EachSquareRootCopyHasItsOwnTablesAndLabelsInOrder) {
  const std::string text = ASM_Inline_Sqrt_Text(3, 1);
  const std::string p = ".L.3.1__fast_sqrt";
  // With position 0, rfind can match only at the start, which makes this a prefix test.
  EXPECT_EQ(text.rfind("\tbr.l\t" + p + "\n" + rodata_switch_text + p + "_fxaa:\n\t.int\t0x3fe61c0a\n", 0), 0u);
  EXPECT_NE(text.find(text_switch_text + p + "_head:\n\t.using " + p + "_head,%s17\n" + p + ":\n"), text.npos);
  EXPECT_NE(text.find(p + "_fxbb:\n\t.int\t0x5ff05fc0\n\t.int\t0x5ff11fc2\n"), text.npos);
  EXPECT_EQ(count_of(text, "\t.int\t0x"), 128u);
  const std::vector<std::string> order = {"_fxaa", "_fxbb", "_head", "", "_nan", "_qnan", "_error", "_nomal",
                                          "_L005", "_L010", "_L030", "_L050", "_end"};
  std::vector<std::string> expected;
  for (const std::string& label : order) expected.push_back(p + label);
  EXPECT_EQ(labels_of(text), expected);
  EXPECT_NE(text.find("\tlea\t%s0,fxplinf_p3&0xffffffff\n\tand\t%s0,%s0,(32)0\n\tlea.sl\t%s0,fxplinf_p3>>32(,%s0)\n"),
            text.npos);
  EXPECT_NE(text.find("\tbeq.d   %s0," + p + "_L030\n"), text.npos);
  EXPECT_NE(text.find("\tbr.L\t" + p + "_end\n"), text.npos);

  const std::string second = ASM_Inline_Sqrt_Text(3, 2);
  // Labels must differ between copies, or two copies in one module would define the same label
  // twice.
  EXPECT_EQ(second.find(p), second.npos);
  EXPECT_EQ(labels_of(second).size(), order.size());
}

double double_of(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The first reciprocal root is the scale A[i] times the upper word B[i] less half the argument's upper word, taken as a
// double; over each row's interval it must stay within 5e-5 of 1/sqrt(x), or one refinement does not reach the root.
TEST(InlineMathTest, EveryTableRowGivesAFirstApproximationWithinItsBound) {
  const std::string text = ASM_Inline_Sqrt_Text(0, 0);
  std::vector<uint32_t> words;
  // The pattern is 8 characters long, so at + 8 is the first hex digit. Words 0 to 63 are the
  // scales A, words 64 to 127 the B column.
  for (size_t at = text.find("\t.int\t0x"); at != text.npos; at = text.find("\t.int\t0x", at + 1))
    words.push_back(uint32_t(std::strtoul(text.c_str() + at + 8, nullptr, 16)));
  ASSERT_EQ(words.size(), 128u);
  constexpr int ROWS = 64, STEPS = 256;
  for (int row = 0; row < ROWS; row++) {
    const double scale = double_of(uint64_t(words[row]) << 32);
    double worst = 0;
    for (int step = 0; step <= STEPS; step++) {
      // Row i holds the arguments whose bits 52 to 47 are i; the exponent 0x3ff or 0x400 sets bit 52.
      const uint64_t exponent = row & 32 ? 0x3ff : 0x400;
      // Dividing before multiplying keeps the last step inside the row: (2^47 - 1) / 256 is 2^39 -
      // 1, and 256 times that is 2^47 - 256, still below bit 47.
      const uint64_t fraction = uint64_t(row & 31) << 47 | ((uint64_t(1) << 47) - 1) / STEPS * step;
      const uint64_t x = exponent << 52 | fraction;
      // The subtraction is on integers: halving and negating the bits roughly halves and negates
      // the exponent. For x = 2 in row 0, 0x5ff05fc0 - 0x20000000 gives 0x3ff05fc0, about 1.02338;
      // times the scale 0x3fe61c0a, about 0.69092, this is 0.70707, a relative error of about
      // 4.6e-5.
      const double y0 = double_of((uint64_t(words[ROWS + row]) << 32) - ((x & 0xffffffff00000000) >> 1)) * scale;
      worst = std::max(worst, std::fabs(y0 * std::sqrt(double_of(x)) - 1));
    }
    EXPECT_LT(worst, 5e-5) << "row " << row;
  }
}

TEST(InlineMathTest, TheLogarithmHasThreeEntriesOverOneComputation) {
  const std::string text = ASM_Inline_Log_Text(0, 0);
  const std::string p = ".L.0.0__fast_log";
  EXPECT_EQ(text.rfind("\tbr.l\t" + p + "\n" + p + "_head:\n\t.using " + p + "_head,%s17\n" + p +
                           "_fxqxc:\n\t.llong\t0x43300000000003fe\n\t.llong\t0x43300000000003ff\n" + p + ":\n",
                       0),
            0u);
  std::vector<std::string> expected = {p + "_head", p + "_fxqxc"};
  for (const char* entry : {"", "10", "2"})
    for (const char* label : {"", "_nan", "_qnan", "_error", "_normal"}) expected.push_back(p + entry + label);
  for (const char* label : {"_L020", "_L025", "_L030", "_L040", "_L050", "_L060", "_L070", "_L080", "_end"})
    expected.push_back(p + label);
  EXPECT_EQ(labels_of(text), expected);
  // Each entry loads its own kind into %s23 before the shared code. At _L080 that becomes (kind +
  // 1) * 4, so -1, 0 and 1 give the offsets 0, 4 and 8.
  for (const char* kind : {"-1", "0", "1"})
    EXPECT_EQ(count_of(text, std::string("\tlea\t%s23,") + kind + "\n"), 1u) << kind;
  EXPECT_NE(text.find(p + "_L020:\n\tlea\t%s39,0-16\n\tble.d\t%s0," + p + "_L080\n"), text.npos);
  EXPECT_NE(text.find(p + "_L050:\n\tfmul.d   %s0,%s0,%s22\n" + p + "_L060:\n"), text.npos);
  EXPECT_NE(text.find("\tld\t%s5," + p + "_fxqxc(%s24)\n"), text.npos);
  EXPECT_NE(text.find(p + "_L080:\n\tadds.w.zx\t%s21,1,%s23\n\tsll\t%s21,%s21,2\n"), text.npos);
  EXPECT_EQ(text.find(".section"), text.npos);
}

}  // namespace
