// qxc compiles one C source file for QX through the stand-in front end and the back end:
//
//     qxc [back-end options] t.c -o t.s
//
// The options are the back end's own table; the macros, include paths, language standard and plain char's signedness
// among them also go to the parser.

#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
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
#include "option/option_messages.h"
#include "option/option_table.h"
#include "option/options.h"
#include "option/settings.h"
#include "report/listing.h"
#include "report/report.h"
#include "simdgen/Backend/Compiler.h"
#include "simdgen/Backend/Version.h"
#include "util/fatal.h"
#include "util/streams.h"

using namespace simdgen;

namespace {

// The options that decide what the parser reads.
constexpr OPTION_ID parser_options[] = {OPT_ID_D,      OPT_ID_U,       OPT_ID_I,   OPT_ID_include,
                                        OPT_ID_iquote, OPT_ID_isystem, OPT_ID_std, OPT_ID_w};

bool is_parser_option(OPTION_ID id) {
  for (OPTION_ID wanted : parser_options)
    if (id == wanted) return true;
  return false;
}

std::vector<std::string> parser_arguments(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  for (int index = 1; index < argc; ++index) {
    const OPTION_ID id = lookup_option(argv[index]);
    const option_row& row = option_tbl[id];
    const bool value_follows = (row.match == SEPARATE || row.match == SEPARATE_OR_JOIN) &&
                               std::string_view(row.name) == argv[index] && index + 1 < argc;
    if (is_parser_option(id)) {
      arguments.push_back(argv[index]);
      if (value_follows) arguments.push_back(argv[index + 1]);
    }
    index += value_follows;
  }
  // Plain char's signedness comes from the last of its four options, which the parser takes in a spelling of its own.
  if (!OPT_VAR_fsigned_char) arguments.push_back("-fno-signed-char");
  return arguments;
}

// The front end stops the compilation through the same recovery point as the back end.
void end_front_end(kit::CompilationEnd reason) {
  switch (reason) {
    case kit::CompilationEnd::errors: jump_to_recovery_point(RECOVERY_TERMINATED);
    case kit::CompilationEnd::out_of_memory: jump_to_recovery_point(RECOVERY_FATAL);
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
  if (GLOB_emit_dwarf_info) DWARF_Begin_Module();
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

// A compilation that fails leaves no assembly file behind.
void discard_output() {
  if (!asm_output_file || asm_output_file == stdout) return;
  fclose(asm_output_file);
  asm_output_file = nullptr;
  // Only a file that the compilation wrote is removed: -o /dev/null names a device, and a link such as /dev/stdout is
  // kept.
  std::error_code error;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(GLOB_as_output_file_name, error))) std::remove(GLOB_as_output_file_name);
}

// Answers at once, whatever else the command line holds, as simdgen's does.
bool asks_for_version(int argc, const char** argv) {
  for (int index = 1; index < argc; ++index)
    if (std::string_view(argv[index]) == "--version") return true;
  return false;
}

}  // namespace

int main(int argc, const char** argv) {
  if (asks_for_version(argc, argv)) {
    setProgramName("qxc");
    return std::printf("%s\n", getVersionString().c_str()) < 0;
  }
  std::unique_ptr<ORXVectorizer> controller;
  installController(controller);

  // Every fatal path ends here, and no destructor runs.
  if (int recovery = setjmp(run_jump_buffer)) {
    discard_output();
    std::exit(exit_status_of(recovery));
  }
  run_jump_buffer_is_set = true;
  setDriverName(setProgramName("qxc"));
  option_program_name = "qxc";

  // The back end's options are those of a C compilation.
  std::vector<const char*> options(argv, argv + argc);
  options.insert(options.begin() + 1, "-cc");
  process_compiler_options(int(options.size()), options.data());
  if (!GLOB_source_file_name) {
    print_message("No C source file is specified.");
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  const std::vector<std::string> arguments = parser_arguments(argc, argv);
  open_asm_output_file();
  compile(arguments);
  close_asm_output_file();
  shutdownController(controller);
  return 0;
}
