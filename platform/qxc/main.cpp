// qxc compiles one C source file for QX through the stand-in front end and the back end:
//
//     qxc [back-end options] t.c -o t.s
//
// The options are the back end's own table; the macros, include paths, language standard and plain char's signedness
// among them also go to the parser, and -idirafter, -fno-builtin and -fvisibility=, which the table lacks, to the
// parser alone.
// Without -o the assembly goes to t.s in the current folder. -E writes the preprocessed source instead, and the
// dependency options (-M, -MM, -MD, -MMD, -MF, -MT, -MQ, -MP) mean what they mean to clang's driver.

#include <pthread.h>

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "adapter.h"
#include "cfei/directive.h"
#include "cfei/front_end_services.h"
#include "cfei/globals.h"
#include "cfei/high_level_optimization.h"
#include "cfei/il_file_manage.h"
#include "cfei/listing_lines.h"
#include "cfei/pragma_orx.h"
#include "cfei/pragma_routing.h"
#include "cfei/source_lines.h"
#include "cfei/sys_predef.h"
#include "directive/statement_directives.h"
#include "dwarf/unit_driver.h"
#include "il1/generate.h"
#include "kit/operations.h"
#include "llvm/Support/ErrorHandling.h"
#include "llvm/Support/PrettyStackTrace.h"
#include "llvm/Support/Signals.h"
#include "llvm/Support/StringSaver.h"
#include "option/option_messages.h"
#include "option/option_table.h"
#include "option/options.h"
#include "option/settings.h"
#include "phase2/life_cycle.h"
#include "report/listing.h"
#include "report/report.h"
#include "simdgen/Backend/Arguments.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Error.h"
#include "simdgen/Backend/Version.h"
#include "source_info/position.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "vom/directives.h"

using namespace simdgen;

namespace {

// The options that decide what the parser reads, and what it warns of: -Wall, -Werror and the warnings that clang
// knows by the same name. Those that shape the preprocessed source of -E go to the parser under -E only.
constexpr OPTION_ID parser_options[] = {OPT_ID_D,        OPT_ID_U,         OPT_ID_I,    OPT_ID_include,
                                        OPT_ID_iquote,   OPT_ID_isystem,   OPT_ID_std,  OPT_ID_w,
                                        OPT_ID_nostdinc, OPT_ID_trigraphs, OPT_ID_undef};
constexpr OPTION_ID preprocessed_source_options[] = {OPT_ID_P, OPT_ID_C, OPT_ID_dD, OPT_ID_dM};
// The table's warnings that clang knows by another name or not at all.
constexpr OPTION_ID unknown_to_clang[] = {
    OPT_ID_Wdiv_by_zero,       OPT_ID_Wno_div_by_zero,        OPT_ID_Wextension,
    OPT_ID_Wno_extension,      OPT_ID_Wgnu_extensions,        OPT_ID_Wno_gnu_extensions,
    OPT_ID_Wobsolescent,       OPT_ID_Wno_obsolescent,        OPT_ID_Wunknown_pragma,
    OPT_ID_Wno_unknown_pragma, OPT_ID_Wunreachable_statement, OPT_ID_Wno_unreachable_statement};

template <size_t count>
bool is_one_of(OPTION_ID id, const OPTION_ID (&options)[count]) {
  for (OPTION_ID wanted : options)
    if (id == wanted) return true;
  return false;
}

// -Wa, -Wl, -We, -Wn and -Wo, which take a list, hand options to other tools.
bool is_warning_option(OPTION_ID id) {
  const option_row& row = option_tbl[id];
  return std::string_view(row.name).substr(0, 2) == "-W" && row.match != COMMA_JOIN && !is_one_of(id, unknown_to_clang);
}

bool is_parser_option(OPTION_ID id) {
  return is_one_of(id, parser_options) || is_warning_option(id) ||
         (OPT_VAR_E && is_one_of(id, preprocessed_source_options));
}

// Whether the argument at `index` is an option whose value is the next argument.
bool value_follows(int argc, const char* const* argv, int index) {
  const option_row& row = option_tbl[lookup_option(argv[index])];
  return (row.match == SEPARATE || row.match == SEPARATE_OR_JOIN) && std::string_view(row.name) == argv[index] &&
         index + 1 < argc;
}

// The dependency options of clang's driver. The back end's table knows only some of them and makes -MF and -MT
// depend on -M; they concern the preprocessor alone, so qxc takes them off the command line that the back end reads
// and gives the parser their cc1 form.
struct DependencyRequest {
  bool wanted = false;               // any of -M, -MM, -MD, -MMD
  bool only = false;                 // -M, -MM: the dependencies instead of the assembly
  bool system_headers = false;       // -M, -MD
  bool phony_targets = false;        // -MP
  std::string file;                  // -MF
  std::vector<std::string> targets;  // of -MT, and of -MQ quoted for make
};

// make's quoting of a target, as clang's driver does it for -MQ: "$" doubles, and a blank or "#" gets a backslash,
// as do the backslashes before a blank.
std::string quoted_for_make(std::string_view target) {
  std::string quoted;
  for (size_t index = 0; index < target.size(); ++index) {
    const char character = target[index];
    if (character == ' ' || character == '\t') {
      for (size_t before = index; before > 0 && target[before - 1] == '\\'; --before) quoted += '\\';
      quoted += '\\';
    } else if (character == '$') {
      quoted += '$';
    } else if (character == '#') {
      quoted += '\\';
    }
    quoted += character;
  }
  return quoted;
}

DependencyRequest dependencies;

bool take_dependency_value(std::string_view name, int argc, const char* const* argv, int& index, std::string& value) {
  const std::string_view argument = argv[index];
  if (argument.substr(0, name.size()) != name) return false;
  if (argument.size() > name.size()) {
    value = argument.substr(name.size());
  } else if (index + 1 < argc) {
    value = argv[++index];
  } else {
    print_message(("missing argument to '" + std::string(name) + "'").c_str());
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  return true;
}

bool take_dependency_option(int argc, const char* const* argv, int& index) {
  const std::string_view argument = argv[index];
  const bool with_system_headers = argument == "-M" || argument == "-MD";
  if (with_system_headers || argument == "-MM" || argument == "-MMD") {
    dependencies.wanted = true;
    dependencies.only |= argument == "-M" || argument == "-MM";
    dependencies.system_headers |= with_system_headers;
    return true;
  }
  if (argument == "-MP") return dependencies.phony_targets = true;
  if (take_dependency_value("-MF", argc, argv, index, dependencies.file)) return true;
  std::string target;
  if (take_dependency_value("-MT", argc, argv, index, target)) {
    dependencies.targets.push_back(target);
    return true;
  }
  if (!take_dependency_value("-MQ", argc, argv, index, target)) return false;
  dependencies.targets.push_back(quoted_for_make(target));
  return true;
}

// Options of clang's driver that concern the parser alone and that the back end's table does not know: the include
// folders searched after the system's, whether the C library's routines are builtins, the visibility that
// definitions have by default, and how many errors the parser reports before it stops. Build systems pass them to
// every compiler that they find.
std::vector<std::string> parser_only_arguments;
bool no_builtins = false;  // the last of -fbuiltin and -fno-builtin counts
// As clang's driver gives it to its parser: 19 errors, and the one that says there were too many. 0 sets no limit.
std::string error_limit = "19";

bool take_parser_only_option(int argc, const char* const* argv, int& index) {
  const std::string_view argument = argv[index];
  if (argument == "-fno-builtin" || argument == "-fbuiltin") {
    no_builtins = argument == "-fno-builtin";
    return true;
  }
  // -fno-builtin-name for one routine.
  constexpr std::string_view one_routine = "-fno-builtin-";
  if (argument.size() > one_routine.size() && argument.substr(0, one_routine.size()) == one_routine) {
    parser_only_arguments.emplace_back(argument);
    return true;
  }
  constexpr std::string_view limit = "-ferror-limit=";
  if (argument.substr(0, limit.size()) == limit) {
    error_limit = argument.substr(limit.size());
    return true;
  }
  constexpr std::string_view visibility = "-fvisibility=";
  if (argument.substr(0, visibility.size()) == visibility) {
    parser_only_arguments.insert(parser_only_arguments.end(),
                                 {"-fvisibility", std::string(argument.substr(visibility.size()))});
    return true;
  }
  std::string folder;
  if (!take_dependency_value("-idirafter", argc, argv, index, folder)) return false;
  parser_only_arguments.insert(parser_only_arguments.end(), {"-idirafter", folder});
  return true;
}

// Takes the dependency options and the parser's own off the command line that the back end reads.
std::vector<const char*> take_dependency_options(int argc, const char** argv) {
  std::vector<const char*> rest = {argv[0]};
  for (int index = 1; index < argc; ++index) {
    if (std::string_view(argv[index]) == "--") {
      rest.insert(rest.end(), argv + index, argv + argc);
      break;
    }
    if (take_dependency_option(argc, argv, index) || take_parser_only_option(argc, argv, index)) continue;
    rest.push_back(argv[index]);
    if (value_follows(argc, argv, index)) rest.push_back(argv[++index]);
  }
  return rest;
}

// The back end takes the first input file as the source and would pass over the others.
int input_file_count(const std::vector<const char*>& options) {
  int count = 0;
  for (int index = 1; index < int(options.size()); ++index) {
    const std::string_view argument = options[index];
    if (argument == "--") return count + int(options.size()) - index - 1;
    if (argument == "-" ||
        (!argument.empty() && argument[0] != '-' && argument.find_first_not_of(" \t") != argument.npos))
      ++count;
    else if (value_follows(int(options.size()), options.data(), index))
      ++index;
  }
  return count;
}

// The name of the source in the current folder with another suffix, as clang's driver makes t.o of dir/t.c.
std::string beside_source(const char* suffix) {
  return std::filesystem::path(GLOB_source_file_name).filename().replace_extension(suffix).string();
}

// clang's driver names the output of the compilation as the target and puts t.d beside it; -M alone names the
// object that the source would make and writes to -o, or to standard output.
std::vector<std::string> dependency_arguments() {
  if (!dependencies.wanted) return {};
  std::string file = dependencies.file;
  if (file.empty() && dependencies.only) file = OPT_VAR_o ? OPT_VAR_o : "-";
  if (file.empty())
    file = OPT_VAR_o ? std::filesystem::path(OPT_VAR_o).replace_extension(".d").string() : beside_source(".d");
  std::vector<std::string> arguments = {"-dependency-file", file};
  for (const std::string& target : dependencies.targets) arguments.insert(arguments.end(), {"-MT", target});
  if (dependencies.targets.empty())
    arguments.insert(arguments.end(), {"-MT", OPT_VAR_o && !dependencies.only ? OPT_VAR_o : beside_source(".o")});
  if (dependencies.system_headers) arguments.push_back("-sys-header-deps");
  if (dependencies.phony_targets) arguments.push_back("-MP");
  return arguments;
}

std::vector<std::string> parser_arguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments = dependency_arguments();
  arguments.insert(arguments.end(), parser_only_arguments.begin(), parser_only_arguments.end());
  if (no_builtins) arguments.push_back("-fno-builtin");
  arguments.insert(arguments.end(), {"-ferror-limit", error_limit});
  for (int index = 1; index < argc; ++index) {
    const OPTION_ID id = lookup_option(argv[index]);
    const bool value_follows = ::value_follows(argc, argv, index);
    if (is_parser_option(id)) {
      // The parser spells this one of clang's driver aliases in full.
      arguments.push_back(id == OPT_ID_trigraphs ? "-ftrigraphs" : argv[index]);
      if (value_follows) arguments.push_back(argv[index + 1]);
    }
    index += value_follows;
  }
  // Plain char's signedness comes from the last of its four options, which the parser takes in a spelling of its own.
  if (!OPT_VAR_fsigned_char) arguments.push_back("-fno-signed-char");
  return arguments;
}

// The front end stops the compilation through the same recovery point as the back end. Its own message of exhausted
// memory names no file, so the back end's, which does, follows it.
void end_front_end(kit::CompilationEnd reason) {
  switch (reason) {
    case kit::CompilationEnd::errors: jump_to_recovery_point(RECOVERY_TERMINATED);
    case kit::CompilationEnd::out_of_memory: fatal_out_of_memory("front end");
    case kit::CompilationEnd::internal_error: jump_to_recovery_point(RECOVERY_INTERNAL_ERROR);
  }
}

void stop_after_errors() {
  if (kit::error_count() > 0) jump_to_recovery_point(RECOVERY_TERMINATED);
}

// Without a line that holds code there is no table of lines, and the back end keeps its diagnostics by the line
// numbers of the parser, without a count of its own.
constexpr int every_line = INT_MAX;

bool listing_has_lines = false;

// Each translation unit starts with the loop directives that the options give.
// They are also the current record, which the back end reads for loops that the front end did not mark (those that
// gotos make).
void make_default_directives() { set_current_directive(create_default_directive_set(make_schedule_directive_clause)); }

void install_front_end() {
  kit::set_compilation_end_handler(end_front_end);
  kit::set_translation_unit_hook(make_default_directives);
  install_program_pragmas();
  CFEI_Install_Predefinition_Hooks();
  CFEI_Install_Front_End_Hooks();
}

// Under -traceback without -g the code still has its .loc lines, and nothing else names their files.
void (*module_end_before_file_directives)() = nullptr;

void end_module_with_file_directives() {
  if (module_end_before_file_directives) module_end_before_file_directives();
  POSITION_Emit_File_Directives();
}

// From the source to the module's symbols: everything that comes before the first routine.
bool generate_module(const std::vector<std::string>& parser_arguments) {
  if (!parse_translation_unit(GLOB_source_file_name, parser_arguments)) jump_to_recovery_point(RECOVERY_TERMINATED);
  stop_after_errors();
  set_directive_information_in_all_routines();
  run_high_level_optimization();
  CFEI_Gen_Source_Line_Information();
  CFEI_Process_IL_Files();
  stop_after_errors();
  report_source source = CFEI_Listing_Source();
  listing_has_lines = !source.lines.empty();
  if (listing_has_lines)
    REPORT_Open_Listing(std::move(source));
  else
    REPORT_Open_Listing(every_line);
  SYM_Begin_Module();
  if (GLOB_emit_dwarf_info) {
    DWARF_Begin_Module();
  } else if (P3OPT_emit_line_numbers) {
    module_end_before_file_directives = module_end_writer;
    module_end_writer = end_module_with_file_directives;
  }
  return true;
}

bool generate_routine(kit::a_scope* scope) {
  // The diagnostics that the back end raises for the routine are kept by line and written when it ends.
  const std::string name = CFEI_Routine_Symbol_Name(scope->routine);
  const report_routine listed = listing_has_lines ? CFEI_Listing_Routine(scope->routine, name.c_str())
                                                  : report_routine{name.c_str(), GLOB_source_file_name, 1, every_line};
  REPORT_Routine_Begin(listed);
  kit::switch_il_region(scope->number);
  if (P1OPT_show_stmt_info) REPORT_Statement_Table(listed, CFEI_Listing_Statements(scope->assoc_block));
  kit::set_current_scope(scope);
  kit::set_current_routine_scope(scope);
  SYM_Begin_Routine(scope->routine);
  IL1_Gen_Routine();
  SYM_End_Routine();
  if (GLOB_emit_dwarf_info) DWARF_Set_Current_Routine(scope->routine);
  kit::switch_il_region(kit::file_scope_region);
  kit::set_current_scope(kit::il_header().primary_scope);
  kit::set_current_routine_scope(nullptr);
  return true;
}

void compile(const std::vector<std::string>& parser_arguments) {
  EmitDriver driver([](ORXVectorizer&) { return true; });
  install_front_end();
  driver.emitModule([&](ORXVectorizer&) { return generate_module(parser_arguments); });

  const kit::an_il_header& header = kit::il_header();
  for (int region = kit::file_scope_region + 1; region <= header.region_count; ++region) {
    kit::a_scope* scope = header.region_scopes[region];
    if (!scope || scope->kind != kit::sck_function || !scope->routine) continue;
    const std::string name = CFEI_Routine_Symbol_Name(scope->routine);
    driver.emitFunction(name, name, [&](ORXVectorizer&) { return generate_routine(scope); });
  }
}

// Answers at once, whatever else the command line holds, as simdgen's does.
bool asks_for_version(int argc, const char** argv) {
  for (int index = 1; index < argc; ++index)
    if (std::string_view(argv[index]) == "--version") return true;
  return false;
}

}  // namespace

namespace {

int compile_command(int argc, const char** argv) {
  // As simdgen: status 74 on a closed output pipe, and LLVM's report should the process crash.
  exitOnBrokenPipe();
  llvm::EnablePrettyStackTrace();
  setDriverName(setProgramName("qxc"));
  install_out_of_memory_handler();
  // LLVM's and the parser's containers end a run that memory fails as `new` does: with the message that names the
  // source, and the line while the parser runs. A response file that never ends (@/dev/zero) fails so too.
  llvm::install_bad_alloc_error_handler([](void*, const char*, bool) {
    if (const std::new_handler handler = std::get_new_handler()) handler();
    std::abort();
  });
  // Build tools pass long command lines in response files. The settings keep pointing into the arguments.
  llvm::BumpPtrAllocator argument_texts;
  llvm::StringSaver saver(argument_texts);
  llvm::SmallVector<const char*, 64> expanded(argv, argv + argc);
  expandResponseFiles("qxc", saver, expanded);
  argc = int(expanded.size());
  argv = expanded.data();

  if (asks_for_version(argc, argv)) {
    setProgramName("qxc");
    return std::printf("%s\n", getVersionString().c_str()) < 0;
  }
  std::unique_ptr<ORXVectorizer> controller;
  installController(controller);

  // Every fatal path ends here, and no destructor runs.
  if (int recovery = setjmp(run_jump_buffer)) {
    std::exit(exit_status_of(recovery));
  }
  run_jump_buffer_is_set = true;
  option_program_name = "qxc";
  restriction_names_input = true;

  // The back end's options are those of a C compilation.
  std::vector<const char*> options = take_dependency_options(argc, argv);
  options.insert(options.begin() + 1, "-cc");
  process_compiler_options(int(options.size()), options.data());
  if (!GLOB_source_file_name) {
    print_message("No C source file is specified.");
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  if (input_file_count(options) > 1) {
    print_message("More than one C source file is specified.");
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  if (OPT_VAR_c) {
    print_message("-c is not supported: qxc writes assembly, which qxas assembles.");
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  const std::vector<std::string> arguments = parser_arguments(int(options.size()), options.data());
  if (!dependencies.file.empty()) refuse_input_as_output(dependencies.file.c_str());
  if (dependencies.only || OPT_VAR_E) {
    if (OPT_VAR_o) refuse_input_as_output(OPT_VAR_o);
    install_front_end();
    const PreprocessorOutput output =
        dependencies.only ? PreprocessorOutput::dependencies_only : PreprocessorOutput::source;
    if (!preprocess_translation_unit(GLOB_source_file_name, arguments, output, OPT_VAR_o ? OPT_VAR_o : ""))
      jump_to_recovery_point(RECOVERY_TERMINATED);
    shutdownController(controller);
    return 0;
  }
  const std::string default_output = beside_source(".s");
  if (!GLOB_as_output_file_name) GLOB_as_output_file_name = default_output.c_str();
  open_asm_output_file();
  if (const char* temporary = asm_output_temporary_name()) llvm::sys::RemoveFileOnSignal(temporary);
  compile(arguments);
  close_asm_output_file();
  shutdownController(controller);
  return 0;
}

// A program may nest expressions and statements thousands deep, and the parser and the conversion recurse once for each
// level: the compilation runs on a thread whose stack has room for them. Its pages are taken only as they are used.
constexpr size_t kCompilationStack = size_t{1} << 30;

struct Command {
  int argc;
  const char** argv;
  int status;
};

void* run_command(void* command) {
  auto* given = static_cast<Command*>(command);
  given->status = compile_command(given->argc, given->argv);
  return nullptr;
}

}  // namespace

int main(int argc, const char** argv) {
  Command command{argc, argv, EXIT_FAILURE};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0 || pthread_attr_setstacksize(&attributes, kCompilationStack) != 0 ||
      pthread_create(&thread, &attributes, run_command, &command) != 0)
    return compile_command(argc, argv);
  pthread_join(thread, nullptr);
  return command.status;
}
