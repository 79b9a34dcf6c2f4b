// qxld: links QX objects and archives into a static executable.

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <sstream>

#include "link.h"
#include "llvm/Support/ErrorHandling.h"
#include "tool_version.h"

namespace {

constexpr char kUsage[] =
    "usage: qxld [OPTION...] FILE...\n"
    "Links QX objects and archives (FILE, -lNAME) into a static executable.\n"
    "  -o FILE                 write the executable to FILE (default a.out)\n"
    "  -L DIR                  search DIR for the libraries of -l\n"
    "  -lNAME, -l:FILE         link the archive libNAME.a, or FILE, from the folders of -L\n"
    "  -e SYMBOL, --entry=SYMBOL\n"
    "                          start the program at SYMBOL (default _start)\n"
    "  -u SYMBOL, --undefined=SYMBOL\n"
    "                          link the definition of SYMBOL even if nothing refers to it\n"
    "  --wrap=SYMBOL           send references to SYMBOL to __wrap_SYMBOL, and those to __real_SYMBOL to SYMBOL\n"
    "  --whole-archive, --no-whole-archive\n"
    "                          link every member of the archives that follow, or only those needed\n"
    "  -s, --strip-all         leave the symbol table out\n"
    "  -S, --strip-debug       leave the debugging sections out\n"
    "  -x, --discard-all       leave the local symbols out of the symbol table\n"
    "  -v                      print the version, then link if there are inputs\n"
    "  --sysroot=DIR           find the files of /opt/orx/ under DIR\n"
    "  -m elf64qx              the only emulation\n"
    "  --help, --version       print this text, or the version, and do nothing else\n"
    "An archive is searched where it stands and once more after the last input, so that the order of\n"
    "objects and libraries never leaves a symbol undefined. Options of dynamic linking, of archive\n"
    "groups and of removing or folding sections are accepted and change nothing; -shared, -r and\n"
    "linker scripts are refused.\n";

// Build scripts tell a linker that takes GNU ld's options by these words in its version, as they do for the other
// linkers that take them: libtool then looks for the shared targets in --help, finds none and builds static libraries
// only, where it would otherwise take the linker for one that makes shared libraries by commands it does not know.
constexpr char kVersionNote[] = "compatible with GNU linkers";

// Either answers at once, whatever else the command line holds.
bool answers_query(int argc, char** argv, int& status) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      status = std::fputs(kUsage, stdout) < 0;
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      status = qx::print_tool_version("qxld", kVersionNote);
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe as the output is an error that is reported like any other, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // LLVM's containers, which read the response files, fail for want of memory with a message too. Nothing has been
  // written then: the output is made whole and renamed into place last.
  llvm::install_bad_alloc_error_handler([](void*, const char*, bool) {
    static constexpr char kMessage[] = "qxld: error: out of memory\n";
    (void)!write(2, kMessage, sizeof kMessage - 1);
    std::_Exit(1);
  });
  if (int status; answers_query(argc, argv, status)) return status;
  qxld::Link link;
  try {
    qxld::parse_options(argc, argv, link.options);
    if (link.options.show_version && qx::print_tool_version("qxld", kVersionNote) != 0) return 1;
    if (link.options.inputs.empty()) return 0;
    resolve_symbols(link);
    plan_got(link);
    lay_out(link);
    check_undefined_symbols(link);
    relocate(link);
    write_executable(link);
  } catch (const std::bad_alloc&) {
    std::cerr << "qxld: error: out of memory for " << link.options.output << '\n';
    return 1;
  } catch (const std::exception& error) {
    std::istringstream lines(error.what());
    for (std::string line; std::getline(lines, line);) std::cerr << "qxld: error: " << line << '\n';
    return 1;
  }
  return 0;
}
