// The operation tables of the direct generator, row by row: for each group, the operand words that it brings into
// registers, in their order and with their banks; whether a vector result keeps its old elements; and whether the
// destination keeps its register while the sources are placed.

#include <gtest/gtest.h>

#include <vector>

#include "../opcode_bases.h"
#include "fcg/general_support.h"
#include "fcg/generators.h"
#include "oper/oper.h"
#include "p3p4oc/opcode.h"
#include "vom/instruction_forms.h"

namespace {

// What a source position takes.
enum class bank { SCALAR, VECTOR, EITHER, MASK };

struct placed {
  int word;
  bank where;
  bool operator==(const placed& other) const { return word == other.word && where == other.where; }
};

std::ostream& operator<<(std::ostream& out, const placed& each) {
  static constexpr const char* NAMES[] = {"scalar", "vector", "either", "mask"};
  return out << "word " << each.word << " " << NAMES[int(each.where)];
}

enum class result { NONE, KEEP, FRESH, SCALAR };

struct row {
  std::vector<operation_group> groups;
  std::vector<placed> sources;  // of the one-instruction groups; empty for those with generators of their own
  result destination;
  bool protects_destination;
};

constexpr bank S = bank::SCALAR, V = bank::VECTOR, E = bank::EITHER, M = bank::MASK;

// The scalar operations.
const row SCALAR_ROWS[] = {
    {{OP_ADD, OP_FADD, OP_SUB, OP_FSUB, OP_MUL, OP_FMUL, OP_DIV, OP_FDIV, OP_CMP, OP_FCMP, OP_LSHIFT, OP_MAX, OP_MIN,
      OP_FMAX, OP_FMIN},
     {{3, S}, {4, S}},
     result::SCALAR,
     false},
    {{OP_MAND, OP_MOR, OP_MXOR, OP_MEQV, OP_MNND}, {{3, M}, {4, M}}, result::SCALAR, false},
    {{OP_LDZ, OP_PCNT, OP_BRV}, {{3, S}}, result::SCALAR, true},
    {{OP_MNEG}, {{3, M}}, result::SCALAR, true},
    {{OP_BANDOR, OP_BEQVOP}, {{3, S}, {4, S}}, result::SCALAR, false},
    {{OP_CMOV, OP_FCMOV}, {{3, S}, {5, S}}, result::SCALAR, true},
    {{OP_SVL, OP_SMVL}, {}, result::SCALAR, false},
    {{OP_SVOB}, {}, result::NONE, false},
    {{OP_LEA, OP_LI, OP_LD2, OP_ST2, OP_ASSIGN, OP_FCNV, OP_FIX, OP_ILFLOAT, OP_COMB, OP_GETHI, OP_GETLO, OP_BSWP,
      OP_IF_EQT, OP_IF_REL, OP_IF_CMPZ, OP_LVL},
     {},
     result::SCALAR,
     false},
};

// The vector and mask operations. The one-operand operations and reductions read a vector register only: a scalar
// there would be a line that no instruction takes, so the generator broadcasts one first.
const row VECTOR_ROWS[] = {
    {{OP_VLD, OP_VLD2D, OP_PVLD}, {{5, S}, {8, S}}, result::FRESH, true},
    {{OP_VPFCH}, {{5, S}, {8, S}}, result::NONE, true},
    {{OP_VBRD, OP_PVBRD}, {{3, S}}, result::KEEP, true},
    {{OP_VSEQUENCE, OP_PVSEQUENCE}, {}, result::KEEP, true},
    {{OP_VMV}, {{5, S}, {3, V}}, result::KEEP, true},
    {{OP_VADD,   OP_VSUB,   OP_VMUL,   OP_VCMP,   OP_VMAX,   OP_VMIN,   OP_VBAND,  OP_VBOR,   OP_VBXOR,  OP_VEQV,
      OP_VFADD,  OP_VFSUB,  OP_VFMUL,  OP_VFCMP,  OP_VFMAX,  OP_VFMIN,  OP_PVADD,  OP_PVSUB,  OP_PVCMP,  OP_PVMAX,
      OP_PVMIN,  OP_PVBAND, OP_PVBOR,  OP_PVBXOR, OP_PVEQV,  OP_PVFADD, OP_PVFSUB, OP_PVFMUL, OP_PVFCMP, OP_PVFMAX,
      OP_PVFMIN},
     {{3, E}, {4, V}},
     result::KEEP,
     true},
    {{OP_VDIV, OP_VFDIV}, {{3, E}, {4, E}}, result::KEEP, true},
    {{OP_VLSHIFT, OP_PVLSHIFT}, {{4, E}, {3, V}}, result::KEEP, true},
    {{OP_VLDZ,     OP_VPOPCNT,   OP_VBITREVERSE, OP_VFSQRT,    OP_VFRECIP,     OP_VFRSQRT,  OP_VFIX,
      OP_VILFLOAT, OP_VFCNV,     OP_VSUM,        OP_VFSUM,     OP_VMAXIMUM,    OP_VMINIMUM, OP_VFMAXIMUM,
      OP_VFMINIMUM, OP_VRAND,    OP_VROR,        OP_VRXOR,     OP_PVLDZ,       OP_PVPOPCNT, OP_PVBITREVERSE,
      OP_PVFRECIP, OP_PVFRSQRT, OP_PVFIX,       OP_PVILFLOAT},
     {{3, V}},
     result::KEEP,
     true},
    {{OP_VFMADD, OP_VFMSUB, OP_VFNMADD, OP_VFNMSUB, OP_PVFMADD, OP_PVFMSUB, OP_PVFNMADD, OP_PVFNMSUB},
     {{3, E}, {4, E}, {5, V}},
     result::KEEP,
     true},
    {{OP_VSFA}, {{3, V}, {4, S}, {5, S}}, result::KEEP, true},
    {{OP_VSLD, OP_VSRD}, {{3, V}, {4, V}, {5, S}}, result::KEEP, true},
    {{OP_VFIA, OP_VFIS, OP_VFIM}, {{3, S}, {4, V}}, result::KEEP, true},
    {{OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS}, {{3, S}, {4, V}, {5, V}}, result::KEEP, true},
    {{OP_VMRG, OP_PVMRG}, {{3, V}, {4, E}}, result::KEEP, true},
    {{OP_VSHUFFLE}, {{3, V}, {4, V}, {5, S}}, result::KEEP, true},
    {{OP_VCOMPRESS, OP_VEXPAND}, {{3, V}}, result::KEEP, true},
    {{OP_VFM, OP_PVFM}, {{3, V}}, result::FRESH, true},
    {{OP_MPOPCNT, OP_MLDZ, OP_MTONE}, {{3, M}}, result::FRESH, true},
    {{OP_VST, OP_VST2D, OP_PVST, OP_VSC}, {}, result::NONE, true},
    {{OP_VGT, OP_LVS, OP_VASSIGN, OP_LVM}, {}, result::FRESH, true},
    {{OP_LSV}, {}, result::KEEP, true},
    {{OP_MCOMB, OP_MGETHI, OP_MGETLO, OP_SVM}, {}, result::NONE, true},
};

bank bank_of(operand_position position) {
  if (position.takes_vector) return bank::EITHER;
  if (position.form == FORM_V) return bank::VECTOR;
  return position.form == FORM_M ? bank::MASK : bank::SCALAR;
}

// In the order in which the generator places them.
std::vector<placed> placed_sources(operation_group group) {
  std::vector<placed> sources;
  const instruction_form* form = VOM_Instruction_Form(group);
  if (!form) return sources;
  for (slot_id slot : FCG_Placement_Order(group))
    for (operand_position position : form->positions)
      if (position.slot == slot) sources.push_back({slot_places[slot].word, bank_of(position)});
  return sources;
}

void check(const row& each, bool vector_rows) {
  for (operation_group group : each.groups) {
    const operation_word word(group);
    SCOPED_TRACE(operation_group_names[group]);
    EXPECT_NE(FCG_Generator_Of(word), nullptr);
    EXPECT_EQ(placed_sources(group), each.sources);
    EXPECT_EQ(FCG_Protects_Destination(word), each.protects_destination);
    if (vector_rows && each.destination != result::NONE)
      EXPECT_EQ(FCG_Keeps_Destination(word), each.destination == result::KEEP);
  }
}

TEST(DirectTables, ScalarOperations) {
  for (const row& each : SCALAR_ROWS) check(each, /*vector_rows=*/false);
  // The mask logic reads masks by its opcodes, every other operation scalars.
  for (operation_group group : {OP_MAND, OP_MOR, OP_MXOR, OP_MEQV, OP_MNND, OP_MNEG, OP_MPOPCNT, OP_MLDZ, OP_MTONE})
    EXPECT_EQ(OPCODE_Mask_Bank_Type(OC_Number(operation_word(group))), REG_BANK_MASK) << operation_group_names[group];
  for (operation_group group : {OP_ADD, OP_LSHIFT, OP_BANDOR, OP_LDZ})
    EXPECT_EQ(OPCODE_Mask_Bank_Type(OC_Number(operation_word(group, TC_I64))), REG_BANK_SCALAR)
        << operation_group_names[group];
}

TEST(DirectTables, VectorOperations) {
  for (const row& each : VECTOR_ROWS) check(each, /*vector_rows=*/true);
}

// The entry, calls, returns and inline assembly place their operands by rules of their own, and keep all of them.
TEST(DirectTables, LinkageAndInlineAssemblyKeepEveryOperand) {
  for (operation_group group : {OP_LENTRY_AU, OP_LCALL_AU, OP_LCALL_AU_V, OP_LRET_AU, OP_ASM, OP_EASM})
    EXPECT_TRUE(FCG_Protects_Destination(operation_word(group))) << operation_group_names[group];
}

}  // namespace
