// Death tests of the conversion's checks: the user sees one fixed text for every broken assumption, so the tests have
// the check's own text written first to tell them apart.
#pragma once

#include "llvm/Support/raw_ostream.h"
#include "simdgen/Backend/Error.h"

inline void showInternalErrorMessages(bool Show = true) {
  simdgen::setInternalErrorObserver(Show ? [](const char* Message, const char* File, const char* Function, unsigned Line) {
    llvm::errs() << File << ':' << Line << ": " << Function << ": " << Message << '\n';
  } : nullptr);
}
