// The only file that touches clang's private members. It is compiled without access control.

#include "internals.h"

#include <dlfcn.h>
#include <link.h>

#include "clang/Basic/DiagnosticDriver.h"
#include "clang/Basic/TargetInfo.h"
#include "clang/Basic/Version.h"
#include "clang/CodeGen/ModuleBuilder.h"
#include "clang/Driver/Compilation.h"
#include "llvm/ADT/StringExtras.h"
#include "llvm/Support/Process.h"
#include "llvm/Support/VirtualFileSystem.h"

static_assert(CLANG_VERSION_MAJOR == 14, "this file knows the private members and virtual tables of clang 14");

// Just enough of two classes without an installed header to call their exported members.
namespace clang::CodeGen {

class TargetCodeGenInfo;

class ABIInfo {
 public:
  ASTContext& getContext() const;
};

class CodeGenModule {
 public:
  const TargetCodeGenInfo& getTargetCodeGenInfo();
};

}  // namespace clang::CodeGen

namespace clang::internals {

using namespace driver;
using namespace driver::options;
using llvm::opt::Arg;
using llvm::opt::ArgList;
using llvm::opt::InputArgList;
using llvm::opt::OptTable;

// The option table

// The order in which the parser searches: without regard to case, and a name before its own prefixes.
static bool searchedBefore(const OptTable::Info& left, const OptTable::Info& right) {
  StringRef a = left.Name, b = right.Name;
  size_t common = std::min(a.size(), b.size());
  if (int order = a.take_front(common).compare_insensitive(b.take_front(common))) return order < 0;
  return a.size() > b.size();
}

// The table finds a row by its identifier as an index, and by its name with a binary search over its tail. Clang's
// identifiers are compiled in, so no row can move. The tail therefore becomes a sorted copy of all options:
//
//     before:  groups | options
//     after:   groups   options   new rows | options and new options, sorted
void appendDriverOptions(ArrayRef<OptTable::Info> rows) {
  auto& table = const_cast<OptTable&>(getDriverOptTable());
  std::vector<OptTable::Info>& all = table.OptionInfos;
  std::vector<OptTable::Info> sorted(all.begin() + table.FirstSearchableIndex, all.end());
  for (const OptTable::Info& row : rows) {
    assert(row.ID == all.size() + 1);
    all.push_back(row);
    if (row.Kind != llvm::opt::Option::GroupClass) sorted.insert(llvm::lower_bound(sorted, row, searchedBefore), row);
  }
  // --help goes through every row, and would list each option twice.
  for (OptTable::Info& row : llvm::drop_begin(all, table.FirstSearchableIndex)) row.HelpText = nullptr;
  table.FirstSearchableIndex = all.size();
  llvm::append_range(all, sorted);
}

// The driver

// Parses `argv` and the configuration file that it selects. Returns whether either is wrong.
static bool parseCommandLine(Driver& driver, ArrayRef<const char*> argv) {
  StringRef mode = getDriverMode(driver.ClangExecutable, argv.drop_front());
  if (!mode.empty()) driver.setDriverMode(mode);
  bool wrong = false;
  driver.CLOptions = std::make_unique<InputArgList>(driver.ParseArgStrings(argv.drop_front(), false, wrong));
  return wrong || driver.loadConfigFile();
}

std::vector<std::string> peekConfiguration(const Driver& driver, ArrayRef<const char*> argv) {
  DiagnosticsEngine silence(new DiagnosticIDs, new DiagnosticOptions, new IgnoringDiagConsumer);
  Driver probe(driver.ClangExecutable, driver.TargetTriple, silence);
  probe.setTargetAndMode(driver.ClangNameParts);
  std::vector<std::string> contents;
  if (!parseCommandLine(probe, argv) && probe.CfgOptions)
    for (unsigned i = 0; i < probe.CfgOptions->getNumInputArgStrings(); ++i)
      contents.push_back(probe.CfgOptions->getArgString(i));
  return contents;
}

// One list with the options of the configuration file, which never count as unused, before those of the user.
static std::unique_ptr<InputArgList> prependConfiguration(const InputArgList& configuration,
                                                          ArrayRef<const char*> arguments) {
  const unsigned configured = configuration.getNumInputArgStrings();
  std::vector<const char*> strings;
  for (unsigned i = 0; i < configured; ++i) strings.push_back(configuration.getArgString(i));
  llvm::append_range(strings, arguments);
  unsigned missingIndex, missingCount;
  auto args = std::make_unique<InputArgList>(getDriverOptTable().ParseArgs(
      strings, missingIndex, missingCount, 0, NoDriverOption | CLOption | FlangOnlyOption));
  for (const Arg* arg : *args)
    if (arg->getIndex() < configured) arg->claim();
  return args;
}

static void readDirectories(Driver& driver, const ArgList& args) {
  if (const Arg* directory = args.getLastArg(OPT_working_directory))
    if (driver.getVFS().setCurrentWorkingDirectory(directory->getValue()))
      driver.Diag(diag::err_drv_unable_to_set_working_directory) << directory->getValue();
  if (auto path = llvm::sys::Process::GetEnv("COMPILER_PATH"))
    for (StringRef directory : llvm::split(*path, ':')) driver.PrefixDirs.push_back(directory.str());
  llvm::append_range(driver.PrefixDirs, args.getAllArgValues(OPT_B));
  if (const Arg* directory = args.getLastArg(OPT_ccc_install_dir))
    driver.Dir = driver.InstalledDir = directory->getValue();
  driver.SysRoot = args.getLastArgValue(OPT__sysroot_EQ, driver.SysRoot).str();
  driver.DyldPrefix = args.getLastArgValue(OPT__dyld_prefix_EQ).str();
  driver.ResourceDir = args.getLastArgValue(OPT_resource_dir, driver.ResourceDir).str();
}

static void readModes(Driver& driver, const ArgList& args) {
  for (ID ignored : {OPT_config, OPT_canonical_prefixes, OPT_no_canonical_prefixes, OPT_fintegrated_cc1,
                     OPT_fno_integrated_cc1, OPT_pipe})
    args.ClaimAllArgs(ignored);
  driver.getDiags().setIgnoreAllWarnings(args.hasArg(OPT_w));
  driver.CCCPrintBindings = args.hasArg(OPT_ccc_print_bindings);
  driver.CCPrintProcessStats = args.hasArg(OPT_fproc_stat_report, OPT_fproc_stat_report_EQ);
  driver.CCPrintStatReportFilename = args.getLastArgValue(OPT_fproc_stat_report_EQ).str();
  driver.TargetTriple = args.getLastArgValue(OPT_target, driver.TargetTriple).str();
  if (const Arg* place = args.getLastArg(OPT_save_temps_EQ))
    driver.SaveTemps = StringRef(place->getValue()) == "obj" ? Driver::SaveTempsObj : Driver::SaveTempsCwd;
  driver.setLTOMode(args);
}

std::unique_ptr<Compilation> startCompilation(Driver& driver, ArrayRef<const char*> argv, ToolChainChooser choose) {
  const bool wrong = parseCommandLine(driver, argv);
  std::unique_ptr<InputArgList> args = !wrong && driver.CfgOptions
                                           ? prependConfiguration(*driver.CfgOptions, argv.drop_front())
                                           : std::move(driver.CLOptions);
  readDirectories(driver, *args);
  readModes(driver, *args);
  llvm::opt::DerivedArgList* translated = driver.TranslateInputArgs(*args);
  const ToolChain& toolChain = choose(*args);
  return std::make_unique<Compilation>(driver, toolChain, args.release(), translated, wrong);
}

std::unique_ptr<ToolChain>& cachedToolChain(const Driver& driver, const llvm::Triple& triple) {
  return driver.ToolChains[triple.str()];
}

const ToolChain& builtinToolChain(const Driver& driver, const ArgList& args, const llvm::Triple& triple) {
  return driver.getToolChain(args, triple);
}

// The front end

void setTargetOptions(TargetInfo& target, std::shared_ptr<TargetOptions> options) {
  target.TargetOpts = std::move(options);
}

// We cannot derive from the two classes that describe a calling convention. Instead, the objects that clang has made
// get copies of their virtual tables with one entry replaced.
namespace {

using VirtualTable = void* const*;

struct ABIInfoLayout {
  VirtualTable table;
};

struct TargetCodeGenInfoLayout {
  VirtualTable table;
  ABIInfoLayout* abi;
};

constexpr size_t TableHeaderWords = 2;  // the offset to the complete object, and its type
constexpr size_t ComputeInfoSlot = 4;   // of ABIInfo

using ComputeInfo = void (*)(const CodeGen::ABIInfo*, CodeGen::CGFunctionInfo&);

const ABIOverrides* activeOverrides;
ComputeInfo defaultComputeInfo;

void computeInfo(const CodeGen::ABIInfo* self, CodeGen::CGFunctionInfo& function) {
  defaultComputeInfo(self, function);
  activeOverrides->computeInfo(self->getContext(), function);
}

bool isNoProtoCallVariadic(const void* /*self*/, const void* /*arguments*/, const void* /*type*/) {
  return activeOverrides->isNoProtoCallVariadic();
}

void* exported(const char* symbol) {
  void* address = dlsym(RTLD_DEFAULT, symbol);
  if (!address) llvm::report_fatal_error(Twine("the installed clang does not export ") + symbol);
  return address;
}

// Points `table` at `copy` and returns its slots. The class adds no virtual function to its base, whose table is
// exported and so has a known length.
MutableArrayRef<void*> copyVirtualTable(VirtualTable& table, const char* baseTable, std::vector<void*>& copy) {
  Dl_info place;
  void* symbol = nullptr;
  dladdr1(exported(baseTable), &place, &symbol, RTLD_DL_SYMENT);
  const size_t words = static_cast<const ElfW(Sym)*>(symbol)->st_size / sizeof(void*);
  copy.assign(table - TableHeaderWords, table - TableHeaderWords + words);
  table = &copy[TableHeaderWords];
  return MutableArrayRef<void*>(copy).drop_front(TableHeaderWords);
}

}  // namespace

void overrideABI(CodeGenerator& generator, const ABIOverrides& overrides) {
  static std::vector<void*> abiTable, targetTable;
  activeOverrides = &overrides;
  auto& target = reinterpret_cast<TargetCodeGenInfoLayout&>(
      const_cast<CodeGen::TargetCodeGenInfo&>(generator.CGM().getTargetCodeGenInfo()));

  MutableArrayRef<void*> slots = copyVirtualTable(target.abi->table, "_ZTVN5clang7CodeGen7ABIInfoE", abiTable);
  defaultComputeInfo = reinterpret_cast<ComputeInfo>(slots[ComputeInfoSlot]);
  slots[ComputeInfoSlot] = reinterpret_cast<void*>(&computeInfo);

  slots = copyVirtualTable(target.table, "_ZTVN5clang7CodeGen17TargetCodeGenInfoE", targetTable);
  void* inherited = exported(
      "_ZNK5clang7CodeGen17TargetCodeGenInfo21isNoProtoCallVariadicERKNS0_11CallArgListEPKNS_19FunctionNoProtoTypeE");
  if (llvm::count(slots, inherited) != 1) llvm::report_fatal_error("unexpected virtual table in the installed clang");
  *llvm::find(slots, inherited) = reinterpret_cast<void*>(&isNoProtoCallVariadic);
}

}  // namespace clang::internals
