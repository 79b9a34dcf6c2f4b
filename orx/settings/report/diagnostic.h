// The kept diagnostics, as the listing sections read them.

#pragma once

#include <functional>
#include <string>
#include <vector>

#include "report/listing.h"
#include "report/report.h"

// An extra text of a diagnostic: a symbol's name or a text. This program makes only DIAGNOSTIC_TEXT_COPY, with its
// own copy of the caller's text.
enum diagnostic_text_kind : uint8_t {
  DIAGNOSTIC_TEXT_SYMBOL = 6,  // 6, 7, 8 and 11: a VAR, shown by its user-defined name, else its name
  DIAGNOSTIC_TEXT_SYMBOL_7 = 7,
  DIAGNOSTIC_TEXT_SYMBOL_8 = 8,
  DIAGNOSTIC_TEXT_SYMBOL_11 = 11,
  DIAGNOSTIC_TEXT_STRING = 24,  // 24, 25 and 26: a text
  DIAGNOSTIC_TEXT_STRING_25 = 25,
  DIAGNOSTIC_TEXT_COPY = 26,
};

struct diagnostic_text {
  diagnostic_text* next;
  uint8_t kind;  // diagnostic_text_kind
  const void* value;
};

// The text that an item shows; null for a symbol without a name. Any other kind is an internal error.
const char* diagnostic_text_of(const diagnostic_text& item, const char* unit = REPORT_DIAGNOSTIC_UNIT);
// The name that a symbol item shows, or null; the symbol table sets it.
extern const char* (*diagnostic_symbol_name)(const void* symbol);

struct diagnostic_node {
  diagnostic_node* next;  // on its position's list
  uint32_t position_id;   // 0 without a position
  uint32_t message_index;
  diagnostic_text* texts;  // shared by the copies of the node on its position's and its line's list

  const message_entry& message() const { return message_table[message_index]; }
  const POSITION* position() const { return POSITION_By_Id(position_id); }
};

// Makes the node for a raised message, with the names that the user did not write taken out.
diagnostic_node make_diagnostic(int number, const POSITION* position, const char* text,
                                const char* unit = REPORT_DIAGNOSTIC_UNIT);

// The same message on the same line of the same file, unless both have a text and the texts differ. A held text of
// another kind than a copy is an internal error that names `recorder`, the operation that records the raised one.
bool is_duplicate(const diagnostic_node& held, const diagnostic_node& raised,
                  const char* recorder = "report/diagnostic: REPORT_Vector_Diag");

// Without a front end, diagnostics are kept by line number; with one, by index of its line table.
void REPORT_Diagnostic_Allocate_Lines(uint32_t count);
void REPORT_Diagnostic_Initialize(report_source source);
void REPORT_Diagnostic_Set_Line_Range(int first, int last);
void REPORT_Diagnostic_Routine_Begin(const report_routine& routine);

// Null without a front end, or outside its table.
const report_source_line* source_line_at(int index);

// In ascending message number.
const std::vector<diagnostic_node>& diagnostics_of_line(int line);

// Visits the current routine's diagnostics in output order; true when any call returned true.
bool for_each_line_diagnostic(const std::function<bool(const diagnostic_node&)>& visit);

// What the listing's driver needs from two of its sections.
void append_options_to_listing();
void forget_vector_list();
