// The programs that the QX tool chains run. Each tool turns one action into one command.
#pragma once

#include "clang/Driver/Job.h"
#include "clang/Driver/Tool.h"
#include "driver/qx_toolchain.h"

namespace clang::driver::tools {

/// The action, the files and the options of the job that a tool is asked to build.
struct JobRequest {
  Compilation& compilation;
  const JobAction& action;
  const InputInfo& output;
  const InputInfoList& inputs;
  const llvm::opt::ArgList& args;
};

class QXTool : public Tool {
 public:
  QXTool(const char* name, const char* shortName, const toolchains::QXToolChain& toolChain)
      : Tool(name, shortName, toolChain), toolChain(toolChain) {}

  bool hasIntegratedCPP() const final { return false; }
  void ConstructJob(Compilation& compilation, const JobAction& action, const InputInfo& output,
                    const InputInfoList& inputs, const llvm::opt::ArgList& args, const char*) const final {
    construct({compilation, action, output, inputs, args});
  }

 protected:
  virtual void construct(const JobRequest& job) const = 0;
  void addCommand(const JobRequest& job, StringRef program, const llvm::opt::ArgStringList& line,
                  ResponseFileSupport responseFiles) const;

  const toolchains::QXToolChain& toolChain;
};

/// simdgen: from textual IR to assembly.
class QXVecBackend final : public QXTool {
 public:
  explicit QXVecBackend(const toolchains::QXToolChain& toolChain)
      : QXTool("QX Vectorizing Backend for LLVM", "simdgen", toolChain) {}
  // simdgen writes assembly only, so clang must never fold the assemble step that follows into this job.
  bool hasIntegratedAssembler() const override { return false; }

 private:
  void construct(const JobRequest& job) const override;
};

/// qxas, with the command line that clang gives any GNU-style assembler.
class QXAssembler final : public QXTool {
 public:
  explicit QXAssembler(const toolchains::QXToolChain& toolChain) : QXTool("GNU::Assembler", "assembler", toolChain) {}

 private:
  void construct(const JobRequest& job) const override;
};

/// The archiver of --emit-static-lib.
class QXArchiver final : public QXTool {
 public:
  explicit QXArchiver(const toolchains::QXToolChain& toolChain)
      : QXTool("GNU::StaticLibTool", "static-lib-linker", toolChain) {}
  bool isLinkJob() const override { return true; }

 private:
  void construct(const JobRequest& job) const override;
};

/// qxld for the plain tool chain, with the command line that clang gives any GNU-style linker.
class QXGnuLinker final : public QXTool {
 public:
  explicit QXGnuLinker(const toolchains::QXToolChain& toolChain) : QXTool("GNU::Linker", "linker", toolChain) {}
  bool isLinkJob() const override { return true; }

 private:
  void construct(const JobRequest& job) const override;
};

/// qxld for code from simdgen, which needs the QX compiler's run-time libraries.
class QXLinker final : public QXTool {
 public:
  explicit QXLinker(const toolchains::QXToolChain& toolChain) : QXTool("QX Linker", "linker", toolChain) {}
  bool isLinkJob() const override { return true; }

 private:
  void construct(const JobRequest& job) const override;
};

}  // namespace clang::driver::tools
