// Reads a `#pragma _ORX` line again from its saved tokens and records the directive in the pragma's IL entry. Loop
// records are not touched here: the directives reach them after the parse, when they are attached.

#include "cfei/pragma_orx.h"
#include "cfei/pragma_routing.h"

#include <cstring>
#include <string>

#include "cfei/messages.h"
#include "cfei/pragma_expression.h"
#include "intrin/builtin.h"
#include "kit/operations.h"
#include "option/settings.h"

using namespace kit;

namespace {

#define ORX_DIRECTIVE(id, keyword, syntax, binding, block_scope, parallel, effect) \
  {keyword, SYNTAX_##syntax, binding, block_scope, PARALLEL_##parallel},
// The macro pastes the `parallel` column of the .def file onto `PARALLEL_`, so these two constants
// give the words SERIAL and NEEDS_PARALLEL their truth values.
constexpr bool PARALLEL_SERIAL = false;
constexpr bool PARALLEL_NEEDS_PARALLEL = true;
// The kind of a directive is the index of its row: lookup_orx_directive returns that index and
// orx_directive uses it directly. The rows therefore have to keep the order of the kind constants,
// and orx_none needs a row too, because scan_orx_directive indexes the table with it.
const orx_directive_info directives[] = {
#include "cfei/orx_directives.def"
};

// Ties the rescan to a scope: the destructor ends it on whichever path the parser returns.
struct rescan {
  explicit rescan(a_pragma* pragma) { begin_rescan_of_pragma_tokens(pragma); }
  ~rescan() { end_rescan_of_pragma_tokens(true); }
};

// Steps over the punctuator; 0 after reporting that it is missing.
int expect_punctuator(const char* punctuator, int missing) {
  if (!curr_token_is(punctuator)) {
    diagnostic(es_error, missing);
    return 0;
  }
  get_token();
  return 1;
}

bool at_end_of_pragma() { return curr_token().kind == tok_end_of_pragma; }

// compare_pragma_names is true for names that differ, hence the negation. A token without
// identifier text matches no word.
bool word_is(const char* word) { return !compare_pragma_names(pragma_identifier_text(), word); }

// The keyword of the line; "parallel" only introduces "parallel for" or the word after it.
int lookup_orx_directive() {
  const char* word = pragma_identifier_text();
  if (!word) return orx_none;
  if (!compare_pragma_names(word, "parallel")) {
    word = next_pragma_identifier_text();
    // For `parallel for` the current token is now `for`, and the parser steps over that one. Any
    // other word is looked up in the table in place of `parallel`; if none follows, the text is
    // null and no row matches.
    if (!compare_pragma_names(word, "for")) return orx_parallel_for;
  }
  for (int kind = 0; kind < orx_directive_count; ++kind)
    if (!compare_pragma_names(word, directives[kind].keyword)) return kind;
  return orx_none;
}

// A parser that fails leaves the pragma without effect; what it made stays allocated.
void fail(a_pragma* pragma) {
  pragma->directive_kind = orx_none;
  orx_data(pragma)->expr = nullptr;
  orx_data(pragma)->clauses = nullptr;
}

void scan_orx_simple_directive(a_pragma* pragma, int kind) {
  pragma->directive_kind = kind;
  get_token();
  // expect_end_of_pragma returns nonzero for failure, while the parenthesis helpers return nonzero
  // for success. The tests on them are therefore negated the opposite way.
  if (expect_end_of_pragma()) fail(pragma);
}

// Marks the variable that a vreg or pvreg directive names; false when it already has the other mark.
bool mark_register_variable(an_expr_node* argument, int kind) {
  // Only a plain variable can carry a mark; any other expression is accepted without one.
  if (argument->kind != enk_variable) return true;
  a_variable* variable = argument->variable;
  if (kind == orx_vreg) {
    variable->vreg = true;
    if (!variable->pvreg) return true;
    diagnostic(es_error, msg_already_specified_by_pvreg, variable->name);
  } else {
    variable->pvreg = true;
    if (!variable->vreg) return true;
    diagnostic(es_error, msg_already_specified_by_vreg, variable->name);
  }
  return false;
}

bool scan_orx_argument_directive(a_pragma* pragma, int kind) {
  pragma->directive_kind = kind;
  get_token();
  if (!expect_pragma_lparen()) return false;
  an_expr_node* argument = scan_expression_in_pragma();
  if (argument->kind == enk_error) return false;
  uint64_t value;
  switch (directives[kind].syntax) {
    case SYNTAX_INTEGER_ARGUMENT:
      // A constant that is not an integer would have no count to give the loop.
      if (!integer_constant_value(argument, &value)) {
        pos_diagnostic(es_warning, msg_exp_integer_constant, argument->position);
        return false;
      }
      break;
    case SYNTAX_VARIABLE_ARGUMENT:
      if ((kind == orx_vreg || kind == orx_pvreg) && !mark_register_variable(argument, kind)) return false;
      break;
    default: break;
  }
  if (!expect_pragma_rparen()) return false;
  orx_data(pragma)->expr = argument;
  return !expect_end_of_pragma();
}

orx_clause* scan_orx_schedule_clause() {
  // The clause is placed at its keyword, so the position has to be saved before the token moves
  // on.
  const a_source_position position = curr_token().position;
  get_token();
  if (!expect_pragma_lparen()) return nullptr;
  const char* word = pragma_identifier_text();
  if (!word) {
    diagnostic(es_warning, msg_exp_identifier);
    return nullptr;
  }
  orx_schedule_kind kind;
  if (!compare_pragma_names(word, "dynamic")) {
    kind = orx_schedule_dynamic;
  } else if (!compare_pragma_names(word, "runtime")) {
    kind = orx_schedule_runtime;
  } else if (!compare_pragma_names(word, "static")) {
    kind = orx_schedule_static;
  } else {
    diagnostic(es_warning, msg_exp_schedule_kind);
    return nullptr;
  }
  get_token();
  // Stays null for `schedule(dynamic)`; for `schedule(dynamic, 4)` it is the expression 4. The
  // chunk has to be of integral type but need not be constant.
  an_expr_node* chunk = nullptr;
  if (curr_token_is(",")) {
    get_token();
    chunk = scan_expression_in_pragma();
    if (chunk->kind == enk_error) return nullptr;
    if (!is_integral_type(chunk->type)) {
      pos_diagnostic(es_error, msg_expr_not_integral, chunk->position);
      return nullptr;
    }
  }
  if (!expect_pragma_rparen()) return nullptr;
  // Made only after the closing parenthesis has been found, so an error on the way leaves no
  // half-filled clause.
  orx_clause* clause = new_orx_clause(orxc_schedule, position);
  clause->schedule_kind = kind;
  clause->chunk_size = chunk;
  return clause;
}

orx_clause* scan_orx_private_clause() {
  const a_source_position position = curr_token().position;
  get_token();
  if (!expect_pragma_lparen()) return nullptr;
  an_expr_node* list = scan_pragma_expression_list();
  // An empty list, as in `private()`, comes back as null and is refused like one that could not be
  // read.
  if (!list || list->kind == enk_error) {
    diagnostic(es_warning, msg_exp_identifier);
    return nullptr;
  }
  if (!expect_pragma_rparen()) return nullptr;
  orx_clause* clause = new_orx_clause(orxc_private, position);
  clause->variables = list;
  return clause;
}

bool scan_orx_concurrent(a_pragma* pragma) {
  pragma->directive_kind = orx_concurrent;
  get_token();
  if (at_end_of_pragma()) return true;
  if (word_is("schedule")) {
    orx_clause* clause = scan_orx_schedule_clause();
    // With P1OPT_ignore_schedule_clause set the clause is still read, which moves the token past
    // it and reports its errors, but it is not recorded.
    if (!P1OPT_ignore_schedule_clause) orx_data(pragma)->clauses = clause;
    return !expect_end_of_pragma();
  }
  if (pragma_identifier_text()) {
    diagnostic(es_error, msg_exp_orx_clause);
    return false;
  }
  return !expect_end_of_pragma();
}

bool scan_orx_parallel_for(a_pragma* pragma) {
  pragma->directive_kind = orx_parallel_for;
  get_token();
  orx_clause** tail = &orx_data(pragma)->clauses;
  while (!at_end_of_pragma() && pragma_identifier_text()) {
    orx_clause* clause;
    if (word_is("private")) {
      clause = scan_orx_private_clause();
    } else if (word_is("schedule")) {
      clause = scan_orx_schedule_clause();
      if (P1OPT_ignore_schedule_clause) clause = nullptr;
    } else {
      diagnostic(es_error, msg_exp_orx_clause);
      return false;
    }
    // Null means a clause that could not be read or a schedule that the option discards. Reading
    // goes on at the token where the clause parser stopped; as those parsers step over their
    // keyword first, the loop still moves forward.
    if (!clause) continue;
    *tail = clause;
    tail = &clause->next;
  }
  return !expect_end_of_pragma();
}

// `pending` is the pragma read at the next token; its entry joins the routine that the directive names.
bool rescan_orx_intrinsic(a_pragma* pragma, a_pending_pragma* pending) {
  get_token();
  const char* name = pragma_identifier_text();
  if (!name) {
    diagnostic(es_error, msg_unexp_end_of_pragma);
    return false;
  }
  const a_symbol symbol = lookup_identifier(name);
  if (symbol.kind == sk_none) {
    diagnostic(es_error, msg_undefined_identifier, name);
    return false;
  }
  if (symbol.kind != sk_routine) {
    diagnostic(es_error, msg_exp_function_name);
    return false;
  }
  a_routine* routine = symbol.routine;
  routine->maker_flags |= has_intrinsic;
  // Under fast math a throwing declaration does not keep the call from being replaced by the intrinsic.
  if (il_header().source_language == sl_Cplusplus && P1OPT_ignore_throw_fast_math && il_header().exceptions_enabled)
    if (a_routine_type_supplement* signature = skip_typedefs(routine->type)->routine)
      signature->exception_specification = nullptr;
  // In C, a routine that is not special in another way also gets the number of its builtin, looked
  // up under its name with kBuiltinPrefix in front. For other languages builtin_function_kind is
  // left alone.
  if (il_header().source_language == sl_c && routine->special_kind == sfk_none)
    routine->builtin_function_kind = uint16_t(builtin_lookup(std::string(kBuiltinPrefix) + name));
  if (pending) {
    add_pragma_to_il(pending, iek_routine, routine);
  } else {
    pragma->entity_kind = iek_routine;
    pragma->entity = routine;
  }
  pragma->directive_kind = orx_intrinsic;
  get_token();
  return !expect_end_of_pragma();
}

void scan_orx_directive(a_pragma* pragma, a_pending_pragma* pending = nullptr) {
  const int kind = lookup_orx_directive();
  const orx_directive_info& directive = directives[kind];
  if (directive.syntax == SYNTAX_REJECTED) {
    diagnostic(es_warning, msg_unrecognized_orx_pragma);
    return;
  }
  // Without automatic parallelization such a directive loses its effect silently. Its operands are
  // not read, so mistakes in them are not reported either.
  if (directive.needs_parallel && !P1OPT_automatic_parallelization) {
    pragma->directive_kind = orx_none;
    return;
  }
  bool parsed = true;
  switch (directive.syntax) {
    // This parser calls `fail` itself and has no result to check, so it returns past the common
    // test below.
    case SYNTAX_PLAIN: scan_orx_simple_directive(pragma, kind); return;
    // A directive of this syntax is left unread, and its entry keeps the kind it had.
    case SYNTAX_OPTIONS: return;
    case SYNTAX_INTEGER_ARGUMENT:
    case SYNTAX_VARIABLE_ARGUMENT:
    case SYNTAX_EXPRESSION_ARGUMENT: parsed = scan_orx_argument_directive(pragma, kind); break;
    case SYNTAX_CONCURRENT: parsed = scan_orx_concurrent(pragma); break;
    case SYNTAX_PARALLEL_FOR: parsed = scan_orx_parallel_for(pragma); break;
    case SYNTAX_INTRINSIC: parsed = rescan_orx_intrinsic(pragma, pending); break;
    case SYNTAX_REJECTED: break;
  }
  if (!parsed) fail(pragma);
}

void require_kind(a_pragma_kind actual, a_pragma_kind expected, const char* function) {
  if (actual != expected) kit_assertion_failed(__FILE__, __LINE__, function);
}

}  // namespace

// Indexed by the clause kind, so the order has to match the enumeration. The first and last
// strings only fill their places; the search in report_orx_clause_error passes over both.
const char* const orx_clause_names[orxc_last + 1] = {"none",     "concurrent", "complete", "for", "private",
                                                     "schedule", "shared",     "vector",   "last"};

const orx_directive_info& orx_directive(int kind) { return directives[kind]; }

// Makes the record on first use and returns the same one afterwards. Code that only reads should
// use orx_expression and orx_clauses, which give null for an entry without a record and allocate
// nothing.
orx_pragma_data* orx_data(a_pragma* pragma) {
  if (!pragma->orx) pragma->orx = il_new<orx_pragma_data>();
  return pragma->orx;
}

an_expr_node* orx_expression(const a_pragma* pragma) { return pragma->orx ? pragma->orx->expr : nullptr; }

orx_clause* orx_clauses(const a_pragma* pragma) { return pragma->orx ? pragma->orx->clauses : nullptr; }

orx_clause* alloc_orx_clause() { return il_new<orx_clause>(); }

orx_clause* new_orx_clause(orx_clause_kind kind, a_source_position position) {
  orx_clause* clause = alloc_orx_clause();
  clause->kind = kind;
  clause->position = position;
  return clause;
}

// The flags are tried in the order dynamic, runtime, static: with `dynamic` and `is_static` both
// set and a chunk size of 4, the result is a dynamic schedule with the int constant 4. A chunk
// size of 0 stands for none, so no expression is made. Without any flag there is no clause and the
// result is null.
orx_clause* make_schedule_directive_clause(bool dynamic, bool runtime, bool is_static, int chunk_size) {
  if (!dynamic && !runtime && !is_static) return nullptr;
  orx_clause* clause = new_orx_clause(orxc_schedule, {});
  clause->schedule_kind = dynamic ? orx_schedule_dynamic : runtime ? orx_schedule_runtime : orx_schedule_static;
  if (chunk_size) clause->chunk_size = make_integer_constant_expression(chunk_size, integer_type_of_kind(ik_int));
  return clause;
}

void process_orx_pragma(a_pragma* pragma) {
  require_kind(pragma->kind, pk_orx, "process_orx_pragma");
  if (current_scope_defers_pragmas()) return;
  orx_data(pragma);
  rescan scan(pragma);
  scan_orx_directive(pragma);
}

void process_orx_pragma_next_token(a_pending_pragma* pending) {
  require_kind(pending->descriptor->kind, pk_orx, "process_orx_pragma_next_token");
  if (current_scope_defers_pragmas()) return;
  a_pragma* pragma = pending->il_entry ? pending->il_entry : create_il_entry_for_pending_pragma(pending, nullptr);
  orx_data(pragma);
  rescan scan(pragma);
  scan_orx_directive(pragma, pending);
}

void process_ivdep(a_pragma* pragma) {
  require_kind(pragma->kind, pk_ivdep, "process_ivdep");
  if (current_scope_defers_pragmas()) return;
  if (!P1OPT_naked_ivdep) {
    pos_diagnostic(es_warning, msg_unrecognized_pragma, pragma->position);
    return;
  }
  orx_data(pragma);
  pragma->directive_kind = orx_ivdep;
}

const char* pragma_identifier_text() { return il_string_for_curr_token(); }

const char* next_pragma_identifier_text() {
  get_token();
  return pragma_identifier_text();
}

// True when the names differ, like a nonzero strcmp. Null differs from everything, even from null,
// so callers can pass the text of a token that is no word without testing it first.
bool compare_pragma_names(const char* a, const char* b) { return !a || !b || strcmp(a, b) != 0; }

int expect_pragma_lparen() { return expect_punctuator("(", msg_exp_lparen); }

int expect_pragma_rparen() { return expect_punctuator(")", msg_exp_rparen); }

int expect_end_of_pragma() {
  if (at_end_of_pragma()) return 0;
  diagnostic(es_error, msg_exp_end_of_pragma);
  return 1;
}

// Commas are stepped over wherever they stand, so `a, b` and `a b` give the same two items. The
// scan stops in front of a token that starts no item, normally the `)` that the caller checks for.
// The result is null when there was no item.
an_expr_node* scan_pragma_expression_list() {
  an_expr_node* first = nullptr;
  an_expr_node** tail = &first;
  while (!at_end_of_pragma()) {
    if (pragma_identifier_text() || curr_token_is("*")) {
      an_expr_node* item = scan_expression_in_pragma();
      *tail = item;
      tail = &item->next;
    } else if (curr_token_is(",")) {
      get_token();
    } else {
      // The token that stopped the list is reported here only where array sections are accepted;
      // otherwise it is left to the caller's check for `)`.
      if (!curr_token_is(")") && array_sections_accepted()) diagnostic(es_error, msg_exp_identifier);
      break;
    }
  }
  return first;
}

// Tells a known clause in the wrong place from a word that is no clause at all: `shared` gives
// msg_unexp_orx_clause, a word outside the table msg_exp_orx_clause. A null word matches no name
// and gets the second message.
void report_orx_clause_error(const char* word) {
  for (int kind = orxc_concurrent; kind < orxc_last; ++kind) {
    if (!compare_pragma_names(word, orx_clause_names[kind])) {
      diagnostic(es_error, msg_unexp_orx_clause);
      return;
    }
  }
  diagnostic(es_error, msg_exp_orx_clause);
}
