// The two command lines of qxld. They are made of the same pieces, and differ in the start-up objects and libraries.

#include <optional>
#include <string>

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Driver/SanitizerArgs.h"
#include "driver/options.h"
#include "driver/tools.h"
#include "internals.h"
#include "llvm/Support/Path.h"
#include "llvm/Support/VirtualFileSystem.h"
#include "qx/target.h"

namespace clang::driver::tools {
namespace {

using namespace options;

// A fixed directory that is not put under driver.SysRoot. addCompilerLibraries makes it a search
// directory, and addTraceback takes an object from it by full path.
constexpr llvm::StringLiteral CompilerLibraries = "/opt/orx/qx/qxc/3.2.1/lib";

// Builds one qxld command line, from left to right, in the member line. The modes are worked out
// once, before the constructor's body runs, and the pieces only append, so the order of the calls
// in forSimdgen and inGnuManner is the order on the command line. An object serves for one call of
// one of the two: a second would append to what the first left. The returned reference lives no
// longer than the object.
class LinkLine {
 public:
  LinkLine(const toolchains::QXToolChain& toolChain, const JobRequest& job)
      : toolChain(toolChain), driver(toolChain.getDriver()), job(job), args(job.args) {
    // The contradiction is only reported here; construction goes on, with isStaticPIE still set.
    if (isStaticPIE && args.hasArg(OPT_nopie))
      driver.Diag(diag::err_drv_cannot_mix_options) << "static-pie"
                                                    << "nopie";
    // These have no effect on a link. Claiming them keeps clang from warning that they are unused
    // when the command does nothing but link.
    for (ID id : {OPT_g_Group, OPT_emit_llvm, OPT_w, OPT_stdlib_EQ}) args.ClaimAllArgs(id);
  }

  const ArgStringList& forSimdgen() {
    addModeAndOutput();
    if (wantsStartFiles()) {
      if (!isShared) addFiles({startObject(), "crti.o"});
      addPageSize();
      // Unlike inGnuManner, this line has the begin and end objects only with compiler-rt as the
      // run-time library. Both calls hang on the same flag, so that they stay a pair.
      if (usesCompilerRT) addBeginObject();
      toolChain.addFastMathRuntimeIfAvailable(args, line);
    }
    addInputs();
    addTraceback();
    if (wantsDefaultLibraries()) {
      openGroup();
      // addOpenMP runs while the argument is evaluated, so the OpenMP run time stands on the line
      // before -lpthread.
      addThreads(addOpenMP(), /*hasThreadLibrary=*/true);
      closeGroup();
    }
    if (wantsStartFiles()) {
      if (usesCompilerRT) addEndObject();
      addFiles({"crtn.o"});
    }
    // Outside both conditions, and after the user's files and the default libraries, so that
    // references left open by those can still be resolved from here.
    addCompilerLibraries();
    args.AddAllArgs(line, OPT_T);
    return line;
  }

  const ArgStringList& inGnuManner() {
    addModeAndOutput();
    if (wantsStartFiles()) {
      if (!isAndroid && !isShared) addFiles({startObject()});
      if (!isAndroid) addFiles({"crti.o"});
      addPageSize();
      addBeginObject();
      toolChain.addFastMathRuntimeIfAvailable(args, line);
    }
    addInputs();
    if (wantsDefaultLibraries()) {
      openGroup();
      const bool usesOpenMP = addOpenMP();
      // The run-time library and libc can need each other. In a static link the group has them
      // searched repeatedly; otherwise closeGroup names the run-time library again after -lc.
      AddRunTimeLibs(toolChain, driver, line, args);
      addThreads(usesOpenMP, /*hasThreadLibrary=*/!isAndroid && !toolChain.getTriple().isMusl());
      if (!args.hasArg(OPT_nolibc)) line.push_back("-lc");
      closeGroup();
    }
    if (wantsStartFiles()) {
      addEndObject();
      if (!isAndroid) addFiles({"crtn.o"});
    }
    args.AddAllArgs(line, OPT_T);
    return line;
  }

 private:
  bool wantsStartFiles() const { return !args.hasArg(OPT_nostdlib, OPT_nostartfiles); }
  bool wantsDefaultLibraries() const { return !args.hasArg(OPT_nostdlib, OPT_nodefaultlibs); }
  bool isPositionIndependent() const { return isShared || isPIE || isStaticPIE; }

  // The line holds bare pointers. MakeArgString copies the text into storage that belongs to args,
  // so a string put together on the spot outlives the call.
  void add(const Twine& argument) { line.push_back(args.MakeArgString(argument)); }
  // Enters the symbol as undefined, which makes the linker take the archive member that defines
  // it. The pointer is stored as it is, so pass a literal or a string that lives as long as the
  // arguments.
  void forceSymbol(const char* symbol) { line.append({"-u", symbol}); }
  void addPageSize() { line.append({"-z", "max-page-size=0x4000000"}); }
  void addFiles(std::initializer_list<const char*> names) {
    for (const char* name : names) add(toolChain.GetFilePath(name));
  }

  void addModeAndOutput() {
    const bool exportsSymbols = args.hasArg(OPT_rdynamic);
    if (!driver.SysRoot.empty()) add("--sysroot=" + driver.SysRoot);
    if (isPIE) line.push_back("-pie");
    if (isStaticPIE) line.append({"-static", "-pie", "--no-dynamic-linker", "-z", "text"});
    if (toolChain.isNoExecStackDefault()) line.append({"-z", "noexecstack"});
    if (exportsSymbols) line.push_back("-export-dynamic");
    if (args.hasArg(OPT_s)) line.push_back("-s");
    toolChain.addExtraOpts(line);
    line.append({"--eh-frame-hdr", "-m", "elf64qx"});
    if (isStatic) {
      line.push_back("-static");
    } else {
      if (isShared) line.push_back("-shared");
      if (exportsSymbols) line.push_back("-export-dynamic");
      // A static PIE comes into this branch too, because isStatic is false for it. It has already
      // asked for no dynamic linker above, so it has to be left out here.
      if (!isShared && !isStaticPIE)
        line.append({"-dynamic-linker", args.MakeArgString(driver.DyldPrefix + toolChain.getDynamicLinker())});
    }
    line.append({"-o", job.output.getFilename()});
  }

  // -pg wins over the position-independent variants. Both callers ask only when the link is not
  // shared.
  const char* startObject() const {
    if (args.hasArg(OPT_pg)) return "gcrt1.o";
    return isPIE ? "Scrt1.o" : isStaticPIE ? "rcrt1.o" : "crt1.o";
  }

  void addBeginObject() {
    // isStatic is tested first, but is false for a static PIE, which therefore gets crtbeginS.o.
    // Plain -static takes crtbeginT.o here and crtend.o at the other end.
    addBracketObject("crtbegin", isStatic ? "crtbeginT.o" : isPositionIndependent() ? "crtbeginS.o" : "crtbegin.o");
  }

  void addEndObject() { addBracketObject("crtend", isPositionIndependent() ? "crtendS.o" : "crtend.o"); }

  // Prefers compiler-rt's object, but only if that file exists; otherwise the named object is
  // looked up in the tool chain's file paths, even when compiler-rt was chosen.
  void addBracketObject(StringRef component, const char* otherwise) {
    const std::string path = toolChain.getCompilerRT(args, component, ToolChain::FT_Object);
    add(usesCompilerRT && toolChain.getVFS().exists(path) ? path : toolChain.GetFilePath(otherwise));
  }

  // The search path and the user's files, between the run times that have to come before and after them.
  void addInputs() {
    args.AddAllArgs(line, OPT_L);
    args.AddAllArgs(line, OPT_u);
    toolChain.AddFilePathLibArgs(args, line);
    if (driver.isUsingLTO())
      addLTOOptions(toolChain, args, line, job.output, job.inputs.front(), driver.getLTOMode() == LTOK_Thin);
    if (args.hasArg(OPT_Z_Xlinker__no_demangle)) line.push_back("--no-demangle");

    const size_t beforeSanitizers = line.size();
    // Sets a flag that openGroup reads, as the XRay call below does, so addInputs has to run
    // before openGroup. The growth of the line tells whether a run time was added, and only then
    // can a shared one need the rpath.
    needsSanitizerDependencies = addSanitizerRuntimes(toolChain, args, line);
    if (line.size() > beforeSanitizers && toolChain.getSanitizerArgs(args).needsSharedRt())
      toolChain.addArchSpecificRPath(args, line);
    needsXRayDependencies = addXRayRuntime(toolChain, args, line);

    AddLinkerInputs(toolChain, job.inputs, args, line, job.action);
    toolChain.addProfileRTLibs(args, line);
    if (driver.CCCIsCXX() && wantsDefaultLibraries()) addCXXLibraries();
  }

  void addCXXLibraries() {
    if (toolChain.ShouldLinkCXXStdlib(args)) {
      // Under -static everything is static already. Otherwise -Bstatic covers the C++ library
      // alone, and -Bdynamic sets the mode back before -lm and all that follows.
      const bool onlyTheseStatic = args.hasArg(OPT_static_libstdcxx) && !args.hasArg(OPT_static);
      if (onlyTheseStatic) line.push_back("-Bstatic");
      toolChain.AddCXXStdlibLibArgs(args, line);
      if (onlyTheseStatic) line.push_back("-Bdynamic");
    }
    line.push_back("-lm");
  }

  void addTraceback() {
    if (args.hasArg(OPT_traceback)) forceSymbol("__enable_traceback");
    // The verbose form works without -traceback, so it forces the symbol itself. Given both, the
    // symbol is forced twice, which changes nothing. The object is named as a file, so it is
    // linked whether or not anything refers to it.
    if (args.hasArg(OPT_traceback_verbose)) {
      forceSymbol("__enable_traceback");
      add(CompilerLibraries + "/stkw_init.o");
    }
  }

  // The default libraries need each other. A static link searches them as a group.
  void openGroup() {
    if (isStatic || isStaticPIE) line.push_back("--start-group");
    if (needsSanitizerDependencies) linkSanitizerRuntimeDeps(toolChain, line);
    if (needsXRayDependencies) linkXRayRuntimeDeps(toolChain, line);
  }

  // Has to test the same condition as openGroup, or a group would be left open or closed without a
  // start.
  void closeGroup() {
    if (isStatic || isStaticPIE)
      line.push_back("--end-group");
    else
      AddRunTimeLibs(toolChain, driver, line, args);
  }

  // Returns whether a run time was added, which addThreads takes as a reason to link the thread
  // library even without -pthread.
  bool addOpenMP() {
    const bool staticRuntime = args.hasArg(OPT_static_openmp) && !args.hasArg(OPT_static);
    if (!addOpenMPRuntime(line, toolChain, args, staticRuntime, job.action.isHostOffloading(Action::OFK_OpenMP),
                          /*gnuRuntimeNeedsLibrt=*/true))
      return false;
    toolChain.addArchSpecificRPath(args, line);
    return true;
  }

  void addThreads(bool usesOpenMP, bool hasThreadLibrary) {
    if ((args.hasArg(OPT_pthread, OPT_pthreads) || usesOpenMP) && hasThreadLibrary) line.push_back("-lpthread");
    // Sends calls of pthread_create to __wrap_pthread_create. This does not depend on
    // hasThreadLibrary.
    if (args.hasArg(OPT_fsplit_stack)) line.push_back("--wrap=pthread_create");
  }

  // Nothing in a program refers to the control symbols, so they are forced. Even -nostdlib gets all of this.
  void addCompilerLibraries() {
    // On unless -no-runstat is given, while cprobe is off unless asked for. Each flag is tested
    // twice below, because its symbol and its library belong together but stand in different
    // places.
    const bool runstat = !args.hasArg(OPT_no_runstat);
    const bool cprobe = args.hasArg(OPT_cprobe);
    if (runstat) forceSymbol("__qxrunstat_ctrl");
    forceSymbol("__adv_ctrl");
    forceSymbol("__qxperfcnt_ctrl");
    line.push_back("-lqxperfcnt");
    if (cprobe) forceSymbol("__qxcprobe_ctrl");
    add("-L" + CompilerLibraries);
    if (runstat) line.push_back("-lqxrunstat");
    if (cprobe) line.push_back("-lqxcprobe");
    line.append({"-lqxc", "-lsysqx", "-lc", "-lm", "-lgcc"});
  }

  const toolchains::QXToolChain& toolChain;
  const Driver& driver;
  const JobRequest& job;
  const ArgList& args;

  // The initialisers run in the order of declaration: they read toolChain and args, and isStatic
  // reads isStaticPIE, so those have to stay above. For example, "-static -static-pie" gives a
  // static PIE with isStatic false.
  const bool isShared = args.hasArg(OPT_shared);
  const bool isStaticPIE = args.hasArg(OPT_static_pie);
  const bool isStatic = args.hasArg(OPT_static) && !isStaticPIE;
  // -shared, -static, -r and -static-pie each rule this out wherever they stand, so "-static -pie"
  // is not a PIE. Otherwise the last of -pie and -nopie decides, and the tool chain's default when
  // neither is given.
  const bool isPIE = !args.hasArg(OPT_shared, OPT_static, OPT_r, OPT_static_pie) &&
                     args.hasFlag(OPT_pie, OPT_nopie, toolChain.isPIEDefault(args));
  const bool isAndroid = toolChain.getTriple().isAndroid();
  const bool usesCompilerRT = toolChain.GetRuntimeLibType(args) == ToolChain::RLT_CompilerRT;

  bool needsSanitizerDependencies = false;
  bool needsXRayDependencies = false;
  ArgStringList line;
};

// Only qxld links QX objects. clang would run whatever other linker -fuse-ld= names, found in the search path, and it
// would fail on the first object; so a value other than "ld" or a path to a qxld is refused as clang refuses a linker
// that it does not know, before any job runs. Returns the linker's path, or nothing when it was refused.
std::optional<std::string> qxLinkerPath(const toolchains::QXToolChain& toolChain, const ArgList& args) {
  if (const llvm::opt::Arg* choice = args.getLastArg(OPT_fuse_ld_EQ)) {
    const StringRef value = choice->getValue();
    // "-fuse-ld=ld", "-fuse-ld=/tools/qxld" and an empty value pass; "-fuse-ld=lld" is refused,
    // and the callers then add no command.
    if (!value.empty() && value != "ld" && llvm::sys::path::filename(value) != "qxld") {
      toolChain.getDriver().Diag(diag::err_drv_invalid_linker_name) << choice->getAsString(args);
      return std::nullopt;
    }
  }
  return toolChain.GetLinkerPath();
}

}  // namespace

void QXGnuLinker::construct(const JobRequest& job) const {
  if (std::optional<std::string> linker = qxLinkerPath(toolChain, job.args))
    addCommand(job, *linker, LinkLine(toolChain, job).inGnuManner(), ResponseFileSupport::AtFileCurCP());
}

void QXLinker::construct(const JobRequest& job) const {
  // Built ahead of the checks, so its options are claimed and a clash of -static-pie with -nopie
  // is reported even when no command follows. The line itself is put together only after both
  // checks pass.
  LinkLine line(toolChain, job);
  if (!llvm::isQXTriple(toolChain.getTriple())) {
    toolChain.getDriver().Diag(diag::err_target_unknown_triple) << toolChain.getEffectiveTriple().str();
    return;
  }
  if (std::optional<std::string> linker = qxLinkerPath(toolChain, job.args))
    addCommand(job, *linker, line.forSimdgen(), ResponseFileSupport::AtFileUTF8());
}

}  // namespace clang::driver::tools
