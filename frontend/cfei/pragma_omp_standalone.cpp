// The parsers of the OpenMP directives whose line is no plain list of clauses: directives without clauses, with an
// operand in parentheses after the name, with exactly one clause, or with clauses that are only reported as having no
// effect.

#include "cfei/pragma_omp_parse.h"
#include "cfei/pragma_orx.h"

using namespace kit;
using namespace omp_tokens;

namespace {

// Each parser here reads the rest of one directive line token by token and records what it finds
// in the directive's IL entry. It starts with `begin`, which stores the kind and leaves the token
// after the name current, then reads clauses or an operand. A clause parser starts on its keyword
// and leaves the token after the clause current, so the helpers that look at a word do not step
// over it. True means that the entry keeps its record; after an error the parsers go through
// `fail`, which drops the directive.
struct word_kind {
  const char* word;
  omp_clause_kind kind;
};

// The clauses of atomic, which change nothing in a program that runs serially.
const word_kind atomic_clauses[] = {
    {"read", ompc_read},       {"write", ompc_write},     {"update", ompc_update},
    {"capture", ompc_capture}, {"seq_cst", ompc_seq_cst}, {"acq_rel", ompc_acq_rel},
    {"release", ompc_release}, {"acquire", ompc_acquire}, {"relaxed", ompc_relaxed},
};

const word_kind construct_types[] = {
    {"parallel", ompc_parallel},
    {"sections", ompc_sections},
    {"for", ompc_for},
    {"taskgroup", ompc_taskgroup},
};

// The array reference lets the compiler supply the row count. Callers use the result as a
// condition, so ompc_none has to stay zero. The token is not stepped over: for `cancel for` the
// word `for` gives ompc_for and is still current afterwards.
template <size_t count>
omp_clause_kind kind_of_word(const word_kind (&table)[count]) {
  for (const word_kind& row : table)
    if (word_is(row.word)) return row.kind;
  return ompc_none;
}

// Stores the kind and steps past the directive's last word; false without an entry to record in.
bool begin(omp_rescan& pragma, omp_directive_kind kind) {
  // Nothing is stored and no token is read in this case. The parsers then return false at once
  // instead of going through `fail`, as there is no directive to drop.
  if (!pragma.entry) return false;
  pragma.entry->directive_kind = kind;
  advance();
  return true;
}

// Lets a parser drop the directive and leave in one statement. It reports nothing itself, so the
// error has to be reported before the call.
bool fail(omp_rescan& pragma) {
  drop_omp_directive(pragma.entry);
  return false;
}

bool end_or_fail(omp_rescan& pragma) { return expect_end() || fail(pragma); }

// "(" list ")" after the name, kept as the directive's operand; `start` receives where the list began.
bool parenthesized_operand(omp_rescan& pragma, a_source_position* start_of_list = nullptr) {
  if (!expect_pragma_lparen()) return false;
  // Taken after the parenthesis, so an empty list as in `flush()` is reported where its first item
  // would stand.
  const a_source_position start = here();
  if (start_of_list) *start_of_list = start;
  an_expr_node* list = scan_pragma_expression_list();
  if (!list || list->kind == enk_error) {
    error_at(msg_exp_identifier, start);
    return false;
  }
  // The list is stored only once the closing parenthesis is found. On failure the directive is
  // left as it is, and the caller has to drop it.
  if (!expect_pragma_rparen()) return false;
  omp_data(pragma.entry)->variant.variables = list;
  return true;
}

// One clause, the only one the directive takes, then the end of the pragma.
bool only_clause(omp_rescan& pragma, omp_clause* clause) {
  // Null stands for a clause that its parser could not read. The end of the line is not checked
  // then, which avoids a second error for the same mistake.
  if (!clause) return fail(pragma);
  append_omp_clause(pragma.entry, clause);
  return end_or_fail(pragma);
}

// The current token must be the word `wanted`: error 3140 when it is no word, 3142 or 3140 for another word.
bool expect_clause_word(const char* wanted) {
  const char* keyword = word();
  if (!keyword) {
    error(msg_exp_omp_clause);
    return false;
  }
  // The word stays current, because the clause parser that is called next steps over it itself.
  if (word_is(wanted)) return true;
  report_omp_unknown_clause(keyword);
  return false;
}

// Does not go through `begin`, so it has to allow for a missing entry itself. No token of the line
// is read, and the result is false with or without an entry.
bool report_unsupported(omp_rescan& pragma, omp_directive_kind kind) {
  warning_at(msg_omp_ignored, pragma.directive_position, omp_directive_name(kind));
  if (pragma.entry) drop_omp_directive(pragma.entry);
  return false;
}

}  // namespace

bool rescan_of_omp_barrier(omp_rescan& pragma) { return begin(pragma, ompd_barrier) && end_or_fail(pragma); }
bool rescan_of_omp_master(omp_rescan& pragma) { return begin(pragma, ompd_master) && end_or_fail(pragma); }

bool rescan_of_omp_section(omp_rescan& pragma) {
  if (!begin(pragma, ompd_section)) return false;
  if (at_end()) return true;
  // `section` takes no clauses, so whatever follows the name is reported as an unexpected clause.
  error(msg_unexp_omp_clause);
  return fail(pragma);
}

// The clauses are stepped over without being examined or recorded, so nothing in them can make
// this parser fail; the entry holds just the kind.
bool rescan_of_omp_declare_simd(omp_rescan& pragma) {
  if (!begin(pragma, ompd_declare_simd)) return false;
  while (!at_end()) advance();
  return true;
}

bool rescan_of_omp_atomic(omp_rescan& pragma) {
  if (!begin(pragma, ompd_atomic)) return false;
  // `recorded` allows a comma only after a clause: `atomic read, seq_cst` records two clauses,
  // while in `atomic , read` the comma is taken for a missing clause and reported. Commas after a
  // clause are skipped one by one, so a trailing one is accepted.
  for (bool recorded = false;;) {
    if (at_end()) return true;
    if (is(",") && recorded) {
      advance();
      continue;
    }
    const char* keyword = word();
    if (!keyword) {
      error(msg_exp_omp_clause);
      return fail(pragma);
    }
    omp_clause* clause;
    if (const omp_clause_kind kind = kind_of_word(atomic_clauses)) {
      warning_at(msg_omp_has_no_effect, here(), keyword);
      // This call has to step over the keyword, since nothing else in the loop does; otherwise the
      // same word would be read again without end.
      clause = make_omp_simple_clause(kind);
    } else if (word_is("hint")) {
      // The warning comes before the clause is read, while `here` still gives the position of the
      // keyword.
      warning_at(msg_omp_has_no_effect, here(), keyword);
      clause = rescan_of_omp_hint_clause();
      if (!clause) return fail(pragma);
    } else {
      report_omp_unknown_clause(keyword);
      return fail(pragma);
    }
    append_omp_clause(pragma.entry, clause);
    recorded = true;
  }
}

bool rescan_of_omp_flush(omp_rescan& pragma) {
  if (!begin(pragma, ompd_flush)) return false;
  if (at_end()) return true;
  // A memory order word is checked and warned about but leaves no clause in the entry; what is
  // kept is the list after it, as the operand.
  if (const char* keyword = word()) {
    if (!word_is("acq_rel") && !word_is("release") && !word_is("acquire")) {
      report_omp_unknown_clause(keyword);
      return fail(pragma);
    }
    warning_at(msg_omp_has_no_effect, here(), keyword);
    advance();
  }
  if (is("(")) {
    // Receives the position of the first item, so that the warning points into the list. By the
    // time it is issued the current token is already past the closing parenthesis.
    a_source_position list;
    if (!parenthesized_operand(pragma, &list)) return fail(pragma);
    warning_at(msg_omp_list_item_noeffect, list);
  }
  return end_or_fail(pragma);
}

// Accepts `critical`, `critical (name)` and `critical (name) hint(...)`, with an optional comma
// before `hint`. The name is checked and warned about but not stored in the entry. Once a token
// follows the closing parenthesis a hint is required, so `critical (a),` fails in
// expect_clause_word.
bool rescan_of_omp_critical(omp_rescan& pragma) {
  if (!begin(pragma, ompd_critical)) return false;
  if (at_end()) return true;
  if (!expect_pragma_lparen()) return fail(pragma);
  const char* name = word();
  if (!name) {
    error(msg_exp_identifier);
    return fail(pragma);
  }
  warning_at(msg_omp_has_no_effect, here(), name);
  advance();
  if (!expect_pragma_rparen()) return fail(pragma);
  if (at_end()) return true;
  if (is(",")) advance();
  if (!expect_clause_word("hint")) return fail(pragma);
  warning_at(msg_omp_has_no_effect, here(), word());
  return only_clause(pragma, rescan_of_omp_hint_clause());
}

bool rescan_of_omp_cancellation_point(omp_rescan& pragma) {
  if (!begin(pragma, ompd_cancellation_point)) return false;
  const omp_clause_kind construct = kind_of_word(construct_types);
  if (!construct) {
    error(msg_exp_construct_type_clause);
    return fail(pragma);
  }
  return only_clause(pragma, make_omp_simple_clause(construct));
}

// In `cancel for, if(x)` the word `for` becomes a clause, the comma is stepped over and the if
// clause is appended behind it; the comma may be left out. A word right after the name has to be a
// construct type, so in `cancel if(x)` the `if` is reported as a bad one.
bool rescan_of_omp_cancel(omp_rescan& pragma) {
  if (!begin(pragma, ompd_cancel)) return false;
  if (word()) {
    const omp_clause_kind construct = kind_of_word(construct_types);
    if (!construct) {
      error(msg_exp_construct_type_clause);
      return fail(pragma);
    }
    append_omp_clause(pragma.entry, make_omp_simple_clause(construct));
  }
  if (at_end()) return true;
  if (!word()) {
    if (!is(",")) {
      error(msg_exp_comma_or_if_clause);
      return fail(pragma);
    }
    advance();
  }
  if (!word()) return end_or_fail(pragma);
  if (!word_is("if")) {
    error(msg_exp_if_clause);
    return fail(pragma);
  }
  omp_clause* clause = rescan_of_omp_if_clause();
  if (!clause) return fail(pragma);
  // The condition may carry no directive name or the name `cancel`. A clause that names another
  // directive is reported at that name and is not appended.
  if (clause->if_.kind != omp_if_none && clause->if_.kind != omp_if_cancel) {
    error_at(msg_unexp_directive_name_modifier, omp_if_modifier_position());
    return fail(pragma);
  }
  return only_clause(pragma, clause);
}

bool rescan_of_omp_ordered(omp_rescan& pragma) {
  if (!begin(pragma, ompd_ordered)) return false;
  // The flags are gathered over the whole line and compared after the loop, so the conflict is
  // found whichever clause comes first.
  bool has_depend = false, has_threads_or_simd = false;
  while (!at_end()) {
    const char* keyword = word();
    if (!keyword) {
      error(msg_exp_omp_clause);
      return fail(pragma);
    }
    omp_clause* clause;
    if (word_is("threads") || word_is("simd")) {
      clause = make_omp_simple_clause(word_is("threads") ? ompc_threads : ompc_simd);
      has_threads_or_simd = true;
    } else if (word_is("depend")) {
      clause = rescan_of_omp_depend_clause();
      if (!clause) return fail(pragma);
      has_depend = true;
    } else {
      report_omp_unknown_clause(keyword);
      return fail(pragma);
    }
    append_omp_clause(pragma.entry, clause);
    if (is(",")) {
      // Unlike in `atomic`, a comma has to be followed by another word, so `ordered threads,` is
      // an error.
      advance();
      if (!word()) {
        error(msg_exp_omp_clause);
        return fail(pragma);
      }
    }
  }
  if (has_depend && has_threads_or_simd) {
    error_at(msg_depend_not_allowed_with_threads_or_simd, pragma.entry->position);
    return fail(pragma);
  }
  return true;
}

// declare target [clauses], or declare target ( list ): the list form stands for a `to` clause and takes no other.
bool rescan_of_omp_declare_target(omp_rescan& pragma) {
  if (!begin(pragma, ompd_declare_target)) return false;
  // The link through which the next clause is stored. Keyword clauses move it on, which keeps them
  // in the order of the source.
  omp_clause** tail = &omp_data(pragma.entry)->clauses;
  bool list_form = false;
  while (!at_end()) {
    if (is(",")) {
      advance();
      continue;
    }
    omp_clause* clause;
    if (is("(")) {
      // The `to` parser steps over a keyword first: let the token before the list stand for it.
      back();
      clause = rescan_of_omp_to_clause();
      if (!clause) return fail(pragma);
      *tail = clause;  // a clause read after it takes its place
      list_form = true;
      continue;
    }
    const char* keyword = word();
    if (!keyword) {
      error(msg_exp_omp_clause);
      return fail(pragma);
    }
    if (word_is("device_type")) {
      clause = rescan_of_omp_device_type_clause();
    } else if (word_is("link")) {
      clause = rescan_of_omp_link_clause();
    } else if (word_is("to")) {
      clause = rescan_of_omp_to_clause();
    } else {
      report_omp_unknown_clause(keyword);
      return fail(pragma);
    }
    if (!clause) return fail(pragma);
    *tail = clause;
    tail = &clause->next;
  }
  const omp_clause* first = omp_data(pragma.entry)->clauses;
  // `first` cannot be null when `list_form` is set, because a clause has been stored by then.
  // `link(b) (a)` leaves the link clause first with the list behind it, and `(a) link(b)` leaves
  // the link clause in the place of the list; both are rejected here.
  if (list_form && (first->clause != ompc_to || first->next)) {
    error_at(msg_unexp_omp_clause, first->position);
    return fail(pragma);
  }
  return true;
}

bool rescan_of_omp_allocate(omp_rescan& pragma) {
  if (!begin(pragma, ompd_allocate)) return false;
  // The operand has to be read first, since only then can the allocator keyword be current. Both
  // helpers report their own errors, so one `fail` serves for either.
  if (!parenthesized_operand(pragma) || !expect_clause_word("allocator")) return fail(pragma);
  return only_clause(pragma, rescan_of_omp_allocator_clause());
}

bool rescan_of_omp_depobj(omp_rescan& pragma) {
  if (!begin(pragma, ompd_depobj)) return false;
  if (!parenthesized_operand(pragma)) return fail(pragma);
  const char* keyword = word();
  if (!keyword) return true;
  if (word_is("depend")) return only_clause(pragma, rescan_of_omp_depend_clause());
  if (word_is("destroy")) return only_clause(pragma, make_omp_simple_clause(ompc_destroy));
  if (word_is("update")) return only_clause(pragma, rescan_of_omp_update_clause());
  report_omp_unknown_clause(keyword);
  return fail(pragma);
}

bool rescan_of_omp_scan(omp_rescan& pragma) {
  if (!begin(pragma, ompd_scan)) return false;
  const char* keyword = word();
  if (!keyword) return end_or_fail(pragma);
  if (word_is("exclusive")) return only_clause(pragma, rescan_of_omp_exclusive_clause());
  if (word_is("inclusive")) return only_clause(pragma, rescan_of_omp_inclusive_clause());
  report_omp_unknown_clause(keyword);
  return fail(pragma);
}

namespace {

bool rescan_of_metadirective(omp_rescan& pragma, omp_directive_kind kind) {
  if (!begin(pragma, kind)) return false;
  const char* keyword = word();
  if (!keyword) return end_or_fail(pragma);
  if (word_is("when") || word_is("default")) {
    // The clause is read but its result is not used, and the directive is dropped however the
    // reading went. Only a metadirective without clauses keeps its record.
    rescan_of_omp_when_default_clause();
    return fail(pragma);
  }
  report_omp_unknown_clause(keyword);
  return fail(pragma);
}

}  // namespace

bool rescan_of_omp_metadirective(omp_rescan& pragma) { return rescan_of_metadirective(pragma, ompd_metadirective); }
bool rescan_of_omp_begin_metadirective(omp_rescan& pragma) {
  return rescan_of_metadirective(pragma, ompd_begin_metadirective);
}
bool rescan_of_omp_end_metadirective(omp_rescan& pragma) {
  return rescan_of_metadirective(pragma, ompd_end_metadirective);
}

// The user-defined reductions and mappers are recognised but not read.
bool rescan_of_omp_declare_reduction(omp_rescan& pragma) { return report_unsupported(pragma, ompd_declare_reduction); }
bool rescan_of_omp_declare_mapper(omp_rescan& pragma) { return report_unsupported(pragma, ompd_declare_mapper); }
