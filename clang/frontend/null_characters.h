// One warning for the null characters of a line, not one for each.
#pragma once

#include "clang/Basic/Diagnostic.h"

namespace clang {

/// Puts a filter before the diagnostics' client that lets through only the first warning about a null character of
/// each source line.
void warnOfNullCharactersOncePerLine(DiagnosticsEngine& diagnostics);

}  // namespace clang
