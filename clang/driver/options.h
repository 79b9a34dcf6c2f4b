// The identifiers of the QX options, which continue those of clang's own.
#pragma once

#include "clang/Driver/Options.h"
#include "llvm/Option/ArgList.h"

namespace clang::driver::options {

enum QXID {
  OPT_m_qx_Features_Group = LastOption,
#define DRIVER_OPTION(id, ...) OPT_##id,
#include "driver/options.def"
};

/// Makes the options rows of clang's one table, so that it parses, claims, reports and lists them as its own. To be
/// called once, before anything is parsed.
void addQXOptions();

/// Whether the command line asks that floating-point arithmetic keep to a rounding mode or to its exceptions
/// (-frounding-math, -ffp-exception-behavior=strict or maytrap, -ffp-model=strict). It is then compiled as written,
/// whatever the level would otherwise allow.
bool keepsArithmeticAsWritten(const llvm::opt::ArgList& args);

}  // namespace clang::driver::options
