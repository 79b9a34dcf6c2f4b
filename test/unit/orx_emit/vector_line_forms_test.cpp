// The vector printers write each operand where its line form puts it: the order of the operands after the
// destination, the text form of each, and the positions of the mask and the vector length among a node's operands.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oper/properties.h"
#include "vom/instruction_forms.h"

namespace {

// A node's operands are those that its operation uses, in their order, the destination left out.
int position_of(operation_group group, slot_id wanted) {
  int position = 0;
  for (slot_id slot : OPER_property_table[group].used) {
    if (slot == SLOT_dest) continue;
    if (slot == wanted) return position;
    position++;
  }
  return -1;
}

// V a vector; R a register by its bank, or a constant; Z the same with a constant as a mask immediate; S a scalar
// register or a constant; I a scalar register or a mask immediate; M a mask register.
char form_letter(operand_position position) {
  if (position.form == FORM_V) return 'V';
  if (position.form == FORM_M) return 'M';
  if (position.form == FORM_Z) return position.takes_vector ? 'Z' : 'I';
  return position.takes_vector ? 'R' : 'S';
}

// Each operand after the destination as its position among the node's operands and its form, "0R 1V".
std::string line_form(operation_group group) {
  std::string text;
  for (operand_position position : VOM_Instruction_Form(group)->positions) {
    if (!text.empty()) text += ' ';
    text += std::to_string(position_of(group, position.slot)) + form_letter(position);
  }
  return text;
}

}  // namespace

TEST(VectorLineForms, EachPrinterWritesItsOperandsInTheirOrderAndForm) {
  const struct {
    const char* printer;
    std::vector<operation_group> groups;
    const char* operands;
    int mask, length;  // -1 for none
  } rows[] = {
      {"arith",
       {OP_VADD, OP_VSUB, OP_VMUL, OP_VCMP, OP_VMAX, OP_VMIN, OP_VFADD, OP_VFSUB, OP_VFMUL, OP_VFCMP, OP_VFMAX, OP_VFMIN,
        OP_PVADD, OP_PVSUB, OP_PVCMP, OP_PVMAX, OP_PVMIN, OP_PVFADD, OP_PVFSUB, OP_PVFMUL, OP_PVFCMP, OP_PVFMAX,
        OP_PVFMIN},
       "0R 1V", 2, 3},
      {"arith, divide", {OP_VDIV, OP_VFDIV}, "0R 1R", 2, 3},
      {"logical", {OP_VBAND, OP_VBOR, OP_VBXOR, OP_VEQV, OP_PVBAND, OP_PVBOR, OP_PVBXOR, OP_PVEQV}, "0Z 1V", 2, 3},
      {"merge", {OP_VMRG, OP_PVMRG}, "1R 0V", 2, 3},
      {"shuffle", {OP_VSHUFFLE}, "0V 1V 2S", -1, 3},
      {"shift", {OP_VLSHIFT, OP_PVLSHIFT}, "0V 1R", 2, 3},
      {"double shift", {OP_VSLD, OP_VSRD}, "0V 1V 2S", 3, 4},
      {"fused",
       {OP_VFMADD, OP_VFMSUB, OP_VFNMADD, OP_VFNMSUB, OP_PVFMADD, OP_PVFMSUB, OP_PVFNMADD, OP_PVFNMSUB},
       "0R 1R 2V", 3, 4},
      {"unary",
       {OP_VSUM,     OP_VFSUM,    OP_VRAND,     OP_VROR,     OP_VRXOR,    OP_VMAXIMUM,  OP_VMINIMUM,
        OP_VFMAXIMUM, OP_VFMINIMUM, OP_VFIX,     OP_VILFLOAT, OP_VFCNV,    OP_PVFIX,     OP_PVILFLOAT,
        OP_VFSQRT,   OP_VFRECIP,  OP_VFRSQRT,  OP_PVFRECIP, OP_PVFRSQRT, OP_VLDZ,      OP_VPOPCNT,
        OP_VBITREVERSE, OP_PVLDZ, OP_PVPOPCNT, OP_PVBITREVERSE, OP_VCOMPRESS, OP_VEXPAND},
       "0V", 1, 2},
      {"broadcast", {OP_VBRD, OP_PVBRD}, "0S", 1, 2},
      {"sequence", {OP_VSEQUENCE, OP_PVSEQUENCE}, "", 0, 1},
      {"move", {OP_VMV}, "1S 0V", 2, 3},
      {"shift and add", {OP_VSFA}, "0V 1S 2I", 3, 4},
      {"iterate", {OP_VFIA, OP_VFIS, OP_VFIM}, "1V 0S", -1, 2},
      {"iterate and multiply", {OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS}, "1V 2V 0S", -1, 3},
      {"form mask", {OP_VFM, OP_PVFM}, "0V", 1, 2},
      {"mask logical", {OP_MAND, OP_MOR, OP_MXOR, OP_MEQV, OP_MNND}, "0M 1M", -1, 2},
  };
  for (const auto& row : rows)
    for (operation_group group : row.groups) {
      ASSERT_NE(VOM_Instruction_Form(group), nullptr) << row.printer << " " << int(group);
      EXPECT_EQ(line_form(group), row.operands) << row.printer << " " << int(group);
      EXPECT_EQ(position_of(group, SLOT_mask), row.mask) << row.printer << " " << int(group);
      EXPECT_EQ(position_of(group, SLOT_vector_length), row.length) << row.printer << " " << int(group);
    }
}
