// Pragmas between the parser and the program: each `#pragma` line waits as a pending pragma until the parser sees the
// construct that follows it, and then binds to that construct, is processed at once, or is refused.
#pragma once

#include <cstdint>

#include "kit/il.h"

namespace kit {

// How a pragma kind binds.
enum a_pragma_binding_kind : uint8_t {
  pbk_none = 0,
  pbk_next_construct = 1,
  pbk_immediate = 2,
  pbk_immediate_in_scope = 3,
  pbk_end_of_scope = 4,
};

enum a_pragma_descriptor_flag : uint8_t {
  pdf_declaration_only = 0x01,
  pdf_statement_only = 0x02,
  pdf_create_il_entry_first = 0x08,
};

// The severity that an unbound pragma is reported with; pds_silent reports nothing.
constexpr uint8_t pds_silent = 3;

struct a_pragma_descriptor {
  a_pragma_kind kind;
  const char* name;  // the first word after `#pragma`: "_ORX", "omp", "ivdep"
  a_pragma_binding_kind binding_kind;
  uint8_t unbound_severity;
  uint8_t flags;  // a_pragma_descriptor_flag
};

// The descriptors of the pragma kinds that the program handles; null for a word that names none of them.
const a_pragma_descriptor* pragma_descriptor_for(const char* name);

constexpr uint8_t pending_kept_for_next_token = 0x08;

struct a_pending_pragma {
  const a_pragma_descriptor* descriptor;
  a_token* tokens;           // after the pragma's name, up to the end of its line
  a_source_position position;
  uint8_t status;            // pending_kept_for_next_token
  a_pragma* il_entry;        // once created
  a_pending_pragma* next;
};

// A new pragma entry of the kind, bound to nothing and in no list.
a_pragma* alloc_pragma(a_pragma_kind kind);
// Whether pragmas are bound to the statement: its list of them is not empty.
inline bool has_associated_pragma(const a_statement* statement) { return statement->pragmas != nullptr; }

// The pragma's IL entry, made once, attached to a statement (when given) or else to the current scope.
// In a scope that suppresses IL the entry is made but joins no list.
a_pragma* create_il_entry_for_pending_pragma(a_pending_pragma* pending, a_statement* statement);
// The entry of a pragma read at the next token, bound to the declaration it names (iek_routine, iek_variable); an
// entry made before is bound anew.
a_pragma* add_pragma_to_il(a_pending_pragma* pending, an_il_entry_kind entity_kind, void* entity);

// The pragmas met since the last construct, in source order; the parser appends to it.
a_pending_pragma*& pending_pragmas();
// The pragmas selected for the construct being parsed.
a_pending_pragma*& curr_construct_pragmas();

// The handlers of the program's pragma kinds, called with the pragma's IL entry once it is bound.
using a_pragma_handler = void (*)(a_pragma* pragma);
// A pragma that is processed at the next token instead of binding (`_ORX intrinsic`, `omp threadprivate`) has no IL
// entry yet.
using a_next_token_pragma_handler = void (*)(a_pending_pragma* pending);
struct a_pragma_handler_table {
  a_pragma_handler orx;    // pk_orx
  a_pragma_handler omp;    // pk_omp
  a_pragma_handler ivdep;  // pk_ivdep
  a_next_token_pragma_handler orx_next_token;
  a_next_token_pragma_handler omp_next_token;
};
a_pragma_handler_table& pragma_handlers();

}  // namespace kit

// The kit's pragma routines, with the program's changes; called by the parser at these points:
// - select_curr_construct_pragmas: when it starts a declaration or statement, to move the pending pragmas that bind
//   to it to its list;
// - process_curr_token_pragmas: when pragmas are still pending at a token that starts no construct;
// - cannot_bind_to_curr_construct: when the construct's list holds pragmas that the construct cannot take; with the
//   statement when the construct is an empty statement `;`.
void select_curr_construct_pragmas();
void process_curr_token_pragmas();
void cannot_bind_to_curr_construct(kit::a_statement* empty_statement = nullptr);
