// The printers name their operations by opcode: the numbers and mnemonics of those that spills, restores, the frame
// set-up, vob, vector copies, the long-double accesses and the quad narrowing rely on, which the listing and the trace
// files show by number.

#include <gtest/gtest.h>

#include <string>

#include "../opcode_bases.h"
#include "p3p4oc/opcode.h"

namespace {

TEST(PrinterOpcodes, NumbersAndMnemonics) {
  struct row {
    OPCODE opcode;
    int number;
    std::string mnemonic;
  };
  const row rows[] = {
      {OC(ST2_F128), 851, "st"},
      {OC(LD2_ND_F128), 753, "ld"},
      {OC(LEA), 765, "lea"},
      {OC(VLD_C_I64), 1531, "vld"},
      {OC(VST_C_NT_I64), 1599, "vst"},
      {OC(LD2_ND_I64), 743, "ld"},
      {OC(ST2_I64), 846, "st"},
      {OC(VBOR), 922, "vor"},
      {OC(MOR), 1507, "orm"},
      {OC(BANDOR_OR_NN), 13, "or"},
      {OC(FCNV_F32_F128), 199, "cvt.s.q"},
      {OC(FCNV_F64_F128), 200, "cvt.d.q"},
      {OC(LI_S), 766, "lea"},
      {OC(ADD_I64), 8, "addu.l"},
      {OC(SVOB), 870, "svob"},
      {OC(VASSIGN), 1923, "vor"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(int(r.opcode), r.number) << r.mnemonic;
    EXPECT_EQ(opcode_mnemonic(r.opcode), r.mnemonic) << r.number;
  }
}

}  // namespace
