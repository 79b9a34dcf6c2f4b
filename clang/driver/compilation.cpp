// From a command line to jobs: the target triple, the tool chain for it, and the IR step in front of simdgen.

#include "driver/compilation.h"

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Driver/Compilation.h"
#include "clang/Driver/SanitizerArgs.h"
#include "driver/cc1_job.h"
#include "driver/options.h"
#include "driver/qx_toolchain.h"
#include "driver/vec_action_builder.h"
#include "internals.h"
#include "llvm/Support/FileSystem.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/raw_ostream.h"
#include "qx/target.h"

#include <functional>

namespace clang::driver {
namespace {

using namespace options;
using llvm::Triple;
using llvm::opt::ArgList;

// Completes a QX triple to one for Linux, keeping whatever the user has named.
Triple computeTargetTriple(StringRef target) {
  Triple triple(Triple::normalize(target));
  if (!llvm::isQXTriple(triple)) return triple;
  if (triple.getVendor() == Triple::UnknownVendor) triple.setVendorName("unknown");
  if (triple.getOS() == Triple::UnknownOS) triple.setOS(Triple::Linux);
  if (triple.getEnvironment() == Triple::UnknownEnvironment) triple.setEnvironment(Triple::GNU);
  return triple;
}

bool systemHasOwnToolChain(const Triple& triple) {
  static constexpr Triple::OSType systems[] = {Triple::AIX,      Triple::AMDHSA,  Triple::AMDPAL,    Triple::Ananas,
                                               Triple::CloudABI, Triple::Contiki, Triple::DragonFly, Triple::FreeBSD,
                                               Triple::Fuchsia,  Triple::Haiku,   Triple::Hurd,      Triple::Mesa3D,
                                               Triple::Minix,    Triple::NaCl,    Triple::NetBSD,    Triple::OpenBSD,
                                               Triple::PS4,      Triple::Solaris, Triple::Win32,     Triple::ZOS};
  return triple.isOSDarwin() || llvm::is_contained(systems, triple.getOS());
}

const ToolChain& getToolChain(const Driver& driver, const ArgList& args, const Triple& triple) {
  if (systemHasOwnToolChain(triple)) return internals::builtinToolChain(driver, args, triple);
  std::unique_ptr<ToolChain>& cached = internals::cachedToolChain(driver, triple);
  if (cached) return *cached;
  if (args.hasArg(OPT_fsimdgen))
    cached = std::make_unique<toolchains::QXVecToolChain>(driver, triple, args);
  else
    cached = std::make_unique<toolchains::QXToolChain>(driver, triple, args);
  return *cached;
}

// Reports a driver message of QX's own, with the option as %0.
template <size_t N>
void report(const Driver& driver, DiagnosticsEngine::Level level, const char (&text)[N], StringRef option) {
  driver.Diag(driver.getDiags().getCustomDiagID(level, text)) << option;
}

// The steps that link, which -c, -S, -E and their like leave out.
bool links(const ArgList& args) {
  return !args.hasArg(OPT_c, OPT_S, OPT_E, OPT_fsyntax_only, OPT_M, OPT_MM, OPT__precompile, OPT_emit_ast);
}

// The jobs can still be shown as they would be built, with the options that the refusals below stop at once.
bool showsJobsOnly(const ArgList& args) { return args.hasArg(OPT__HASH_HASH_HASH, OPT_ccc_print_bindings); }

// Options that a build system or a configure script tries and that cannot work on QX are refused at once, with the
// reason, where clang would take them and a later step would fail with a message that names something else. Those
// that choose what QX has anyway are taken with a warning. Returns whether one was refused.
bool refuseHostChoices(const Driver& driver, const ArgList& args) {
  if (showsJobsOnly(args)) return false;
  bool refused = false;
  auto refuse = [&](const auto& text, const llvm::opt::Arg* option) {
    report(driver, DiagnosticsEngine::Error, text, option->getAsString(args));
    refused = true;
  };
  if (const llvm::opt::Arg* shared = args.getLastArg(OPT_shared); shared && links(args))
    refuse("'%0' is not supported: QX links static executables only", shared);
  if (const llvm::opt::Arg* width = args.getLastArg(OPT_m16, OPT_m32, OPT_mx32, OPT_m64);
      width && !width->getOption().matches(OPT_m64))
    refuse("'%0' is not supported: QX has 64-bit pointers and long only", width);
  if (const llvm::opt::Arg* order = args.getLastArg(OPT_mlittle_endian, OPT_mbig_endian);
      order && order->getOption().matches(OPT_mbig_endian))
    refuse("'%0' is not supported: QX is little-endian only", order);
  if (const llvm::opt::Arg* library = args.getLastArg(OPT_stdlib_EQ);
      library && StringRef(library->getValue()) != "libc++")
    report(driver, DiagnosticsEngine::Warning, "'%0' is ignored: QX's C++ standard library is libc++",
           library->getAsString(args));
  return refused;
}

// Without -fsimdgen the tool chain compiles with clang alone, which has no code generator for QX: each compile step
// would fail on its own, deep in a configure script's log. Said once, before any job runs, with what to add. Returns
// whether it was said.
bool refuseCodeWithoutSimdgen(const Compilation& compilation) {
  const ArgList& args = compilation.getArgs();
  if (args.hasArg(OPT_fsimdgen) || showsJobsOnly(args)) return false;
  std::function<bool(const Action&)> makesCode = [&](const Action& action) {
    if (isa<BackendJobAction>(action) && action.getType() != types::TY_LLVM_IR && action.getType() != types::TY_LLVM_BC)
      return true;
    return llvm::any_of(action.inputs(), [&](const Action* input) { return makesCode(*input); });
  };
  if (llvm::none_of(compilation.getActions(), [&](const Action* action) { return makesCode(*action); })) return false;
  report(compilation.getDriver(), DiagnosticsEngine::Error,
         "the QX target makes code only through simdgen: add '%0' (for a configure script, CC='qx-clang -fsimdgen')",
         "-fsimdgen");
  return true;
}

// The last job would write over an input that an earlier one read, and a failure could not give it back: an output
// that is an input, under any of its names, is refused before any job runs. Returns whether it was.
bool refuseInputAsOutput(const Driver& driver, const ArgList& args, const Driver::InputList& inputs) {
  const llvm::opt::Arg* output = args.getLastArg(OPT_o);
  if (!output || showsJobsOnly(args)) return false;
  for (const auto& [type, input] : inputs) {
    bool same = false;
    if (input->getOption().getKind() == llvm::opt::Option::InputClass &&
        !llvm::sys::fs::equivalent(input->getValue(), output->getValue(), same) && same) {
      report(driver, DiagnosticsEngine::Error, "'%0' is both input and output", output->getValue());
      return true;
    }
  }
  return false;
}

void buildQXJobs(Driver& driver, Compilation& compilation) {
  llvm::opt::DerivedArgList& args = compilation.getArgs();
  Driver::InputList inputs;
  driver.BuildInputs(compilation.getDefaultToolChain(), args, inputs);
  if (refuseInputAsOutput(driver, args, inputs)) return;
  driver.CreateOffloadingDeviceToolChains(compilation, inputs);
  driver.BuildActions(compilation, args, inputs, compilation.getActions());
  addQXVecActions(compilation, inputs);
  if (args.hasArg(OPT_ccc_print_phases)) return driver.PrintActions(compilation);
  if (refuseCodeWithoutSimdgen(compilation)) return;

  if (llvm::any_of(inputs, [](Driver::InputTy input) { return types::isAcceptedByClang(input.first); }))
    tools::claimQXTargetArgs(args);
  driver.BuildJobs(compilation);
}

// QX links with qxld, which reads no bitcode and has no plug-in: an object of -flto could never be linked. Returns
// whether it was refused.
bool refuseLinkTimeOptimization(const Driver& driver, const ArgList& args, const Triple& triple) {
  if (!driver.isUsingLTO()) return false;
  const llvm::opt::Arg* option = args.getLastArg(OPT_flto, OPT_flto_EQ);
  driver.Diag(diag::err_drv_unsupported_opt_for_target)
      << (option ? option->getAsString(args) : "-flto") << triple.str();
  return true;
}

// Counting what a program runs takes the profile run-time library, which QX does not have: the program could not be
// linked, and the counters that the instrumentation adds are data that simdgen does not take. clang links that library
// when any of its options is given, even one taken back later. Coverage for a fuzzer takes the sanitizers' library.
// Returns whether it was refused.
bool refuseInstrumentation(const Driver& driver, const ArgList& args, const Triple& triple) {
  const llvm::opt::Arg* option = nullptr;
  if (ToolChain::needsProfileRT(args) || ToolChain::needsGCovInstrumentation(args))
    option = args.getLastArg(OPT_coverage, OPT_fprofile_arcs, OPT_fprofile_generate, OPT_fprofile_generate_EQ,
                             OPT_fcs_profile_generate, OPT_fcs_profile_generate_EQ, OPT_fprofile_instr_generate,
                             OPT_fprofile_instr_generate_EQ, OPT_fcreate_profile, OPT_forder_file_instrumentation);
  else if (const llvm::opt::Arg* coverage = args.getLastArg(OPT_fsanitize_coverage, OPT_fno_sanitize_coverage))
    option = coverage->getOption().matches(OPT_fsanitize_coverage) ? coverage : nullptr;
  if (!option) return false;
  driver.Diag(diag::err_drv_unsupported_opt_for_target) << option->getAsString(args) << triple.str();
  return true;
}

// clang would find the host's assembler and linker by these names, in the search path; a build that asks for them
// wants the programs that its jobs run. Returns whether the name was one of them.
bool printQXProgramName(const Compilation& compilation) {
  const llvm::opt::Arg* name = compilation.getArgs().getLastArg(OPT_print_prog_name_EQ);
  if (!name) return false;
  const ToolChain& toolChain = compilation.getDefaultToolChain();
  const StringRef program = name->getValue();
  if (program == "ld")
    llvm::outs() << toolChain.GetLinkerPath() << "\n";
  else if (program == "as")
    llvm::outs() << toolChain.GetProgramPath("qxas") << "\n";
  else
    return false;
  return true;
}

std::unique_ptr<Compilation> buildQXCompilation(Driver& driver, ArrayRef<const char*> argv, const Triple& triple) {
  driver.SysRoot = (llvm::sys::path::parent_path(driver.Dir) + "/sysroot").str();
  auto compilation = internals::startCompilation(driver, argv, [&](const ArgList& args) -> const ToolChain& {
    // These choose among the variants of an architecture, and QX has only one.
    for (ID variant : {OPT_m16, OPT_m32, OPT_mx32, OPT_m64, OPT_mlittle_endian, OPT_mbig_endian})
      args.ClaimAllArgs(variant);
    return getToolChain(driver, args, triple);
  });
  if (refuseLinkTimeOptimization(driver, compilation->getArgs(), triple)) return compilation;
  if (refuseInstrumentation(driver, compilation->getArgs(), triple)) return compilation;
  if (refuseHostChoices(driver, compilation->getArgs())) return compilation;
  // Asked for here, the sanitizers report what QX cannot do before any job is built.
  compilation->getDefaultToolChain().getSanitizerArgs(compilation->getArgs());
  if (!printQXProgramName(*compilation) && driver.HandleImmediateArgs(*compilation)) buildQXJobs(driver, *compilation);
  return compilation;
}

std::unique_ptr<Compilation> buildForeignCompilation(Driver& driver, ArrayRef<const char*> argv) {
  driver.ResourceDir = Driver::GetResourcesPath(INSTALLED_CLANG);
  return std::unique_ptr<Compilation>(driver.BuildCompilation(argv));
}

std::string requestedTarget(const Driver& driver, ArrayRef<const char*> argv) {
  const std::vector<std::string> configuration = internals::peekConfiguration(driver, argv);
  std::vector<const char*> strings;
  strings.reserve(configuration.size() + argv.size());
  for (const std::string& argument : configuration) strings.push_back(argument.c_str());
  llvm::append_range(strings, argv.drop_front());
  unsigned missingIndex, missingCount;
  return driver.getOpts()
      .ParseArgs(strings, missingIndex, missingCount, 0, NoDriverOption | CLOption)
      .getLastArgValue(OPT_target, driver.getTargetTriple())
      .str();
}

}  // namespace

std::unique_ptr<Compilation> buildCompilation(Driver& driver, ArrayRef<const char*> argv) {
  const Triple triple = computeTargetTriple(requestedTarget(driver, argv));
  auto compilation =
      llvm::isQXTriple(triple) ? buildQXCompilation(driver, argv, triple) : buildForeignCompilation(driver, argv);
  tools::amendCompileJobs(*compilation);
  return compilation;
}

}  // namespace clang::driver
