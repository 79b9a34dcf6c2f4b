// The listing file, its page header, and the order of its sections.

#include "report/listing.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>

#include "option/option_nodes.h"
#include "option/options.h"
#include "option/settings.h"
#include "report/diagnostic.h"
#include "report/report.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// The state of the one listing. Sections build their text in `buffer`, and a flush writes it to
// `file`, which stays null when no section is wanted.
struct {
  FILE* file = nullptr;
  std::string buffer;
  // Set by the first flush; REPORT_Close_Listing uses it to decide whether the file may be
  // removed.
  bool written = false;
  bool options_written = false;
  // True between the begin and the end of a routine that is not excluded, so that a second end
  // writes nothing again.
  bool routine_begun = false;
  std::optional<std::string> code_generation_message;
  std::string routine_name, routine_file_name, routine_directory;  // of the routine begun last
  report_routine routine;
} listing;

// Drops what was gathered for the routine before, which would otherwise appear under the next
// one's name.
void forget_routine() {
  forget_vector_list();
  listing.code_generation_message.reset();
}

bool any_section_is_wanted() {
  return P1OPT_report_cg || P1OPT_report_diagnostics || P1OPT_report_format || P1OPT_report_inline ||
         P1OPT_report_option || P1OPT_report_vector;
}

FILE* open_listing_file() {
  if (!GLOB_listing_file_name) {
    const char* base_name = base_name_of_file(GLOB_source_file_name);
    GLOB_listing_file_name = keep_option_text(std::string(base_name ? base_name : "") + ".L");
  }
  // Must come before fopen, whose "w" mode would empty an input file of the same name.
  refuse_input_as_output(GLOB_listing_file_name);
  FILE* file = strcmp(GLOB_listing_file_name, "stdout") == 0 ? stdout : fopen(GLOB_listing_file_name, "w");
  if (!file) fatal_exit("Could not open file", "fopen", GLOB_listing_file_name, errno);
  return file;
}

bool is_regular_file(const char* name) {
  struct stat status;
  // lstat looks at a link itself and not at its target, so a symbolic link does not count as a
  // regular file and is not removed.
  return lstat(name, &status) == 0 && S_ISREG(status.st_mode);
}

void begin_listing_page() {
  const time_t now = time(nullptr);
  // The text from ctime ends with a newline, which completes the header line. The assignment also
  // discards what the buffer held.
  listing.buffer = std::string("ORX C/C++ Compiler (" COMPILER_VERSION ") for QX     ") + ctime(&now);
}

}  // namespace

void REPORT_Listing_Initialize() {
  listing.buffer.clear();
  listing.written = listing.options_written = false;
}

void REPORT_Listing_Clear() { listing.buffer.clear(); }
void REPORT_Listing_Append(const std::string& text) { listing.buffer += text; }
void REPORT_Listing_Append_Char(char c) { listing.buffer += c; }
bool REPORT_Listing_Written() { return listing.written; }

// Writes the buffer without emptying it, so a caller must clear or replace the text before it
// flushes again.
void REPORT_Listing_Flush() {
  require(listing.file, "No listing file is open.");
  listing.written = true;
  if (fputs(listing.buffer.c_str(), listing.file) == EOF)
    fatal_exit("Could not output to file", "fputs", GLOB_listing_file_name, errno);
}

void REPORT_Listing_Header(const report_routine& routine) {
  begin_listing_page();
  REPORT_Listing_Append(
      format_text("FILE NAME: %s\n\nFUNCTION NAME: %s\n", routine.file_name, CFEI_Demangle_Name(routine.name)));
  REPORT_Listing_Flush();
}

void REPORT_Set_Code_Generation_Message(const char* text) { listing.code_generation_message = text; }

void REPORT_Code_Generation_List(const report_routine& routine) {
  REPORT_Listing_Header(routine);
  // Replaces the buffer, header included, so no clear is needed after REPORT_Listing_Header.
  listing.buffer = "CODE GENERATION LIST\n\n" + listing.code_generation_message.value_or("  No message.\n") + "\n\n";
  REPORT_Listing_Flush();
  listing.code_generation_message.reset();
}

void REPORT_Options_List(const report_routine& routine) {
  // The options appear once per listing, under the file name of the first routine that asks for
  // them.
  if (listing.options_written) return;
  begin_listing_page();
  REPORT_Listing_Append(format_text("FILE NAME : %s\n\n", routine.file_name));
  append_options_to_listing();
  REPORT_Listing_Flush();
  listing.options_written = true;
}

void REPORT_Listing_Setup(uint32_t line_count) {
  REPORT_Listing_Initialize();
  REPORT_Diagnostic_Allocate_Lines(line_count);
}

void REPORT_Routine_Line_Range(int first_line, int last_line) {
  forget_routine();
  REPORT_Diagnostic_Set_Line_Range(first_line, last_line);
}

void REPORT_Open_Listing(report_source source) {
  REPORT_Listing_Initialize();
  REPORT_Diagnostic_Initialize(std::move(source));
  // With no section wanted the file stays null, and a flush would then fail its check.
  if (any_section_is_wanted()) listing.file = open_listing_file();
  forget_routine();
}

void REPORT_Open_Listing(uint32_t line_count) {
  REPORT_Listing_Setup(line_count);
  if (any_section_is_wanted()) listing.file = open_listing_file();
  forget_routine();
}

void REPORT_Close_Listing() {
  REPORT_Diagnostic_Finalize();
  FILE* file = listing.file;
  listing.file = nullptr;
  // stdout is left open, since the rest of the program may still write to it.
  if (!file || file == stdout) return;
  if (fclose(file) != 0) fatal_exit("Could not close file", "fclose", GLOB_listing_file_name, errno);
  // The name may be that of a device, such as /dev/null.
  if (!listing.written && is_regular_file(GLOB_listing_file_name)) remove(GLOB_listing_file_name);
}

void REPORT_Routine_Begin(const report_routine& routine) {
  forget_routine();
  listing.routine_name = routine.name;
  listing.routine_file_name = routine.file_name;
  listing.routine_directory = routine.directory;
  listing.routine = routine;
  // The copy above still holds the caller's pointers. Pointing it at the strings owned here keeps
  // the names valid until the routine ends, even if the caller's are gone by then.
  listing.routine.name = listing.routine_name.c_str();
  listing.routine.file_name = listing.routine_file_name.c_str();
  listing.routine.directory = listing.routine_directory.c_str();
  listing.routine_begun = !routine.excluded;
  // An excluded routine has no lines, so that what it raises is not filed with the routine before it.
  if (routine.excluded)
    REPORT_Diagnostic_Set_Line_Range(-1, -1);
  else
    REPORT_Diagnostic_Routine_Begin(routine);
}

void REPORT_Routine_End(const report_routine& routine) {
  // Without a matching begin, or on a second call for the same routine, nothing is written.
  if (routine.excluded || !listing.routine_begun) return;
  listing.routine_begun = false;
  if (P1OPT_report_option) REPORT_Options_List(routine);
  // The stream output does not depend on a listing section being wanted. It runs before the
  // diagnostic list, so it is the first of the two to use up the too-large flag.
  REPORT_Diagnostic_Output();
  if (P1OPT_report_diagnostics) REPORT_Diagnostic_List(routine);
  if (P1OPT_report_format) REPORT_Format_List(routine);
  // Needs both settings: without automatic inlining the section is left out even when it was asked
  // for.
  if (P1OPT_report_inline && P1OPT_automatic_inlining) REPORT_Inline_List(routine);
  if (P1OPT_report_vector) REPORT_Vector_List(routine);
  if (P1OPT_report_cg) REPORT_Code_Generation_List(routine);
}

// Ends the routine begun last from the copy that REPORT_Routine_Begin stored, so the caller need
// not keep its own description.
void REPORT_Routine_End() {
  // A producer that only sets line ranges begins no routine, but still has its diagnostics written.
  if (listing.routine_begun)
    REPORT_Routine_End(listing.routine);
  else
    REPORT_Diagnostic_Output();
}
