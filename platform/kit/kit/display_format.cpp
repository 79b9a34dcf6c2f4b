// The line format of the IL display, and the names of the kinds that it prints.

#include <cstring>
#include <unordered_set>

#include "kit/display.h"
#include "kit/display_internal.h"

namespace kit {
namespace {

// Lays out the lines of the IL display on standard output and turns kind values into names. The
// functions that print a labelled value start with display_label(), which pads to a common column,
// and then write the value and end the line. print_reference() depends on the set in
// display_context(), which must be filled beforehand for its prefixes to be right.
constexpr int value_column = 25;
// Counts the label with its colon and leaves at least two blanks before the value. A label of 22
// characters makes 23 with the colon and still fits; one of 23 does not.
constexpr int longest_inline_label = value_column - 2;

struct entry_kind_row {
  int kind;
  const char* name;
};

// Rows are found by comparing kind, not by position, so their order is free and gaps between the
// values do no harm.
constexpr entry_kind_row entry_kind_rows[] = {
    {iek_none, "none"},
    {iek_source_file, "source-file"},
    {iek_constant, "constant"},
    {iek_param_type, "param-type"},
    {iek_routine_type_supplement, "routine-type-supplement"},
    {iek_type, "type"},
    {iek_variable, "variable"},
    {iek_field, "field"},
    {iek_exception_specification, "exception-specification"},
    {iek_param_type_list, "param-type-list"},
    {iek_routine, "routine"},
    {iek_label, "label"},
    {iek_expr_node, "expr-node"},
    {iek_switch_case_entry, "switch-case-entry"},
    {iek_switch_info, "switch-info"},
    {iek_statement, "statement"},
    {iek_dynamic_init, "dynamic-init"},
    {iek_scope, "scope"},
    {iek_pragma, "pragma"},
    {iek_asm_entry, "asm-entry"},
    {iek_local_static_variable_init, "local-static-variable-init"},
    {iek_orphaned_scope_list, "orphaned-scope-list"},
    {iek_il_entity_list_entry, "il-entity-list-entry"},
    {iek_orx_directive, "orx-directive"},
    {iek_orx_clause, "orx-clause"},
    {iek_omp_clause, "omp-clause"},
};

// The pointer is cast to its real type before name is read, so kind must match the entry. Kinds
// not listed, constants among them, give null and their references show no name.
const char* entity_name(const void* entry, int kind) {
  switch (kind) {
    case iek_type: return static_cast<const a_type*>(entry)->name;
    case iek_variable: return static_cast<const a_variable*>(entry)->name;
    case iek_field: return static_cast<const a_field*>(entry)->name;
    case iek_routine: return static_cast<const a_routine*>(entry)->name;
    case iek_label: return static_cast<const a_label*>(entry)->name;
    default: return nullptr;
  }
}

}  // namespace

// The state is created on first use, and every caller shares the same one.
display_state& display_context() {
  static display_state state;
  return state;
}

// The label "kind" takes 5 characters with its colon and gets 20 blanks.
// "unmangled_name_or_mangled_encoding" takes 35, so the line is broken and 25 blanks start the
// next one. No newline follows; the caller ends the line.
void display_label(const char* label) {
  const int width = int(strlen(label)) + 1;
  printf("%s:", label);
  if (width > longest_inline_label)
    printf("\n%*s", value_column, "");
  else
    printf("%*s", value_column - width, "");
}

void display_flag(const char* label, bool value) {
  display_label(label);
  puts(value ? "TRUE" : "FALSE");
}

void display_true(const char* label) { display_flag(label, true); }

void display_signed(const char* label, int64_t value) {
  display_label(label);
  printf("%ld\n", long(value));
}

void display_unsigned(const char* label, uint64_t value) {
  display_label(label);
  printf("%lu\n", static_cast<unsigned long>(value));
}

void display_hex(const char* label, uint64_t value) {
  display_label(label);
  printf("0x%lx\n", static_cast<unsigned long>(value));
}

// Null text prints as an empty value, so the line still appears.
void display_text(const char* label, const char* text) {
  display_label(label);
  puts(text ? text : "");
}

void display_position(const char* label, a_source_position position) {
  if (position.seq == 0) return;
  const std::string base = label;
  display_unsigned((base + ".seq").c_str(), position.seq);
  display_unsigned((base + ".column").c_str(), position.column);
}

void print_reference(const void* entry, int kind) {
  if (!entry) {
    fputs("NULL", stdout);
    return;
  }
  // An address that is not in the set counts as func-scope, which is also what everything would
  // show if the set had not been filled.
  const bool file_scope = display_context().file_scope_entries.count(entry) != 0;
  printf("%s %s@%lx", file_scope ? "file-scope" : "func-scope", entry_kind_name(kind),
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(entry)));
  if (const char* name = entity_name(entry, kind)) printf(": %s", name);
}

void display_reference(const char* label, const void* entry, int kind) {
  display_label(label);
  print_reference(entry, kind);
  putchar('\n');
}

const char* entry_kind_name(int kind) {
  // Values from iek_last upwards give "last"; a smaller value without a row falls through the loop
  // to "unused".
  if (kind >= iek_last) return "last";
  for (const entry_kind_row& row : entry_kind_rows)
    if (row.kind == kind) return row.name;
  return "unused";
}

const char* statement_kind_name(a_statement_kind kind) {
  switch (kind) {
    case stmk_expr: return "expr";
    case stmk_if: return "if";
    case stmk_while: return "while";
    case stmk_goto: return "goto";
    case stmk_label: return "label";
    case stmk_return: return "return";
    case stmk_block: return "block";
    case stmk_end_test_while: return "end_test_while";
    case stmk_for: return "for";
    case stmk_switch_case: return "switch_case";
    case stmk_switch: return "switch";
    case stmk_init: return "init";
    case stmk_asm: return "asm";
    case stmk_decl: return "decl";
    case stmk_set_vla_size: return "set_vla_size";
    case stmk_vla_decl: return "vla_decl";
    case stmk_assigned_goto: return "assigned_goto";
    case stmk_empty: return "empty";
    case stmk_stmt_expr_result: return "stmt_expr_result";
  }
  // Reached for the kinds that have no case, such as stmk_coroutine and stmk_try_block.
  return "unknown";
}

const char* pragma_kind_name(a_pragma_kind kind) {
  switch (kind) {
    case pk_unknown: return "unknown";
    case pk_ivdep: return "ivdep";
    case pk_orx: return "_ORX";
    case pk_omp: return "omp";
  }
  return "unknown";
}

// Static storage starts out zeroed, so each hook is null until the program fills it through this
// reference. Callers therefore test a hook before calling it.
a_display_hook_table& display_hooks() {
  static a_display_hook_table hooks;
  return hooks;
}

}  // namespace kit
