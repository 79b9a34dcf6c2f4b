// The identifiers of the QX options, which continue those of clang's own.
#pragma once

#include "clang/Driver/Options.h"
#include "llvm/Option/ArgList.h"

#include <optional>

namespace clang::driver::options {

enum QXID {
  OPT_m_qx_Features_Group = LastOption,
#define DRIVER_OPTION(id, ...) OPT_##id,
#include "driver/options.def"
};

/// Makes the options rows of clang's one table, so that it parses, claims, reports and lists them as its own. To be
/// called once, before anything is parsed.
void addQXOptions();

/// Whether the user asked for fast math or against it: the last of -ffast-math, -fno-fast-math and -ffp-model=
/// decides, as in clang, and none leaves it to the defaults.
std::optional<bool> fastMathChoice(const llvm::opt::ArgList& args);

/// Whether the command line asks that floating-point arithmetic be value-safe or keep to a rounding mode or to its
/// exceptions (-ffp-model=precise or strict, -frounding-math, -ffp-exception-behavior=strict or maytrap) and does not
/// ask for fast math after that. It is then compiled as written, whatever the level would otherwise allow.
bool keepsArithmeticAsWritten(const llvm::opt::ArgList& args);

}  // namespace clang::driver::options
