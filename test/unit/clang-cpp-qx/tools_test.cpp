// What the QX tools answer clang's driver about themselves: these answers decide which steps clang folds into one job.

#include "clang/Basic/Diagnostic.h"
#include "clang/Basic/DiagnosticIDs.h"
#include "clang/Basic/DiagnosticOptions.h"
#include "clang/Driver/Compilation.h"
#include "clang/Driver/Driver.h"
#include "clang/Driver/Job.h"
#include "clang/Driver/Tool.h"
#include "driver/compilation.h"
#include "driver/options.h"
#include "gtest/gtest.h"

#include <set>
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/VirtualFileSystem.h"
#include "llvm/Support/raw_ostream.h"

namespace clang::driver {
namespace {

// Two sources rather than one show whether jobs for different inputs share a tool. The sources
// live in temporary files that exist from SetUp to TearDown.
class QXTools : public testing::Test {
 protected:
  // Runs once, before the first fixture object and therefore before any Driver member is
  // constructed.
  static void SetUpTestSuite() { options::addQXOptions(); }

  void SetUp() override {
    for (const char* name : {"first", "second"}) {
      llvm::SmallString<64> path;
      // The returned error code converts to true on failure, hence ASSERT_FALSE; the path that was
      // picked comes back in the buffer.
      ASSERT_FALSE(llvm::sys::fs::createTemporaryFile(name, "c", path));
      std::error_code error;
      // The temporary stream is destroyed at the end of the statement, which flushes and closes
      // the file before its path is handed on.
      llvm::raw_fd_ostream(path, error) << "int f(void) { return 1; }\n";
      sources.push_back(path.str().str());
    }
  }
  void TearDown() override {
    for (const std::string& source : sources) llvm::sys::fs::remove(source);
  }

  // The jobs of `options` for the two sources, as the driver of qx-clang builds them. None is run.
  Compilation& build(std::vector<const char*> options) {
    std::vector<const char*> argv = {"qx-clang", "--target=qx"};
    llvm::append_range(argv, options);
    // argv keeps bare pointers into these strings, so sources must not change while the
    // compilation is in use.
    for (const std::string& source : sources) argv.push_back(source.c_str());
    compilation = buildCompilation(driver, argv);
    // Not an ASSERT: gtest's fatal macros need a function that returns void, and this one returns
    // a reference.
    EXPECT_FALSE(compilation->containsError());
    return *compilation;
  }

  std::vector<std::string> sources;
  DiagnosticsEngine diagnostics{new DiagnosticIDs, new DiagnosticOptions, new IgnoringDiagConsumer};
  Driver driver{"/nowhere/bin/qx-clang", "qx-unknown-linux-gnu", diagnostics};
  // A further build replaces this object and ends the references the last one returned. Declared
  // last, it is destroyed before the driver, and the driver before the diagnostics engine it
  // refers to.
  std::unique_ptr<Compilation> compilation;
};

TEST_F(QXTools, AnswerForTheirJobs) {
  struct Answers {
    const char* name;
    const char* shortName;
    bool integratedAssembler, emitsIR, integratedCPP, links, dsymutil, goodDiagnostics;
  };
  static constexpr Answers expected[] = {
      {"QX Vectorizing Backend for LLVM", "simdgen", false, false, false, false, false, false},
      {"GNU::Assembler", "assembler", false, false, false, false, false, false},
      {"QX Linker", "linker", false, false, false, true, false, false},
  };
  std::set<std::string> seen;
  for (const Command& job : build({"-fsimdgen"}).getJobs()) {
    const Tool& tool = job.getCreator();
    seen.insert(tool.getShortName());
    for (const Answers& answers : expected) {
      // The "clang frontend" tool has no row in the table, so its jobs are noted in seen but their
      // answers are not compared.
      if (tool.getShortName() != StringRef(answers.shortName)) continue;
      SCOPED_TRACE(answers.shortName);
      EXPECT_STREQ(tool.getName(), answers.name);
      EXPECT_EQ(tool.hasIntegratedAssembler(), answers.integratedAssembler);
      EXPECT_EQ(tool.canEmitIR(), answers.emitsIR);
      EXPECT_EQ(tool.hasIntegratedCPP(), answers.integratedCPP);
      EXPECT_EQ(tool.isLinkJob(), answers.links);
      EXPECT_EQ(tool.isDsymutilJob(), answers.dsymutil);
      EXPECT_EQ(tool.hasGoodDiagnostics(), answers.goodDiagnostics);
    }
  }
  // A set, because two sources repeat the same tools. A missing tool fails here, and so does one
  // that is not in the list.
  EXPECT_EQ(seen, (std::set<std::string>{"clang frontend", "simdgen", "assembler", "linker"}));
}

// The tool chain makes its simdgen tool once, and every source's IR goes to it.
TEST_F(QXTools, OneSimdgenToolForAllSources) {
  std::vector<const Tool*> simdgen;
  for (const Command& job : build({"-fsimdgen", "-c"}).getJobs())
    if (job.getCreator().getShortName() == StringRef("simdgen")) simdgen.push_back(&job.getCreator());
  ASSERT_EQ(simdgen.size(), 2u);
  EXPECT_EQ(simdgen[0], simdgen[1]);
}

// A tool that writes one file makes the same command when clang asks for it with a list of outputs.
TEST_F(QXTools, MultipleOutputsMakeTheSameCommand) {
  Compilation& built = build({"-fsimdgen", "-S", "-O2", "-mvector-fma"});
  const Command& job = *llvm::find_if(built.getJobs(), [](const Command& command) {
    return command.getCreator().getShortName() == StringRef("simdgen");
  });
  const auto& action = cast<JobAction>(job.getSource());
  // With the first job's output name and base input reused, the two commands can be compared
  // argument by argument.
  const InputInfo output(types::TY_PP_Asm, job.getOutputFilenames().front().c_str(),
                         job.getInputInfos().front().getBaseInput());
  const size_t before = built.getJobs().size();
  job.getCreator().ConstructJobMultipleOutputs(
      built, action, {output}, InputInfoList(job.getInputInfos().begin(), job.getInputInfos().end()),
      built.getArgsForToolChain(&job.getCreator().getToolChain(), StringRef(), Action::OFK_None), nullptr);
  ASSERT_EQ(built.getJobs().size(), before + 1);
  // The new command is appended at the end. The list holds its commands through pointers, so job
  // stays valid when it grows.
  const Command& again = *std::prev(built.getJobs().end());
  EXPECT_STREQ(again.getExecutable(), job.getExecutable());
  // The arguments are C strings; turning them into std::string compares their text instead of
  // their addresses.
  EXPECT_EQ(std::vector<std::string>(again.getArguments().begin(), again.getArguments().end()),
            std::vector<std::string>(job.getArguments().begin(), job.getArguments().end()));
}

}  // namespace
}  // namespace clang::driver
