// All that we need of clang beyond its installed, public interface. Another version of clang means checking this file
// and internals.cpp, and nothing else.
#pragma once

#include <memory>
#include <tuple>

#include "clang/Basic/LLVM.h"
#include "clang/Driver/Driver.h"
#include "llvm/Option/OptTable.h"
#include "llvm/Support/CodeGen.h"

namespace clang {

class ASTContext;
class CodeGenerator;
class TargetInfo;
class TargetOptions;
namespace CodeGen {
class CGFunctionInfo;
}

namespace internals {

/// Adds groups and options to the driver's table. Their identifiers must continue its numbering, in order.
void appendDriverOptions(ArrayRef<llvm::opt::OptTable::Info> rows);

/// The contents of the configuration file that `argv` selects, if any. Reports nothing.
std::vector<std::string> peekConfiguration(const driver::Driver& driver, ArrayRef<const char*> argv);

using ToolChainChooser = llvm::function_ref<const driver::ToolChain&(const llvm::opt::ArgList&)>;

/// The first half of `Driver::BuildCompilation`, which offers no hook for a tool chain or an action: reads the command
/// line into the driver and returns a compilation without actions.
std::unique_ptr<driver::Compilation> startCompilation(driver::Driver& driver, ArrayRef<const char*> argv,
                                                      ToolChainChooser choose);

/// The place of a triple's tool chain in the driver's cache.
std::unique_ptr<driver::ToolChain>& cachedToolChain(const driver::Driver& driver, const llvm::Triple& triple);

/// The tool chain that clang itself chooses.
const driver::ToolChain& builtinToolChain(const driver::Driver& driver, const llvm::opt::ArgList& args,
                                          const llvm::Triple& triple);

void setTargetOptions(TargetInfo& target, std::shared_ptr<TargetOptions> options);

/// A calling convention, as amendments to the default that clang uses for a processor that it does not know.
class ABIOverrides {
 public:
  /// Called when the default rules have classified the result and the arguments.
  virtual void computeInfo(const ASTContext& context, CodeGen::CGFunctionInfo& function) const = 0;
  virtual bool isNoProtoCallVariadic() const = 0;

 protected:
  ~ABIOverrides() = default;
};

/// To be called before `generator` has seen a declaration. `overrides` must outlive it.
void overrideABI(CodeGenerator& generator, const ABIOverrides& overrides);

}  // namespace internals

// The library exports these helpers of its tool chains, but their header is not installed.
namespace driver::tools {

using llvm::opt::ArgList;
using llvm::opt::ArgStringList;

void AddLinkerInputs(const ToolChain&, const InputInfoList&, const ArgList&, ArgStringList&, const JobAction&);
void AddRunTimeLibs(const ToolChain&, const Driver&, ArgStringList&, const ArgList&);
void addLTOOptions(const ToolChain&, const ArgList&, ArgStringList&, const InputInfo& output, const InputInfo& input,
                   bool thin);
bool addOpenMPRuntime(ArgStringList&, const ToolChain&, const ArgList&, bool staticRuntime, bool offloadingHost,
                      bool gnuRuntimeNeedsLibrt);
bool addSanitizerRuntimes(const ToolChain&, const ArgList&, ArgStringList&);
bool addXRayRuntime(const ToolChain&, const ArgList&, ArgStringList&);
void linkSanitizerRuntimeDeps(const ToolChain&, ArgStringList&);
void linkXRayRuntimeDeps(const ToolChain&, ArgStringList&);
void claimNoWarnArgs(const ArgList&);
std::tuple<llvm::Reloc::Model, unsigned, bool> ParsePICArgs(const ToolChain&, const ArgList&);
const char* SplitDebugName(const JobAction&, const ArgList&, const InputInfo& input, const InputInfo& output);
void SplitDebugInfo(const ToolChain&, Compilation&, const Tool&, const JobAction&, const ArgList&,
                    const InputInfo& output, const char* debugFile);

}  // namespace driver::tools
}  // namespace clang
