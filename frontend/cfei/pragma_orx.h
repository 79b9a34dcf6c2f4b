// The `#pragma _ORX` directives: their table, the records that a parsed directive leaves behind its IL pragma entry,
// and the parser that the pragma routing calls.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "kit/pragmas.h"

// How the parser reads what follows the keyword.
enum orx_syntax : uint8_t {
  SYNTAX_PLAIN,                // the keyword alone
  SYNTAX_INTEGER_ARGUMENT,     // "(" integer constant ")"
  SYNTAX_VARIABLE_ARGUMENT,    // "(" variable ")"
  SYNTAX_EXPRESSION_ARGUMENT,  // "(" expression ")"
  SYNTAX_CONCURRENT,           // an optional schedule clause
  SYNTAX_PARALLEL_FOR,         // private and schedule clauses
  SYNTAX_INTRINSIC,            // the name of a routine
  SYNTAX_OPTIONS,              // anything, and nothing is recorded
  SYNTAX_REJECTED,             // reported as unrecognised
};

// What a directive governs.
enum orx_binding : uint8_t {
  BIND_NONE = 0,
  BIND_STATEMENT = 1,
  BIND_LOOP = 2,
  BIND_BLOCK = 3,
  BIND_STATEMENT_OR_LOOP = 4,
  BIND_ROUTINE = 5,
};

// Which loops of a block that the user wrote a loop directive reaches.
enum orx_block_scope : uint8_t {
  BLOCK_NONE = 0,
  BLOCK_EVERY_LOOP = 3,
  BLOCK_OUTERMOST = 4,
  BLOCK_INNERMOST = 5,
};

enum orx_directive_kind : uint16_t {
#define ORX_DIRECTIVE(id, keyword, syntax, binding, block_scope, parallel, effect) orx_##id,
#include "cfei/orx_directives.def"
  orx_directive_count
};

struct orx_directive_info {
  const char* keyword;
  orx_syntax syntax;
  orx_binding binding;
  orx_block_scope block_scope;
  bool needs_parallel;  // ignored without automatic parallelisation
};
const orx_directive_info& orx_directive(int kind);

enum orx_clause_kind : int32_t {
  orxc_none,
  orxc_concurrent,
  orxc_complete,
  orxc_for,
  orxc_private,
  orxc_schedule,
  orxc_shared,
  orxc_vector,
  orxc_last
};
extern const char* const orx_clause_names[orxc_last + 1];

// The numbering of the OpenMP schedule kinds.
enum orx_schedule_kind : uint8_t {
  orx_schedule_static = 0,
  orx_schedule_dynamic = 1,
  orx_schedule_runtime = 4,
};

struct orx_clause {
  orx_clause* next;
  orx_clause_kind kind;
  kit::a_source_position position;  // of the clause's keyword; none for the clause of the options
  kit::an_expr_node* variables;     // private: the list, chained through the expressions' `next`
  orx_schedule_kind schedule_kind;  // schedule
  kit::an_expr_node* chunk_size;    // schedule; null without one
};

// Behind the IL entry of a `#pragma _ORX` or ivdep pragma; the entry's `directive_kind` is the directive.
struct orx_pragma_data {
  kit::an_expr_node* expr;  // the argument
  orx_clause* clauses;
};

// A cell of the variable lists of a loop's record (retain, gather_combine); an emptied cell has kind iek_none.
struct orx_variable_cell {
  orx_variable_cell* next;
  kit::an_il_entry_kind kind;  // iek_variable
  kit::a_variable* variable;
};

// The record behind an `_ORX` or ivdep entry, made on first use in the current region.
orx_pragma_data* orx_data(kit::a_pragma* pragma);
// The argument of a directive, and its first clause; null for an entry without them.
kit::an_expr_node* orx_expression(const kit::a_pragma* pragma);
orx_clause* orx_clauses(const kit::a_pragma* pragma);

orx_clause* alloc_orx_clause();
orx_clause* new_orx_clause(orx_clause_kind kind, kit::a_source_position position);
// The schedule clause that the options give loops; null when they give none.
orx_clause* make_schedule_directive_clause(bool dynamic, bool runtime, bool is_static, int chunk_size);

// The pragma handlers: a pragma bound to a construct, one processed at the next token, and the plain ivdep pragma.
void process_orx_pragma(kit::a_pragma* pragma);
void process_orx_pragma_next_token(kit::a_pending_pragma* pending);
void process_ivdep(kit::a_pragma* pragma);

// Token questions while a pragma is rescanned.
const char* pragma_identifier_text();
const char* next_pragma_identifier_text();
bool compare_pragma_names(const char* a, const char* b);  // true when they differ or either is missing
int expect_pragma_lparen();
int expect_pragma_rparen();
int expect_end_of_pragma();  // 0 at the end of the line
// Expressions up to ")" or the end of the line, chained through their `next`.
kit::an_expr_node* scan_pragma_expression_list();

void report_orx_clause_error(const char* word);
