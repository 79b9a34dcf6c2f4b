// What the back end tells the user about a routine: numbered diagnostics, and the loop tree of the vectorisation list.
//
// A module calls REPORT_Listing_Setup once; each routine then REPORT_Routine_Line_Range, any number of
// REPORT_Vector_Diag and REPORT_Diagnostic_Output; the module ends with REPORT_Diagnostic_Finalize. A front end drives
// report/listing.h instead.

#pragma once

#include <cstdint>

#include "option/options.h"
#include "report/messages.h"
#include "source_info/position.h"

struct loop_directive_set;

// With a line count of 0 no diagnostic is kept.
void REPORT_Listing_Setup(uint32_t line_count);

// A routine begins that covers these lines, both included. Forgets what was collected for the one before.
void REPORT_Routine_Line_Range(int first_line, int last_line);

// Raises a diagnostic; `text`, which is copied, follows the message. The names of run-time support routines and of
// generated variables are hidden from the user, which may change the number.
void REPORT_Vector_Diag(int number, POSITION* position, const char* text = nullptr);

// The scalar optimiser's per-statement notes are not shown.
inline void report_statement_diag(int /*number*/, const POSITION* /*position*/, const char* /*text*/ = nullptr) {}

// Ends the compilation as a restriction. A diagnostic that lets it go on is raised with REPORT_Vector_Diag.
[[noreturn]] void report_diagnostic_with_text(int number, const POSITION* position, const char* text);

// Writes the diagnostics of the current routine's lines to the information stream.
void REPORT_Diagnostic_Output();
void REPORT_Diagnostic_Finalize();

// Keeps a copy for the routine's CODE GENERATION LIST.
void REPORT_Set_Code_Generation_Message(const char* text);

// `write_ident` is the assembly writer's VOM_Ident(text).
template <typename WriteIdent>
void REPORT_Emit_Version_Ident(WriteIdent write_ident) {
  write_ident(program_is_cxx_compiler() ? "qxc++ " COMPILER_VERSION " (Build " COMPILER_BUILD_STAMP ")"
                                        : "qxc " COMPILER_VERSION " (Build " COMPILER_BUILD_STAMP ")");
}

// The vectorisation list mirrors the routine's loop tree. Without -report-vector there are no nodes, and all of these
// take a null node.
struct vector_list_node;

vector_list_node* REPORT_Vector_List_Root();  // null when the routine has one already
vector_list_node* REPORT_Vector_List_Add_Sibling(vector_list_node* node);
vector_list_node* REPORT_Vector_List_Add_Child(vector_list_node* node);
void REPORT_Vector_List_Set_Position(vector_list_node* node, const POSITION* position);
void REPORT_Vector_List_Diag(vector_list_node* node, int number, const POSITION* position, const char* text = nullptr);
void report_lopt_list_diag(vector_list_node* node, int number, const POSITION* position, const char* text = nullptr);

// Records the loop's result (vectorised, partially, or not) and the transformations noted in `directives`, if any.
void REPORT_Vector_List_Loop_Transforms(vector_list_node* node, int result, const loop_directive_set* directives);

// The readable form of a mangled name, with any "$..." suffix kept; any other name, null too, comes back as it is.
// The result is valid until the next call.
const char* CFEI_Demangle_Name(const char* name);
