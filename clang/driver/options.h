// The identifiers of the QX options, which continue those of clang's own.
#pragma once

#include "clang/Driver/Options.h"

namespace clang::driver::options {

enum QXID {
  OPT_m_qx_Features_Group = LastOption,
#define DRIVER_OPTION(id, ...) OPT_##id,
#include "driver/options.def"
};

/// Makes the options rows of clang's one table, so that it parses, claims, reports and lists them as its own. To be
/// called once, before anything is parsed.
void addQXOptions();

}  // namespace clang::driver::options
