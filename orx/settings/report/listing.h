// The listing file, with one set of sections for each routine. A front end drives it, and passes in what it knows of
// the source:
//
//   REPORT_Open_Listing; for each routine REPORT_Routine_Begin, its phases, REPORT_Routine_End; REPORT_Close_Listing.
//
// These take the place of the set-up and output calls of report/report.h.

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/directive_carriers.h"

// A line that holds code. Diagnostics are kept by the index of their line in the table of these.
struct report_source_line {
  std::string file_name;  // as its positions spell it
  uint32_t line = 0;
  int statement = 0;   // shared by the adjacent lines of one statement
  int depth = 0;       // of loop nesting
  std::string format;  // the loop brackets, one column for each depth: "|+----->"
  std::string text;
};

struct report_source {
  std::vector<report_source_line> lines;
  std::function<void()> dump_lines;  // optional; run at the end under P1OPT_show_diagnostic_list
};

struct report_routine {
  const char* name = "";  // mangled
  const char* file_name = "";
  int first_line = 0;  // indexes of the line table
  int last_line = 0;
  bool excluded = false;       // gets no diagnostics and no sections
  const char* directory = "";  // from which a relative file name is read
};

// Opens a file only when some section is asked for. Closing removes it if it stayed empty.
void REPORT_Open_Listing(report_source source);
// For a producer without a line table: diagnostics are kept by their line number, which runs below line_count.
void REPORT_Open_Listing(uint32_t line_count);
void REPORT_Close_Listing();
// The routine is copied, so that the end of the one begun last needs no argument; without a routine begun, that end
// writes the diagnostics of the line range alone.
void REPORT_Routine_Begin(const report_routine& routine);
void REPORT_Routine_End(const report_routine& routine);
void REPORT_Routine_End();

// The sections. The options are listed once in a compilation.
void REPORT_Options_List(const report_routine& routine);
void REPORT_Diagnostic_List(const report_routine& routine);
void REPORT_Format_List(const report_routine& routine);
void REPORT_Inline_List(const report_routine& routine);
void REPORT_Vector_List(const report_routine& routine);
void REPORT_Code_Generation_List(const report_routine& routine);

// A section is built in a buffer and then flushed to the file.
void REPORT_Listing_Initialize();
void REPORT_Listing_Clear();
void REPORT_Listing_Append(const std::string& text);
void REPORT_Listing_Append_Char(char c);
void REPORT_Listing_Flush();
bool REPORT_Listing_Written();
void REPORT_Listing_Header(const report_routine& routine);

// The marks of the FORMAT LIST, by index of the line table, and their legend.
char REPORT_Line_Loop_Mark(int line);
char REPORT_Line_Vector_Mark(int line);
bool REPORT_Line_Has_Nest_Fusion(int line);
bool REPORT_Line_Has_Loop_Fusion(int line);
bool REPORT_Line_Has_Expansion(int line);
void REPORT_Loop_Structure_List();

// Writes " vec( 101)" and the like for the diagnostics of a line to the information stream.
void REPORT_Line_Message_Codes(int line);

// Writes one diagnostic at once, without keeping it; nothing for a place without file or line.
struct diagnostic_text;
void REPORT_Diagnostic_Output_Without_Message(int number, const char* file_name, uint32_t line,
                                              const diagnostic_text* texts);

struct report_statement {
  kit::a_statement_kind kind;
  uint32_t sequence = 0;  // 0 for a statement without a position
  uint32_t file_number = 0;
  uint32_t line = 0;
  int line_index = 0;
  std::vector<report_statement> inner = {};
  bool empty = false;  // the place of a statement that the front end left out, such as a loop's missing body
};

// Under P1OPT_show_stmt_info, prints the statements of a routine's body to the information stream.
void REPORT_Statement_Table(const report_routine& routine, const report_statement& body);
