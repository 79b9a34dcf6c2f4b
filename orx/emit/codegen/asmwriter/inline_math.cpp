// The routines are templates of assembly text. In them "$P" is the prefix of the copy's labels, "$E" the label of an
// entry, and a line "load REGISTER,NAME" stands for the three instructions that load a named constant. A line that
// begins with "=" is an instruction written as it stands, blanks and all.

#include "codegen/asmwriter/inline_math.h"

#include <cmath>
#include <cstring>
#include <string>

#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "util/text.h"
#include "codegen/asmwriter/texts.h"
#include "vom/directives.h"

namespace {

// Saves what it overwrites, deals with NaNs and plus infinity, and sends all else to "$N".
constexpr char ENTRY[] = R"($E:
or %s38,0,%fp
or %s35,0,%s17
or %s36,0,%s23
or %fp,0,%sp
sic %s17
lea %s17,$P_head-.(,%s17)
or %s23,%s0,(1)1
sra.l %s23,%s23,52
brne.l -1,%s23,$N
bnan.d %s0,$E_nan
blt.l %s0,$N
load %s0,fxplinf_p3
br.l $E_error
$E_nan:
sll %s23,(63)0,51
and %s23,%s23,%s0
bne.l %s23,$E_qnan
fmul.d %s0,%s0,%s0
$E_qnan:
$E_error:
or %s23,0,%s36
or %s17,0,%s35
or %fp,0,%s38
br.l $P_end
$N:
or %s23,0,%s36
)";

// A first reciprocal root from the tables, one step of Newton's on it, and one of Heron's on the root. The tables know
// only normal numbers: a positive subnormal is taken times 2^54 first, and its root times 2^-27 at the end (%s7).
constexpr char SQUARE_ROOT[] = R"(or %s37,0,%s21
lea.sl %s7,0x3ff00000
srl %s4,%s0,52
brne.l 0,%s4,$P_L005
lea.sl %s4,0x43500000
fmul.d %s0,%s0,%s4
lea.sl %s7,0x3e400000
$P_L005:
srl %s4,%s0,45
load %s5,fxmask_p3
and %s21,%s4,%s5
bgt.d %s0,$P_L010
beq.w 0,$P_L050
$P_L010:
and %s5,%s0,(32)1
lea %s34,$P_fxbb@LO
and %s34,%s34,(32)0
lea.sl %s34,$P_fxbb@HI(,%s34)
ldu %s4,(%s34,%s21)
lea %s34,$P_fxaa@LO
and %s34,%s34,(32)0
lea.sl %s34,$P_fxaa@HI(,%s34)
ldu %s3,(%s34,%s21)
srl %s5,%s5,1
subu.l %s5,%s4,%s5
fmul.d %s2,%s5,%s3
load %s4,fxhf_p3
fmul.d %s5,%s0,%s2
load %s6,fx03_p3
fmul.d %s1,%s5,%s2
fmul.d %s3,%s4,%s5
fsub.d %s6,%s6,%s1
fmul.d %s1,%s6,%s3
fdiv.d %s2,%s0,%s1
fsub.d %s6,%s2,%s1
fmul.d %s3,%s4,%s6
fsub.d %s2,%s3,%s5
fadd.d %s6,%s2,%s5
fadd.d %s0,%s6,%s1
fmul.d %s0,%s0,%s7
$P_L030:
or %s21,0,%s37
or %sp,0,%fp
or %s17,0,%s35
or %fp,0,%s38
br.L $P_end
$P_L050:
lea %s34,-16
=beq.d   %s0,$P_L030
load %s0,fxqnind_p3
beq.w 0,$P_L030
$P_end:
)";

constexpr char LOGARITHM_HEAD[] = R"(br.l $P
$P_head:
=.using $P_head,%s17
$P_fxqxc:
.llong 0x43300000000003fe
.llong 0x43300000000003ff
)";

constexpr char LOGARITHM_SAVES[] = R"(or %s40,0,%s24
or %s36,0,%s23
lea %s23,$K
or %s41,0,%s22
or %s42,0,%s21
beq.w 0,$P_L020
)";

// The logarithm to base 2 is the exponent, plus a rational function of the mantissa reduced to near 1. A positive
// subnormal is taken times 2^54 first, and the 54 taken off the exponent again (%s39). The offset of the word below
// the frame is set up, but the argument is not stored there: that word lies below the stack pointer, and in a routine
// whose frame ends at the stack limit beyond it.
constexpr char LOGARITHM[] = R"($P_L020:
lea %s39,0-16
ble.d %s0,$P_L080
lea %s39,0
srl %s4,%s0,52
brne.l 0,%s4,$P_L025
lea.sl %s4,0x43500000
fmul.d %s0,%s0,%s4
lea.sl %s39,0x404b0000
srl %s4,%s0,52
$P_L025:
lea %s6,1022
sll %s0,%s0,12
load %s2,fx1sq2_p3
srd %s0,%s6,12
fsub.d %s5,%s0,%s2
xor %s24,%s24,%s24
load %s2,fxhaf_p3
bgt.d %s5,$P_L030
fadd.d %s1,%s0,%s2
lea %s24,8
fsub.d %s0,%s0,%s2
beq.w 0,$P_L040
$P_L030:
load %s5,fxone_p3
fadd.d %s1,%s0,%s5
fsub.d %s0,%s0,%s5
$P_L040:
fdiv.d %s0,%s0,%s1
fmul.d %s1,%s0,%s0
load %s2,fxp3_p3
load %s3,fxq3_p3
fmul.d %s2,%s2,%s1
fadd.d %s3,%s3,%s1
fmul.d %s3,%s3,%s1
load %s5,fxp2_p3
load %s6,fxq2_p3
fadd.d %s21,%s2,%s5
fadd.d %s22,%s3,%s6
fmul.d %s2,%s21,%s1
fmul.d %s3,%s22,%s1
load %s5,fxp1_p3
load %s6,fxq1_p3
fadd.d %s21,%s2,%s5
fadd.d %s22,%s3,%s6
fmul.d %s2,%s0,%s21
fdiv.d %s2,%s2,%s22
ld %s5,$P_fxqxc(%s24)
load %s7,fxscal_p3
or %s7,%s7,%s4
fsub.d %s1,%s7,%s5
fsub.d %s1,%s1,%s39
load %s22,fxle2_p3
fadd.d %s0,%s1,%s2
blt.w %s23,$P_L050
bgt.w %s23,$P_L060
load %s22,fxld2_p3
$P_L050:
=fmul.d   %s0,%s0,%s22
$P_L060:
or %s24,0,%s40
or %s23,0,%s36
or %s22,0,%s41
or %s21,0,%s42
or %s17,0,%s35
or %fp,0,%s38
br.l $P_end
$P_L070:
load %s0,fxqnind_p3
beq.w 0,$P_L060
$P_L080:
adds.w.zx %s21,1,%s23
sll %s21,%s21,2
blt.d %s0,$P_L070
load %s0,fxminf_p3
beq.w 0,$P_L060
$P_end:
)";

struct template_names {
  std::string prefix, entry, finite, kind;

  const std::string& operator[](char letter) const {
    return letter == 'P' ? prefix : letter == 'E' ? entry : letter == 'N' ? finite : kind;
  }
};

void append_template(std::string& out, std::string_view text, const template_names& names) {
  for (size_t end; (end = text.find('\n')) != text.npos; text.remove_prefix(end + 1)) {
    std::string line;
    for (size_t i = 0; i < end; i++) line += text[i] == '$' ? names[text[++i]] : std::string(1, text[i]);
    const size_t blank = line.find(' '), comma = line.find(',');
    if (line[0] == '=')
      line = "\t" + line.substr(1);
    else if (line.compare(0, blank, "load") == 0)
      line = ASM_Load_Constant_Text(line.substr(blank + 1, comma - blank - 1), line.substr(comma + 1));
    else if (blank != line.npos)
      line = "\t" + line.replace(blank, 1, "\t");
    out += line + "\n";
  }
}

// ---- The tables of the square root. With h the upper word of a double, 1 / sqrt(x) is about a * (b - h(x) / 2), where
// the integer b - h(x) / 2 is taken as the upper word of a double. A row serves a 32nd of a binade.

constexpr int ROOT_ROWS = 64, ROWS_IN_BINADE = 32;

uint32_t upper_word(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits >> 32;
}

struct root_row {
  uint32_t scale, base;
};

// The rows whose bits are fixed; any that is as close will do for the others.
constexpr std::pair<int, root_row> FIXED_ROOT_ROWS[] = {
    {0, {0x3fe61c0a, 0x5ff05fc0}},  {1, {0x3fe5207b, 0x5ff11fc2}},  {31, {0x3fd03094, 0x60079fdf}},
    {32, {0x3fef4482, 0x5fe85fc0}}, {63, {0x3fd6e553, 0x5fff9fdf}},
};

// The line has the slope of the chord, and lies half way between the chord and the tangent in the middle.
root_row root_table_row(int row) {
  for (const auto& [number, fixed] : FIXED_ROOT_ROWS)
    if (number == row) return fixed;
  const double binade = row < ROWS_IN_BINADE ? 2 : 1;
  const double low = binade * (1 + double(row % ROWS_IN_BINADE) / ROWS_IN_BINADE), high = low + binade / ROWS_IN_BINADE;
  const double middle = (low + high) / 2;
  const double slope = (1 / std::sqrt(low) - 1 / std::sqrt(high)) / (high - low);
  const double at_middle = ((1 / std::sqrt(low) + 1 / std::sqrt(high)) / 2 + 1 / std::sqrt(middle)) / 2;
  // The second factor lies between 1 and 2, where it falls by a half while x passes through its binade.
  const double scale = 2 * binade * slope;
  return {upper_word(scale), upper_word(at_middle / scale) + upper_word(middle) / 2};
}

// A routine that lies in a section of its own gets back to it after the tables: the rest of its code would otherwise
// land in the text section, apart from its start.
const char* routine_section = nullptr;

std::string inline_prefix(int routine_index, int inline_count, const char* name) {
  return format_text(".L.%d.%d%s", routine_index, inline_count, name);
}

}  // namespace

std::string ASM_Load_Constant_Text(const std::string& reg, const std::string& name) {
  return "\tlea\t" + reg + "," + name + "&0xffffffff\n\tand\t" + reg + "," + reg + ",(32)0\n\tlea.sl\t" + reg + "," +
         name + ">>32(," + reg + ")";
}

std::string ASM_Inline_Sqrt_Text(int routine_index, int inline_count) {
  const std::string prefix = inline_prefix(routine_index, inline_count, "__fast_sqrt");
  const template_names names = {prefix, prefix, prefix + "_nomal", ""};
  std::string text = "\tbr.l\t" + prefix + "\n";
  text += routine_section ? "\t.pushsection .rodata\n\t.balign 16\n" : rodata_switch_text;
  append_template(text, "$P_fxaa:\n", names);
  for (int row = 0; row < ROOT_ROWS; row++) text += format_text("\t.int\t0x%08x\n", root_table_row(row).scale);
  append_template(text, "$P_fxbb:\n", names);
  for (int row = 0; row < ROOT_ROWS; row++) text += format_text("\t.int\t0x%08x\n", root_table_row(row).base);
  text += routine_section ? "\t.popsection\n\t.balign 16\n" : text_switch_text;
  append_template(text, "$P_head:\n=.using $P_head,%s17\n", names);
  append_template(text, ENTRY, names);
  append_template(text, SQUARE_ROOT, names);
  return text;
}

std::string ASM_Inline_Log_Text(int routine_index, int inline_count) {
  const std::string prefix = inline_prefix(routine_index, inline_count, "__fast_log");
  constexpr std::pair<const char*, const char*> BASES_AND_KINDS[] = {{"", "-1"}, {"10", "0"}, {"2", "1"}};
  std::string text;
  append_template(text, LOGARITHM_HEAD, {prefix, "", "", ""});
  for (const auto& [base, kind] : BASES_AND_KINDS) {
    const template_names names = {prefix, prefix + base, prefix + base + "_normal", kind};
    append_template(text, ENTRY, names);
    append_template(text, LOGARITHM_SAVES, names);
  }
  append_template(text, LOGARITHM, {prefix, "", "", ""});
  return text;
}

void ASM_Inline_Routine_In(const RDECL* routine) { routine_section = routine ? routine->section : nullptr; }
