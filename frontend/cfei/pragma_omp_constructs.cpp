// The parsers of the OpenMP constructs whose line is a list of clauses (loops, worksharing, parallel, tasks, teams,
// targets), with the two directives that stand alone among them: taskyield and threadprivate.

#include <cstring>

#include "cfei/omp_value_names.h"
#include "cfei/pragma_omp_parse.h"
#include "cfei/pragma_orx.h"
#include "option/settings.h"

using namespace kit;
using namespace omp_tokens;

namespace {

enum omp_schedule_rule : bool { NO_DEFAULT_SCHEDULE = false, DEFAULT_SCHEDULE = true };
enum omp_reduction_rule : bool { ANY_REDUCTION = false, PLAIN_REDUCTION = true };

struct omp_clause_loop {
  omp_directive_kind directive;
  const char* clauses;       // the keywords it accepts, separated by ", "
  const char* if_modifiers;  // the names of the modifiers of `if` it accepts besides none, separated by ", "
  omp_schedule_rule schedule;
  omp_reduction_rule reduction;
};

// Whether `item` is one of the items of `list`, which are separated by ", ".
bool list_has(const char* list, const char* item) {
  const size_t length = strlen(item);
  for (const char* at = list; *at;) {
    const char* end = strstr(at, ", ");
    const size_t size = end ? size_t(end - at) : strlen(at);
    if (size == length && strncmp(at, item, length) == 0) return true;
    if (!end) break;
    at = end + 2;
  }
  return false;
}

// Steps from the keyword at `keyword` over the parenthesised group after it.
void skip_clause(mark keyword) {
  rewind(keyword);
  advance();
  if (is("(")) skip_parenthesized();
}

omp_clause* rescan_of_omp_clause(omp_clause_kind kind) {
  if (omp_clause_parser parser = omp_clause_parser_for(kind)) return parser();
  return make_omp_simple_clause(kind);
}

// Reads the clauses of a directive up to the end of the line, checking each against what the directive accepts.
bool rescan_of_omp_clause_loop(omp_rescan& pragma, const omp_clause_loop& loop) {
  a_pragma* entry = pragma.entry;
  if (!entry) return false;
  entry->directive_kind = loop.directive;
  advance();
  bool has_schedule = false;
  for (;;) {
    if (at_end()) {
      if (loop.schedule == DEFAULT_SCHEDULE && !has_schedule)
        if (omp_clause* clause = make_omp_default_schedule_clause(here())) append_omp_clause(entry, clause);
      return true;
    }
    if (is(",")) {
      advance();
      continue;
    }
    const char* keyword = word();
    if (!keyword) {
      error(msg_exp_omp_clause);
      break;
    }
    if (!list_has(loop.clauses, keyword)) {
      report_omp_unknown_clause(keyword);
      break;
    }
    const omp_clause_kind kind = omp_clause_for_name(keyword);
    const a_source_position position = here();
    const mark keyword_place = remember();
    omp_clause* clause = rescan_of_omp_clause(kind);
    if (kind == ompc_schedule && loop.schedule == DEFAULT_SCHEDULE) {
      if (P1OPT_ignore_schedule_clause) {
        // Dropped either way; a clause that failed is stepped over whole, so that its rest reads as no clause.
        if (!clause) skip_clause(keyword_place);
        continue;
      }
      has_schedule = clause != nullptr;
    }
    if (!clause) break;
    if (kind == ompc_if && clause->if_.kind != omp_if_none &&
        !list_has(loop.if_modifiers, omp_if_modifier_name(clause->if_.kind))) {
      error_at(msg_unexp_directive_name_modifier, omp_if_modifier_position());
      break;
    }
    if (kind == ompc_reduction && loop.reduction == PLAIN_REDUCTION &&
        clause->reduction.modifier > omp_reduction_modifier_default) {
      error_at(msg_unexp_reduction_modifier, position);
      break;
    }
    append_omp_clause(entry, clause);
  }
  drop_omp_directive(entry);
  return false;
}

// Marks a threadprivate directive's variables: each is private to its thread, and one of static duration lives in
// the thread's storage.
void mark_threadprivate(omp_entity_list* variables) {
  for (omp_entity_list* node = variables; node; node = node->next) {
    a_variable* variable = node->variable;
    variable->threadprivate = true;
    const a_storage_class storage = variable->storage_class;
    if (storage == sc_unspecified || storage == sc_extern || storage == sc_static) variable->is_thread_local = true;
  }
}

bool fail_threadprivate(a_pragma* entry) {
  if (entry) {
    entry->directive_kind = ompd_none;
    omp_data(entry)->variant.threadprivate = nullptr;
  }
  return false;
}

}  // namespace

// One parser per clause-list directive, rescan_of_omp_<directive> (rescan_of_omp_distribute ...
// rescan_of_omp_target_teams_loop): each records its own kind and runs the clause loop over its own row of
// pragma_omp_loops.def. They differ only in the row, so each row makes its parser; the dispatcher calls each by name,
// so a directive without its row fails to link.
#define OMP_CLAUSE_LOOP(directive, clauses, if_modifiers, schedule, reduction)                         \
  bool rescan_of_omp_##directive(omp_rescan& pragma) {                                                 \
    static const omp_clause_loop row = {ompd_##directive, clauses, if_modifiers, schedule, reduction}; \
    return rescan_of_omp_clause_loop(pragma, row);                                                     \
  }
#include "cfei/pragma_omp_loops.def"

bool rescan_of_omp_taskyield(omp_rescan& pragma) {
  if (!pragma.entry) return false;
  pragma.entry->directive_kind = ompd_taskyield;
  advance();
  if (at_end()) return true;
  error(msg_unexp_omp_clause);
  pragma.entry->directive_kind = ompd_none;
  return false;
}

// threadprivate ( name [, name]... ). The directive is read where it stands, so the entry may not exist yet: the
// first variable gets one made for it. A namespace's name, followed by `::` (or a comma), makes the next name be
// looked up in that namespace.
bool rescan_of_omp_threadprivate(omp_rescan& pragma) {
  advance();
  if (!expect_pragma_lparen()) return fail_threadprivate(pragma.entry);
  if (!word()) {
    error(msg_exp_identifier);
    return fail_threadprivate(pragma.entry);
  }
  bool after_name = false;
  a_namespace* qualifier = nullptr;
  while (!at_end()) {
    if (const char* name = word()) {
      if (after_name) {
        error(msg_exp_comma);
        return fail_threadprivate(pragma.entry);
      }
      const a_symbol symbol = qualifier ? lookup_identifier_in_namespace(name, qualifier) : lookup_identifier(name);
      if (symbol.kind == sk_none) {
        error(msg_undefined_identifier, name);
        return fail_threadprivate(pragma.entry);
      }
      if (symbol.kind == sk_namespace) {
        qualifier = symbol.nspace;
        advance();
        after_name = true;
        continue;
      }
      if (symbol.kind != sk_variable) {
        error(msg_unsuitable_threadprivate_variable);
        return fail_threadprivate(pragma.entry);
      }
      if (!pragma.entry) pragma.entry = add_pragma_to_il(pragma.pending, iek_variable, symbol.variable);
      qualifier = nullptr;
      a_pragma* entry = pragma.entry;
      entry->directive_kind = ompd_threadprivate;
      entry->entity_kind = iek_none;
      entry->entity = nullptr;
      omp_entity_list* node = il_new<omp_entity_list>();
      node->entity_kind = iek_variable;
      node->variable = symbol.variable;
      node->next = omp_data(entry)->variant.threadprivate;
      omp_data(entry)->variant.threadprivate = node;
      advance();
      after_name = true;
    } else if (is(",") || is("::")) {
      if (!after_name) {
        error(msg_exp_identifier);
        return fail_threadprivate(pragma.entry);
      }
      advance();
      after_name = false;
    } else {
      break;
    }
  }
  if (!after_name) {
    error(msg_exp_identifier);
    return fail_threadprivate(pragma.entry);
  }
  if (!expect_pragma_rparen() || expect_end_of_pragma()) return fail_threadprivate(pragma.entry);
  if (a_pragma* entry = pragma.entry) {
    mark_threadprivate(omp_data(entry)->variant.threadprivate);
    entry->kind = pk_unknown;
    entry->directive_kind = ompd_none;
    omp_data(entry)->variant.threadprivate = nullptr;
    pragma.clear_text = true;
  }
  return true;
}
