/*
 * Tells the driver where QX programs, headers and libraries lie, which run-time libraries a link
 * takes and which tool runs a job. The constructors settle the search paths and the extra linker
 * options once, and the later queries build on them. The choice between the musl tree and the
 * plain installation is made in one place, from which the header, library and loader paths follow.
 * The simdgen variant builds on the plain chain, adding its own search paths and diverting the
 * step from IR to assembly, and the link, to other tools.
 */
#include "driver/qx_toolchain.h"

#include "clang/Config/config.h"
#include "clang/Driver/Distro.h"
#include "clang/Driver/Driver.h"
#include "driver/options.h"
#include "driver/tools.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/VirtualFileSystem.h"

namespace clang::driver::toolchains {

using namespace options;

static const std::string Installation = "/opt/orx/qx";

// What clang's tool chain for Linux asks of every link, by the distribution it runs on and the target's environment;
// the rules that concern other architectures are left out.
static std::vector<std::string> linuxExtraLinkerOptions(const Driver& driver, const llvm::Triple& triple) {
  const Distro distro(driver.getVFS(), triple);
  const bool android = triple.isAndroid();
  std::vector<std::string> options;
  if (distro.IsAlpineLinux() || android) options.insert(options.end(), {"-z", "now"});
  if (distro.IsOpenSUSE() || distro.IsUbuntu() || distro.IsAlpineLinux() || android)
    options.insert(options.end(), {"-z", "relro"});
  // Android is split at API level 23: level 21 fails this test and gets "both" below, level 23
  // gets "gnu". openSUSE passes both tests, so the order matters: a linker that heeds the last
  // value uses "both".
  if (distro.IsRedhat() || distro.IsOpenSUSE() || distro.IsAlpineLinux() ||
      (distro.IsUbuntu() && distro >= Distro::UbuntuMaverick) || (android && !triple.isAndroidVersionLT(23)))
    options.push_back("--hash-style=gnu");
  if (distro.IsDebian() || distro.IsOpenSUSE() || distro == Distro::UbuntuLucid || distro == Distro::UbuntuJaunty ||
      distro == Distro::UbuntuKarmic || (android && triple.isAndroidVersionLT(23)))
    options.push_back("--hash-style=both");
#ifdef ENABLE_LINKER_BUILD_ID
  options.push_back("--build-id");
#endif
  if (android || distro.IsOpenSUSE()) options.push_back("--enable-new-dtags");
  return options;
}

// ExtraOpts must not change after this, because addExtraOpts hands out pointers into its strings.
QXToolChain::QXToolChain(const Driver& driver, const llvm::Triple& triple, const ArgList& args)
    : ToolChain(driver, triple, args), ExtraOpts(linuxExtraLinkerOptions(driver, triple)) {
  // Directories are searched in the order added, so a program beside the driver is found before
  // the one in the installation.
  getProgramPaths().push_back(driver.getInstalledDir());
  if (driver.getInstalledDir() != driver.Dir) getProgramPaths().push_back(driver.Dir);
  getProgramPaths().push_back(Installation + "/bin");
  // Assigns instead of appending, which discards any path the base constructor added. For musl
  // with sysroot /s the second entry is /s/opt/orx/qx/musl/lib.
  getFilePaths() = {getArchSpecificLibPath(), driver.SysRoot + cLibraryRoot() + "/lib"};
}

std::string QXToolChain::computeSysRoot() const { return getDriver().SysRoot; }

// The result has no sysroot in it; callers that look for files at build time put it in front
// themselves.
std::string QXToolChain::cLibraryRoot() const { return getTriple().isMusl() ? Installation + "/musl" : Installation; }

// The base class takes ownership of the new tool, here and in the two methods below.
Tool* QXToolChain::buildAssembler() const { return new tools::QXAssembler(*this); }

Tool* QXToolChain::buildLinker() const { return new tools::QXGnuLinker(*this); }

Tool* QXToolChain::buildStaticLibTool() const { return new tools::QXArchiver(*this); }

// The installed clang was configured with defaults for the host, which it would prefer to ours.
ToolChain::RuntimeLibType QXToolChain::GetRuntimeLibType(const ArgList& args) const {
  // The default is a virtual call, so the same line yields compiler-rt here and libgcc in
  // QXVecToolChain.
  return args.hasArg(OPT_rtlib_EQ) ? ToolChain::GetRuntimeLibType(args) : GetDefaultRuntimeLibType();
}

ToolChain::UnwindLibType QXToolChain::GetUnwindLibType(const ArgList& args) const {
  if (args.hasArg(OPT_unwindlib_EQ)) return ToolChain::GetUnwindLibType(args);
  // With compiler-rt no unwinder is named here; C++ links get -lunwind from AddCXXStdlibLibArgs.
  return GetRuntimeLibType(args) == RLT_Libgcc ? UNW_Libgcc : UNW_None;
}

// Returns whether the variable is set. Empty pieces of it count as directories.
bool QXToolChain::addIncludesFromEnvironment(const char* variable, const ArgList& args, ArgStringList& line) {
  const llvm::Optional<std::string> path = llvm::sys::Process::GetEnv(variable);
  if (!path) return false;
  SmallVector<StringRef> directories;
  // "/a::/b" gives three pieces, the middle one empty. A variable that is set but empty gives one
  // empty piece and still returns true, so the caller leaves out its default directory.
  StringRef(*path).split(directories, ':');
  addSystemIncludes(args, line, directories);
  return true;
}

void QXToolChain::AddClangSystemIncludeArgs(const ArgList& args, ArgStringList& line) const {
  if (args.hasArg(OPT_nostdinc)) return;
  // Clang's own headers go first so that they are found before those of the C library.
  // -nobuiltininc drops only them, -nostdlibinc only the C library's, and the environment variable
  // replaces the default directory rather than adding to it.
  if (!args.hasArg(OPT_nobuiltininc)) addSystemInclude(args, line, getDriver().ResourceDir + "/include");
  if (!args.hasArg(OPT_nostdlibinc) && !addIncludesFromEnvironment("QXC_C_INCLUDE_PATH", args, line))
    addSystemInclude(args, line, computeSysRoot() + cLibraryRoot() + "/include");
}

void QXToolChain::AddClangCXXStdlibIncludeArgs(const ArgList& args, ArgStringList& line) const {
  if (args.hasArg(OPT_nostdinc, OPT_nostdlibinc, OPT_nostdincxx)) return;
  if (!addIncludesFromEnvironment("QXC_CPLUS_INCLUDE_PATH", args, line))
    addSystemInclude(args, line, getDriver().ResourceDir + "/include/c++/v1");
}

void QXToolChain::addClangTargetOptions(const ArgList& args, ArgStringList& line, Action::OffloadKind) const {
  // Keeps the front end from adding its built-in system directories to those chosen by the include
  // methods above.
  line.push_back("-nostdsysteminc");
  if (!args.hasFlag(OPT_fuse_init_array, OPT_fno_use_init_array, true)) line.push_back("-fno-use-init-array");
}

void QXToolChain::AddCXXStdlibLibArgs(const ArgList& args, ArgStringList& line) const {
  addArchSpecificRPath(args, line);
  // Each library comes before the ones it needs, as a linker reading static archives from left to
  // right requires.
  line.append({"-lc++", "-lc++abi", "-lunwind"});
  // musl keeps threads and dynamic loading in libc itself, so it needs neither library.
  if (!getTriple().isMusl()) line.append({"-lpthread", "-ldl"});
}

// QX has no sanitizer run-time library, and its linker no use for one, so every -fsanitize= is refused at once.
SanitizerMask QXToolChain::getSupportedSanitizers() const { return {}; }

void QXToolChain::addProfileRTLibs(const ArgList& args, ArgStringList& line) const {
  // The undefined symbol makes the linker pull the profile runtime's member out of its archive,
  // even if no object refers to it.
  if (needsProfileRT(args)) line.push_back("-u__llvm_profile_runtime");
  ToolChain::addProfileRTLibs(args, line);
}

std::string QXToolChain::getDynamicLinker() const {
  // Loader paths carry no sysroot, since they are for the system on which the program runs.
  if (getTriple().isAndroid()) return "/system/bin/linker64";
  return cLibraryRoot() + (getTriple().isMusl() ? "/lib/ld-musl-qx.so.1" : "/lib/ld-linux-qx.so.1");
}

std::string QXToolChain::getArchSpecificLibPath() const {
  return (getDriver().ResourceDir + "/lib/" + getOSLibName() + "/" + getArchName()).str();
}

void QXToolChain::addArchSpecificRPath(const ArgList& args, ArgStringList& line) const {
  if (!args.hasFlag(OPT_frtlib_add_rpath, OPT_fno_rtlib_add_rpath, true)) return;
  const std::string directory = getArchSpecificLibPath();
  // A missing directory adds no rpath. The line stores bare pointers, so the local string has to
  // be copied into the argument list.
  if (getVFS().exists(directory)) line.append({"-rpath", args.MakeArgString(directory)});
}

std::string QXToolChain::buildCompilerRTBasename(const ArgList& args, StringRef component, FileType type,
                                                 bool addArch) const {
  // The architecture is joined to the component here and the base class told not to add one:
  // "builtins" with the architecture name "qx" becomes "builtins-qx".
  const std::string name = addArch ? (component + "-" + getArchName()).str() : component.str();
  return ToolChain::buildCompilerRTBasename(args, name, type, /*AddArch=*/false);
}

QXVecToolChain::QXVecToolChain(const Driver& driver, const llvm::Triple& triple, const ArgList& args)
    : QXToolChain(driver, triple, args) {
  // Put in front of the paths from the base constructor, so the directory the user names is
  // searched before them.
  if (const llvm::opt::Arg* path = args.getLastArg(OPT_simdgen_path_EQ))
    getProgramPaths().insert(getProgramPaths().begin(), path->getValue());
  getFilePaths().push_back(computeSysRoot() + Installation + "/lib/gcc");
}

QXVecToolChain::~QXVecToolChain() = default;

Tool* QXVecToolChain::SelectTool(const JobAction& action) const {
  // Only a backend step that writes assembly goes to simdgen. The extra step from
  // QXVecActionBuilder has type TY_LLVM_IR and therefore takes the base class's route.
  if (isa<BackendJobAction>(action) && action.getType() == types::TY_PP_Asm) return getTool(Action::BackendJobClass);
  return QXToolChain::SelectTool(action);
}

Tool* QXVecToolChain::buildLinker() const { return new tools::QXLinker(*this); }

Tool* QXVecToolChain::getTool(Action::ActionClass kind) const {
  if (kind != Action::BackendJobClass) return QXToolChain::getTool(kind);
  // Built on first use and then reused; the member is mutable because this method is const. The
  // tool chain owns the tool, so callers must not delete it.
  if (!VecBackend) VecBackend = std::make_unique<tools::QXVecBackend>(*this);
  return VecBackend.get();
}

}  // namespace clang::driver::toolchains
