#include "../opcode_bases.h"
#include "p3p4oc/opcode.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

TEST(Opcodes, NumbersWordsAndNamesAgree) {
  for (int number = 1; number < OPCODE_COUNT; ++number) {
    const OPCODE opcode = OPCODE(number);
    ASSERT_EQ(OC_Number(OC_Word(opcode).with_volatility(MEM_VOL)), opcode);
    ASSERT_EQ(OC_Named(OC_Name(opcode).substr(3)), opcode);
  }
  EXPECT_EQ(OC_Number(operation_word(OP_FCNV, TC_F32).with_result_type(TC_F64)), OC(FCNV_F64_F32));
  EXPECT_DEATH(OC_Number(OP_SLOAD), "Unknown group SLOAD");
  EXPECT_DEATH(OC_Number(OP_VSLOAD), "Unknown group VSLOAD");
  // The group bits reach past the last group.
  EXPECT_DEATH(OC_Number(operation_word(operation_group(operation_group_count + 1))), "Unknown group 282");
}

// The constant layout carries no bases; start-up gives them, and giving them again changes none.
TEST(Opcodes, BasesAreLaidOutAtStartUp) {
  for (const opcode_group_descriptor& descriptor : opcode_group_layout) EXPECT_EQ(descriptor.base, 0);
  const auto laid_out = opcode_descriptor_table;
  OC_Init_Bases();
  for (size_t i = 0; i < laid_out.size(); ++i) EXPECT_EQ(opcode_descriptor_table[i].base, laid_out[i].base);
  EXPECT_EQ(opcode_descriptor_table.back().base + opcode_descriptor_table.back().opcode_count(), OPCODE_COUNT);
}

// The numbers are shared with the code generator's literal opcodes: the order of the groups and of their fields fixes
// every one of them.
TEST(Opcodes, BlocksOfTheGroups) {
  EXPECT_EQ(opcode_descriptor_table.size(), 164u);
  EXPECT_EQ(OPCODE_COUNT, 2497);
  const std::tuple<operation_group, int, int> blocks[] = {
      {OP_ADD, 1, 10},    {OP_FCNV, 148, 63},    {OP_ILFLOAT, 495, 210}, {OP_LD2, 729, 26},
      {OP_ST2, 839, 13},  {OP_PVFIX, 2293, 54},  {OP_PVFM, 2368, 126},   {OP_MGETLO, 2496, 1},
  };
  for (auto [group, base, count] : blocks) {
    const opcode_group_descriptor& descriptor = OC_Group_Descriptor(operation_word(group));
    EXPECT_EQ(descriptor.base, base) << descriptor.name();
    EXPECT_EQ(descriptor.opcode_count(), count) << descriptor.name();
  }
}

// The eighteen call opcodes fill the blocks of the scalar and the vector call, and all branch and save the return.
TEST(Opcodes, TheCallOpcodes) {
  const opcode_group_descriptor& scalar = OC_Group_Descriptor(operation_word(OP_LCALL_AU));
  const opcode_group_descriptor& vector = OC_Group_Descriptor(operation_word(OP_LCALL_AU_V));
  EXPECT_EQ(OC_LCALL_AU_ARGS_REGS_CALLER_SAVES, scalar.base);
  EXPECT_EQ(OC_LCALL_AU_V_ARGS_REGS_CALLER_SAVES, vector.base);
  EXPECT_EQ(OC_LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES, vector.base + vector.opcode_count() - 1);
  EXPECT_EQ(OC_Name(OC_LCALL_AU_ARGS_MEM_CALLEE_SAVES), "OC_LCALL_AU_ARGS_MEM_CALLEE_SAVES");
  EXPECT_EQ(OC_Name(OC_LCALL_AU_V_ARGS_REGS_HYBRID_SAVES), "OC_LCALL_AU_V_ARGS_REGS_HYBRID_SAVES");
  for (int number = OC_LCALL_AU_ARGS_REGS_CALLER_SAVES; number <= OC_LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES; ++number)
    EXPECT_STREQ(opcode_mnemonic(OPCODE(number)), "bsic") << OC_Name(OPCODE(number));
}

TEST(Opcodes, Mnemonics) {
  const std::pair<OPCODE, const char*> cases[] = {
      {OC(ADD_P64), "adds.l"},
      {OC(DIV_I16), "divu.w"},
      {OC(FCNV_F64_F32), "cvt.d.s"},
      {OC(FIX_I32_F64), "cvt.w.d.zx.rz"},
      {OC(FCMOV_CNUM_F32), "cmov.s.num"},
      {OC(IF_EQT_CNAN_F64), "brnan.d"},
      {OC(LD2_DISM_I32), "dldl.zx"},
      {OC(LSHIFT_ASHR_I64), "srl"},
      {OC(VLD2D_UC_SI32), "vldl2d.sx.nc"},
      {OC(VSC_UC_OT_NRD_F32), "vscu.nc.ot"},
      {OC(VFM_GT_I32), "vfmk.l.gt"},
      {OC(VMAXIMUM_LAST_SI32), "vrmaxs.w.lst.sx"},
      {OC(PVST_UP_C_NT_I32), "vstu"},
      {OC(PVFIX_LO_SI32_F32_RM), "pvcvt.w.s.lo.rm"},
  };
  for (auto [opcode, mnemonic] : cases) EXPECT_STREQ(opcode_mnemonic(opcode), mnemonic);

  std::multiset<std::string> all;
  for (int number = 0; number < OPCODE_COUNT; ++number)
    if (OC_Has_Mnemonic(OPCODE(number))) all.insert(opcode_mnemonic(OPCODE(number)));
  EXPECT_EQ(all.size(), 991u);
  EXPECT_EQ(std::set<std::string>(all.begin(), all.end()).size(), 605u);
  EXPECT_DEATH(opcode_mnemonic(OC(CMOV_EQ_I8)), "Unknown OPCODE");
  // The table ends at the last packed mask opcode but one.
  for (OPCODE opcode : {OC(PVFM_PN_LENAN_F32), OC_MCOMB, OC_MGETHI, OC_MGETLO}) {
    EXPECT_FALSE(OC_Has_Mnemonic(opcode)) << OC_Name(opcode);
    EXPECT_DEATH(opcode_mnemonic(opcode), "Unknown OPCODE");
  }
  EXPECT_DEATH(opcode_mnemonic(OPCODE(OPCODE_COUNT)), "Unknown OPCODE");
}

}  // namespace
