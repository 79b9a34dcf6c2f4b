// The OpenMP clause parsers: one per clause keyword, each starting at its keyword, consuming the clause and answering
// its record, or nothing after it has reported why. Answering nothing drops the whole directive.

#include <cstring>

#include "cfei/omp_value_names.h"
#include "cfei/pragma_expression.h"
#include "cfei/pragma_omp_parse.h"
#include "cfei/pragma_orx.h"
#include "option/settings.h"

using namespace kit;
using namespace omp_tokens;

namespace {

// The value of the OpenMP version setting from which the clause forms of version 5.0 are read.
constexpr int omp_version_5_0 = 50;

// Says how a clause is read. The word pastes into the macros below to pick a parser, and
// rescan_of_omp_list_clause tests it again at run time to tell the list kinds apart.
enum omp_clause_syntax : uint8_t {
  SYNTAX_EXPRESSION,
  SYNTAX_LIST,
  SYNTAX_SECTION_LIST,
  SYNTAX_QUIET_LIST,
  SYNTAX_OWN,
  SYNTAX_SIMPLE,
  SYNTAX_IGNORED,
  SYNTAX_NOT_READ,
};

// One row of the clause table, found by using the clause kind as the index. `parser` is null for
// the SIMPLE and NOT_READ kinds, so whoever fetches it must test it before calling.
struct omp_clause_info {
  const char* name;
  omp_clause_syntax syntax;
  omp_clause_parser parser;
};

// The syntax word of a table entry is pasted onto OMP_CLAUSE_PARSER_ to choose one of these. A new
// syntax therefore needs an enumerator above, a macro here, and an OMP_DEFINE_CLAUSE_PARSER_ macro
// further down that defines the function named here.
#define OMP_CLAUSE_PARSER_EXPRESSION(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_LIST(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_SECTION_LIST(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_QUIET_LIST(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_OWN(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_IGNORED(id) rescan_of_omp_##id##_clause
#define OMP_CLAUSE_PARSER_SIMPLE(id) nullptr
#define OMP_CLAUSE_PARSER_NOT_READ(id) nullptr
// Expands the same list as omp_clause_kind, so the row order equals the enumerator values.
// Indexing with a kind, as in `clauses[kind].name`, depends on that.
const omp_clause_info clauses[] = {
#define OMP_CLAUSE(id, name, syntax) {name, SYNTAX_##syntax, OMP_CLAUSE_PARSER_##syntax(id)},
#include "cfei/pragma_omp_clauses.def"
};

// The modifiers of `if` that stand alone before a colon; "target" forms are read apart.
const struct {
  const char* word;
  omp_if_modifier modifier;
} single_word_if_modifiers[] = {
    {"cancel", omp_if_cancel}, {"parallel", omp_if_parallel}, {"simd", omp_if_simd},
    {"task", omp_if_task},     {"taskloop", omp_if_taskloop},
};

// The spellings and their bits; several modifiers of one clause are OR-ed together.
const struct {
  const char* word;
  uint32_t bit;
} schedule_modifiers[] = {
    {"monotonic", omp_schedule_monotonic},
    {"nonmonotonic", omp_schedule_nonmonotonic},
    {"simd", omp_schedule_simd},
};

// What one clause parser leaves behind for code outside it. It outlives the clause that set it and
// is not reset here.
struct omp_clause_state {
  a_source_position if_modifier_position;
};
omp_clause_state state;

using value_namer = const char* (*)(unsigned value);

// The value in first..last whose name is the current word, or -1.
int word_among(value_namer name_of, int first, int last) {
  // `last` is excluded, so callers pass a table's terminator and it is not matched. The word is
  // not consumed: a caller steps over it once it has accepted the value, and until then an error
  // still points at it.
  const char* current = word();
  if (!current) return -1;
  for (int value = first; value < last; ++value)
    if (strcmp(current, name_of(value)) == 0) return value;
  return -1;
}

bool open() { return expect_pragma_lparen() != 0; }
bool close() { return expect_pragma_rparen() != 0; }

// Steps over the clause's keyword, whose position it keeps, and its opening parenthesis.
bool open_clause(a_source_position* keyword) {
  *keyword = here();
  // The position has to be saved before this step, because here() then answers for the next token.
  advance();
  return open();
}

// The current token must be a word: error 40 when it is not.
bool expect_word() {
  if (word()) return true;
  error(msg_exp_identifier);
  return false;
}

// Consumes the colon that must follow; error 53 when none does.
bool colon() {
  if (!is(":")) {
    error(msg_exp_colon);
    return false;
  }
  advance();
  return true;
}

// An expression of any type; null when the scanner has reported one that went wrong.
an_expr_node* expression() {
  // An error node is turned into null, so callers have a single failure to test and add no second
  // message.
  an_expr_node* expr = scan_expression_in_pragma();
  return expr && expr->kind != enk_error ? expr : nullptr;
}

// The start is remembered because the type is known once the expression has been consumed; the
// error then still points at its first token.
an_expr_node* integral_expression() {
  const a_source_position start = here();
  an_expr_node* expr = expression();
  if (expr && !is_integral_type(expr->type)) {
    error_at(msg_expr_not_integral, start);
    return nullptr;
  }
  return expr;
}

// An optional "word :" before a clause's operand: the value in first..last that the word names, or `absent` when no
// colon lies ahead; -1 after error `unknown_word` or a missing colon.
int modifier_before_colon(value_namer name_of, int first, int last, int absent, int unknown_word) {
  // `absent` has to differ from -1, since callers take a negative answer as failure. On success
  // both the word and its colon are consumed; with no colon ahead nothing is, and the operand
  // starts at the current token.
  if (!omp_colon_ahead()) return absent;
  const int value = word_among(name_of, first, last);
  if (value < 0) {
    error(unknown_word);
    return -1;
  }
  advance();
  return colon() ? value : -1;
}

// Null and an error node both count as empty. A caller that must treat the two differently has to
// look at the node's kind itself.
bool is_empty(const an_expr_node* list) { return !list || list->kind == enk_error; }

// A list whose items may be array sections and arrays where the setting allows them.
an_expr_node* section_list() {
  // Acceptance is a mode of the scanner, not an argument of the scan. It is switched off again
  // right after the list so that a later expression, such as a chunk size, is not read under it.
  accept_array_sections(P1OPT_allow_array_section);
  an_expr_node* list = scan_pragma_expression_list();
  accept_array_sections(false);
  return list;
}

// A plain list that must not be empty: error 40 where it began.
an_expr_node* nonempty_list() {
  // The start is kept because the scan may already have moved past the place the message should
  // name.
  const a_source_position start = here();
  an_expr_node* list = scan_pragma_expression_list();
  if (!is_empty(list)) return list;
  error_at(msg_exp_identifier, start);
  return nullptr;
}

// keyword "(" expression ")"
omp_clause* rescan_of_omp_expression_clause(omp_clause_kind kind) {
  // The record is made after the closing parenthesis has been seen, so a clause that fails halfway
  // leaves none behind. The other parsers keep the same order.
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  an_expr_node* expr = integral_expression();
  if (!expr || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(kind, keyword);
  clause->expr = expr;
  return clause;
}

// keyword "(" word ")", keeping in the clause's first byte the value in first..last that the word names.
omp_clause* rescan_of_omp_keyword_clause(omp_clause_kind kind, value_namer name_of, int first, int last,
                                         int missing_word, int unknown_word) {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  const int value = word_among(name_of, first, last);
  if (value < 0) {
    // A token that is no word and a word that is not in the table may get different messages;
    // callers without that distinction pass the same one twice.
    error(word() ? unknown_word : missing_word);
    return nullptr;
  }
  advance();
  if (!close()) return nullptr;
  omp_clause* clause = make_omp_clause(kind, keyword);
  // `value` shares its byte with proc_bind, allocator, device_type, bind and dependence_type in
  // the union, so this one store serves each clause that comes through here, whichever of those
  // members is read later.
  clause->value = uint8_t(value);
  return clause;
}

// The common part of the three reduction clauses, entered after the opening parenthesis and any
// modifier. It fills in the record's kind and position only; list and identifier go back through
// the pointers because the callers store them in different union members.
omp_clause* rescan_of_omp_reduction_list(omp_clause_kind kind, a_source_position keyword, an_expr_node** list,
                                         int* identifier) {
  *identifier = rescan_of_omp_reduction_identifier();
  // The test relies on omp_reduction_none being zero. The identifier has been recognised but not
  // consumed, hence the step that follows.
  if (!*identifier) return nullptr;
  advance();
  if (!colon()) return nullptr;
  *list = section_list();
  // The item check accepts a null list and passes over an error node, so it may run before the
  // test for emptiness. An item it rejects has been reported as a warning, yet the clause fails
  // all the same.
  if (check_omp_list_items(*list) || is_empty(*list) || !close()) return nullptr;
  return make_omp_clause(kind, keyword);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Services of the clause parsers

omp_clause* make_omp_clause(omp_clause_kind kind, a_source_position position) {
  // The record arrives all zero, so a parser fills in only what it has read; an optional part that
  // was left out stays zero or null.
  omp_clause* clause = alloc_omp_clause();
  clause->clause = kind;
  clause->position = position;
  return clause;
}

// For a clause that is nothing but its keyword: the position is taken before the keyword is
// consumed, and the payload stays zero.
omp_clause* make_omp_simple_clause(omp_clause_kind kind) {
  omp_clause* clause = make_omp_clause(kind, here());
  advance();
  return clause;
}

// Builds a schedule clause from the settings instead of from tokens. If several kinds are set,
// dynamic wins over runtime and runtime over static. Null here means that no default is set;
// unlike in the parsers, it is not a failure and nothing is reported.
omp_clause* make_omp_default_schedule_clause(a_source_position position) {
  omp_schedule_kind kind;
  if (P1OPT_default_schedule_kind_dynamic)
    kind = omp_schedule_dynamic;
  else if (P1OPT_default_schedule_kind_runtime)
    kind = omp_schedule_runtime;
  else if (P1OPT_default_schedule_kind_static)
    kind = omp_schedule_static;
  else
    return nullptr;
  omp_clause* clause = make_omp_clause(ompc_schedule, position);
  clause->schedule.kind = kind;
  // A setting of 64 becomes a `long` constant 64; zero or a negative setting leaves chunk_size
  // null, as if no chunk size had been written.
  if (P1OPT_default_schedule_chunk_size > 0)
    clause->schedule.chunk_size = make_integer_constant_expression(uint64_t(P1OPT_default_schedule_chunk_size),
                                                                   integer_type_of_kind(ik_long), position);
  return clause;
}

// Looks for a colon ahead and then returns to where it started, whatever the answer. The search
// ends at the first "[" or ")", so the colon of an array section does not count: `to: a[0:n]`
// answers true at the colon after `to`, while `a[0:n]` stops at "[" and answers false. A colon
// that is the current token has no modifier before it and answers false too.
bool omp_colon_ahead() {
  if (is(":")) return false;
  const mark start = remember();
  bool found = false;
  while (!at_end() && !is("[") && !is(")")) {
    if (is(":")) {
      found = true;
      break;
    }
    advance();
  }
  rewind(start);
  return found;
}

// Answers 1 at the first item that is not allowed, after a warning at that item; later items are
// not looked at. A plain variable, a subscript and `*p` with a variable as operand can pass,
// whereas `*(p + 1)` is rejected because its operand is itself an operation. A null list answers
// 0.
int check_omp_list_items(an_expr_node* items) {
  for (an_expr_node* item = items; item; item = item->next) {
    int rejected = 0;
    if (item->kind == enk_operation) {
      const an_expr_node* operand = item->operation.operands;
      if (item->operation.kind == eok_subscript) {
        if (!P1OPT_allow_array_section) rejected = msg_array_section_unsupported;
      } else if (item->operation.kind != eok_indirect || !operand || operand->kind != enk_variable) {
        rejected = msg_unexp_expression;
      }
    } else if (item->kind == enk_variable) {
      // Typedefs are stripped first so that a typedef of an array or a struct is judged like the
      // type it names. An array needs the setting; a class, struct or union is rejected with or
      // without it.
      const a_type* type = skip_typedefs(item->variable->type);
      if ((type->kind == tk_array && !P1OPT_allow_array_section) || is_class_struct_union_type(type))
        rejected = msg_array_section_unsupported;
    }
    if (rejected) {
      warning_at(rejected, item->position);
      return 1;
    }
  }
  return 0;
}

// Recognises the identifier but leaves it as the current token, for the caller to step over.
// Failure is reported here and answered with omp_reduction_none.
int rescan_of_omp_reduction_identifier() {
  if (word()) {
    if (word_is("max")) return omp_reduction_max;
    if (word_is("min")) return omp_reduction_min;
  } else {
    // The operators are taken to be the values from omp_reduction_plus up to, not including,
    // omp_reduction_max. The value table has to keep them together in that order; one placed after
    // max would not be found.
    for (int identifier = omp_reduction_plus; identifier < omp_reduction_max; ++identifier)
      if (is(omp_reduction_identifier_name(identifier))) return identifier;
  }
  error(msg_unexp_reduction_identifier);
  return omp_reduction_none;
}

bool is_omp_clause_name(const char* word) { return omp_clause_for_name(word) != ompc_none; }

// The search starts behind ompc_none, so that entry's own name is no clause name. A null word,
// which stands for a token that is no word, gives ompc_none as well.
omp_clause_kind omp_clause_for_name(const char* word) {
  if (!word) return ompc_none;
  for (int kind = ompc_none + 1; kind < ompc_last; ++kind)
    if (strcmp(word, clauses[kind].name) == 0) return omp_clause_kind(kind);
  return ompc_none;
}

// Two cases: the word is a clause, but not one expected at this place, or it is no clause at all.
// A null word falls into the second.
void report_omp_unknown_clause(const char* word) {
  error(is_omp_clause_name(word) ? msg_unexp_omp_clause : msg_exp_omp_clause);
}

// Meaningful right after an `if` clause whose operand began with a word. The next such clause
// overwrites it, while an `if` that begins with another token leaves the old position standing.
a_source_position omp_if_modifier_position() { return state.if_modifier_position; }

// The kind indexes the table unchecked, so it must be one of the table's own. The answer is null
// for kinds without a parser function.
omp_clause_parser omp_clause_parser_for(omp_clause_kind kind) { return clauses[kind].parser; }

// ---------------------------------------------------------------------------------------------------------------
// Clauses of one expression, of one list, of one word

#define OMP_CLAUSE(id, name, syntax) OMP_DEFINE_CLAUSE_PARSER_##syntax(id)
// The table is expanded a second time, now into function definitions under the names that
// OMP_CLAUSE_PARSER_ pasted into the rows. Each one just passes its own kind to a shared parser.
#define OMP_DEFINE_CLAUSE_PARSER_EXPRESSION(id) \
  omp_clause* rescan_of_omp_##id##_clause() { return rescan_of_omp_expression_clause(ompc_##id); }
#define OMP_DEFINE_CLAUSE_PARSER_LIST(id) \
  omp_clause* rescan_of_omp_##id##_clause() { return rescan_of_omp_list_clause(ompc_##id); }
// The three list kinds share one definition; what differs between them is decided in
// rescan_of_omp_list_clause from the table row.
#define OMP_DEFINE_CLAUSE_PARSER_SECTION_LIST OMP_DEFINE_CLAUSE_PARSER_LIST
#define OMP_DEFINE_CLAUSE_PARSER_QUIET_LIST OMP_DEFINE_CLAUSE_PARSER_LIST
#define OMP_DEFINE_CLAUSE_PARSER_IGNORED(id) \
  omp_clause* rescan_of_omp_##id##_clause() { return rescan_of_omp_ignored_clause(ompc_##id); }
// Nothing is generated for these: OWN clauses have their parsers written out below, and the other
// two kinds have a null parser in the table.
#define OMP_DEFINE_CLAUSE_PARSER_OWN(id)
#define OMP_DEFINE_CLAUSE_PARSER_SIMPLE(id)
#define OMP_DEFINE_CLAUSE_PARSER_NOT_READ(id)
#include "cfei/pragma_omp_clauses.def"

omp_clause* rescan_of_omp_list_clause(omp_clause_kind kind) {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  const omp_clause_syntax syntax = clauses[kind].syntax;
  // Array sections are accepted for SYNTAX_SECTION_LIST alone; the other list kinds go to the
  // scanner directly.
  an_expr_node* list = syntax == SYNTAX_SECTION_LIST ? section_list() : scan_pragma_expression_list();
  if (is_empty(list)) {
    // The message belongs to SYNTAX_LIST; for section lists and quiet lists the clause is given up
    // without one from here.
    if (syntax == SYNTAX_LIST) error(msg_exp_identifier);
    return nullptr;
  }
  if (!close()) return nullptr;
  omp_clause* clause = make_omp_clause(kind, keyword);
  clause->variables.list = list;
  return clause;
}

// The parenthesised operand is optional, so this cannot go through the shared expression parser,
// which insists on "(". A bare `ordered` yields a record whose expr is null, and `ordered(2)` one
// that holds the constant.
omp_clause* rescan_of_omp_ordered_clause() {
  const a_source_position keyword = here();
  advance();
  an_expr_node* expr = nullptr;
  if (is("(")) {
    advance();
    expr = integral_expression();
    if (!expr || !close()) return nullptr;
  }
  omp_clause* clause = make_omp_clause(ompc_ordered, keyword);
  clause->expr = expr;
  return clause;
}

// Compares with two names instead of searching the table, so any other name the table may hold is
// refused with the same error.
omp_clause* rescan_of_omp_default_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  int value = -1;
  if (word_is(omp_default_kind_name(omp_default_none))) value = omp_default_none;
  if (word_is(omp_default_kind_name(omp_default_shared))) value = omp_default_shared;
  if (value < 0) {
    error(msg_exp_default_shared_kind);
    return nullptr;
  }
  advance();
  if (!close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_default, keyword);
  clause->default_shared.kind = uint8_t(value);
  return clause;
}

// The range starts at 0 because this table's first value is itself one that can be written; tables
// that begin with a `none` entry are searched from the value after it.
omp_clause* rescan_of_omp_device_type_clause() {
  return rescan_of_omp_keyword_clause(ompc_device_type, omp_device_type_name, 0, omp_device_type_last,
                                      msg_exp_device_type_kind, msg_exp_device_type_kind);
}

omp_clause* rescan_of_omp_bind_clause() {
  // Checked before the keyword is consumed, so here() still names it. With a setting of 45 the
  // clause earns a warning and null, which drops the directive; from 50 on it is read.
  if (P1OPT_openmp_version < omp_version_5_0) {
    warning_at(msg_omp_ignored, here(), clauses[ompc_bind].name);
    return nullptr;
  }
  return rescan_of_omp_keyword_clause(ompc_bind, omp_bind_name, 0, omp_bind_last, msg_exp_bind_kind, msg_exp_bind_kind);
}

// Starting after omp_allocator_none keeps that entry from being accepted as a written name.
omp_clause* rescan_of_omp_allocator_clause() {
  return rescan_of_omp_keyword_clause(ompc_allocator, omp_allocator_name, omp_allocator_none + 1, omp_allocator_last,
                                      msg_exp_allocater_name, msg_exp_allocater_name);
}

omp_clause* rescan_of_omp_update_clause() {
  return rescan_of_omp_keyword_clause(ompc_update, omp_depend_type_name, omp_depend_none + 1, omp_depend_last,
                                      msg_exp_dependence_type, msg_unknown_dependence_type);
}

// Not handed to the shared keyword parser because its error quotes the offending token and because
// a correct clause also draws a warning.
omp_clause* rescan_of_omp_proc_bind_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  const int value = word_among(omp_proc_bind_name, omp_proc_bind_none + 1, omp_proc_bind_last);
  if (value < 0) {
    // A token that is no word names no policy either; it is quoted like an unknown word.
    const char* spelling = kit::curr_token().text;
    error(msg_exp_binding_policy, spelling ? spelling : "");
    return nullptr;
  }
  advance();
  if (!close()) return nullptr;
  // Issued after the closing parenthesis, so a malformed clause gets its error without this
  // warning on top. The record is still made and keeps the policy.
  warning_at(msg_omp_has_no_effect, keyword, clauses[ompc_proc_bind].name);
  omp_clause* clause = make_omp_clause(ompc_proc_bind, keyword);
  clause->proc_bind = uint8_t(value);
  return clause;
}

// `concurrent` is the one accepted argument, so the clause kind alone records it and the payload
// stays zero.
omp_clause* rescan_of_omp_order_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!word_is("concurrent")) {
    error(msg_exp_concurrent);
    return nullptr;
  }
  advance();
  if (!close()) return nullptr;
  return make_omp_clause(ompc_order, keyword);
}

omp_clause* rescan_of_omp_defaultmap_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  const int behavior = word_among(omp_defaultmap_behavior_name, 0, omp_behavior_last);
  if (behavior < 0) {
    error(msg_exp_implicit_behavior);
    return nullptr;
  }
  advance();
  // The category is optional: without a colon it stays omp_category_none. Once a colon has been
  // read, a category name must follow.
  int category = omp_category_none;
  if (is(":")) {
    advance();
    category = word_among(omp_defaultmap_category_name, 0, omp_category_last);
    if (category < 0) {
      error(msg_exp_variable_category);
      return nullptr;
    }
    advance();
  }
  if (!close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_defaultmap, keyword);
  clause->defaultmap.behavior = uint8_t(behavior);
  clause->defaultmap.category = uint8_t(category);
  return clause;
}

// The arguments are skipped without being looked at. The answer is a record of kind ompc_none and
// not null, because null would drop the whole directive; code that walks the clauses has to expect
// such placeholders.
omp_clause* rescan_of_omp_ignored_clause(omp_clause_kind kind) {
  const a_source_position keyword = here();
  advance();
  if (is("(") && !skip_parenthesized()) {
    error(msg_unexp_end_of_pragma);
    return nullptr;
  }
  warning_at(msg_omp_has_no_effect, keyword, clauses[kind].name);
  return make_omp_clause(ompc_none, keyword);
}

// Consumes nothing, and takes the name for the warning from the current token instead of from the
// table.
omp_clause* rescan_of_omp_when_default_clause() {
  // The variants of a metadirective are not read: the directive is reported as ignored and dropped.
  warning_at(msg_omp_ignored, here(), word());
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Clauses with modifiers

// if ( [modifier :] expression )
omp_clause* rescan_of_omp_if_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  omp_if_modifier modifier = omp_if_none;
  if (word()) {
    // Recorded before it is known whether the word is a modifier, so it may also be the position
    // of an expression's first word.
    state.if_modifier_position = here();
    for (const auto& single : single_word_if_modifiers) {
      // The colon is part of the test: in `if(parallel)` the word is read as a variable, in
      // `if(parallel: n > 1)` as a modifier. The two steps below consume the word and its colon.
      if (!word_is(single.word) || !next_is(":")) continue;
      modifier = single.modifier;
      advance();
      advance();
      break;
    }
    if (modifier == omp_if_none && word_is("target")) {
      // `target` may also be a variable. In `if(target > 0)` none of the continuations below fits,
      // so the tokens are rewound to this mark and the whole operand is read as an expression.
      const mark target = remember();
      advance();
      // The directives whose `if` may name "target" or "target update" need those modifiers too.
      if (is(":")) {
        advance();
        modifier = omp_if_target;
      } else if (word_is("update") && next_is(":")) {
        advance();
        advance();
        modifier = omp_if_target_update;
      } else if (word_is("data")) {
        // From `target data` on, and likewise after `enter` or `exit`, there is no way back to an
        // expression: a missing piece is an error.
        advance();
        if (!colon()) return nullptr;
        modifier = omp_if_target_data;
      } else if (word_is("enter") || word_is("exit")) {
        const omp_if_modifier entering = word_is("enter") ? omp_if_target_enter_data : omp_if_target_exit_data;
        advance();
        if (!word_is("data")) {
          // Points at `target`, where the modifier began, and not at the token that failed.
          error_at(msg_exp_directive_name_modifier, state.if_modifier_position);
          return nullptr;
        }
        advance();
        if (!colon()) return nullptr;
        modifier = entering;
      } else {
        rewind(target);
      }
    }
  }
  // Any type is accepted here, unlike in the clauses that call integral_expression.
  an_expr_node* expr = expression();
  if (!expr || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_if, keyword);
  clause->if_.kind = modifier;
  clause->if_.expr = expr;
  return clause;
}

// device ( [ancestor | device_num :] expression )
omp_clause* rescan_of_omp_device_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  // With no colon ahead the modifier is omp_device_none, which lies outside the searched range and
  // so cannot be written out.
  const int modifier = modifier_before_colon(omp_device_modifier_name, omp_device_none + 1, omp_device_last,
                                             omp_device_none, msg_exp_device_modifier);
  if (modifier < 0) return nullptr;
  an_expr_node* number = integral_expression();
  if (!number || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_device, keyword);
  clause->device.modifier = uint8_t(modifier);
  clause->device.number = number;
  return clause;
}

// lastprivate ( [conditional :] list )
omp_clause* rescan_of_omp_lastprivate_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!expect_word()) return nullptr;
  int32_t conditional = 0;
  // The colon decides again: a variable called `conditional` stays an ordinary list item. Below
  // version 5.0 the word gets no special treatment and goes to the list scanner.
  if (P1OPT_openmp_version >= omp_version_5_0 && word_is("conditional") && next_is(":")) {
    advance();
    advance();
    conditional = 1;
  }
  an_expr_node* list = nonempty_list();
  if (!list || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_lastprivate, keyword);
  clause->lastprivate.variables = list;
  clause->lastprivate.conditional = conditional;
  return clause;
}

// aligned ( list [: alignment] ) and linear ( list [: step] )
omp_clause* rescan_of_omp_list_with_expression(omp_clause_kind kind) {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  const a_source_position start = here();
  an_expr_node* list = scan_pragma_expression_list();
  // An error node means the scanner has already complained, so the clause ends without another
  // message.
  if (list && list->kind == enk_error) return nullptr;
  an_expr_node* expr = nullptr;
  if (is(":")) {
    // A colon with no list before it; the error points to where the list should have begun.
    if (!list) {
      error_at(msg_exp_identifier, start);
      return nullptr;
    }
    advance();
    expr = integral_expression();
    if (!expr) return nullptr;
  }
  if (!close()) return nullptr;
  omp_clause* clause = make_omp_clause(kind, keyword);
  // Written through `aligned` for both kinds. For a linear clause the same two words are read as
  // list and step_expr.
  clause->aligned.list = list;
  clause->aligned.alignment = expr;
  return clause;
}

omp_clause* rescan_of_omp_aligned_clause() { return rescan_of_omp_list_with_expression(ompc_aligned); }

// Works because both structs start with the list and continue with the expression; the assertion
// stops the build if the second member moves in one of them.
omp_clause* rescan_of_omp_linear_clause() {
  omp_clause* clause = rescan_of_omp_list_with_expression(ompc_linear);
  static_assert(offsetof(omp_clause, aligned.alignment) == offsetof(omp_clause, linear.step_expr),
                "aligned and linear share their layout");
  return clause;
}

// map ( [[always,] map-type :] list )
omp_clause* rescan_of_omp_map_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!expect_word()) return nullptr;
  uint8_t flags = 0;
  // The type that holds when none is written.
  int type = omp_map_tofrom;
  // In `map(always, to: a[0:n])` the colon after `to` is found, so `always` sets the flag, the
  // comma is required, and `to` is looked up as the type. In `map(a[0:n])` the search stops at
  // "[", so the type stays tofrom and `a` starts the list.
  if (omp_colon_ahead()) {
    if (word_is("always")) {
      flags |= omp_map_always;
      advance();
      if (!is(",")) {
        error(msg_exp_comma);
        return nullptr;
      }
      advance();
      if (!expect_word()) return nullptr;
    }
    type = word_among(omp_map_type_name, 0, omp_map_last);
    if (type < 0) {
      error(msg_exp_map_type);
      return nullptr;
    }
    advance();
    if (!colon()) return nullptr;
  }
  an_expr_node* list = section_list();
  if (is_empty(list) || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_map, keyword);
  clause->map.flags = flags;
  clause->map.type = uint8_t(type);
  clause->map.list = list;
  return clause;
}

// allocate ( [allocator :] list )
omp_clause* rescan_of_omp_allocate_clause() {
  const a_source_position keyword = here();
  if (P1OPT_openmp_version < omp_version_5_0) {
    warning_at(msg_omp_ignored, keyword, clauses[ompc_allocate].name);
    return nullptr;
  }
  advance();
  if (!open()) return nullptr;
  // Without one the allocator is the table's terminator.
  const int allocator = modifier_before_colon(omp_allocator_name, omp_allocator_none + 1, omp_allocator_last,
                                              omp_allocator_last, msg_exp_allocater_name);
  // -1 is the failure. The terminator, which stands for no allocator named, passes this test and
  // is stored as it is.
  if (allocator < 0) return nullptr;
  an_expr_node* list = nonempty_list();
  if (!list || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_allocate, keyword);
  clause->allocate.allocator = uint8_t(allocator);
  clause->allocate.list = list;
  return clause;
}

// depend ( [iterator ( expression ) ,] dependence-type : list )
omp_clause* rescan_of_omp_depend_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!expect_word()) return nullptr;
  an_expr_node* iterator = nullptr;
  // The table is searched in two parts that meet at omp_depend_sink. A word from the upper part
  // settles the type at once; otherwise an iterator may come first, and then the lower part, from
  // omp_depend_depobj on, is searched. The order of the value table therefore matters here.
  int type = word_among(omp_depend_type_name, omp_depend_sink, omp_depend_last);
  if (type < 0) {
    // Below version 5.0 `iterator` is not recognised and ends as an unknown dependence type.
    if (P1OPT_openmp_version >= omp_version_5_0 && word_is("iterator")) {
      advance();
      if (!open()) return nullptr;
      iterator = expression();
      if (!iterator || !close()) return nullptr;
      if (!is(",")) {
        error(msg_exp_comma);
        return nullptr;
      }
      advance();
      if (!word()) {
        error(msg_exp_dependence_type);
        return nullptr;
      }
    }
    // After an iterator this is the only search, so a type from omp_depend_sink upwards is
    // reported as unknown there.
    type = word_among(omp_depend_type_name, omp_depend_depobj, omp_depend_sink);
    if (type < 0) {
      error(msg_unknown_dependence_type);
      return nullptr;
    }
  }
  advance();
  // These two are known names that are not supported, so they get an error of their own instead of
  // the one for an unknown word.
  if (type == omp_depend_sink || type == omp_depend_source) {
    error(msg_unsupported_dependence_type);
    return nullptr;
  }
  // A matter of version and not of syntax, hence a warning at the keyword; the directive is
  // dropped either way.
  if ((type == omp_depend_depobj || type == omp_depend_mutexinoutset) && P1OPT_openmp_version < omp_version_5_0) {
    warning_at(msg_omp_ignored, keyword, clauses[ompc_depend].name);
    return nullptr;
  }
  if (!colon()) return nullptr;
  an_expr_node* list = section_list();
  if (check_omp_list_items(list) || is_empty(list) || !close()) return nullptr;
  omp_clause* clause = make_omp_clause(ompc_depend, keyword);
  clause->depend.type = uint8_t(type);
  clause->depend.list = list;
  clause->depend.iterator = iterator;
  return clause;
}

// schedule ( [modifier [, modifier] :] kind [, chunk-size] )
omp_clause* rescan_of_omp_schedule_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!word()) {
    error(msg_exp_schedule_kind_or_modifier);
    return nullptr;
  }
  // `schedule(monotonic, simd: static, 4)` gives modifiers 0x1 | 0x4 = 0x5, then kind static and
  // chunk size 4. With no colon ahead the modifiers stay 0 and the first word is the kind.
  uint32_t modifiers = 0;
  if (omp_colon_ahead()) {
    // The colon lies ahead, so the loop ends there; a misplaced colon or comma, or a stray token, is reported and
    // stepped over.
    for (bool after_modifier = false;;) {
      if (is(":")) {
        // after_modifier is false at the start and after a comma, so a colon there has no modifier
        // directly before it. Reading goes on after the message, and the clause can still produce
        // a record.
        if (!after_modifier) error(msg_unexp_colon);
        advance();
        break;
      }
      if (is(",")) {
        if (!after_modifier) error(msg_unexp_comma);
        after_modifier = false;
        advance();
        continue;
      }
      if (!word()) {
        error(msg_exp_comma_or_colon);
        advance();
        continue;
      }
      uint32_t bit = 0;
      for (const auto& modifier : schedule_modifiers)
        if (word_is(modifier.word)) bit = modifier.bit;
      // A modifier counts when a comma or colon follows it directly. Anything else ends the
      // clause, since the loop could not tell where the next modifier begins.
      if (!bit || !(next_is(":") || next_is(","))) {
        error(msg_exp_schedule_modifier);
        return nullptr;
      }
      modifiers |= bit;
      after_modifier = true;
      advance();
    }
  }
  const int kind = word_among(omp_schedule_kind_name, 0, omp_schedule_last);
  if (kind < 0) {
    error(msg_exp_schedule_kind);
    return nullptr;
  }
  advance();
  an_expr_node* chunk_size = nullptr;
  if (is(",")) {
    advance();
    chunk_size = integral_expression();
    if (!chunk_size) return nullptr;
  }
  if (!close()) return nullptr;
  // An auto or runtime schedule takes no chunk size. This is tested after the closing parenthesis,
  // so syntax errors are reported first.
  if ((kind == omp_schedule_auto || kind == omp_schedule_runtime) && chunk_size) {
    error_at(msg_unexp_chunk_size, keyword);
    return nullptr;
  }
  // Tests the single bit, so nonmonotonic combined with simd (0x2 | 0x4 = 0x6) is also refused for
  // a static schedule.
  if ((modifiers & omp_schedule_nonmonotonic) && kind != omp_schedule_dynamic && kind != omp_schedule_guided) {
    error_at(msg_unsuitable_schedule_kind, keyword);
    return nullptr;
  }
  omp_clause* clause = make_omp_clause(ompc_schedule, keyword);
  clause->schedule.modifiers = modifiers;
  clause->schedule.kind = uint8_t(kind);
  clause->schedule.chunk_size = chunk_size;
  return clause;
}

// dist_schedule ( static [, chunk-size] ), recorded as a schedule clause
omp_clause* rescan_of_omp_dist_schedule_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  if (!word_is(omp_schedule_kind_name(omp_schedule_static))) {
    // A word other than `static` is an unsuitable kind; a token that is no word means the kind is
    // missing.
    error(word() ? msg_unsuitable_schedule_kind : msg_exp_schedule_kind);
    return nullptr;
  }
  advance();
  an_expr_node* chunk_size = nullptr;
  if (is(",")) {
    advance();
    chunk_size = integral_expression();
    if (!chunk_size) return nullptr;
  }
  if (!close()) return nullptr;
  // The kind is ompc_schedule, so code that looks for a schedule clause finds this one as well and
  // cannot tell them apart by the record. The modifiers stay zero.
  omp_clause* clause = make_omp_clause(ompc_schedule, keyword);
  clause->schedule.kind = omp_schedule_static;
  clause->schedule.chunk_size = chunk_size;
  return clause;
}

// reduction ( [modifier ,] identifier : list )
omp_clause* rescan_of_omp_reduction_clause() {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  int modifier = omp_reduction_modifier_none;
  const int written =
      word_among(omp_reduction_modifier_name, omp_reduction_modifier_none + 1, omp_reduction_modifier_last);
  // The comma separates a modifier from an identifier. In `reduction(+: x)` the first token is no
  // word, so `written` is -1, nothing is consumed, and "+" is left for the identifier parser.
  if (written > 0 && next_is(",")) {
    modifier = written;
    advance();
    advance();
  }
  an_expr_node* list = nullptr;
  int identifier = 0;
  // The parenthesis and modifier are consumed by now, as the helper requires. It has reported any
  // failure, so null is simply passed on.
  omp_clause* clause = rescan_of_omp_reduction_list(ompc_reduction, keyword, &list, &identifier);
  if (!clause) return nullptr;
  clause->reduction.variables = list;
  clause->reduction.identifier = uint8_t(identifier);
  clause->reduction.modifier = uint8_t(modifier);
  return clause;
}

// in_reduction and task_reduction ( identifier : list )
omp_clause* rescan_of_omp_task_reduction_list(omp_clause_kind kind) {
  a_source_position keyword;
  if (!open_clause(&keyword)) return nullptr;
  an_expr_node* list = nullptr;
  int identifier = 0;
  omp_clause* clause = rescan_of_omp_reduction_list(kind, keyword, &list, &identifier);
  if (!clause) return nullptr;
  // Stored in `variables` and not in `reduction`: readers of these two clause kinds find the
  // identifier in reduction_identifier, and there is no modifier.
  clause->variables.list = list;
  clause->variables.reduction_identifier = uint8_t(identifier);
  return clause;
}

omp_clause* rescan_of_omp_in_reduction_clause() { return rescan_of_omp_task_reduction_list(ompc_in_reduction); }
omp_clause* rescan_of_omp_task_reduction_clause() { return rescan_of_omp_task_reduction_list(ompc_task_reduction); }
