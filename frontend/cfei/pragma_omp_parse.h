// What the OpenMP directive and clause parsers share: the pragma being read, token questions over the replayed
// tokens, and the parsers themselves. They read from the current token; a parser that fails has reported why.
#pragma once

#include "cfei/messages.h"
#include "cfei/pragma_omp.h"
#include "kit/operations.h"

// The pragma being read: its IL entry (which a threadprivate directive may still have to create) and, when it is
// read where it stands among the pending pragmas, the pending pragma.
struct omp_rescan {
  kit::a_pragma* entry;
  kit::a_pending_pragma* pending;
  kit::a_source_position directive_position;  // of the directive's first word
  bool clear_text;  // the directive now lives in the entities it names: the entry keeps no pragma text
};

namespace omp_tokens {

inline bool at_end() { return kit::curr_token().kind == kit::tok_end_of_pragma; }
inline const char* word() { return kit::il_string_for_curr_token(); }
bool word_is(const char* text);
inline bool is(const char* punctuator) { return kit::curr_token_is(punctuator); }
inline kit::a_source_position here() { return kit::curr_token().position; }

void advance();
void back();  // the token before the current one is current again
// Whether the token after the current one is the punctuator; nothing is consumed.
bool next_is(const char* punctuator);

// From a "(" over the tokens up to its ")"; false when the pragma ends first.
bool skip_parenthesized();

// A place in the tokens to come back to.
struct mark {
  int index;
};
mark remember();
void rewind(mark place);

inline void error(int number, const char* argument = nullptr) { kit::diagnostic(kit::es_error, number, argument); }
inline void error_at(int number, kit::a_source_position position, const char* argument = nullptr) {
  kit::pos_diagnostic(kit::es_error, number, position, argument);
}
inline void warning_at(int number, kit::a_source_position position, const char* argument = nullptr) {
  kit::pos_diagnostic(kit::es_warning, number, position, argument);
}

// The current token must be the end of the pragma; otherwise error 3134.
bool expect_end();

}  // namespace omp_tokens

// ---------------------------------------------------------------------------------------------------------------
// Clauses

omp_clause* make_omp_clause(omp_clause_kind kind, kit::a_source_position position);
// A clause of the keyword alone, at the current token, which it consumes.
omp_clause* make_omp_simple_clause(omp_clause_kind kind);
omp_clause* make_omp_default_schedule_clause(kit::a_source_position position);

// Whether a colon comes before the next "[" or ")" or the end of the pragma; nothing is consumed.
bool omp_colon_ahead();
// 0 when every item of the list may stand in a depend or reduction clause, else 1 after a warning.
int check_omp_list_items(kit::an_expr_node* items);
// The reduction identifier at the current token (omp_reduction_identifier), which it does not consume; 0 after error
// 3146.
int rescan_of_omp_reduction_identifier();

bool is_omp_clause_name(const char* word);
omp_clause_kind omp_clause_for_name(const char* word);
// Error 3142 for a clause name that the directive does not take, else 3140.
void report_omp_unknown_clause(const char* word);

// Where the last directive-name modifier of an `if` clause stood.
kit::a_source_position omp_if_modifier_position();

// The parser of a clause keyword; null for keywords that the directive parsers make themselves.
using omp_clause_parser = omp_clause* (*)();
omp_clause_parser omp_clause_parser_for(omp_clause_kind kind);

omp_clause* rescan_of_omp_ignored_clause(omp_clause_kind kind);
omp_clause* rescan_of_omp_list_clause(omp_clause_kind kind);
omp_clause* rescan_of_omp_when_default_clause();
#define OMP_CLAUSE(id, name, syntax) OMP_DECLARE_CLAUSE_PARSER_##syntax(id)
#define OMP_DECLARE_CLAUSE_PARSER(id) omp_clause* rescan_of_omp_##id##_clause();
#define OMP_DECLARE_CLAUSE_PARSER_EXPRESSION OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_LIST OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_SECTION_LIST OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_QUIET_LIST OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_OWN OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_IGNORED OMP_DECLARE_CLAUSE_PARSER
#define OMP_DECLARE_CLAUSE_PARSER_SIMPLE(id)
#define OMP_DECLARE_CLAUSE_PARSER_NOT_READ(id)
#include "cfei/pragma_omp_clauses.def"

// ---------------------------------------------------------------------------------------------------------------
// Directives

// Resets a directive that failed: no kind, no clauses, no operand. What was made stays allocated.
void drop_omp_directive(kit::a_pragma* entry);
void append_omp_clause(kit::a_pragma* entry, omp_clause* clause);

#define OMP_DIRECTIVE(id, name, form, version) OMP_DECLARE_PARSER_##form(id)
#define OMP_DECLARE_PARSER_NO_DIRECTIVE(id)
#define OMP_DECLARE_PARSER_CLAUSE_LOOP(id) bool rescan_of_omp_##id(omp_rescan& pragma);
#define OMP_DECLARE_PARSER_OWN_SYNTAX(id) bool rescan_of_omp_##id(omp_rescan& pragma);
#define OMP_DECLARE_PARSER_UNSUPPORTED(id) bool rescan_of_omp_##id(omp_rescan& pragma);
#define OMP_DECLARE_PARSER_IGNORED(id)
#define OMP_DECLARE_PARSER_NOTHING(id)
#define OMP_DECLARE_PARSER_UNRECOGNIZED(id)
#include "cfei/pragma_omp_directives.def"
#undef OMP_DECLARE_PARSER_NO_DIRECTIVE
#undef OMP_DECLARE_PARSER_CLAUSE_LOOP
#undef OMP_DECLARE_PARSER_OWN_SYNTAX
#undef OMP_DECLARE_PARSER_UNSUPPORTED
#undef OMP_DECLARE_PARSER_IGNORED
#undef OMP_DECLARE_PARSER_NOTHING
#undef OMP_DECLARE_PARSER_UNRECOGNIZED
