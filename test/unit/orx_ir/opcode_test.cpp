#include "p3p4oc/opcode.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Opcodes, NumbersWordsAndNamesAgree) {
  for (int number = 1; number < OPCODE_COUNT; ++number) {
    const OPCODE opcode = OPCODE(number);
    ASSERT_EQ(OC_Number(OC_Word(opcode).with_volatility(MEM_VOL)), opcode);
    ASSERT_EQ(OC_Named(OC_Name(opcode).substr(3)), opcode);
  }
  EXPECT_EQ(OC_Number(operation_word(OP_FCNV, TC_F32).with_result_type(TC_F64)), OC(FCNV_F64_F32));
  EXPECT_DEATH(OC_Number(OP_SLOAD), "Unknown group SLOAD");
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
}

}  // namespace
