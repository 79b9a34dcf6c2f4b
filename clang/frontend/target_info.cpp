#include "frontend/target_info.h"

#include "clang/Basic/Builtins.h"
#include "clang/Basic/MacroBuilder.h"
#include "internals.h"
#include "llvm/Support/StringSaver.h"
#include "qx/builtins.h"
#include "qx/target.h"

namespace clang::targets {
namespace {

constexpr unsigned RegistersPerBank = 64;
constexpr unsigned CounterControlRegisters = 4;
constexpr unsigned CounterRegisters = 15;

// The second name of a scalar register that has a fixed use.
const char* scalarRole(unsigned number) {
  switch (number) {
    case 8: return "sl";
    case 9: return "fp";
    case 10: return "lr";
    case 11: return "sp";
    case 12: return "outer";
    case 14: return "tp";
    case 15: return "got";
    case 16: return "plt";
    case 17: return "info";
    default: return nullptr;
  }
}

struct Registers {
  Registers() {
    addNumbered("sx", RegistersPerBank);
    addNumbered("v", RegistersPerBank);
    names.insert(names.end(), {"vl", "vixr", "ucc", "psw", "sar", "pmmr"});
    addNumbered("pmcr", CounterControlRegisters);
    addNumbered("pmc", CounterRegisters);

    for (unsigned n = 0; n < RegistersPerBank; ++n) aliases.push_back({{numbered("s", n), scalarRole(n)}, names[n]});
    aliases.push_back({{"vix"}, "vixr"});
    aliases.push_back({{"usrcc"}, "ucc"});
  }

  const char* numbered(const char* stem, unsigned number) { return saver.save(stem + Twine(number)).data(); }
  void addNumbered(const char* stem, unsigned count) {
    for (unsigned n = 0; n < count; ++n) names.push_back(numbered(stem, n));
  }

  llvm::BumpPtrAllocator allocator;
  llvm::StringSaver saver{allocator};
  std::vector<const char*> names;
  std::vector<TargetInfo::GCCRegAlias> aliases;
};

const Registers& registers() {
  static const Registers table;
  return table;
}

// As clang names a system: the bare name only where GNU extensions are on, the reserved forms always.
void DefineStd(MacroBuilder& macros, StringRef name, const LangOptions& language) {
  if (language.GNUMode) macros.defineMacro(name);
  macros.defineMacro("__" + name);
  macros.defineMacro("__" + name + "__");
}

// What a target owes to its operating system: the macros of the system follow those of the processor.
template <typename Target>
class OSTargetInfo : public Target {
 public:
  using Target::Target;

  void getTargetDefines(const LangOptions& language, MacroBuilder& macros) const override {
    Target::getTargetDefines(language, macros);
    getOSDefines(language, this->getTriple(), macros);
  }

 protected:
  virtual void getOSDefines(const LangOptions& language, const llvm::Triple& triple, MacroBuilder& macros) const = 0;
};

template <typename Target>
class LinuxTargetInfo final : public OSTargetInfo<Target> {
 public:
  using OSTargetInfo<Target>::OSTargetInfo;

  const char* getStaticInitSectionSpecifier() const override { return ".text.startup"; }

 protected:
  void getOSDefines(const LangOptions& language, const llvm::Triple& triple, MacroBuilder& macros) const override {
    for (StringRef system : {"unix", "linux"}) DefineStd(macros, system, language);
    macros.defineMacro("__ELF__");
    macros.defineMacro(triple.isAndroid() ? "__ANDROID__" : "__gnu_linux__");
    if (unsigned level = triple.getEnvironmentVersion().getMajor(); level != 0 && triple.isAndroid())
      macros.defineMacro("__ANDROID_API__", Twine(level));
    if (language.POSIXThreads) macros.defineMacro("_REENTRANT");
    if (language.CPlusPlus) macros.defineMacro("_GNU_SOURCE");
  }
};

}  // namespace

QXTargetInfo::QXTargetInfo(const llvm::Triple& triple) : TargetInfo(triple) {
  BigEndian = false;
  NoAsmVariants = true;
  LongDoubleWidth = LongDoubleAlign = 128;
  LongDoubleFormat = &llvm::APFloat::IEEEquad();
  DoubleAlign = LongLongAlign = SuitableAlign = 64;
  // An alignment attribute without a value asks for the largest alignment of the target, which is what `alloca`
  // gives and `__BIGGEST_ALIGNMENT__` says.
  DefaultAlignForAttributeAligned = SuitableAlign;
  LongWidth = LongAlign = PointerWidth = PointerAlign = 64;
  SizeType = UnsignedLong;
  PtrDiffType = IntPtrType = IntMaxType = Int64Type = SignedLong;
  WCharType = WIntType = UnsignedInt;
  RegParmMax = 8;
  MaxAtomicPromoteWidth = MaxAtomicInlineWidth = 64;
  UseZeroLengthBitfieldAlignment = true;
  resetDataLayout(llvm::QXDataLayout);
}

void QXTargetInfo::getTargetDefines(const LangOptions&, MacroBuilder& macros) const {
  for (const char* name :
       {"_LP64", "unix", "__unix__", "__linux__", "__qx", "__qx__", "__STDC_HOSTED__", "__STDC__", "__ORX__"})
    macros.defineMacro(name);
}

// "n": does not throw. "F": called as a library function, which the QX target then renames to its intrinsic. clang's
// own binding of a builtin to an intrinsic knows only the processors that LLVM was built with, so without "F" every call
// would be refused as a builtin that cannot be compiled yet.
const std::vector<Builtin::Info> QXTargetInfo::BuiltinInfo = [] {
  std::vector<Builtin::Info> records;
  for (const llvm::QXBuiltin& builtin : llvm::getQXBuiltins())
    records.push_back({builtin.name.c_str(), builtin.type.c_str(), "nF", nullptr, ALL_LANGUAGES, nullptr});
  return records;
}();

ArrayRef<Builtin::Info> QXTargetInfo::getTargetBuiltins() const { return BuiltinInfo; }

TargetInfo::CallingConvCheckResult QXTargetInfo::checkCallingConvention(CallingConv convention) const {
  return convention == CC_C || convention == CC_X86RegCall ? CCCR_OK : CCCR_Warning;
}

ArrayRef<const char*> QXTargetInfo::getGCCRegNames() const { return registers().names; }

ArrayRef<TargetInfo::GCCRegAlias> QXTargetInfo::getGCCRegAliases() const { return registers().aliases; }

TargetInfo* AllocateQXTarget(DiagnosticsEngine& diagnostics, const std::shared_ptr<TargetOptions>& options) {
  if (!options->CPU.empty()) {
    diagnostics.Report(diag::err_target_unknown_cpu) << options->CPU;
    return nullptr;
  }
  if (!options->ABI.empty()) {
    diagnostics.Report(diag::err_target_unknown_abi) << options->ABI;
    return nullptr;
  }
  auto* target = new LinuxTargetInfo<QXTargetInfo>(llvm::Triple(options->Triple));
  internals::setTargetOptions(*target, options);
  target->initFeatureMap(options->FeatureMap, diagnostics, options->CPU, options->FeaturesAsWritten);
  for (const auto& feature : options->FeatureMap)
    options->Features.push_back((feature.getValue() ? "+" : "-") + feature.getKey().str());
  llvm::sort(options->Features);
  return target;
}

}  // namespace clang::targets
