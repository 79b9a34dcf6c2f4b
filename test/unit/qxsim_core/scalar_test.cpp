/*
 * Runs short assembly programs on a simulated machine and compares the register they leave behind
 * with the value written beside them. One test walks a table whose rows hold a program, two inputs
 * and the expected %s0. The other builds its programs from condition names, so that a branch, a
 * move and a mask must all give the same answer. One machine serves a whole test, so whatever the
 * loops do not reset carries over from one program to the next.
 */
#include <cmath>

#include "test_machine.h"

namespace qx {
namespace {

using Scalar = TestMachine;

constexpr uint64_t kSign = 0x8000000000000000;
// Or'ed into an operand, it shows that a 32-bit instruction ignores the upper half: kJunk |
// 0x7fffffff plus 1 gives -0x80000000. Taken alone, its lower half is zero, so cmov.w.eq sees a
// zero and moves, while cmov.l.eq sees a nonzero value and leaves 99.
constexpr uint64_t kJunk = 0x1234567800000000;  // above a 32-bit value

struct Case {
  const char* code;
  // A signed value is sign-extended and an unsigned one zero-extended, so -2 and 0xfffffffe are
  // different expectations. That is why -0x80000000ll needs its suffix: without it the literal is
  // a 32-bit unsigned int, whose negation is 0x80000000 again, with a zero upper half. Floating
  // values don't convert and have to go through f32 or f64.
  Word s1, s2, s0;
};

// %s0 starts as 99, and %s3 points at the bytes 0x81, 0x82, ... A pair is %s4 and %s5.
const Case kCases[] = {
    {"lea %s0,-8(%s1,%s2)", 100, 3, 95},
    {"lea %s0,0xfffffffe", 0, 0, -2},
    {"lea.sl %s0,-1(-24,%s1)", 0x30, 0, 0xffffffff00000018},
    {"lea %s0,0x1fffffff0 + 8@LO; and %s0,%s0,(32)0; lea.sl %s0,0x1fffffff0 + 8@HI(,%s0)", 0, 0, 0x1fffffff8},
    {"adds.w.sx %s0,%s1,%s2", kJunk | 0x7fffffff, 1, -0x80000000ll},
    {"adds.w.zx %s0,-2,%s2", 0, 1, 0xffffffff},
    {"adds.l %s0,-64,(63)0", 0, 0, -63},
    {"addu.w %s0,%s1,%s2", 0xffffffff, 2, 1},
    {"subs.l %s0,%s1,%s2", 3, 5, -2},
    {"subu.w %s0,%s1,%s2", 3, 5, 0xfffffffe},
    {"muls.w.sx %s0,%s1,%s2", 0x10000, 0x18000, -0x80000000ll},
    {"mulu.l %s0,%s1,%s2", 0x100000001, 0x100000001, 0x200000001},
    {"divs.w.sx %s0,%s1,%s2", kJunk | 0xfffffff9, 2, -3},
    {"divu.w %s0,%s1,%s2", -7, 2, 0x7ffffffc},
    {"divu.l %s0,%s1,%s2", -7, -1, 0},
    {"divs.l %s0,%s1,%s2", kSign, -1, kSign},
    {"cmps.w.sx %s0,%s1,%s2", 0x80000000, 1, -1},
    {"cmpu.w %s0,%s1,%s2", kJunk | 1, 0x80000000, -1},
    {"cmps.l %s0,%s1,%s2", kSign, 1, -1},
    {"cmpu.l %s0,%s1,%s2", kSign, 1, 1},
    {"maxs.w.sx %s0,%s1,%s2", 0xfffffffe, 0xfffffffd, -2},
    {"mins.l %s0,%s1,%s2", 4, -5, -5},
    {"and %s0,%s1,(4)1", -1, 0, 0xf000000000000000},
    {"or %s0,%s1,%s2", 12, 10, 14},
    {"xor %s0,%s1,(0)0", 12, 0, -13},
    {"sll %s0,(63)0,%s1", 65, 0, 2},
    {"srl %s0,%s1,60", -1, 0, 15},
    {"sla.w.sx %s0,%s1,31", 3, 0, -0x80000000ll},
    {"sla.w.zx %s0,%s1,63", 3, 0, 0x80000000},
    {"sra.w.sx %s0,%s1,4", kJunk | 0x80000000, 0, -0x8000000},
    {"sra.w.zx %s0,%s1,4", 0x80000000, 0, 0xf8000000},
    {"sra.l %s0,%s1,4", -256, 0, -16},
    {"sll %s0,%s1,12; srd %s0,%s2,12", f64(6), 1022, f64(0.75)},
    {"ldz %s0,%s1", 0x100, 0, 55},
    {"ldz %s0,(0)1", 0, 0, 64},
    {"pcnt %s0,%s1", 0xf00000000000000e, 0, 7},
    {"brv %s0,%s1", 0xb, 0, 0xd000000000000000},
    {"bswp %s0,%s1,0", 0x0102030405060708, 0, 0x0807060504030201},
    {"bswp %s0,%s1,1", -0x7f, 0, 0x81ffffff},

    {"fadd.s %s0,%s1,%s2", f32(1.5) | 77, f32(2), 0x4060000000000000},
    {"fsub.d %s0,0,%s2", 0, f64(2), f64(-2)},
    {"fmul.d %s0,%s1,%s2", f64(1.5), f64(-4), f64(-6)},
    {"fdiv.s %s0,%s1,%s2", f32(1), f32(3), 0x3eaaaaab00000000},
    {"fcmp.d %s0,%s1,%s2", f64(INFINITY), f64(INFINITY), 0},
    {"fcmp.s %s0,%s1,%s2", f32(1), f32(2), f32(-1)},
    {"fcmp.d %s0,%s1,%s2", f64(NAN), 0, f64(NAN)},
    {"fmax.d %s0,%s1,%s2", f64(-1), f64(NAN), f64(-1)},
    {"fmax.s %s0,%s1,%s2", f32(3), f32(2), f32(3)},
    {"fmin.d %s0,%s1,%s2", f64(NAN), f64(1), f64(1)},
    {"fmin.s %s0,%s1,%s2", f32(2), f32(3), f32(2)},
    {"cvt.d.s %s0,%s1", f32(1.5) | 1, 0, f64(1.5)},
    {"cvt.s.d %s0,%s1", f64(0.1), 0, 0x3dcccccd00000000},
    {"cvt.s.w %s0,%s1", kJunk | 0xfffffffd, 0, f32(-3)},
    {"cvt.d.l %s0,%s1", kSign, 0, f64(-0x1p63)},
    {"cvt.w.s.sx.rz %s0,%s1", f32(-2.75), 0, -2},
    {"cvt.w.d.zx.rz %s0,%s1", f64(4294967295.5), 0, 0xffffffff},
    {"cvt.l.d.rz %s0,%s1", f64(0x1p63), 0, kSign},
    {"cvt.l.d.rz %s0,%s1", f64(NAN), 0, kSign},
    {"cvt.q.s %s4,%s1; or %s0,0,%s4", f32(-1.5), 0, 0xbfff800000000000},
    {"cvt.q.d %s4,%s1; cvt.q.d %s6,%s2; fadd.q %s4,%s4,%s6; or %s0,0,%s5", f64(1), f64(0x1p-110), 4},
    {"cvt.q.d %s4,%s1; cvt.q.d %s6,%s2; fmul.q %s4,%s4,%s4; fsub.q %s4,%s4,%s6; cvt.d.q %s0,%s4", f64(1 + 0x1p-40),
     f64(1 + 0x1p-39), f64(0x1p-80)},
    {"cvt.q.d %s4,%s1; fsub.q %s4,0,%s4; cvt.s.q %s0,%s4", f64(3), 0, f32(-3)},
    {"or %s4,0,%s1; or %s5,0,%s2; or %s6,0,%s1; lea %s7,0; fcmp.q %s1,%s4,%s6; or %s0,0,%s1", 0x3fff000000000000, 1,
     f64(1)},

    {"ld %s0,(1,%s3)", 0, 0, 0x8988878685848382},
    {"ldl.sx %s0,(,%s3)", 0, 0, 0xffffffff84838281},
    {"ldl.zx %s0,(%s3)", 0, 0, 0x84838281},
    {"ldu %s0,1(%s1,%s3)", 2, 0, 0x8786858400000000},
    {"ld2b.sx %s0,(,%s3)", 0, 0, 0xffffffffffff8281},
    {"ld2b.zx %s0,(,%s3)", 0, 0, 0x8281},
    {"ld1b.sx %s0,(,%s3)", 0, 0, -0x7f},
    {"ld1b.zx %s0,(,%s3)", 0, 0, 0x81},
    {"dld %s0,8", 0, 0, 0},
    {"dldl.sx %s0,(,%s3)", 0, 0, 0xffffffff84838281},
    {"dldu %s0,(,%s3)", 0, 0, 0x8483828100000000},
    {"st %s1,0xffd(,%s3); ld %s0,0xffd(,%s3)", kJunk | 5, 0, kJunk | 5},
    {"stl %s1,(,%s3); ld %s0,(,%s3)", kJunk | 5, 0, 0x8887868500000005},
    {"stu %s1,(,%s3); ld %s0,(,%s3)", kJunk | 5, 0, 0x8887868512345678},
    {"st2b %s1,(,%s3); st1b %s1,3(,%s3); ld %s0,(,%s3)", 0x10203, 0, 0x8887868503830203},
    {"br.L go; head: .using head,%s17; table: .llong 5,6; go: sic %s17; lea %s17,head-.(,%s17); ld %s0,table(%s1)", 8,
     0, 6},

    {"cmov.w.eq %s0,%s1,%s2", kJunk, kJunk, kJunk},
    {"cmov.l.eq %s0,%s1,%s2", kJunk, kJunk, 99},
    {"cmov.s.lt %s0,(0)0,%s2", 0, f32(-1), -1},
    {"cmov.d.lt %s0,(0)0,%s2", 0, f64(-0.0), 99},
    {"brlt.w %s1,%s2,out; lea %s0,1; out:", 0x80000000, 0, 99},
    {"brlt.l %s1,%s2,out; lea %s0,1; out:", 0x80000000, 0, 1},
    {"again: adds.l %s0,1,%s0; adds.l %s1,-1,%s1; brlt.l.t 0,%s1,again", 5, 0, 104},
    {"bnan.d %s1,out; lea %s0,1; out:", f64(NAN), 0, 99},
    {"sic %s4; bgt.l %s1,16(,%s4); lea %s0,1", 1, 0, 99},
    {"sic %s4; bgt.l %s1,16(,%s4); lea %s0,1", 0, 0, 1},
    {"sic %lr; bsic %lr,24(,%lr); sll %s0,%s0,1; hostcall 0; lea %s0,4; b.l.t (,%lr)", 0, 0, 8},
    {"lea %s0,1; .balign 64; adds.l %s0,1,%s0", 0, 0, 2},
    {"lvl %s1; svl %s0", 17, 0, 17},
    {"lvl 0; svob; pfchv 8,%s1; smvl %s0", 0, 0, 256},
};

TEST_F(Scalar, ComputesWhatTheManualSays) {
  for (const Case& test : kCases) {
    // Rewritten for each row because the store rows change these bytes. Every byte has its top bit
    // set, so that sign and zero extension give different results: ld2b.sx gives
    // 0xffffffffffff8281 and ld2b.zx gives 0x8281.
    for (uint8_t i = 0; i < 16; ++i) m.memory.store<uint8_t>(kData + i, 0x81 + i);
    // The 99 shows whether %s0 was left alone, as after a move whose condition fails or a branch
    // that skips the lea. It can also be an input: the loop that counts %s1 down from 5 adds 1
    // five times and ends at 104.
    m.s[0] = 99, m.s[1] = test.s1.bits, m.s[2] = test.s2.bits, m.s[3] = kData;
    // An assembler error or a fault comes back as text, so it appears in the failure message, and
    // the remaining rows still run.
    EXPECT_EQ(execute(test.code), "") << test.code;
    EXPECT_EQ(hex(m.s[0]), hex(test.s0.bits)) << test.code;
  }
}

// Each condition is tried in three programs that leave 1 in %s0 if it holds and 0 if not. The
// digits for the four values, put together, must equal the string in the table: "ge" gives 0 for
// -1, 1 for 0, 1 for 1 and 0 for a NaN, hence "0110".
TEST_F(Scalar, ConditionsAgreeInBranchesMovesAndMasks) {
  // Whether each holds for -1, 0, 1 and a NaN.
  const std::pair<std::string, std::string> conditions[] = {
      {"eq", "0100"},    {"ne", "1010"},    {"gt", "0010"},    {"ge", "0110"},    {"lt", "1000"},
      {"le", "1100"},    {"num", "1110"},   {"nan", "0001"},   {"eqnan", "0101"}, {"nenan", "1011"},
      {"gtnan", "0011"}, {"genan", "0111"}, {"ltnan", "1001"}, {"lenan", "1101"}};
  for (const auto& [cc, expected] : conditions) {
    // A taken branch jumps over the lea that would clear %s0. The move copies (63)0, which is the
    // number 1, over a 0. The mask is made at vector length 1, so counting its ones gives 0 or 1.
    for (const std::string& code :
         {"lea %s0,1; br" + cc + ".d %s1,0,out; lea %s0,0; out:", "lea %s0,0; cmov.d." + cc + " %s0,(63)0,%s1",
          "lvl 1; vbrd %v0,%s1; vfmk.d." + cc + " %vm1,%v0; pcvm %s0,%vm1"}) {
      std::string found;
      // NAN is a float, and a braced list in a range-for needs a single element type, hence
      // double{NAN}.
      for (double value : {-1.0, 0.0, 1.0, double{NAN}}) {
        m.s[1] = f64(value);
        // A program that ends well adds an empty string here. An error adds its text, which makes
        // the comparison below fail and show it.
        found += execute(code);
        found += std::to_string(m.s[0]);
      }
      EXPECT_EQ(found, expected) << code;
    }
  }
}

}  // namespace
}  // namespace qx
