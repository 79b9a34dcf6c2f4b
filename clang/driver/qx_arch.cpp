/*
 * Reads the float options and turns the resulting ABI, together with the vector switch, into the
 * feature strings for the target.
 */
#include "driver/qx_arch.h"

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Driver/Driver.h"
#include "driver/options.h"

namespace clang::driver::tools::qx {

using namespace options;

FloatABI getQXFloatABI(const Driver& driver, const llvm::opt::ArgList& args) {
  const llvm::opt::Arg* choice = args.getLastArg(OPT_msoft_float, OPT_mhard_float, OPT_mfloat_abi_EQ);
  // The last of the three options wins, and with none of them the ABI is hard.
  if (!choice || choice->getOption().matches(OPT_mhard_float)) return FloatABI::Hard;
  if (choice->getOption().matches(OPT_msoft_float)) return FloatABI::Soft;

  const StringRef value = choice->getValue();
  if (value == "soft") return FloatABI::Soft;
  // An empty value gets no diagnostic, yet it ends as Hard just like an unknown one.
  if (value != "hard" && !value.empty()) driver.Diag(diag::err_drv_invalid_mfloat_abi) << choice->getAsString(args);
  return FloatABI::Hard;
}

void getQXTargetFeatures(const Driver& driver, const llvm::opt::ArgList& args, std::vector<StringRef>& features) {
  if (getQXFloatABI(driver, args) == FloatABI::Soft) features.push_back("+soft-float");
  // One form is pushed on each call, so without either option the feature is switched off
  // explicitly.
  features.push_back(args.hasFlag(OPT_mqxvec, OPT_mno_qxvec, false) ? "+vec" : "-vec");
}

}  // namespace clang::driver::tools::qx
