#include "driver/options.h"

#include "internals.h"

namespace clang::driver::options {

void addQXOptions() {
  using llvm::opt::Option;
  static const char* const Dash[] = {"-", nullptr};
  static const char* const TwoDashes[] = {"--", nullptr};
  static const llvm::opt::OptTable::Info rows[] = {
      {nullptr, "<qx features group>", nullptr, nullptr, OPT_m_qx_Features_Group, Option::GroupClass, 0, 0, OPT_m_Group,
       OPT_INVALID, nullptr, nullptr},
#define DRIVER_OPTION(id, prefix, name, kind, group, flags, valueName, help) \
  {prefix, name, help, valueName, OPT_##id, Option::kind##Class, 0, flags, OPT_##group, OPT_INVALID, nullptr, nullptr},
#include "driver/options.def"
  };
  internals::appendDriverOptions(rows);
}

}  // namespace clang::driver::options
