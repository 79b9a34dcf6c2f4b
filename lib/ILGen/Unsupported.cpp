#include "ILGen/Unsupported.h"

#include "llvm/IR/Constant.h"
#include "llvm/IR/Instruction.h"
#include "llvm/IR/Type.h"
#include "llvm/Support/raw_ostream.h"
#include "simdgen/Backend/Error.h"

namespace simdgen::ilgen {

[[noreturn]] static void reportUnsupported(llvm::StringRef reason, llvm::function_ref<void(llvm::raw_ostream&)> print) {
  std::string message;
  llvm::raw_string_ostream out(message);
  out << "Unsupported llvm-ir is found!\n";
  if (!reason.empty()) out << reason << '\n';
  print(out);
  out << '\n';
  reportFatalError(out.str());
}

void reportUnsupportedValue(const llvm::Value& V, llvm::StringRef reason) {
  reportUnsupported(reason, [&](llvm::raw_ostream& out) {
    if (llvm::isa<llvm::Constant, llvm::Instruction>(V))
      V.print(out);
    else if (V.hasName())
      out << V.getName();
    else
      V.printAsOperand(out, /*PrintType=*/false);
  });
}

void reportUnsupportedType(const llvm::Type& T, llvm::StringRef reason) {
  reportUnsupported(reason, [&](llvm::raw_ostream& out) { T.print(out); });
}

}  // namespace simdgen::ilgen
