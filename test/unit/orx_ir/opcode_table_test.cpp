// The opcode tables against the machine's numbering, row for row: each field's bits and values, each group's block of
// opcodes and the mnemonics that its opcodes print as.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../opcode_bases.h"
#include "p3p4oc/opcode.h"

namespace {

// clang-format off
// The fields that opcodes are made of: first bit, width and the names of their values in index order.
const struct { int first_bit, width; const char* names; } field_rows[] = {
    {11, 1, "AND.OR."},
    {11, 2, "ARGS_REGS.ARGS_MEM.ARGS_BOTH."},
    {11, 4, "GT.GE.LT.LE.GTNAN.GENAN.LTNAN.LENAN."},
    {11, 4, "EQ.NE.GT.GE.LT.LE."},
    {11, 4, "EQ.NE.GT.GE.LT.LE.CNUM.CNAN.EQNAN.NENAN.GTNAN.GENAN.LTNAN.LENAN."},
    {11, 1, "C.UC."},
    {11, 1, "ND.DISM."},
    {11, 1, "EQV.NEQV."},
    {11, 4, "EQ.NE.CNUM.CNAN.EQNAN.NENAN."},
    {11, 1, "EX.NEX."},
    {12, 2, "NN.NL.NR.NB."},
    {11, 1, "NORM.NOT."},
    {21, 1, "OT.NT."},
    {26, 2, "LO.UP.PN."},
    {13, 2, "CALLER_SAVES.CALLEE_SAVES."},
    {21, 3, "RW.RZ.RP.RM.RN.RA."},
    {13, 2, "CALLER_SAVES.CALLEE_SAVES.HYBRID_SAVES."},
    {28, 1, "RD.NRD."},
    {11, 3, "LSL.LSR.ASHL.ASHR."},
    {13, 1, "ENT_LOCAL.ENT_GLOBAL."},
    {11, 1, "S.U."},
    {9, 2, "NV.MEM_VOL.SUPER_VOL."},
    {21, 1, "FIRST.LAST."},
    {21, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.P64.N64."},
    {21, 5, "SI32.SI64.I32.I64.P64.F32.F64."},
    {16, 5, "SI32.SI64.I32.I64.P64.F32.F64."},
    {16, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.P64.N64."},
    {16, 5, "SI32.SI64.I32.I64.P64."},
    {16, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.F32.F64."},
    {11, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.P64.F32.F64.F128.C64.C128.C256.J32.J64.J128.B8.B32.B64."},
    {11, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.P64.F32.F64.F128."},
    {16, 5, "F32.F64.F128."},
    {16, 5, "SI8.SI16.SI32.SI64.I8.I16.I32.I64.P64.N64.F32.F64.F128."},
    {21, 5, "SI32.I32.F32."},
    {16, 5, "SI32.I32."},
    {16, 5, "SI32.I32.F32."},
    {21, 5, "SI32.I32."},
    {16, 5, "F32."},
    {11, 5, "I32.SI32.F32."},
};

// The groups in the order of their opcode blocks: the operation group, the fields (numbered from 1 as above, the
// first the least significant), the first opcode and the number of opcodes.
const struct { const char* name; int group; const char* fields; int base, count; } descriptor_rows[] = {
    {"ADD", 57, "27", 1, 10},
    {"ASM", 93, "", 11, 1},
    {"BANDOR", 81, "1 11", 12, 8},
    {"BEQVOP", 82, "8", 20, 2},
    {"CMP", 70, "27", 22, 10},
    {"CMOV", 85, "4 27", 32, 60},
    {"DIV", 65, "27", 92, 10},
    {"EASM", 94, "", 102, 1},
    {"FADD", 58, "32", 103, 3},
    {"FCMOV", 86, "5 32", 106, 42},
    {"FCNV", 49, "30 32", 148, 63},
    {"FSUB", 60, "32", 211, 3},
    {"FMUL", 64, "32", 214, 3},
    {"FDIV", 66, "32", 217, 3},
    {"FSQRT", 92, "32", 220, 3},
    {"FCMP", 71, "32", 223, 3},
    {"FMAX", 90, "32", 226, 3},
    {"FMIN", 91, "32", 229, 3},
    {"FIX", 50, "30 32", 232, 63},
    {"IF_CMPZ", 44, "4 29", 295, 60},
    {"IF_EQT", 42, "9 29", 355, 60},
    {"IF_REL", 43, "3 29", 415, 80},
    {"ILFLOAT", 51, "30 27", 495, 210},
    {"LCALL_AU", 36, "2 17", 705, 9},
    {"LCALL_AU_V", 37, "2 17", 714, 9},
    {"LENTRY_AU", 28, "2 20", 723, 6},
    {"LD2", 21, "7 33", 729, 26},
    {"LDZ", 72, "", 755, 1},
    {"PCNT", 73, "", 756, 1},
    {"BRV", 74, "", 757, 1},
    {"BSWP", 75, "26", 758, 7},
    {"LEA", 23, "", 765, 1},
    {"LI", 24, "21", 766, 2},
    {"LRET_AU", 41, "", 768, 1},
    {"LSHIFT", 77, "19 24", 769, 40},
    {"MAX", 88, "27", 809, 10},
    {"MIN", 89, "27", 819, 10},
    {"MUL", 63, "27", 829, 10},
    {"ST2", 22, "33", 839, 13},
    {"SUB", 59, "27", 852, 10},
    {"GETHI", 53, "", 862, 1},
    {"GETLO", 54, "", 863, 1},
    {"COMB", 52, "", 864, 1},
    {"LVL", 207, "", 865, 1},
    {"SVL", 208, "", 866, 1},
    {"SMVL", 209, "", 867, 1},
    {"LVS", 119, "", 868, 1},
    {"LSV", 118, "", 869, 1},
    {"SVOB", 211, "", 870, 1},
    {"VADD", 128, "27", 871, 10},
    {"VDIV", 132, "27", 881, 10},
    {"VMUL", 131, "27", 891, 10},
    {"VSUB", 129, "27", 901, 10},
    {"VCMP", 133, "27", 911, 10},
    {"VBAND", 139, "", 921, 1},
    {"VBOR", 140, "", 922, 1},
    {"VBXOR", 141, "", 923, 1},
    {"VEQV", 142, "", 924, 1},
    {"VLDZ", 143, "", 925, 1},
    {"VPOPCNT", 144, "", 926, 1},
    {"VBITREVERSE", 145, "", 927, 1},
    {"VSEQUENCE", 146, "", 928, 1},
    {"VLSHIFT", 148, "19 24", 929, 40},
    {"VSLD", 149, "", 969, 1},
    {"VSRD", 150, "", 970, 1},
    {"VMAX", 134, "27", 971, 10},
    {"VMIN", 135, "27", 981, 10},
    {"VFADD", 152, "32", 991, 3},
    {"VFSUB", 153, "32", 994, 3},
    {"VFMUL", 155, "32", 997, 3},
    {"VFDIV", 156, "32", 1000, 3},
    {"VFCMP", 158, "32", 1003, 3},
    {"VFSQRT", 157, "32", 1006, 3},
    {"VFRECIP", 165, "32", 1009, 3},
    {"VFRSQRT", 166, "10 32", 1012, 6},
    {"VFMADD", 161, "32", 1018, 3},
    {"VFMSUB", 162, "32", 1021, 3},
    {"VFNMADD", 163, "32", 1024, 3},
    {"VFNMSUB", 164, "32", 1027, 3},
    {"VFMAX", 159, "32", 1030, 3},
    {"VFMIN", 160, "32", 1033, 3},
    {"VFIX", 169, "31 32 16", 1036, 216},
    {"VILFLOAT", 170, "31 27", 1252, 120},
    {"VFCNV", 171, "31 32", 1372, 36},
    {"VFM", 194, "5 26", 1408, 98},
    {"MAND", 195, "", 1506, 1},
    {"MOR", 196, "", 1507, 1},
    {"MXOR", 197, "", 1508, 1},
    {"MEQV", 198, "", 1509, 1},
    {"MNND", 199, "", 1510, 1},
    {"MNEG", 200, "", 1511, 1},
    {"MPOPCNT", 201, "", 1512, 1},
    {"MLDZ", 202, "", 1513, 1},
    {"MTONE", 203, "", 1514, 1},
    {"SVM", 121, "", 1515, 1},
    {"LVM", 120, "", 1516, 1},
    {"VLD", 111, "6 33", 1517, 26},
    {"VLD2D", 112, "6 33", 1543, 26},
    {"VST", 113, "6 13 33", 1569, 52},
    {"VST2D", 114, "6 13 33", 1621, 52},
    {"VGT", 115, "6 18 33", 1673, 52},
    {"VSC", 116, "6 13 18 33", 1725, 104},
    {"VBRD", 122, "25", 1829, 7},
    {"VMV", 123, "", 1836, 1},
    {"VCOMPRESS", 191, "", 1837, 1},
    {"VEXPAND", 192, "", 1838, 1},
    {"VMRG", 189, "", 1839, 1},
    {"VSHUFFLE", 190, "", 1840, 1},
    {"VSUM", 173, "28", 1841, 5},
    {"VFSUM", 174, "32", 1846, 3},
    {"VMAXIMUM", 175, "23 28", 1849, 10},
    {"VMINIMUM", 176, "23 28", 1859, 10},
    {"VFMAXIMUM", 177, "23 32", 1869, 6},
    {"VFMINIMUM", 178, "23 32", 1875, 6},
    {"VRAND", 179, "28", 1881, 5},
    {"VROR", 180, "28", 1886, 5},
    {"VRXOR", 181, "28", 1891, 5},
    {"VFIA", 182, "32", 1896, 3},
    {"VFIS", 183, "32", 1899, 3},
    {"VFIM", 184, "32", 1902, 3},
    {"VFIAM", 185, "32", 1905, 3},
    {"VFISM", 186, "32", 1908, 3},
    {"VFIMA", 187, "32", 1911, 3},
    {"VFIMS", 188, "32", 1914, 3},
    {"VSFA", 151, "28", 1917, 5},
    {"VPFCH", 117, "", 1922, 1},
    {"VASSIGN", 124, "", 1923, 1},
    {"PSE", 280, "14 36", 1924, 9},
    {"PVLD", 214, "14 6 33", 1933, 78},
    {"PVST", 215, "14 6 13 33", 2011, 156},
    {"PVBRD", 220, "14 34", 2167, 9},
    {"PVADD", 224, "14 35", 2176, 6},
    {"PVSUB", 225, "14 35", 2182, 6},
    {"PVCMP", 228, "14 35", 2188, 6},
    {"PVMAX", 229, "14 35", 2194, 6},
    {"PVMIN", 230, "14 35", 2200, 6},
    {"PVBAND", 234, "14", 2206, 3},
    {"PVBOR", 235, "14", 2209, 3},
    {"PVBXOR", 236, "14", 2212, 3},
    {"PVEQV", 237, "14", 2215, 3},
    {"PVLDZ", 238, "14", 2218, 3},
    {"PVPOPCNT", 239, "14", 2221, 3},
    {"PVBITREVERSE", 240, "14", 2224, 3},
    {"PVSEQUENCE", 241, "14", 2227, 3},
    {"PVLSHIFT", 243, "14 19 37", 2230, 24},
    {"PVFADD", 245, "14 38", 2254, 3},
    {"PVFSUB", 246, "14 38", 2257, 3},
    {"PVFMUL", 248, "14 38", 2260, 3},
    {"PVFCMP", 251, "14 38", 2263, 3},
    {"PVFMAX", 252, "14 38", 2266, 3},
    {"PVFMIN", 253, "14 38", 2269, 3},
    {"PVFMADD", 254, "14 38", 2272, 3},
    {"PVFMSUB", 255, "14 38", 2275, 3},
    {"PVFNMADD", 256, "14 38", 2278, 3},
    {"PVFNMSUB", 257, "14 38", 2281, 3},
    {"PVFRECIP", 258, "14 38", 2284, 3},
    {"PVFRSQRT", 259, "14 10 38", 2287, 6},
    {"PVFIX", 262, "14 39 38 16", 2293, 54},
    {"PVILFLOAT", 263, "14 39 35", 2347, 18},
    {"PVMRG", 266, "14", 2365, 3},
    {"PVFM", 270, "14 5 36", 2368, 126},
    {"MCOMB", 204, "", 2494, 1},
    {"MGETHI", 205, "", 2495, 1},
    {"MGETLO", 206, "", 2496, 1},
};

// A packed operation's mnemonics: for each suffix in turn, each stem on the lower half, on the upper half and on both.
std::vector<std::string> packed(std::initializer_list<const char*> stems,
                                std::initializer_list<const char*> suffixes = {""}) {
  // The result holds three names for each pair of stem and suffix, so two stems with the default
  // suffix give six: pvadds.lo, pvadds.up, pvadds, pvaddu.lo, pvaddu.up, pvaddu. The helper fits
  // only groups that have all three forms. PVFM has .lo and .up mnemonics but none for both
  // halves, so its row is spelled out.
  std::vector<std::string> names;
  // The nesting has to follow the weight of the opcode fields, because GroupsPrintTheirMnemonics
  // compares the lists in order. The half is the least significant field of a packed group and so
  // varies fastest, while the suffix varies slowest. PVFIX, with fields "14 39 38 16", has the
  // rounding in its last field, so all three forms of pvcvt.w.s come before the first .rz form.
  // The suffix goes after the half in the text, as in pvcvt.w.s.lo.rz.
  for (const char* suffix : suffixes)
    for (const char* stem : stems)
      for (const char* half : {".lo", ".up", ""}) names.push_back(std::string(stem) + half + suffix);
  return names;
}

// The mnemonics of each group, in the order of the first opcode that bears them.
const struct { const char* group; std::vector<std::string> mnemonics; } mnemonic_rows[] = {
    {"ADD", {"adds.w.sx", "adds.l", "addu.w", "addu.l"}},
    {"BANDOR", {"and", "or"}},
    {"BEQVOP", {"xor"}},
    {"CMP", {"cmps.w.sx", "cmps.l", "cmpu.w", "cmpu.l"}},
    {"CMOV", {"cmov.w.eq", "cmov.w.ne", "cmov.w.gt", "cmov.w.ge", "cmov.w.lt", "cmov.w.le", "cmov.l.eq", "cmov.l.ne", "cmov.l.gt", "cmov.l.ge", "cmov.l.lt", "cmov.l.le"}},
    {"DIV", {"divs.w.sx", "divs.l", "divu.w", "divu.l"}},
    {"FADD", {"fadd.s", "fadd.d", "fadd.q"}},
    {"FCMOV", {"cmov.s.eq", "cmov.s.ne", "cmov.s.gt", "cmov.s.ge", "cmov.s.lt", "cmov.s.le", "cmov.s.num", "cmov.s.nan", "cmov.s.eqnan", "cmov.s.nenan", "cmov.s.gtnan", "cmov.s.genan", "cmov.s.ltnan", "cmov.s.lenan", "cmov.d.eq", "cmov.d.ne", "cmov.d.gt", "cmov.d.ge", "cmov.d.lt", "cmov.d.le", "cmov.d.num", "cmov.d.nan", "cmov.d.eqnan", "cmov.d.nenan", "cmov.d.gtnan", "cmov.d.genan", "cmov.d.ltnan", "cmov.d.lenan"}},
    {"FCNV", {"cvt.d.s", "cvt.q.s", "cvt.s.d", "cvt.q.d", "cvt.s.q", "cvt.d.q"}},
    {"FSUB", {"fsub.s", "fsub.d", "fsub.q"}},
    {"FMUL", {"fmul.s", "fmul.d", "fmul.q"}},
    {"FDIV", {"fdiv.s", "fdiv.d"}},
    {"FCMP", {"fcmp.s", "fcmp.d", "fcmp.q"}},
    {"FMAX", {"fmax.s", "fmax.d"}},
    {"FMIN", {"fmin.s", "fmin.d"}},
    {"FIX", {"cvt.w.s.sx.rz", "cvt.w.s.zx.rz", "cvt.w.d.sx.rz", "cvt.l.d.rz", "cvt.w.d.zx.rz"}},
    {"IF_CMPZ", {"breq.w", "brne.w", "brgt.w", "brge.w", "brlt.w", "brle.w", "breq.l", "brne.l", "brgt.l", "brge.l", "brlt.l", "brle.l", "breq.s", "brne.s", "brgt.s", "brge.s", "brlt.s", "brle.s", "breq.d", "brne.d", "brgt.d", "brge.d", "brlt.d", "brle.d"}},
    {"IF_EQT", {"breq.w", "brne.w", "breq.l", "brne.l", "breq.s", "brne.s", "brnum.s", "brnan.s", "breqnan.s", "brnenan.s", "breq.d", "brne.d", "brnum.d", "brnan.d", "breqnan.d", "brnenan.d"}},
    {"IF_REL", {"brgt.w", "brge.w", "brlt.w", "brle.w", "brgt.l", "brge.l", "brlt.l", "brle.l", "brgt.s", "brge.s", "brlt.s", "brle.s", "brgtnan.s", "brgenan.s", "brltnan.s", "brlenan.s", "brgt.d", "brge.d", "brlt.d", "brle.d", "brgtnan.d", "brgenan.d", "brltnan.d", "brlenan.d"}},
    {"ILFLOAT", {"cvt.s.w", "cvt.d.w", "cvt.d.l"}},
    {"LCALL_AU", {"bsic"}},
    {"LCALL_AU_V", {"bsic"}},
    {"LD2", {"ld1b.sx", "ld2b.sx", "ldl.sx", "dldl.sx", "ld", "dld", "ld1b.zx", "ld2b.zx", "ldl.zx", "dldl.zx", "ldu", "dldu"}},
    {"LDZ", {"ldz"}},
    {"PCNT", {"pcnt"}},
    {"BRV", {"brv"}},
    {"BSWP", {"bswp"}},
    {"LEA", {"lea"}},
    {"LI", {"lea", "lea.sl"}},
    {"LSHIFT", {"sll", "sla.w.sx", "sra.w.sx", "srl", "sla.l", "sra.l", "sla.w.zx", "sra.w.zx"}},
    {"MAX", {"maxs.w.sx", "maxs.l"}},
    {"MIN", {"mins.w.sx", "mins.l"}},
    {"MUL", {"muls.w.sx", "muls.l", "mulu.w", "mulu.l"}},
    {"ST2", {"st1b", "st2b", "stl", "st", "stu"}},
    {"SUB", {"subs.w.sx", "subs.l", "subu.w", "subu.l"}},
    {"LVL", {"lvl"}},
    {"SVL", {"svl"}},
    {"SMVL", {"smvl"}},
    {"LVS", {"lvs"}},
    {"LSV", {"lsv"}},
    {"SVOB", {"svob"}},
    {"VADD", {"vadds.w.sx", "vadds.l", "vaddu.w", "vaddu.l"}},
    {"VDIV", {"vdivs.w.sx", "vdivs.l", "vdivu.w", "vdivu.l"}},
    {"VMUL", {"vmuls.w.sx", "vmuls.l", "vmulu.w", "vmulu.l"}},
    {"VSUB", {"vsubs.w.sx", "vsubs.l", "vsubu.w", "vsubu.l"}},
    {"VCMP", {"vcmps.w.sx", "vcmps.l", "vcmpu.w", "vcmpu.l"}},
    {"VBAND", {"vand"}},
    {"VBOR", {"vor"}},
    {"VBXOR", {"vxor"}},
    {"VEQV", {"veqv"}},
    {"VLDZ", {"vldz"}},
    {"VPOPCNT", {"vpcnt"}},
    {"VBITREVERSE", {"vbrv"}},
    {"VSEQUENCE", {"vseq"}},
    {"VLSHIFT", {"vsll", "vsrl", "vsla.w.sx", "vsra.w.sx", "vsla.l", "vsra.l", "vsla.w", "vsra.w"}},
    {"VSLD", {"vsld"}},
    {"VSRD", {"vsrd"}},
    {"VMAX", {"vmaxs.w.sx", "vmaxs.l"}},
    {"VMIN", {"vmins.w.sx", "vmins.l"}},
    {"VFADD", {"vfadd.s", "vfadd.d"}},
    {"VFSUB", {"vfsub.s", "vfsub.d"}},
    {"VFMUL", {"vfmul.s", "vfmul.d"}},
    {"VFDIV", {"vfdiv.s", "vfdiv.d"}},
    {"VFCMP", {"vfcmp.s", "vfcmp.d"}},
    {"VFSQRT", {"vfsqrt.s", "vfsqrt.d"}},
    {"VFRECIP", {"vrcp.s", "vrcp.d"}},
    {"VFRSQRT", {"vrsqrt.s", "vrsqrt.s.nex", "vrsqrt.d", "vrsqrt.d.nex"}},
    {"VFMADD", {"vfmad.s", "vfmad.d"}},
    {"VFMSUB", {"vfmsb.s", "vfmsb.d"}},
    {"VFNMADD", {"vfnmad.s", "vfnmad.d"}},
    {"VFNMSUB", {"vfnmsb.s", "vfnmsb.d"}},
    {"VFMAX", {"vfmax.s", "vfmax.d"}},
    {"VFMIN", {"vfmin.s", "vfmin.d"}},
    {"VFIX", {"vcvt.w.s.sx", "vcvt.w.s.zx", "vcvt.w.d.sx", "vcvt.l.d", "vcvt.w.d.zx", "vcvt.w.s.sx.rz", "vcvt.w.s.zx.rz", "vcvt.w.d.sx.rz", "vcvt.l.d.rz", "vcvt.w.d.zx.rz", "vcvt.w.s.sx.rp", "vcvt.w.s.zx.rp", "vcvt.w.d.sx.rp", "vcvt.l.d.rp", "vcvt.w.d.zx.rp", "vcvt.w.s.sx.rm", "vcvt.w.s.zx.rm", "vcvt.w.d.sx.rm", "vcvt.l.d.rm", "vcvt.w.d.zx.rm", "vcvt.w.s.sx.rn", "vcvt.w.s.zx.rn", "vcvt.w.d.sx.rn", "vcvt.l.d.rn", "vcvt.w.d.zx.rn", "vcvt.w.s.sx.ra", "vcvt.w.s.zx.ra", "vcvt.w.d.sx.ra", "vcvt.l.d.ra", "vcvt.w.d.zx.ra"}},
    {"VILFLOAT", {"vcvt.s.w", "vcvt.d.w", "vcvt.d.l"}},
    {"VFCNV", {"vcvt.d.s", "vcvt.s.d"}},
    {"VFM", {"vfmk.w.eq", "vfmk.w.ne", "vfmk.w.gt", "vfmk.w.ge", "vfmk.w.lt", "vfmk.w.le", "vfmk.l.eq", "vfmk.l.ne", "vfmk.l.gt", "vfmk.l.ge", "vfmk.l.lt", "vfmk.l.le", "vfmk.s.eq", "vfmk.s.ne", "vfmk.s.gt", "vfmk.s.ge", "vfmk.s.lt", "vfmk.s.le", "vfmk.s.num", "vfmk.s.nan", "vfmk.s.eqnan", "vfmk.s.nenan", "vfmk.s.gtnan", "vfmk.s.genan", "vfmk.s.ltnan", "vfmk.s.lenan", "vfmk.d.eq", "vfmk.d.ne", "vfmk.d.gt", "vfmk.d.ge", "vfmk.d.lt", "vfmk.d.le", "vfmk.d.num", "vfmk.d.nan", "vfmk.d.eqnan", "vfmk.d.nenan", "vfmk.d.gtnan", "vfmk.d.genan", "vfmk.d.ltnan", "vfmk.d.lenan"}},
    {"MAND", {"andm"}},
    {"MOR", {"orm"}},
    {"MXOR", {"xorm"}},
    {"MEQV", {"eqvm"}},
    {"MNND", {"nndm"}},
    {"MNEG", {"negm"}},
    {"MPOPCNT", {"pcvm"}},
    {"MLDZ", {"lzvm"}},
    {"MTONE", {"tovm"}},
    {"SVM", {"svm"}},
    {"LVM", {"lvm"}},
    {"VLD", {"vldl.sx", "vldl.sx.nc", "vld", "vld.nc", "vldl", "vldl.nc", "vldu", "vldu.nc"}},
    {"VLD2D", {"vldl2d.sx", "vldl2d.sx.nc", "vld2d", "vld2d.nc", "vldl2d", "vldl2d.nc", "vldu2d", "vldu2d.nc"}},
    {"VST", {"vstl.ot", "vstl.nc.ot", "vstl", "vstl.nc", "vst.ot", "vst.nc.ot", "vst", "vst.nc", "vstu.ot", "vstu.nc.ot", "vstu", "vstu.nc"}},
    {"VST2D", {"vstl2d.ot", "vstl2d.nc.ot", "vstl2d", "vstl2d.nc", "vst2d.ot", "vst2d.nc.ot", "vst2d", "vst2d.nc", "vstu2d.ot", "vstu2d.nc.ot", "vstu2d", "vstu2d.nc"}},
    {"VGT", {"vgtl.sx", "vgtl.sx.nc", "vgt", "vgt.nc", "vgtl", "vgtl.nc", "vgtu", "vgtu.nc"}},
    {"VSC", {"vscl.ot", "vscl.nc.ot", "vscl", "vscl.nc", "vsc.ot", "vsc.nc.ot", "vsc", "vsc.nc", "vscu.ot", "vscu.nc.ot", "vscu", "vscu.nc"}},
    {"VBRD", {"vbrd", "vbrdu"}},
    {"VMV", {"vmv"}},
    {"VCOMPRESS", {"vcp"}},
    {"VEXPAND", {"vex"}},
    {"VMRG", {"vmrg"}},
    {"VSHUFFLE", {"vshf"}},
    {"VSUM", {"vsum.w.sx", "vsum.l", "vsum.w.zx"}},
    {"VFSUM", {"vfsum.s", "vfsum.d"}},
    {"VMAXIMUM", {"vrmaxs.w.fst.sx", "vrmaxs.w.lst.sx", "vrmaxs.l.fst", "vrmaxs.l.lst"}},
    {"VMINIMUM", {"vrmins.w.fst.sx", "vrmins.w.lst.sx", "vrmins.l.fst", "vrmins.l.lst"}},
    {"VFMAXIMUM", {"vfrmax.s.fst", "vfrmax.s.lst", "vfrmax.d.fst", "vfrmax.d.lst"}},
    {"VFMINIMUM", {"vfrmin.s.fst", "vfrmin.s.lst", "vfrmin.d.fst", "vfrmin.d.lst"}},
    {"VRAND", {"vrand"}},
    {"VROR", {"vror"}},
    {"VRXOR", {"vrxor"}},
    {"VFIA", {"vfia.s", "vfia.d"}},
    {"VFIS", {"vfis.s", "vfis.d"}},
    {"VFIM", {"vfim.s", "vfim.d"}},
    {"VFIAM", {"vfiam.s", "vfiam.d"}},
    {"VFISM", {"vfism.s", "vfism.d"}},
    {"VFIMA", {"vfima.s", "vfima.d"}},
    {"VFIMS", {"vfims.s", "vfims.d"}},
    {"VSFA", {"vsfa"}},
    {"VPFCH", {"pfchv"}},
    {"VASSIGN", {"vor"}},
    {"PVLD", {"vldl", "vldu", "vld", "vldl.nc", "vldu.nc", "vld.nc"}},
    {"PVST", {"vstl.ot", "vstu.ot", "vst.ot", "vstl.nc.ot", "vstu.nc.ot", "vst.nc.ot", "vstl", "vstu", "vst", "vstl.nc", "vstu.nc", "vst.nc"}},
    {"PVBRD", {"vbrdl", "vbrdu", "pvbrd"}},
    {"PVADD", packed({"pvadds", "pvaddu"})},
    {"PVSUB", packed({"pvsubs", "pvsubu"})},
    {"PVCMP", packed({"pvcmps", "pvcmpu"})},
    {"PVMAX", packed({"pvmaxs"})},
    {"PVMIN", packed({"pvmins"})},
    {"PVBAND", packed({"pvand"})},
    {"PVBOR", packed({"pvor"})},
    {"PVBXOR", packed({"pvxor"})},
    {"PVEQV", packed({"pveqv"})},
    {"PVLDZ", packed({"pvldz"})},
    {"PVPOPCNT", packed({"pvpcnt"})},
    {"PVBITREVERSE", packed({"pvbrv"})},
    {"PVSEQUENCE", packed({"pvseq"})},
    {"PVLSHIFT", packed({"pvsll", "pvsrl", "pvsla", "pvsra"})},
    {"PVFADD", packed({"pvfadd"})},
    {"PVFSUB", packed({"pvfsub"})},
    {"PVFMUL", packed({"pvfmul"})},
    {"PVFCMP", packed({"pvfcmp"})},
    {"PVFMAX", packed({"pvfmax"})},
    {"PVFMIN", packed({"pvfmin"})},
    {"PVFMADD", packed({"pvfmad"})},
    {"PVFMSUB", packed({"pvfmsb"})},
    {"PVFNMADD", packed({"pvfnmad"})},
    {"PVFNMSUB", packed({"pvfnmsb"})},
    {"PVFRECIP", packed({"pvrcp"})},
    {"PVFRSQRT", packed({"pvrsqrt"}, {"", ".nex"})},
    {"PVFIX", packed({"pvcvt.w.s"}, {"", ".rz", ".rp", ".rm", ".rn", ".ra"})},
    {"PVILFLOAT", packed({"pvcvt.s.w"})},
    {"PVMRG", {"vmrg.w"}},
    {"PVFM", {"pvfmk.w.lo.eq", "pvfmk.w.up.eq", "pvfmk.w.lo.ne", "pvfmk.w.up.ne", "pvfmk.w.lo.gt", "pvfmk.w.up.gt", "pvfmk.w.lo.ge", "pvfmk.w.up.ge", "pvfmk.w.lo.lt", "pvfmk.w.up.lt", "pvfmk.w.lo.le", "pvfmk.w.up.le", "pvfmk.s.lo.eq", "pvfmk.s.up.eq", "pvfmk.s.lo.ne", "pvfmk.s.up.ne", "pvfmk.s.lo.gt", "pvfmk.s.up.gt", "pvfmk.s.lo.ge", "pvfmk.s.up.ge", "pvfmk.s.lo.lt", "pvfmk.s.up.lt", "pvfmk.s.lo.le", "pvfmk.s.up.le", "pvfmk.s.lo.num", "pvfmk.s.up.num", "pvfmk.s.lo.nan", "pvfmk.s.up.nan", "pvfmk.s.lo.eqnan", "pvfmk.s.up.eqnan", "pvfmk.s.lo.nenan", "pvfmk.s.up.nenan", "pvfmk.s.lo.gtnan", "pvfmk.s.up.gtnan", "pvfmk.s.lo.genan", "pvfmk.s.up.genan", "pvfmk.s.lo.ltnan", "pvfmk.s.up.ltnan", "pvfmk.s.lo.lenan", "pvfmk.s.up.lenan"}},
};
// clang-format on

const op_field* const fields[] = {
#define OP_FIELD(name, modifier, values) &OPF_##name,
#include "oper/op_fields.def"
};

// Rows and fields are matched by position alone, so field_rows must keep the order in which
// oper/op_fields.def lists its fields. An entry inserted in the middle of one needs a row at the
// same place in the other, and it also shifts the field numbers that descriptor_rows uses.
TEST(OpcodeTable, FieldsHaveTheirBitsAndValues) {
  // This has to stop the test instead of merely recording a failure: the loop runs over fields and
  // would read past the end of field_rows if that were the shorter one.
  ASSERT_EQ(std::size(fields), std::size(field_rows));
  for (size_t i = 0; i < std::size(fields); i++) {
    // A field holds no position of its own; its modifier is the index under which the first bit
    // and the width are found. Fields with the same modifier therefore share their place in the
    // word and differ only in the values they list.
    const modifier_field& bits = modifier_fields[fields[i]->modifier];
    // The messages count from 1, so that a reported number can be looked up directly in the field
    // lists of descriptor_rows.
    EXPECT_EQ(bits.first_bit, field_rows[i].first_bit) << "field " << i + 1;
    EXPECT_EQ(bits.width, field_rows[i].width) << "field " << i + 1;
    // The order of the names matters as much as their spelling, since a value's index is its
    // position in this list. FieldsDecodeEachRawValue relies on the same order when it works out
    // the index that decode should return.
    EXPECT_EQ(fields[i]->value_names, field_rows[i].names) << "field " << i + 1;
  }
}

// The name that each raw value of a field stands for. Five bits hold a type code and four bits at the predicate's place
// a comparison predicate; in every other field the raw value is the index of its name.
const char* const type_code_names[32] = {"P64", "I8", "SI8", "I16", "SI16", "I32", "SI32", "I64", "SI64", nullptr,
                                         "F32", "F64", "F128", "C64", "C128", "C256", "J32", "J64", "J128", "B8",
                                         "B32", "B64", nullptr, nullptr, nullptr, "N64"};
// The array has 16 places for the 16 values of four bits but only 14 names; the last two places
// are null, so raw 14 and 15 must be refused by every predicate field. The raw order is not the
// order of the field lists: CNUM is raw 13 here but has index 6 in the fifth field, after the six
// plain comparisons.
const char* const predicate_names[16] = {"EQ",    "NE",    "GT",    "GE",    "LT",    "LE",   "EQNAN",
                                         "NENAN", "GTNAN", "GENAN", "LTNAN", "LENAN", "CNAN", "CNUM"};
// The width alone decides how a raw value is named. This works because the five-bit rows of
// field_rows are all type codes and the four-bit rows are all predicates. A new field of either
// width with another meaning would be looked up in the wrong array, and the choice of name below
// would have to change with it.
constexpr int TYPE_CODE_WIDTH = 5, PREDICATE_WIDTH = 4;

// Takes a dotted list such as "S.U." apart into "S" and "U", keeping the order, so that a name's
// place in the vector is the value's index.
std::vector<std::string> split_names(const std::string& names) {
  std::vector<std::string> split;
  std::istringstream in(names);
  // The dot that closes each list adds no empty name at the end: once it has been consumed nothing
  // is left to read, getline fails and the loop stops.
  for (std::string name; std::getline(in, name, '.');) split.push_back(name);
  return split;
}

// Each raw value decodes to the position of its name in the field's list, whatever the word's other bits hold, or is
// not admitted when its name is not listed.
TEST(OpcodeTable, FieldsDecodeEachRawValue) {
  for (size_t i = 0; i < std::size(fields); i++) {
    const auto& row = field_rows[i];
    const std::vector<std::string> names = split_names(row.names);
    // The mask covers exactly the field's own bits. A predicate field, four bits wide from bit 11,
    // gets 15 << 11, which is 0x7800. Its complement is used below to fill the rest of the word.
    const uint32_t mask = ((1u << row.width) - 1) << row.first_bit;
    // The loop goes through all bit patterns of the width, not just the listed values, so the
    // refused ones are checked too. The second field has three names in two bits, which leaves raw
    // 3 without a name.
    for (int raw = 0; raw < 1 << row.width; raw++) {
      // Null means that no value has this raw number. In the last case the size check comes before
      // the access, so a pattern beyond the list gives null and not a read outside the vector. The
      // pointer from c_str stays valid because names is not changed during the iteration.
      const char* name = row.width == TYPE_CODE_WIDTH    ? type_code_names[raw]
                         : row.width == PREDICATE_WIDTH ? predicate_names[raw]
                         : raw < int(names.size())      ? names[raw].c_str()
                                                        : nullptr;
      // The null check must come first, because std::find would otherwise compare a std::string
      // with a null pointer, which is undefined behaviour.
      const auto listed = name ? std::find(names.begin(), names.end(), name) : names.end();
      // Two cases end up here: a raw number that names nothing, such as type code 9, and one whose
      // name this field does not list, such as type code 10, F32, in a field for integer types
      // only.
      if (listed == names.end()) {
        // The table entry is read directly because decode ends the process on a value that is not
        // admitted, as the death test at the end shows.
        EXPECT_EQ(fields[i]->index_of_raw[raw], op_field::not_admitted) << "field " << i + 1 << " raw " << raw;
        continue;
      }
      // For example, F64 is type code 11, so in the field "F32.F64.F128." at bit 16 the word is 11
      // << 16, and the index expected from decode is 1.
      const uint32_t bits = uint32_t(raw) << row.first_bit;
      const int index = int(listed - names.begin());
      // First with all other bits clear, which checks the shift and the translation from raw value
      // to index.
      EXPECT_EQ(fields[i]->decode(operation_word::from_bits(bits)), index) << "field " << i + 1 << " raw " << raw;
      // Then with all other bits set. A decode that forgot to mask off the bits above the field,
      // or took in one below it, could pass the check before this one but would fail here.
      EXPECT_EQ(fields[i]->decode(operation_word::from_bits(bits | ~mask)), index) << "field " << i + 1;
    }
  }
  // Type code 9 is the gap between SI64 and F32, so no type field admits it. The message must show
  // the raw value 9 and not the shifted word. EXPECT_DEATH runs the call in a child process, so
  // the test program itself goes on.
  EXPECT_DEATH(OPF_type_integer.decode(operation_word::from_bits(9u << 16)), "Case out of range 9");
}

// Rows and descriptors are matched by position, and that position fixes the opcode numbers: each
// block begins where the one before it ends. ADD starts at 1 and has 10 opcodes, so ASM starts at
// 11.
TEST(OpcodeTable, GroupsOwnTheirBlocks) {
  // Stops the test on a mismatch, since the loop below uses one index for both tables and would
  // run past the end of a shorter descriptor table.
  ASSERT_EQ(opcode_descriptor_table.size(), std::size(descriptor_rows));
  for (size_t i = 0; i < std::size(descriptor_rows); i++) {
    const auto& row = descriptor_rows[i];
    const opcode_group_descriptor& descriptor = opcode_descriptor_table[i];
    EXPECT_STREQ(descriptor.name(), row.name);
    EXPECT_EQ(descriptor.group, row.group) << row.name;
    // The addresses are compared, so the lookup has to return the table's own entry and not an
    // equal copy. The group number is not the row index: ADD is group 57 in the first row, and LVL
    // with 207 comes before LVS with 119. Each row therefore tests the way from group to
    // descriptor separately.
    EXPECT_EQ(&OC_Group_Descriptor(operation_word(operation_group(row.group))), &descriptor) << row.name;
    std::vector<const op_field*> expected;
    std::istringstream in(row.fields);
    // Reading stops when no number is left. The numbers count from 1 and the array from 0, so "19
    // 24" for LSHIFT picks fields[18] and fields[23]. Nothing checks the range here, so a row may
    // only use numbers from 1 to the number of fields.
    for (int field; in >> field;) expected.push_back(fields[field - 1]);
    // The fields are compared by address and in order. Address matters because several fields lie
    // on the same bits and differ only in their values, as the fourth and the ninth do. Order
    // matters because the first field is the least significant part of the opcode number.
    EXPECT_EQ(std::vector<const op_field*>(descriptor.forms, descriptor.forms + descriptor.form_count()), expected)
        << row.name;
    EXPECT_EQ(descriptor.base, row.base) << row.name;
    // The count is the product of the numbers of values of the fields. FCNV combines 21 result
    // types with 3 operand types to make 63, and VSC has 2 * 2 * 2 * 13 = 104. A value added to a
    // field thus enlarges the block of each group that uses it and moves the blocks behind.
    EXPECT_EQ(descriptor.opcode_count(), row.count) << row.name;
  }
}

// Goes through each block in number order and collects the different mnemonics as they first
// appear. Repeats are dropped within one group only; the same text may belong to several groups,
// as lea does to LEA and LI, and vor to VBOR and VASSIGN.
TEST(OpcodeTable, GroupsPrintTheirMnemonics) {
  for (const opcode_group_descriptor& descriptor : opcode_descriptor_table) {
    // Both lists start empty for each group. A group without a row in mnemonic_rows, such as ASM
    // or LRET_AU, keeps an empty expectation, so the test also demands that none of its opcodes
    // has a mnemonic.
    std::vector<std::string> printed, expected;
    // The range starts at the base and excludes base plus count, which is already the first opcode
    // of the next group.
    for (int number = descriptor.base; number < descriptor.base + descriptor.opcode_count(); number++)
      if (OC_Has_Mnemonic(OPCODE(number))) {
        // Only reached for opcodes that have a mnemonic, because opcode_mnemonic ends the process
        // with "Unknown OPCODE" for the others. The std::string makes the search below compare
        // text and not pointers.
        const std::string mnemonic = opcode_mnemonic(OPCODE(number));
        // A search in the vector keeps the order of first appearance, which a sorted set would
        // lose. VRAND has a block of five opcodes but contributes vrand once.
        if (std::find(printed.begin(), printed.end(), mnemonic) == printed.end()) printed.push_back(mnemonic);
      }
    // Rows are found by group name and not by position, since mnemonic_rows leaves out the groups
    // that print nothing and its indexes do not line up with the descriptors.
    for (const auto& row : mnemonic_rows)
      if (descriptor.name() == std::string(row.group)) expected.assign(row.mnemonics.begin(), row.mnemonics.end());
    // The vectors must agree in order as well as in content, so this also catches two values of a
    // field that have changed places, provided that they print differently.
    EXPECT_EQ(printed, expected) << descriptor.name();
  }
}

}  // namespace
