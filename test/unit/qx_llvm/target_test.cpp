/*
 * Holds the QX target to what is written here: which triples resolve to it, and what its table of
 * builtins contains. The table is read through llvm::getQXBuiltins and checked from two sides: by
 * its size with a sample of type strings, and by rebuilding its names from rows of mnemonics and
 * signatures. The expected values are literals and do not follow the table, so adding or removing
 * a builtin means changing the rows and both counts here as well.
 */
#include "qx/target.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "qx/builtins.h"

// The lookup has to accept the target's own triple and turn down others with a message, not fall
// back on some target that happens to be registered.
TEST(QXTarget, AnswersOnlyForItsOwnTriples) {
  // Registration comes first, because the lookups search the targets registered so far.
  llvm::initializeQXTarget();
  std::string error;
  EXPECT_NE(llvm::lookupTargetExactly("qx-unknown-linux-gnu", error), nullptr);
  // An empty triple, an architecture that only begins with qx, and another processor. Matching by
  // prefix would let the second one through.
  for (const std::string triple : {"", "qx2-unknown-linux-gnu", "x86_64-pc-linux-gnu"}) {
    EXPECT_EQ(llvm::lookupTargetExactly(triple, error), nullptr);
    // The same string is reused in each round. Since the message quotes the triple, text left over
    // from the round before does not pass.
    EXPECT_EQ(error, "No available targets are compatible with triple \"" + triple + "\"");
  }
}

// A type string gives the result first and then the arguments. In a signature the first letter is
// the result, unless the builtin returns nothing: then the string begins with a lone v for void
// and every letter is an argument, as in vst_vssml.
TEST(QXBuiltins, TypesFollowFromMnemonicAndSignature) {
  std::map<std::string, std::string> types;
  // Keyed by name, so a name that occurs twice leaves one entry and the later type.
  for (const llvm::QXBuiltin& builtin : llvm::getQXBuiltins()) types[builtin.name] = builtin.type;
  // The first count is of table entries and the second of distinct names. Both being 1308 means
  // that no name is repeated. They are taken before the loop below, whose lookups can add entries
  // to the map.
  EXPECT_EQ(llvm::getQXBuiltins().size(), 1308u);
  EXPECT_EQ(types.size(), 1308u);

  // In vld_vssvl the letters v, s, s, v, l become V256d, LUi, vC*, V256d and Ui: a vector of 256
  // doubles from an unsigned long, a const pointer, another vector and an unsigned int. A mask is
  // V4ULi for m and V8ULi for M. What s stands for depends on the mnemonic: d in vbrdd_vsmvl, i in
  // vaddswsx_vsvl and Ui in vdivuw_vvsl, which is why the sample has many scalar forms.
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
      {"vstl2dncot_vssl", "vV256dLUiv*Ui"},
      {"pfchvnc_ssl", "vLivC*Ui"},
      {"lvsl_svs", "LUiV256dUi"},
      {"lvss_svs", "fV256dUi"},
      {"svm_sMs", "LUiV8ULiLUi"},
      {"vsfa_vvssmvl", "V256dV256dLUiLUiV4ULiV256dUi"},
      {"vgtlzxnc_vvssml", "V256dV256dLUiLUiV4ULiUi"},
      {"vbrdl_vsl", "V256dLiUi"},
      {"vbrds_vsvl", "V256dfV256dUi"},
      {"vbrdw_vsmvl", "V256diV4ULiV256dUi"},
      {"pvbrd_vsMvl", "V256dLUiV8ULiV256dUi"},
      {"vshf_vvvsl", "V256dV256dV256dLUiUi"},
      {"vmv_vsvmvl", "V256dUiV256dV4ULiV256dUi"},
      {"vmrgw_vsvMl", "V256dUiV256dV8ULiUi"},
      {"vmrg_vsvml", "V256dLUiV256dV4ULiUi"},
      {"vmulslw_vsvl", "V256diV256dUi"},
      {"vsubsl_vsvmvl", "V256dLiV256dV4ULiV256dUi"},
      {"vcmpuw_vsvl", "V256dUiV256dUi"},
      {"vfcmpd_vsvl", "V256ddV256dUi"},
      {"vfnmsbs_vvsvmvl", "V256dV256dfV256dV4ULiV256dUi"},
      {"vsraw_vvsl", "V256dV256dLUiUi"},
      {"pvsra_vvsMvl", "V256dV256dLUiV8ULiV256dUi"},
      {"vand_vsvl", "V256dLUiV256dUi"},
      {"lzvm_sml", "LUiV4ULiUi"},
      {"andm_MMM", "V8ULiV8ULiV8ULi"},
      {"negm_mm", "V4ULiV4ULi"},
      {"vfmkdgenan_mvml", "V4ULiV256dV4ULiUi"},
      {"vseq_vl", "V256dUi"},
      {"vcp_vvmvl", "V256dV256dV4ULiV256dUi"},
      {"vfsumd_vvml", "V256dV256dV4ULiUi"},
  };
  // Indexing the map with an absent name yields an empty string, so a missing builtin is reported
  // as a wrong type under its name.
  for (const auto& [name, type] : cases) EXPECT_EQ(types["__builtin_qx_vl_" + name], type) << name;
}

// Each mnemonic of a row comes with each signature of the row, and nothing else is a builtin but the seven whose
// names are not of that form. The rows are written out in full, mask-forming conditions included, so that a row
// that the table derives wrongly, or loses, shows here.
TEST(QXBuiltins, NamesAreExactlyTheRowsOfMnemonicsAndSignatures) {
  // Signatures stand first in a row and mnemonics second, both separated by spaces. The first row
  // has 2 signatures and 16 mnemonics and so stands for 32 builtins. Adjacent literals are joined
  // without a separator, so a piece that is continued must end in a space, or its last word and
  // the next piece's first would fuse into one name.
  const std::pair<const char*, const char*> rows[] = {
      {"vssl vssvl",
       "vld vldnc vldu vldunc vldlsx vldlsxnc vldlzx vldlzxnc vld2d vld2dnc vldu2d vldu2dnc vldl2dsx "
       "vldl2dsxnc vldl2dzx vldl2dzxnc"},
      {"vssl vssml",
       "vst vstnc vstot vstncot vstu vstunc vstuot vstuncot vstl vstlnc vstlot vstlncot vst2d vst2dnc "
       "vst2dot vst2dncot vstu2d vstu2dnc vstu2dot vstu2dncot vstl2d vstl2dnc vstl2dot vstl2dncot"},
      {"ssl", "pfchv pfchvnc"},
      {"vvss", "lsv"},
      {"svs", "lvsl lvsd lvss"},
      {"mmss MMss", "lvm"},
      {"sms sMs", "svm"},
      {"vsl vsvl vsmvl", "vbrdd vbrdl vbrds vbrdw"},
      {"vsl vsvl vsMvl", "pvbrd"},
      {"vsvl vsvvl vsvmvl", "vmv"},
      {"vvvl vvvvl vsvl vsvvl vvvmvl vsvmvl",
       "vaddul vadduw vaddswsx vaddswzx vaddsl vsubul vsubuw vsubswsx vsubswzx vsubsl vmulul vmuluw "
       "vmulswsx vmulswzx vmulsl vcmpul vcmpuw vcmpswsx vcmpswzx vcmpsl vmaxswsx vmaxswzx vminswsx "
       "vminswzx vmaxsl vminsl vand vor vxor veqv vfaddd vfadds vfsubd vfsubs vfmuld vfmuls vfdivd "
       "vfdivs vfcmpd vfcmps vfmaxd vfmaxs vfmind vfmins"},
      {"vvvl vvvvl vsvl vsvvl vvvMvl vsvMvl",
       "pvaddu pvadds pvsubu pvsubs pvcmpu pvcmps pvmaxs pvmins pvandlo pvandup pvand pvorlo pvorup pvor "
       "pvxorlo pvxorup pvxor pveqvlo pveqvup pveqv pvfadd pvfsub pvfmul pvfcmp pvfmax pvfmin"},
      {"vvvl vvvvl vsvl vsvvl", "vmulslw"},
      {"vvvl vvvvl vsvl vsvvl vvvmvl vsvmvl vvsl vvsvl vvsmvl", "vdivul vdivuw vdivswsx vdivswzx vdivsl"},
      {"vl vvl", "vseq pvseqlo pvsequp pvseq"},
      {"vvvl vvvvl vvsl vvsvl vvvmvl vvsmvl", "vsll vsrl vslaw vslal vsraw vsral"},
      {"vvvl vvvvl vvsl vvsvl vvvMvl vvsMvl",
       "pvslllo pvsllup pvsll pvsrllo pvsrlup pvsrl pvslalo pvslaup pvsla pvsralo pvsraup pvsra"},
      {"vvssl vvssvl vvssmvl", "vsfa"},
      {"vvl vvvl",
       "vfsqrtd vfsqrts vrcpd vrcps pvrcp vrsqrtd vrsqrts pvrsqrt vrsqrtdnex vrsqrtsnex pvrsqrtnex "
       "vcvtdw vcvtsw pvcvtsw vcvtdl vcvtds vcvtsd vrmaxswfstsx vrmaxswlstsx vrmaxswfstzx vrmaxswlstzx "
       "vrminswfstsx vrminswlstsx vrminswfstzx vrminswlstzx vrmaxslfst vrmaxsllst vrminslfst vrminsllst "
       "vfrmaxdfst vfrmaxdlst vfrmaxsfst vfrmaxslst vfrmindfst vfrmindlst vfrminsfst vfrminslst"},
      {"vvvvl vvvvvl vsvvl vsvvvl vvsvl vvsvvl vvvvmvl vsvvmvl vvsvmvl",
       "vfmadd vfmads vfmsbd vfmsbs vfnmadd vfnmads vfnmsbd vfnmsbs"},
      {"vvvvl vvvvvl vsvvl vsvvvl vvsvl vvsvvl vvvvMvl vsvvMvl vvsvMvl", "pvfmad pvfmsb pvfnmad pvfnmsb"},
      {"vvl vvvl vvmvl",
       "vcvtwdsx vcvtwdsxrz vcvtwdzx vcvtwdzxrz vcvtwssx vcvtwssxrz vcvtwszx vcvtwszxrz vcvtld vcvtldrz"},
      {"vvl vvvl vvMvl", "pvcvtws pvcvtwsrz"},
      {"vvvml vvvmvl vsvml vsvmvl", "vmrg"},
      {"vvvMl vvvMvl vsvMl vsvMvl", "vmrgw"},
      {"vvvsl vvvsvl", "vshf"},
      {"vvmvl", "vcp vex"},
      {"ml", "vfmklat vfmklaf pvfmkwloat pvfmkwupat pvfmkwloaf pvfmkwupaf"},
      {"Ml", "pvfmkat pvfmkaf"},
      {"mvl mvml",
       "vfmklgt vfmkllt vfmklne vfmkleq vfmklge vfmklle vfmklnum vfmklnan vfmklgtnan vfmklltnan "
       "vfmklnenan vfmkleqnan vfmklgenan vfmkllenan vfmkwgt vfmkwlt vfmkwne vfmkweq vfmkwge vfmkwle "
       "vfmkwnum vfmkwnan vfmkwgtnan vfmkwltnan vfmkwnenan vfmkweqnan vfmkwgenan vfmkwlenan pvfmkwlogt "
       "pvfmkwupgt pvfmkwlolt pvfmkwuplt pvfmkwlone pvfmkwupne pvfmkwloeq pvfmkwupeq pvfmkwloge "
       "pvfmkwupge pvfmkwlole pvfmkwuple pvfmkwlonum pvfmkwupnum pvfmkwlonan pvfmkwupnan pvfmkwlogtnan "
       "pvfmkwupgtnan pvfmkwloltnan pvfmkwupltnan pvfmkwlonenan pvfmkwupnenan pvfmkwloeqnan "
       "pvfmkwupeqnan pvfmkwlogenan pvfmkwupgenan pvfmkwlolenan pvfmkwuplenan vfmkdgt vfmkdlt vfmkdne "
       "vfmkdeq vfmkdge vfmkdle vfmkdnum vfmkdnan vfmkdgtnan vfmkdltnan vfmkdnenan vfmkdeqnan vfmkdgenan "
       "vfmkdlenan vfmksgt vfmkslt vfmksne vfmkseq vfmksge vfmksle vfmksnum vfmksnan vfmksgtnan "
       "vfmksltnan vfmksnenan vfmkseqnan vfmksgenan vfmkslenan pvfmkslogt pvfmksupgt pvfmkslolt "
       "pvfmksuplt pvfmkslone pvfmksupne pvfmksloeq pvfmksupeq pvfmksloge pvfmksupge pvfmkslole "
       "pvfmksuple pvfmkslonum pvfmksupnum pvfmkslonan pvfmksupnan pvfmkslogtnan pvfmksupgtnan "
       "pvfmksloltnan pvfmksupltnan pvfmkslonenan pvfmksupnenan pvfmksloeqnan pvfmksupeqnan "
       "pvfmkslogenan pvfmksupgenan pvfmkslolenan pvfmksuplenan"},
      {"Mvl MvMl",
       "pvfmkwgt pvfmkwlt pvfmkwne pvfmkweq pvfmkwge pvfmkwle pvfmkwnum pvfmkwnan pvfmkwgtnan "
       "pvfmkwltnan pvfmkwnenan pvfmkweqnan pvfmkwgenan pvfmkwlenan pvfmksgt pvfmkslt pvfmksne pvfmkseq "
       "pvfmksge pvfmksle pvfmksnum pvfmksnan pvfmksgtnan pvfmksltnan pvfmksnenan pvfmkseqnan "
       "pvfmksgenan pvfmkslenan"},
      {"vvl vvml", "vsumwsx vsumwzx vsuml vfsumd vfsums vrand vror vrxor"},
      {"vvssl vvssvl vvssml vvssmvl", "vgt vgtnc vgtu vgtunc vgtlsx vgtlsxnc vgtlzx vgtlzxnc"},
      {"vvssl vvssml", "vsc vscnc vscot vscncot vscu vscunc vscuot vscuncot vscl vsclnc vsclot vsclncot"},
      {"mmm MMM", "andm orm xorm eqvm nndm"},
      {"mm MM", "negm"},
      {"sml", "pcvm lzvm tovm"},
  };
  // These are put in before the rows are expanded, in the table's order, because the first seven
  // positions are compared one by one below.
  std::vector<std::string> expected = {"svob",           "pack_f32p",     "pack_f32a",    "extract_vm512u",
                                       "extract_vm512l", "insert_vm512u", "insert_vm512l"};
  for (const auto& [signatures, mnemonics] : rows) {
    std::istringstream mnemonicWords(mnemonics);
    for (std::string mnemonic; mnemonicWords >> mnemonic;) {
      // Reading the signatures uses the stream up, so each mnemonic needs a new one. With vld and
      // "vssl vssvl" the inner loop appends vld_vssl and vld_vssvl.
      std::istringstream signatureWords(signatures);
      for (std::string signature; signatureWords >> signature;) expected.push_back(mnemonic + "_" + signature);
    }
  }
  const std::string prefix = "__builtin_qx_vl_";
  std::vector<std::string> actual;
  for (const llvm::QXBuiltin& builtin : llvm::getQXBuiltins()) {
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the name begins with the prefix.
    EXPECT_EQ(builtin.name.rfind(prefix, 0), 0u) << builtin.name;
    // The prefix is cut off by length alone. A name with a different beginning is reported above
    // and usually turns up again as an unknown name in the comparison of the sets.
    actual.push_back(builtin.name.substr(prefix.size()));
  }
  // The seven come first; the order of the rest only numbers them.
  EXPECT_EQ(std::vector<std::string>(actual.begin(), actual.begin() + 7),
            std::vector<std::string>(expected.begin(), expected.begin() + 7));
  // Sets leave out order and repetition: this finds names that are missing or unexpected on either
  // side.
  EXPECT_EQ(std::set<std::string>(actual.begin(), actual.end()),
            std::set<std::string>(expected.begin(), expected.end()));
  // A name listed twice would disappear in the sets, but it still makes the lengths differ.
  EXPECT_EQ(actual.size(), expected.size());
}
