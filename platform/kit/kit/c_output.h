// The translation unit written back as C source that a C compiler accepts: its types, variables and routines in the
// lowered form that the back end reads. The program adds its pragmas, its loop directives and the names of builtins
// through hooks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "kit/il.h"

namespace kit {

// Where the generator stands.
struct a_c_output_state {
  FILE* file = nullptr;
  int column = 0;           // every character written counts; 0 at the start of a line
  int indentation = 0;      // of statements
  int directive_lines = 0;  // while non-zero the generator never breaks a line by itself
};
a_c_output_state& c_output_state();

// A text that would carry the line past this column starts a new line first.
constexpr int c_output_line_limit = 300;

void c_output_text(const std::string& text);
void c_output_raw(const std::string& text);  // without a line break of the generator's own
void c_output_newline();
bool c_output_would_overflow(size_t length);

// The output file's suffix (".opt.c"), and a name that takes precedence over the one made from the source's.
std::string& c_output_suffix();
std::string& c_output_file_name();
// The primary source's name without folders, its last '.' and what follows replaced by the suffix.
std::string c_output_file_name_for(const char* source_name, const std::string& suffix);

// The name under which the generator writes an unnamed or a shadowed entity.
std::string c_output_variable_name(const a_variable* variable);
// A constant as a C expression of its type.
void c_output_constant(const a_constant* constant);
void c_output_expression(const an_expr_node* expression);

struct a_c_output_hook_table {
  void (*banner)();                                       // after the generator's header comments
  const char* (*routine_name)(const a_routine* routine);  // null: the routine's own name
  bool (*pragma)(const a_pragma* pragma);                 // true when the hook wrote it
  void (*statement)(const a_statement* statement);        // before expression statements, loops and blocks
  void (*scope_variables)(const a_scope* scope);          // after each dump of a scope's variables
  void (*write_string_chars)(FILE* file, const char* bytes, uint64_t length);  // the escaped bytes of a literal
  void (*file_error)(const char* text);                                        // ends the compilation
};
a_c_output_hook_table& c_output_hooks();

// Writes the translation unit to the file named by c_output_file_name(), or else from the primary source's name and
// the suffix; to standard output when the source is "-". Stops with a file error when it cannot write.
void kit_generate_c_output();
// The same to an open file, for a unit's header.
void generate_C_output_file(FILE* file, const an_il_header& header);

}  // namespace kit
