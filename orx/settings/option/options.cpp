// The option processing from start to end, and the names of what it chooses.

#include "option/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "option/opp.h"
#include "option/option_nodes.h"
#include "option/settings.h"
#include "util/fatal.h"
#include "util/replaced_file.h"
#include "util/streams.h"

const char* first_input_file_name;

namespace {

// By language_standard.
constexpr struct {
  const char* name;
  const char* spelling;  // after -std=; null for one that cannot be chosen
} standards[] = {
    {"unknown", nullptr},
    {"K&R", "kr"},
    {"c89", nullptr},
    {"c99", "c99"},
    {"c11", "c11"},
    {"gnu89", "gnu89"},
    {"gnu99", "gnu99"},
    {"gnu11", "gnu11"},
    {"c++03", nullptr},
    {"c++11", "c++11"},
    {"c++14", "c++14"},
    {"c++17", "c++17"},
    {"c++20", "c++20"},
    {"gnu++03", nullptr},
    {"gnu++11", "gnu++11"},
    {"gnu++14", "gnu++14"},
    {"gnu++17", "gnu++17"},
    {"gnu++20", "gnu++20"},
    {"Fortran 95", "f95"},
    {"Fortran 2003", "f2003"},
    {"Fortran 2008", "f2008"},
    {"Fortran 2015", "f2015"},
    {"Fortran 2018", "f2018"},
};
static_assert(std::size(standards) == STD_F2018 + 1);

void set_compiler_version() {
  int major = 0, minor = 0, patch = 0;
  sscanf(COMPILER_VERSION, "%d.%d.%d", &major, &minor, &patch);
  compiler_version_number = major * 10000 + minor * 100 + patch;
  compiler_version_text = "\"" COMPILER_VERSION "\"";
}

bool program_name_begins(const char* prefix) {
  return GLOB_drv_name && strncmp(GLOB_drv_name, prefix, strlen(prefix)) == 0;
}

void parse_compiler_options(int argc, const char* const* argv) {
  set_compiler_version();
  set_option_defaults();
  OPTION_NODE* list = make_option_nodes(argc, argv);
  FILE_NODE* files;
  const option_result status = parse_option_nodes(list, &files);
  if (status == OPTION_ERROR || (status == OPTION_WARNING && OPT_VAR_Werror))
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);

  first_input_file_name = files ? files->orig_file : nullptr;
  apply_compiler_options(list);
  build_opp_options();
}

}  // namespace

void process_compiler_options(int argc, const char* const* argv) {
  if (argc <= 1) {
    fputs("Internal Error: Compiler was invoked with incorrect options.\n", stderr);
    exit(EXIT_FAILURE);
  }
  parse_compiler_options(argc, argv);
}

namespace {

replaced_file asm_output;

// A run that ends before the file is complete leaves the old one: every fatal path ends in exit.
void discard_at_exit() { discard_asm_output_file(); }

}  // namespace

void refuse_input_as_output(const char* output) {
  if (!same_file(output, GLOB_source_file_name)) return;
  fprintf(stderr, "%s: error: '%s' is both input and output\n", GLOB_drv_name, output);
  jump_to_recovery_point(RECOVERY_OPTION_ERROR);
}

void open_asm_output_file() {
  if (!GLOB_as_output_file_name) internal_error_exit("Assembler source file is not specified.");
  if (strcmp(GLOB_as_output_file_name, "-") == 0) {
    asm_output_file = stdout;
    return;
  }
  refuse_input_as_output(GLOB_as_output_file_name);
  if (!replaced_file_open(asm_output, GLOB_as_output_file_name))
    fatal_exit("Could not open file", "fopen", GLOB_as_output_file_name, errno);
  asm_output_file = asm_output.stream;
  static const bool registered = std::atexit(discard_at_exit) == 0;
  (void)registered;
}

const char* asm_output_temporary_name() { return asm_output.temporary.empty() ? nullptr : asm_output.temporary.c_str(); }

void close_asm_output_file() {
  // The writers do not check their writes, and fclose only reports its own.
  asm_flush();
  if (asm_output_file == stdout) {
    const bool written = fflush(stdout) == 0 && !ferror(stdout);
    asm_output_file = nullptr;
    if (!written) fatal_exit("Could not close file", "fclose", GLOB_as_output_file_name, errno ? errno : EIO);
    return;
  }
  asm_output_file = nullptr;
  if (!replaced_file_commit(asm_output))
    fatal_exit("Could not close file", "fclose", GLOB_as_output_file_name, errno);
}

void discard_asm_output_file() {
  if (asm_output_file != asm_output.stream || !asm_output.stream) return;
  asm_pending.text.clear();
  asm_output_file = nullptr;
  replaced_file_discard(asm_output);
}

const char* opt_level_name(int level) {
  static constexpr const char* names[OPT_LEVEL_DEBUG + 1] = {"-O0", "-O1", "-O2", "-O3", "-O4", "-Og"};
  return names[level];
}

language_standard std_code(const char* text) {
  for (int code = STD_KR; text && code <= STD_F2018; ++code)
    if (standards[code].spelling && strcmp(standards[code].spelling, text) == 0)
      return static_cast<language_standard>(code);
  return STD_UNKNOWN;
}

const char* std_name(int code) { return standards[code >= 0 && code <= STD_F2018 ? code : STD_UNKNOWN].name; }

bool program_is_cxx_compiler() { return program_name_begins("qxc++"); }

bool program_is_c_compiler() { return program_name_begins("qxc") && !program_is_cxx_compiler(); }

bool driver_rejects_c_options() { return GLOB_drv_name && strlen(GLOB_drv_name) > 2 && GLOB_drv_name[2] == '+'; }

void write_build_stamp() { fputs("(Build " COMPILER_BUILD_STAMP ")\n", stderr); }

void write_product_banner() {
  fputs("ORX C/C++ Compiler for QX : Build " COMPILER_BUILD_STAMP "\n*** RELEASE VERSION ***\n", stderr);
}
