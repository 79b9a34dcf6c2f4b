/*
 * Appends QX's own options to the driver's table, and reads from parsed arguments what the user
 * decided about floating-point arithmetic. keepsArithmeticAsWritten builds on fastMathChoice, so
 * fast math in force outweighs the other options.
 */
#include "driver/options.h"

#include "internals.h"

namespace clang::driver::options {

void addQXOptions() {
  using llvm::opt::Option;
  static const char* const Dash[] = {"-", nullptr};
  static const char* const TwoDashes[] = {"--", nullptr};
  // The rows are generated: each DRIVER_OPTION entry in options.def becomes one, after the row of
  // the group.
  static const llvm::opt::OptTable::Info rows[] = {
      {nullptr, "<qx features group>", nullptr, nullptr, OPT_m_qx_Features_Group, Option::GroupClass, 0, 0, OPT_m_Group,
       OPT_INVALID, nullptr, nullptr},
#define DRIVER_OPTION(id, prefix, name, kind, group, flags, valueName, help) \
  {prefix, name, help, valueName, OPT_##id, Option::kind##Class, 0, flags, OPT_##group, OPT_INVALID, nullptr, nullptr},
#include "driver/options.def"
  };
  internals::appendDriverOptions(rows);
}

// The last of the three options decides: "-ffast-math -ffp-model=precise" gives false. Nothing is
// returned when none is given, so that callers can apply their own default.
std::optional<bool> fastMathChoice(const llvm::opt::ArgList& args) {
  const llvm::opt::Arg* last = args.getLastArgNoClaim(OPT_ffast_math, OPT_fno_fast_math, OPT_ffp_model_EQ);
  if (!last) return std::nullopt;
  if (last->getOption().matches(OPT_ffp_model_EQ)) return llvm::StringRef(last->getValue()) == "fast";
  return last->getOption().matches(OPT_ffast_math);
}

bool keepsArithmeticAsWritten(const llvm::opt::ArgList& args) {
  if (fastMathChoice(args).value_or(false)) return false;
  if (args.hasFlag(OPT_frounding_math, OPT_fno_rounding_math, false)) return true;
  if (const llvm::opt::Arg* behaviour = args.getLastArgNoClaim(OPT_ffp_exception_behavior_EQ))
    if (llvm::StringRef(behaviour->getValue()) != "ignore") return true;
  // -fno-fast-math after -ffp-model=strict leaves the model strict, as in clang.
  const llvm::opt::Arg* model = args.getLastArgNoClaim(OPT_ffp_model_EQ);
  // With no model given the answer is false, so -fno-fast-math alone does not count as a request.
  return model && llvm::StringRef(model->getValue()) != "fast";
}

}  // namespace clang::driver::options
