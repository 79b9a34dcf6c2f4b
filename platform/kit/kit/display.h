// The IL as text, for debugging: every record of a region with its fields by name, one labelled line a field, on
// standard output. The program's own entries and fields are shown through the hooks that it fills.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kit/il.h"

namespace kit {

// A labelled line: the label, a colon and blanks up to column 25, then the value. A longer label gets a line of its
// own first.
void display_label(const char* label);
void display_flag(const char* label, bool value);
void display_true(const char* label);  // the label with TRUE: a mark that is set
void display_signed(const char* label, int64_t value);
void display_unsigned(const char* label, uint64_t value);
void display_hex(const char* label, uint64_t value);     // 0x%x
void display_text(const char* label, const char* text);  // a name from a table, or the entity's name
// Two lines, ".seq" and ".column" after the label; nothing for no position.
void display_position(const char* label, a_source_position position);
// "NULL", or "file-scope" / "func-scope", the kind's name, '@' and the address; named entities add ": " and the name.
void display_reference(const char* label, const void* entry, int kind);
// The reference alone, without label or newline.
void print_reference(const void* entry, int kind);

const char* entry_kind_name(int kind);                   // "variable", "orx-directive"; "last" for iek_last and above
const char* statement_kind_name(a_statement_kind kind);  // "while", "end_test_while"; "unknown" for any other
const char* pragma_kind_name(a_pragma_kind kind);        // "ivdep", "_ORX", "omp"

// One entry: a newline, its reference, a newline, then its fields.
void display_il_entry(void* entry, int kind);

// The header and the file scope's entries; the entries of one routine's region.
void kit_display_file_scope_il();
void kit_display_routine_region_il(int region);

// The source files of the translation unit, with their numbers and first sequence numbers.
void kit_dump_source_files(FILE* file);

// The program's additions. Each may be null.
struct a_display_hook_table {
  void (*entry)(void* entry, int kind);  // iek_orx_directive, iek_orx_clause, iek_omp_clause
  void (*pragma)(const a_pragma* pragma);
  void (*statement)(const a_statement* statement);
  void (*block)(const a_statement* block);
  void (*variable)(const a_variable* variable);
  // The program's entries that hang from the translation unit (its default directives) and from a pragma (its
  // clauses), so that the region's display shows them as entries of their own.
  void (*file_scope_entries)(void (*visit)(void* entry, int kind));
  void (*pragma_entries)(const a_pragma* pragma, void (*visit)(void* entry, int kind));
};
a_display_hook_table& display_hooks();

}  // namespace kit
