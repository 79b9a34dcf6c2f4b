#include "qx/target.h"

#include <gtest/gtest.h>

#include <map>

#include "qx/builtins.h"

TEST(QXTarget, AnswersOnlyForItsOwnTriples) {
  llvm::initializeQXTarget();
  std::string error;
  EXPECT_NE(llvm::lookupTargetExactly("qx-unknown-linux-gnu", error), nullptr);
  for (const std::string triple : {"", "qx2-unknown-linux-gnu", "x86_64-pc-linux-gnu"}) {
    EXPECT_EQ(llvm::lookupTargetExactly(triple, error), nullptr);
    EXPECT_EQ(error, "No available targets are compatible with triple \"" + triple + "\"");
  }
}

TEST(QXBuiltins, TypesFollowFromMnemonicAndSignature) {
  std::map<std::string, std::string> types;
  for (const llvm::QXBuiltin& builtin : llvm::getQXBuiltins()) types[builtin.name] = builtin.type;
  EXPECT_EQ(llvm::getQXBuiltins().size(), 1308u);
  EXPECT_EQ(types.size(), 1308u);

  const std::pair<std::string, const char*> cases[] = {
      {"vld_vssvl", "V256dLUivC*V256dUi"},
      {"vst_vssml", "vV256dLUiv*V4ULiUi"},
      {"pfchv_ssl", "vLivC*Ui"},
      {"lsv_vvss", "V256dV256dUiLUi"},
      {"lvsd_svs", "dV256dUi"},
      {"lvm_MMss", "V8ULiV8ULiLUiLUi"},
      {"vbrdd_vsmvl", "V256ddV4ULiV256dUi"},
      {"vaddswsx_vsvl", "V256diV256dUi"},
      {"vdivuw_vvsl", "V256dV256dUiUi"},
      {"vmaxsl_vsvl", "V256dLiV256dUi"},
      {"vfmads_vsvvl", "V256dfV256dV256dUi"},
      {"pvfadd_vsvl", "V256dLUiV256dUi"},
      {"pvfmkwgt_MvMl", "V8ULiV256dV8ULiUi"},
      {"vsc_vvssml", "vV256dV256dLUiLUiV4ULiUi"},
      {"pcvm_sml", "LUiV4ULiUi"},
  };
  for (const auto& [name, type] : cases) EXPECT_EQ(types["__builtin_qx_vl_" + name], type) << name;
}
