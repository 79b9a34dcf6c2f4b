// What the front end offers the code that runs inside and beside it: IL memory, walks, type queries, lookup,
// sources, tokens and diagnostics.

#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "kit/il.h"

namespace kit {

// ---------------------------------------------------------------------------------------------------------------
// IL memory. Entries come zeroed from the current region and are never freed one by one.

constexpr int file_scope_region = 1;

void* il_allocate(size_t size);
// The same, and the entry is reported with `kind` by the walks of its region.
void* il_allocate_entry(size_t size, an_il_entry_kind kind);

// The kind under which the walks report a record made by il_new; iek_none for records they do not report.
template <typename T>
inline constexpr an_il_entry_kind il_entry_kind = iek_none;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_source_file> = iek_source_file;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_constant> = iek_constant;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_param_type> = iek_param_type;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_routine_type_supplement> = iek_routine_type_supplement;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_type> = iek_type;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_variable> = iek_variable;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_field> = iek_field;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_routine> = iek_routine;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_label> = iek_label;
template <> inline constexpr an_il_entry_kind il_entry_kind<an_expr_node> = iek_expr_node;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_switch_case_entry> = iek_switch_case_entry;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_switch_stmt_entry> = iek_switch_info;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_statement> = iek_statement;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_dynamic_init> = iek_dynamic_init;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_scope> = iek_scope;
template <> inline constexpr an_il_entry_kind il_entry_kind<a_pragma> = iek_pragma;
template <> inline constexpr an_il_entry_kind il_entry_kind<an_asm_entry> = iek_asm_entry;

template <typename T>
T* il_new() {
  return new (il_allocate_entry(sizeof(T), il_entry_kind<T>)) T();
}
const char* il_string(const char* text);  // a copy in the current region
// Entries of the current region that the program makes itself: a routine, a type of the kind (a routine type with its
// supplement), a parameter type.
a_routine* alloc_routine();
a_type* alloc_type(a_type_kind kind);
a_param_type* alloc_param_type();

// Makes a region current: the file scope's (file_scope_region) or a routine's (its scope's number).
void switch_il_region(int region);
int current_il_region();
// Gives a routine's function scope the next region number and enters it in il_header().region_scopes.
int new_il_region(a_scope* scope);

// Empties the IL, the sources, the diagnostics' count and the token state, and makes a new file scope, current in
// the file scope's region; then runs the program's hook (its default loop directives). Called before a translation
// unit is parsed.
void begin_translation_unit();
using a_translation_unit_hook = void (*)();
void set_translation_unit_hook(a_translation_unit_hook hook);

// ---------------------------------------------------------------------------------------------------------------
// Walks

using a_statement_callback = void (*)(a_statement*);
using an_expr_callback = void (*)(an_expr_node*);
using a_type_callback = void (*)(a_type*);

struct an_il_walk_control {
  a_statement_callback statement_callback;
  an_expr_callback expr_callback;
  a_type_callback type_callback;
  bool stop;                 // set by a callback to end the walk
  bool walk_nested_statements;  // statement expressions, the bodies of compound statements
};

void il_walk_control_clear(an_il_walk_control* control);
// Pre-order: the node's callback, then its parts.
void traverse_statement(a_statement* statement, an_il_walk_control* control);
void traverse_expr(an_expr_node* expr, an_il_walk_control* control);

// Calls `callback` for every entry of a region with its kind: types, variables, fields, routines, labels, constants,
// scopes, pragmas. Every further hook may be null: `filter` chooses the entries that `callback` and `after` see,
// `after` follows `callback` on each, and `on_begin` and `on_end` frame the walk with the region's number. Entries that
// a hook makes during the walk are visited too when `flags` holds `walk_new_entries`.
using an_entry_callback = void (*)(void* entry, an_il_entry_kind kind);
using an_entry_filter = bool (*)(void* entry, an_il_entry_kind kind);
using a_region_callback = void (*)(int region);
enum a_walk_flag : int { walk_new_entries = 1 };
void walk_file_scope_il(an_entry_callback callback, an_entry_filter filter, an_entry_callback after,
                        a_region_callback on_begin, a_region_callback on_end, int flags);
void walk_routine_scope_il(int region, an_entry_callback callback, an_entry_filter filter, an_entry_callback after,
                           a_region_callback on_begin, a_region_callback on_end, int flags);

a_scope* scope_for_routine(const a_routine* routine);

// The function scope of the routine whose IL the back end is given now; the driving step sets it before each one.
a_scope* current_routine_scope();
void set_current_routine_scope(a_scope* scope);

// The pragmas of a statement, one after another: null for the first, then the previous one; null at the end.
a_pragma* find_assoc_pragma(const a_statement* statement, const a_pragma* previous);

// ---------------------------------------------------------------------------------------------------------------
// Types

a_type* skip_typedefs(a_type* type);
const a_type* skip_typedefs(const a_type* type);
a_type* type_pointed_to(a_type* type);
a_type* array_element_type(a_type* type);
a_type* innermost_array_element_type(a_type* type);
uint32_t num_vector_elements(a_type* type);
int type_qualifiers_through_typedefs(const a_type* type);  // tq_const | tq_volatile
bool type_is_volatile(const a_type* type);
bool is_vla_type(const a_type* type);
bool is_integral_type(const a_type* type);
bool is_arithmetic_type(const a_type* type);
bool is_class_struct_union_type(const a_type* type);
bool is_pointer_type(const a_type* type);

// Flags: 0 compares exactly; ftk_ignore_qualifiers ignores top-level and element qualifiers.
constexpr unsigned ftk_ignore_qualifiers = 0x20;
bool f_identical_types(const a_type* a, const a_type* b, unsigned flags);

a_type* integer_type_of_kind(int int_kind);  // ik_*
a_type* float_type_of_kind(int float_kind);  // fk_*
a_type* void_type();
a_type* make_pointer_type(a_type* to);
bool plain_char_is_signed();
bool integer_kind_is_signed(int int_kind);
// The front end's usual arithmetic conversions, and the type of a pointer difference (long).
a_type* usual_arithmetic_conversion_type(a_type* a, a_type* b);
a_type* ptrdiff_type();

// The type's text as the front end prints it ("unsigned int", "struct s *"), appended through `append`.
using a_text_appender = void (*)(const char* text);
void form_type_text(const a_type* type, a_text_appender append);
void form_constant_text(const a_constant* constant, a_text_appender append);

// ---------------------------------------------------------------------------------------------------------------
// Constants

uint64_t bytes_to_target_integer(const unsigned char* bytes, int count);
bool float_value_is_nan(FloatValue value, int float_kind);
bool float_value_is_not_finite(FloatValue value, int float_kind);
bool float_value_is_negative(FloatValue value, int float_kind);
FloatValue float_value_to_quad(int float_kind, FloatValue value);

// ---------------------------------------------------------------------------------------------------------------
// Lookup

enum a_symbol_kind : uint8_t {
  sk_none = 0,
  sk_variable = 1,
  sk_routine = 2,
  sk_type = 3,
  sk_constant = 4,  // an enumerator
  sk_field = 5,
  sk_namespace = 6,  // C++
};

struct a_symbol {
  a_symbol_kind kind;
  union {
    a_variable* variable;
    a_routine* routine;
    a_type* type;
    a_constant* constant;
    a_namespace* nspace;
  };
};

// The entity that `name` denotes at the current scope (pragma parsing) or at `scope`.
a_symbol lookup_identifier(const char* name);
a_symbol lookup_identifier_in_scope(const char* name, a_scope* scope);
// C++: `name` as a member of the namespace (ns::name), through an alias to the namespace it names; its enclosing
// scopes are not searched.
a_symbol lookup_identifier_in_namespace(const char* name, a_namespace* nspace);
// The scope at which the pragma being parsed stands. The parser sets it before it hands a pragma over, and a pragma
// processor may set it for a lookup of its own; lookups search it and then its parents.
a_scope* current_scope();
void set_current_scope(a_scope* scope);

// ---------------------------------------------------------------------------------------------------------------
// Sources

// What the parser records as it reads: each file once, in order of first inclusion (the first is the primary file),
// and each stretch of consecutive lines of one file that it reads without a break, which take the next sequence
// numbers. Answers the sequence number of the stretch's first line.
a_source_file* add_source_file(const char* file_name, const char* full_name, bool from_system_include_dir);
// Keeps a copy of the file's text with it.
void set_source_text(a_source_file* file, const char* text, size_t size);
uint32_t add_source_lines(a_source_file* file, uint32_t first_line, uint32_t line_count);

// Null and line 0 for a sequence number that no stretch holds.
a_source_file* source_file_for_seq(uint32_t seq);
// `path` as an absolute name without `.`, `..` or doubled separators; a relative path starts at `directory`.
std::string normalize_dir_name(const char* path, const std::string& directory);
// The identifier of the translation unit: its primary file's name without folders, made fit for a symbol.
const char* make_module_id();
void conv_seq_to_file_and_line(uint32_t seq, a_source_file** file, uint32_t* line);

// ---------------------------------------------------------------------------------------------------------------
// Tokens of a pragma

// The current token; it is process-wide while a pragma is replayed.
struct a_current_token {
  a_token_kind kind;
  const char* text;
  a_source_position position;
  uint64_t integer_value;
};
const a_current_token& curr_token();

// Replays begin inside one another; each end returns to the replay that was active before.
void begin_rescan_of_pragma_tokens(a_pragma* pragma);
// The same over tokens that have no pragma entry yet (a pending pragma's); the end of the line is at `end`.
void begin_rescan_of_tokens(a_token* tokens, a_source_position end);
// Ends the replay. Unless `quietly`, leftover tokens are error 14 "extra text after expected end of preprocessing
// directive".
void end_rescan_of_pragma_tokens(bool quietly);
// After the last token the current token is the end of the pragma, and stays so.
void get_token();
// Makes the previous token current again, so that the next get_token returns the one that was current.
void unget_token();
// The token after the current one, without moving; the end of the pragma after the last.
const a_token* next_token_full();
// A place in the replay to come back to.
int token_replay_mark();
void rewind_token_replay(int mark);
// The current token's identifier text; null when it is not an identifier.
const char* il_string_for_curr_token();
bool curr_token_is(const char* punctuator);
// The position just after the token that get_token last passed over.
a_source_position prev_token_end();

// ---------------------------------------------------------------------------------------------------------------
// Expression scanning

// One level of expression scanning: a full expression is scanned inside a context, and ended once.
struct an_expression_context {
  bool errors_allowed;         // whether a missing expression is reported here
  bool full_expression_ended;
};
struct an_expression_stack {
  std::vector<an_expression_context> contexts;  // the innermost last
  a_source_position end_of_last_expression;     // just after the last full expression scanned
};
// A scan that starts afresh inside another (a pragma's expression in the middle of a statement) saves the state,
// scans with an empty one and puts the saved state back.
an_expression_stack save_and_clear_expression_stack();
void restore_expression_stack(const an_expression_stack& saved);
void push_expression_context(bool expression_errors_allowed);
void pop_expression_context();
// True outside every context.
bool expression_errors_allowed();
// Ends the full expression of the innermost context.
void end_of_full_expression(an_expr_node* expression);
a_source_position end_of_last_expression();
void set_end_of_last_expression(a_source_position position);

// ---------------------------------------------------------------------------------------------------------------
// Diagnostics

enum a_diag_severity : uint8_t {
  es_remark = 4,
  es_warning = 5,
  es_error = 7,
  es_catastrophe = 8,
};

// A row of a message table. The kit has its own; the program adds its messages (numbers 3134 and up) at start-up.
struct a_message {
  int number;
  const char* tag;   // the name by which the code refers to it
  const char* text;  // may hold "%sq", "%s" or "%d"
};
void register_messages(const a_message* rows, size_t count);
const a_message* find_message(int number);

// A numbered message of the kit's table at `position`; `argument` replaces "%sq" (shown quoted), "%s" or "%d".
void pos_diagnostic(a_diag_severity severity, int number, a_source_position position, const char* argument = nullptr);
// The same at the current token.
void diagnostic(a_diag_severity severity, int number, const char* argument = nullptr);
int error_count();  // of severity es_error and above, since the translation unit began
// Messages of a lower severity are dropped, neither shown nor counted; returns the severity that was in force.
a_diag_severity set_lowest_shown_severity(a_diag_severity severity);

// The front end's own tracing: above level 0 its parts say more of what they do, on the debug output.
struct a_debug_state {
  int level = 0;
  FILE* output = stderr;
};
a_debug_state& debug_state();

// How a compilation that cannot go on ends. The program installs a handler that leaves through its recovery point;
// without one, or should it return, the process exits with status 1.
enum class CompilationEnd : uint8_t {
  errors,          // the front end gives up after errors
  out_of_memory,   // message 4
  internal_error,  // kit_assertion_failed
};
using a_compilation_end_handler = void (*)(CompilationEnd reason);
void set_compilation_end_handler(a_compilation_end_handler handler);
[[noreturn]] void end_compilation(CompilationEnd reason);

// Stops the compilation: an internal error of the named function.
[[noreturn]] void kit_assertion_failed(const char* path, int line, const char* function);
// Stops the compilation: an internal error that the message describes, usually after dump_expression has shown what
// it is about.
[[noreturn]] void kit_internal_error(const char* message);
// Shows an expression on the error stream, one node a line, each operand indented under its operation.
void dump_expression(const an_expr_node* expr);
// An operation node as the lowering leaves it: it has a type and its first operand.
void check_operation_node_consistency(const an_expr_node* expr);

}  // namespace kit
