// The refusal of valid LLVM IR that the conversion does not handle. It prints the offender and ends the program.
#pragma once

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Type;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

[[noreturn]] void reportUnsupportedValue(const llvm::Value& V, llvm::StringRef reason = "");
[[noreturn]] void reportUnsupportedType(const llvm::Type& T, llvm::StringRef reason = "");

inline void checkSupportedIR(bool supported, const llvm::Value& V, llvm::StringRef reason = "") {
  if (!supported) reportUnsupportedValue(V, reason);
}

}  // namespace simdgen::ilgen
