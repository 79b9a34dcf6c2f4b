// The QX processor as the C and C++ front end sees it: types, macros, builtins and register names.
#pragma once

#include <vector>

#include "clang/Basic/TargetInfo.h"
#include "llvm/IR/DerivedTypes.h"

namespace clang::targets {

class QXTargetInfo : public TargetInfo {
 public:
  explicit QXTargetInfo(const llvm::Triple& triple);

  void getTargetDefines(const LangOptions& language, MacroBuilder& macros) const override;
  ArrayRef<Builtin::Info> getTargetBuiltins() const override;
  BuiltinVaListKind getBuiltinVaListKind() const override { return VoidPtrBuiltinVaList; }
  bool validateAsmConstraint(const char*&, ConstraintInfo&) const override { return false; }
  const char* getClobbers() const override { return ""; }
  CallingConvCheckResult checkCallingConvention(CallingConv convention) const override;
  bool hasSjLjLowering() const override { return true; }
  bool hasBitIntType() const override { return true; }
  size_t getMaxBitIntWidth() const override { return llvm::IntegerType::MAX_INT_BITS; }
  bool allowsLargerPreferedTypeAlignment() const override { return false; }
  ArrayRef<const char*> getGCCRegNames() const override;
  ArrayRef<GCCRegAlias> getGCCRegAliases() const override;
  /// A register variable is kept in its register only where an asm statement reads or writes it; nothing keeps a
  /// global one there for the whole program.
  bool validateGlobalRegisterVariable(StringRef, unsigned, bool& HasSizeMismatch) const override {
    HasSizeMismatch = false;
    return false;
  }

 private:
  static const std::vector<Builtin::Info> BuiltinInfo;
};

/// The description for any QX triple: it is that of Linux, whatever system the triple names. Reports a wrong option and
/// returns null.
TargetInfo* AllocateQXTarget(DiagnosticsEngine& diagnostics, const std::shared_ptr<TargetOptions>& options);

}  // namespace clang::targets
