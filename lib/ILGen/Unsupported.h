// The refusal of valid LLVM IR that the conversion does not handle. It prints the offender and the place in the source
// that it comes from, and ends the program.
#pragma once

#include "llvm/ADT/StringRef.h"

namespace llvm {
class Type;
class Value;
}  // namespace llvm

namespace simdgen::ilgen {

[[noreturn]] void reportUnsupportedValue(const llvm::Value& V, llvm::StringRef reason = "");
[[noreturn]] void reportUnsupportedType(const llvm::Type& T, llvm::StringRef reason = "");
// For what has no value of its own, such as a constant folded on the way: names the instruction being converted.
[[noreturn]] void reportUnsupportedHere(llvm::StringRef reason);

inline void checkSupportedIR(bool supported, const llvm::Value& V, llvm::StringRef reason = "") {
  if (!supported) reportUnsupportedValue(V, reason);
}
[[noreturn]] inline void reportUnsupportedIR(const llvm::Value& V) { reportUnsupportedValue(V); }

// While it lives, a refusal of something that has no place of its own (a type, a constant, an instruction made from a
// constant expression) names the place of `current`: the instruction, function or variable being converted.
class ConversionPlace {
 public:
  explicit ConversionPlace(const llvm::Value& current);
  ~ConversionPlace();
  ConversionPlace(const ConversionPlace&) = delete;
  ConversionPlace& operator=(const ConversionPlace&) = delete;

 private:
  const llvm::Value* Outer;
};

}  // namespace simdgen::ilgen
