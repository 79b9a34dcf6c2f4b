// What the front end offers the code that runs inside and beside it: IL memory, walks, type queries, lookup,
// sources, tokens and diagnostics.

#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "kit/il.h"

namespace kit {

// ---------------------------------------------------------------------------------------------------------------
// IL memory. Entries come zeroed from the current region and are never freed one by one.

constexpr int file_scope_region = 1;

void* il_allocate(size_t size);
template <typename T>
T* il_new() {
  return new (il_allocate(sizeof(T))) T();
}
const char* il_string(const char* text);  // a copy in the current region

// Makes a region current: the file scope's (file_scope_region) or a routine's (its scope's number).
void switch_il_region(int region);
int current_il_region();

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
// scopes, pragmas.
using an_entry_callback = void (*)(void* entry, an_il_entry_kind kind);
void walk_file_scope_il(an_entry_callback callback);
void walk_routine_scope_il(int region, an_entry_callback callback);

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
};

struct a_symbol {
  a_symbol_kind kind;
  union {
    a_variable* variable;
    a_routine* routine;
    a_type* type;
    a_constant* constant;
  };
};

// The entity that `name` denotes at the current scope (pragma parsing) or at `scope`.
a_symbol lookup_identifier(const char* name);
a_symbol lookup_identifier_in_scope(const char* name, a_scope* scope);
// The scope at which the pragma being parsed stands.
a_scope* current_scope();

// ---------------------------------------------------------------------------------------------------------------
// Sources

a_source_file* source_file_for_seq(uint32_t seq);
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

void begin_rescan_of_pragma_tokens(a_pragma* pragma);
// Ends the replay. Unless `quietly`, leftover tokens are error 14 "extra text after expected end of preprocessing
// directive".
void end_rescan_of_pragma_tokens(bool quietly);
void get_token();
void unget_token();
// The current token's identifier text; null when it is not an identifier.
const char* il_string_for_curr_token();
bool curr_token_is(const char* punctuator);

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
int error_count();

// Stops the compilation: an internal error of the named function.
[[noreturn]] void kit_assertion_failed(const char* path, int line, const char* function);

}  // namespace kit
