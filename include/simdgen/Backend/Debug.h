// Traces of the conversion, switched on by --Zdebug and chosen by --Zdebug-types.
#pragma once

#include "llvm/ADT/StringRef.h"
#include "llvm/Support/raw_ostream.h"

namespace simdgen {

extern bool debugEnabled;

bool isDebugTypeEnabled(llvm::StringRef Type);

// The stream, after `Indent` blanks have been written to it.
llvm::raw_ostream& indentedOuts(unsigned Indent = 0);
llvm::raw_ostream& indentedErrs(unsigned Indent = 0);
llvm::raw_ostream& indentedDbgs(unsigned Indent = 0);

}  // namespace simdgen

#define SIMDGEN_DEBUG(...)         \
  do {                             \
    if (::simdgen::debugEnabled) { \
      __VA_ARGS__;                 \
    }                              \
  } while (false)

#define SIMDGEN_DEBUG_TYPE(Type, ...) SIMDGEN_DEBUG(if (::simdgen::isDebugTypeEnabled(Type)) { __VA_ARGS__; })
