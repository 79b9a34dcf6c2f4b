// The two tool chains for QX under Linux: the plain one, and the one that compiles through simdgen.
#pragma once

#include "clang/Driver/ToolChain.h"

namespace clang::driver::toolchains {

/// Finds programs, libraries and headers in the QX installation, and never the host's.
class QXToolChain : public ToolChain {
 public:
  using ArgList = llvm::opt::ArgList;
  using ArgStringList = llvm::opt::ArgStringList;

  QXToolChain(const Driver& driver, const llvm::Triple& triple, const ArgList& args);

  const char* getDefaultLinker() const override { return "qxld"; }
  RuntimeLibType GetDefaultRuntimeLibType() const override { return RLT_CompilerRT; }
  bool isPICDefault() const override { return false; }
  bool isPIEDefault(const ArgList&) const override { return false; }
  bool isPICDefaultForced() const override { return false; }
  bool SupportsProfiling() const override { return false; }
  bool hasBlocksRuntime() const override { return false; }
  llvm::ExceptionHandling GetExceptionModel(const ArgList&) const override { return llvm::ExceptionHandling::SjLj; }
  CXXStdlibType GetCXXStdlibType(const ArgList&) const override { return CST_Libcxx; }

  RuntimeLibType GetRuntimeLibType(const ArgList& args) const override;
  UnwindLibType GetUnwindLibType(const ArgList& args) const override;
  void AddClangSystemIncludeArgs(const ArgList& args, ArgStringList& line) const override;
  void AddClangCXXStdlibIncludeArgs(const ArgList& args, ArgStringList& line) const override;
  void addClangTargetOptions(const ArgList& args, ArgStringList& line, Action::OffloadKind) const override;
  void AddCXXStdlibLibArgs(const ArgList& args, ArgStringList& line) const override;

  // What every tool chain for Linux answers. Clang's class for them is not available to derive from.
  bool HasNativeLLVMSupport() const override { return true; }
  std::string computeSysRoot() const override;
  /// None: the sanitizers would need run-time libraries that QX does not have.
  SanitizerMask getSupportedSanitizers() const override;
  void addProfileRTLibs(const ArgList& args, ArgStringList& line) const override;
  bool isNoExecStackDefault() const { return getTriple().isAndroid(); }

  std::string getDynamicLinker() const;

  /// Appends the options that clang's tool chain for Linux gives every link on this host (hash style, build id and the
  /// like). They live as long as the tool chain.
  void addExtraOpts(ArgStringList& line) const {
    for (const std::string& option : ExtraOpts) line.push_back(option.c_str());
  }

  /// These two hide clang's, which would name the architecture "unknown".
  std::string getArchSpecificLibPath() const;
  void addArchSpecificRPath(const ArgList& args, ArgStringList& line) const;

 protected:
  Tool* buildAssembler() const override;
  Tool* buildLinker() const override;
  Tool* buildStaticLibTool() const override;
  std::string buildCompilerRTBasename(const ArgList& args, StringRef component, FileType type,
                                      bool addArch) const override;

 private:
  std::vector<std::string> ExtraOpts;

  std::string cLibraryRoot() const;
  static bool addIncludesFromEnvironment(const char* variable, const ArgList& args, ArgStringList& line);
};

/// The tool chain of -fsimdgen.
class QXVecToolChain : public QXToolChain {
 public:
  QXVecToolChain(const Driver& driver, const llvm::Triple& triple, const ArgList& args);
  ~QXVecToolChain() override;

  Tool* SelectTool(const JobAction& action) const override;
  bool IsIntegratedAssemblerDefault() const override { return false; }
  RuntimeLibType GetDefaultRuntimeLibType() const override { return RLT_Libgcc; }
  CXXStdlibType GetDefaultCXXStdlibType() const override { return CST_Libcxx; }
  UnwindLibType GetUnwindLibType(const ArgList&) const override { return UNW_None; }

 protected:
  Tool* buildLinker() const override;
  Tool* getTool(Action::ActionClass kind) const override;

 private:
  mutable std::unique_ptr<Tool> VecBackend;
};

}  // namespace clang::driver::toolchains
