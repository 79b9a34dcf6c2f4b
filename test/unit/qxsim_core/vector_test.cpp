/*
 * Runs tables of vector instructions and compares every lane of %v0, including those that must
 * stay untouched. A shared routine fills registers, masks and memory before each program, so that
 * rows don't depend on each other, then runs the text and checks the result. Tests of stores load
 * the memory back into %v0, and tests of masks read %s0 after the shared routine returns.
 */
#include <cmath>

#include "test_machine.h"

namespace qx {
namespace {

using Lanes = std::vector<Word>;

// Each half is 99 on its own, so a packed instruction that skips one half of a lane leaves a
// visible 99 there, as in halves(11, 99). In a list of expected lanes, K stands for a lane that
// must not be written.
constexpr uint64_t K = 0x0000006300000063;  // what a lane of %v0 holds until it is written

// The braces list elements even when there is only one: doubles(2) is one lane holding 2.0, not
// two lanes. The same goes for the plain lists in the tables. Integer arguments are converted to
// double first.
template <typename... T>
Lanes doubles(T... values) {
  return {f64(values)...};
}
// The number sits in the upper half of the lane, and the lower half is zero.
template <typename... T>
Lanes floats(T... values) {
  return {f32(values)...};
}
// The 32-bit parameters keep a negative lower half from spilling into the upper one: halves(2, -1)
// is 0x00000002ffffffff.
uint64_t halves(uint32_t upper, uint32_t lower) { return uint64_t{upper} << 32 | lower; }
// f32 places a number in the upper half, so the lower one is shifted down: two(1, 8) is
// 0x3f80000041000000.
uint64_t two(float upper, float lower) { return f32(upper) | f32(lower) >> 32; }

// The length is the number of lanes given for %v1. %vm1 has lanes 0 and 2; the pair %vm2 has the upper half of lane 0
// and the lower half of lane 1. %s1 is the first lane of %v2, and %s3 points at the 32-bit numbers 0, -1, -2, ...
struct Case {
  const char* code;
  // v0 lists the expected lanes from lane 0 on, and lanes past its end must still hold K. So an
  // empty v0 says that nothing was written, and untouched lanes at the end can be left out.
  Lanes v1, v2, v0;
};

class VectorUnit : public TestMachine {
 protected:
  void check(const std::vector<Case>& cases) {
    for (const Case& test : cases) {
      // Stores in earlier rows change this memory, so it is written anew. The number at the lower
      // address forms the lower half of a 64-bit lane, which makes the first lane halves(-1, 0).
      // The 1024 bytes also cover the rows of the two-dimensional accesses, which start at byte
      // 400.
      for (int i = 0; i < 256; ++i) m.memory.store<int32_t>(kData + 4 * i, -i);
      // The fill covers whole registers, so lanes left by the row before can't pass for results of
      // this one.
      for (unsigned number : {0, 1, 2}) m.v_for_writing(number).fill(K);
      for (size_t i = 0; i < test.v1.size(); ++i) m.v_for_writing(1)[i] = test.v1[i].bits;
      for (size_t i = 0; i < test.v2.size(); ++i) m.v_for_writing(2)[i] = test.v2[i].bits;
      // The lowest bit is lane 0. In a packed instruction %vm2 governs the upper halves and %vm3
      // the lower ones: pvaddu under %vm2 writes the upper half of lane 0 and the lower half of
      // lane 1, and leaves 99 in the other two halves.
      m.vm[1] = {{0b101}}, m.vm[2] = {{0b01}}, m.vm[3] = {{0b10}};
      // This has to follow the loop that fills %v2. If a row gives no lanes for %v2, %s1 is K.
      m.s[1] = m.v(2)[0], m.s[3] = kData;
      // Set for each row, since a program may change the length with lvl. An empty v1 gives length
      // 0, at which vadds.l writes nothing, while lsv still writes the one lane it names.
      m.set_length(test.v1.size());
      EXPECT_EQ(execute(test.code), "") << test.code;
      // Looks beyond the vector length too, so a write past the active lanes is caught.
      for (size_t i = 0; i < kMaxLength; ++i)
        EXPECT_EQ(hex(m.v(0)[i]), hex(i < test.v0.size() ? test.v0[i].bits : K)) << test.code << ", lane " << i;
    }
  }
};

// A 32-bit instruction works on the lower half, and its suffix or signedness decides the upper:
// vmulu.w of -3 and 4 gives 0xfffffff4, zero-extended, while vsubs.w.sx gives a full -2. Signed
// division drops the fraction, so -7 / 2 is -3.
TEST_F(VectorUnit, IntegerLanes) {
  // vsfa shifts a lane left and then adds the scalar: (2 << 3) + 100 is 116, and (-1 << 3) + 100
  // is 92.
  check({
      {"vadds.l %v0,%v1,%v2,%vm1", {1, 2, 3}, {10, 20, 30}, {11, K, 33}},
      {"vadds.l %v0,%v1,%v2", {}, {1}, {}},
      {"vaddu.w %v0,-1,%v1", {0, 2}, {}, {0xffffffff, 1}},
      {"vsubs.w.sx %v0,%s1,%v1", {7, 0xffffffff}, {5}, {-2, 6}},
      {"vsubu.l %v0,%v1,%v2", {1}, {3}, {-2}},
      {"vmuls.l %v0,%v1,%v2", {-3}, {4}, {-12}},
      {"vmulu.w %v0,%v1,%v2", {-3}, {4}, {0xfffffff4}},
      {"vdivs.l %v0,%v1,2", {-7, 9}, {}, {-3, 4}},
      {"vdivs.l %v0,%v1,%v2,%vm1", {6, 7, 8}, {2, 0, 4}, {3, K, 2}},  // a lane that is off divides nothing
      {"vdivu.w %v0,%s1,%v1", {2, 16}, {-1}, {0x7fffffff, 0xfffffff}},
      {"vcmps.l %v0,%v1,%v2", {-1, 2, 3}, {1, 2, 2}, {-1, 0, 1}},
      {"vcmpu.w %v0,%v1,%v2", {-1, 1}, {1, -1}, {1, -1}},
      {"vmaxs.w.sx %v0,%v1,%v2", {0xffffffff, 3}, {-2, 4}, {-1, 4}},
      {"vmins.l %v0,0,%v1", {-1, 3}, {}, {-1, 0}},
      {"vand %v0,(60)0,%v1", {0x1234}, {}, {4}},
      {"vor %v0,%v1,%v2", {12}, {10}, {14}},
      {"vxor %v0,%v1,%v2", {12}, {10}, {6}},
      {"veqv %v0,%v1,%v2", {12}, {10}, {-7}},
      {"vsll %v0,%v1,%v2", {1, 1}, {3, 40}, {8, 1ll << 40}},
      {"vsrl %v0,%v1,62", {-1}, {}, {3}},
      {"vsla.w %v0,%v1,31", {3}, {}, {0x80000000}},
      {"vsra.w.sx %v0,%v1,%s1", {0xfffffff0}, {2}, {-4}},
      {"vsld %v0,(%v1,%v2),8", {0x12}, {0x3400000000000000}, {0x1234}},
      {"vsrd %v0,(%v1,%v2),32", {halves(2, 1)}, {halves(4, 3)}, {halves(3, 2)}},
      {"vsfa %v0,%v1,3,%s1", {2, -1}, {100}, {116, 92}},
      {"vshf %v0,%v1,%v2,7", {halves(1, 2)}, {halves(3, 4)}, {halves(2, 4)}},
      {"vshf %v0,%v1,%v2,2", {halves(1, 2)}, {halves(3, 4)}, {halves(1, 3)}},
      {"vldz %v0,%v1", {0, 1, -1}, {}, {64, 63, 0}},
      {"vpcnt %v0,%v1", {7, -1}, {}, {3, 64}},
      {"vbrv %v0,%v1", {2}, {}, {1ll << 62}},
      {"vbrd %v0,-3,%vm1", {0, 0, 0}, {}, {-3, K, -3}},
      {"vbrdu %v0,%s1", {0}, {halves(1, 2)}, {halves(1, 0)}},
      {"vbrdl %v0,%s1", {0}, {halves(1, 2)}, {2}},
  });
}

// Results are compared bit by bit, so a NaN must have the very pattern of f64(NAN). The second
// lane of the vfmad.d row shows that product and sum are rounded once: (1 + 2^-30)^2 - 1 keeps its
// 2^-60 term, which rounding the product first would lose.
TEST_F(VectorUnit, FloatingLanes) {
  // With no rounding suffix a tie goes to the even number, so 2.5 gives 2 and 3.5 gives 4. With
  // .ra a tie goes away from zero, so 2.5 gives 3, while 2.1 still gives 2.
  check({
      {"vfadd.d %v0,%v1,%v2", doubles(1.5), doubles(2), doubles(3.5)},
      {"vfsub.s %v0,%s1,%v1", floats(1, 2), floats(5), floats(4, 3)},
      {"vfmul.s %v0,%v1,%v2", floats(1.5), floats(4), floats(6)},
      {"vfdiv.d %v0,%v1,%s1", doubles(1, 6), doubles(4), doubles(0.25, 1.5)},
      {"vfcmp.d %v0,%v1,%v2", doubles(1, 2, NAN), doubles(2, 2, 2), doubles(-1, 0, NAN)},
      {"vfmax.d %v0,%v1,%v2", doubles(1, 3), doubles(2, 2), doubles(2, 3)},
      {"vfmin.s %v0,%v1,%v2", floats(1, 3), floats(2, 2), floats(1, 2)},
      {"vfsqrt.d %v0,%v1", doubles(6.25), {}, doubles(2.5)},
      {"vrcp.s %v0,%v1", floats(8, 0), {}, floats(0.125, INFINITY)},
      // 1 / sqrt(2.0) in two steps gives ...bcc.
      {"vrsqrt.d %v0,%v1", doubles(0, 2, INFINITY), {}, {f64(INFINITY), 0x3fe6a09e667f3bcd, 0}},
      {"vrsqrt.s.nex %v0,%v1", floats(0, 16), {}, floats(0, 0.25)},
      {"vfmad.d %v0,%s1,%v1,%v1", doubles(3, 1 + 0x1p-30), doubles(-1), doubles(8, 0x1p-29 + 0x1p-60)},
      {"vfmsb.s %v0,%v1,%s1,%v2", floats(1), floats(3), floats(8)},
      {"vfnmad.d %v0,%v1,%v2,%v2", doubles(1), doubles(3), doubles(-10)},
      {"vfnmsb.d %v0,%v1,%v2,%v2", doubles(1), doubles(3), doubles(-8)},
      {"vcvt.l.d %v0,%v1", doubles(2.5, 3.5, -2.7, 1e30), {}, {2, 4, -3, 1ull << 63}},
      {"vcvt.w.d.sx.rn %v0,%v1", doubles(2.5, -2.7), {}, {2, -3}},
      {"vcvt.w.s.sx.rz %v0,%v1", floats(2.7, -2.7), {}, {2, -2}},
      {"vcvt.l.d.rp %v0,%v1", doubles(2.1, -2.7), {}, {3, -2}},
      {"vcvt.l.d.rm %v0,%v1", doubles(2.7, -2.1), {}, {2, -3}},
      {"vcvt.w.s.zx.ra %v0,%v1", floats(2.5, 2.1, 0x1p31), {}, {3, 2, 0x80000000}},
      {"vcvt.d.w %v0,%v1", {0xffffffff}, {}, doubles(-1)},
      {"vcvt.s.d %v0,%v1", doubles(1.5), {}, floats(1.5)},
  });
}

// A reduction writes lane 0, and the .fst and .lst forms also put the position of the chosen
// element in lane 4, or -1 if there was none. In the iterative rows each lane continues from the
// one before: vfiam.d starts at 3 and gives (3 + 1) * 3 = 12, then (12 + 2) * 4 = 56.
TEST_F(VectorUnit, AcrossLanes) {
  // Rows that name %v0 as both source and target need the source as it was before the instruction.
  // Expanding {1, 2, 3} into lanes 1 and 2 must give {1, 1, 2}; reading lane 1 after writing it
  // would repeat the 1. vmv also wraps round: from lane 255 the next source lane is 0.
  check({
      {"vseq %v0,%vm1", {0, 0, 0}, {}, {0, K, 2}},
      {"vmv %v0,2,%v2", {0, 0}, {1, 2, 3, 4}, {3, 4}},
      {"vor %v0,(0)1,%v1; vmv %v0,255,%v0", {1, 2, 3}, {}, {K, 1, 2}},
      {"vmrg %v0,-1,%v1,%vm1", {1, 2, 3}, {}, {1, -1, 3}},
      {"vcp %v0,%v1,%vm1", {1, 2, 3}, {}, {1, 3}},
      {"vor %v0,(0)1,%v1; negm %vm4,%vm2; vex %v0,%v0,%vm4", {1, 2, 3}, {}, {1, 1, 2}},
      {"lvs %s0,%v2(%s1); lsv %v0(2),%s0", {}, {1, 7}, {K, K, 7}},
      {"vsum.w.sx %v0,%v1,%vm1", {0x7fffffff, 5, 1}, {}, {-0x80000000ll}},
      {"vsum.w.zx %v0,%v1", {-2, 1}, {}, {0xffffffff}},
      {"vfsum.s %v0,%v1", floats(1, 2, 4), {}, floats(7)},
      {"vfsum.d %v0,%v1", {}, {}, {0}},
      {"vrand %v0,%v1", {14, 7}, {}, {6}},
      {"vror %v0,%v1", {12, 6}, {}, {14}},
      {"vrxor %v0,%v1", {12, 6}, {}, {10}},
      {"vrmaxs.l.fst %v0,%v1", {-9, 5, 5}, {}, {5, K, K, K, 1}},
      {"vrmaxs.w.lst.sx %v0,%v1", {-9, 0xfffffffe, -2}, {}, {-2, K, K, K, 2}},
      {"vrmins.l.fst %v0,%v1,%vm1", {INT64_MAX, 0, INT64_MAX}, {}, {INT64_MAX, K, K, K, 0}},
      {"vfrmax.d.fst %v0,%v1", doubles(NAN, 1, NAN, 0), {}, {f64(1), K, K, K, 1}},
      {"vfrmin.s.lst %v0,%v1", floats(1, 1, 2), {}, {f32(1), K, K, K, 1}},
      {"vfrmax.d.fst %v0,%v1", {}, {}, {f64(-INFINITY), K, K, K, -1}},
      {"vfia.d %v0,%v1,%s1", doubles(1, 2), doubles(10), doubles(11, 13)},
      {"vfis.s %v0,%v1,%s1", floats(1, 2), floats(10), floats(9, 7)},
      {"vfim.d %v0,%v1,%s1", doubles(2, 3), doubles(10), doubles(20, 60)},
      {"vfiam.d %v0,%v1,%v2,%s1", doubles(1, 2), doubles(3, 4), doubles(12, 56)},
      {"vfism.d %v0,%v1,%v2,%s1", doubles(1, 2), doubles(3, 4), doubles(6, 16)},
      {"vfima.d %v0,%v1,%v2,%s1", doubles(1, 2), doubles(3, 4), doubles(6, 16)},
      {"vfims.d %v0,%v1,%v2,%s1", doubles(5, 2), doubles(3, 4), doubles(12, 20)},
  });
}

// In the vsc row lanes 0 and 2 share an address, and the later lane's 3 must be what remains.
TEST_F(VectorUnit, MemoryAccesses) {
  // The 64-bit words at bytes 8 and 16 of the data, made of numbers 2 and 3, and 4 and 5, of the
  // sequence.
  const uint64_t word1 = halves(-3, -2), word2 = halves(-5, -4);
  // For the two-dimensional rows halves(400, 8) means 16 lanes 8 bytes apart, then a new row 400
  // bytes after the last began. Lane 15 is at byte 120 and reads -30, lane 16 at byte 400 reads
  // -100, and lane 17 at byte 408 reads -102.
  check({
      {"vld %v0,8,%s3", {0, 0}, {}, {halves(-1, 0), word1}},
      {"lea %s3,8(,%s3); vldl.sx.nc %v0,-4,%s3", {0, 0}, {}, {-2, -1}},
      {"vldl %v0,%s1,%s3", {0, 0}, {12}, {0, 0xfffffffd}},
      {"vldu %v0,4,%s3", {0, 0}, {}, {0, halves(-1, 0)}},
      {"vst %v1,8,%s3,%vm1; vld %v0,8,%s3", {1, 2, 3}, {}, {1, word1, 3}},
      {"vstl.nc.ot %v1,4,%s3; vld %v0,8,%s3", {halves(1, 2), halves(3, 4)}, {}, {halves(4, 2), word1}},
      {"vstu %v1,0,%s3; vld %v0,8,%s3", {halves(1, 2), halves(3, 4)}, {}, {halves(-1, 3), word1}},
      // The lanes that are masked off hold wild addresses.
      {"vadds.l %v1,%s3,%v1; vgt %v0,%v1,0,0,%vm1", {16, 1ll << 60, 8}, {}, {word2, K, word1}},
      {"vadds.l %v0,%s3,%v1; vgtl.sx %v0,%v0,0,0", {12, 4}, {}, {-3, -1}},
      {"vadds.l %v1,%s3,%v1; vgtl %v0,%v1,0,0", {4}, {}, {0xffffffff}},
      {"vadds.l %v1,%s3,%v1; vgtu %v0,%v1,0,0", {4}, {}, {halves(-1, 0)}},
      {"vadds.l %v1,%s3,%v1; vsc %v2,%v1,0,0; vld %v0,8,%s3", {8, 0, 8}, {1, 2, 3}, {2, 3, word2}},
      {"vadds.l %v1,%s3,%v1; vscl %v2,%v1,0,0; vld %v0,8,%s3", {4}, {halves(1, 2)}, {halves(2, 0)}},
      {"vadds.l %v1,%s3,%v1; vscu %v2,%v1,0,0; vld %v0,8,%s3", {0}, {halves(1, 2)}, {halves(-1, 1)}},
      // Lanes 15 to 17: the end of the first row and the start of the second.
      {"lvl 18; vldl2d.sx %v3,%s1,%s3; lvl 3; vmv %v0,15,%v3", {}, {halves(400, 8)}, {-30, -100, -102}},
      {"vstl2d %v1,4,%s3; vld2d %v0,8,%s3", {halves(1, 2), halves(3, 4)}, {}, {halves(4, 2), word1}},
      {"vstu2d %v1,4,%s3; vldu2d %v0,4,%s3", {halves(1, 2), halves(3, 4)}, {}, {halves(1, 0), halves(3, 0)}},
      {"lvl 18; vseq %v3; vst2d %v3,%s1,%s3; lvl 2; lea %s3,400(,%s3); vld %v0,8,%s3", {}, {halves(400, 8)}, {16, 17}},
  });
}

// The halves must not affect each other: halves(1, -1) plus halves(2, 1) is halves(3, 0), with no
// carry into the upper half. The .up and .lo forms set the other half of an active lane to zero,
// while a mask leaves it as it was.
TEST_F(VectorUnit, PackedHalves) {
  // In both halves signed and unsigned order disagree, so pvcmps gives halves(-1, 1) and pvcmpu
  // gives halves(1, -1).
  const uint64_t a = halves(0x80000000, 6), b = halves(1, -4);
  check({
      {"pvadds %v0,%v1,%v2", {halves(1, -1)}, {halves(2, 1)}, {halves(3, 0)}},
      {"pvaddu %v0,%s1,%v1,%vm2", {halves(1, 2), halves(3, 4)}, {halves(10, 20)}, {halves(11, 99), halves(99, 24)}},
      {"pvaddu.up %v0,%v1,%v1,%vm1", {halves(1, 2), 0}, {}, {halves(2, 0)}},
      {"pvsubs.lo %v0,%v1,%v2", {b}, {a}, {halves(0, -10)}},
      {"pvsubu %v0,%v1,%v2", {a}, {b}, {halves(0x7fffffff, 10)}},
      {"pvcmps %v0,%v1,%v2", {a}, {b}, {halves(-1, 1)}},
      {"pvcmpu %v0,%v1,%v2", {a}, {b}, {halves(1, -1)}},
      {"pvmaxs %v0,%v1,%v2", {a}, {b}, {halves(1, 6)}},
      {"pvmins %v0,%v1,%v2", {a}, {b}, {halves(0x80000000, -4)}},
      {"pvand %v0,%v1,%v2", {a}, {b}, {halves(0, 4)}},
      {"pvor %v0,%v1,%v2", {a}, {b}, {halves(0x80000001, -2)}},
      {"pvxor %v0,%v1,%v2", {a}, {b}, {halves(0x80000001, -6)}},
      {"pveqv %v0,%v1,%v2", {a}, {b}, {halves(0x7ffffffe, 5)}},
      {"pvsll %v0,%v1,%s1", {b}, {halves(4, 1)}, {halves(16, -8)}},
      {"pvsla %v0,%v1,%v2", {b}, {halves(31, 2)}, {halves(0x80000000, -16)}},
      {"pvsrl %v0,%v1,%s1", {a}, {halves(31, 1)}, {halves(1, 3)}},
      {"pvsra %v0,%v1,%s1", {a}, {halves(31, 1)}, {halves(-1, 3)}},
      {"pvldz %v0,%v1", {halves(0, 6)}, {}, {halves(32, 29)}},
      {"pvpcnt %v0,%v1", {b}, {}, {halves(1, 30)}},
      {"pvbrv %v0,%v1", {a}, {}, {halves(1, 0x60000000)}},
      {"pvseq %v0", {0, 0}, {}, {halves(0, 1), halves(2, 3)}},
      {"pvseq.up %v0", {0, 0}, {}, {0, halves(1, 0)}},
      {"pvbrd %v0,%s1,%vm2", {0, 0}, {halves(1, 2)}, {halves(1, 99), halves(99, 2)}},
      {"vmrg.w %v0,%s1,%v1,%vm2", {a, a}, {b}, {halves(0x80000000, -4), halves(1, 6)}},
      {"pvfadd %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(3, 12)}},
      {"pvfsub.lo %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(0, 4)}},
      {"pvfmul %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(2, 32)}},
      {"pvfcmp %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(-1, 1)}},
      {"pvfmax %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(2, 8)}},
      {"pvfmin %v0,%v1,%v2", {two(1, 8)}, {two(2, 4)}, {two(1, 4)}},
      {"pvfmad %v0,%v1,%v2,%v2", {two(1, 8)}, {two(2, 4)}, {two(5, 24)}},
      {"pvfmsb %v0,%v1,%v2,%v2", {two(1, 8)}, {two(2, 4)}, {two(3, 8)}},
      {"pvfnmad %v0,%v1,%v2,%v2", {two(1, 8)}, {two(2, 4)}, {two(-5, -24)}},
      {"pvfnmsb %v0,%v1,%v2,%v2", {two(1, 8)}, {two(2, 4)}, {two(-3, -8)}},
      {"pvrcp %v0,%v1", {two(2, 4)}, {}, {two(0.5, 0.25)}},
      {"pvrsqrt.nex %v0,%v1", {two(0, 4)}, {}, {two(0, 0.5)}},
      {"pvcvt.w.s.rz %v0,%v1", {two(2.7, -3.7)}, {}, {halves(2, -3)}},
      {"pvcvt.s.w %v0,%v1", {b}, {}, {two(1, -4)}},
  });
}

// The masked vfmk.l.lt row expects 0 for lane 1, although its value is negative: a lane that is
// off gives a zero bit. Instructions between masks ignore the vector length, which is 0 in their
// rows.
TEST_F(VectorUnit, Masks) {
  // The result is in %s0.
  const Case cases[] = {
      {"vfmk.w.lt %vm4,%v1; svm %s0,%vm4,0", {0x80000000, -(1ll << 32), -1}, {}, {0b101}},
      {"vfmk.l.lt %vm1,%v1,%vm1; svm %s0,%vm1,0", {0x80000000, -1, -1}, {}, {0b100}},
      {"vfmk.s.gt %vm1,%v1; svm %s0,%vm1,0", floats(0, 1), {}, {0b10}},
      {"pvfmk.w.up.eq %vm4,%v1; svm %s0,%vm4,0", {halves(0, 1), halves(1, 0)}, {}, {0b01}},
      {"pvfmk.s.lo.lt %vm4,%v1; svm %s0,%vm4,0", {two(-1, 1), two(1, -1)}, {}, {0b10}},
      {"andm %vm4,%vm1,%vm2; svm %s0,%vm4,0", {}, {}, {0b001}},
      {"orm %vm4,%vm1,%vm3; svm %s0,%vm4,0", {}, {}, {0b111}},
      {"xorm %vm4,%vm1,%vm2; svm %s0,%vm4,0", {}, {}, {0b100}},
      {"eqvm %vm4,%vm1,%vm2; svm %s0,%vm4,0", {}, {}, {~0b100}},
      {"nndm %vm4,%vm2,%vm1; svm %s0,%vm4,0", {}, {}, {0b100}},
      {"negm %vm4,%vm1; svm %s0,%vm4,3", {}, {}, {-1}},
      {"pcvm %s0,%vm1", {0, 0}, {}, {1}},
      {"lzvm %s0,%vm3", {0, 0, 0}, {}, {1}},
      {"xorm %vm4,%vm0,%vm0; lzvm %s0,%vm4", {0, 0, 0}, {}, {3}},
      {"tovm %s0,%vm1", {0, 0}, {}, {1}},
      {"lvm %vm1,2,(62)0; lvl 256; tovm %s0,%vm1", {}, {}, {130}},
  };
  for (const Case& test : cases) {
    // Each program gets its own call, because only the %s0 of the last one survives. The empty
    // last list makes check require that %v0 stays untouched.
    check({{test.code, test.v1, test.v2, {}}});
    // Here v0 carries the expected scalar, so every row must give it at least one element.
    EXPECT_EQ(hex(m.s[0]), hex(test.v0[0].bits)) << test.code;
  }
}

}  // namespace
}  // namespace qx
