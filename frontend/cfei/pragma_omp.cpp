// Takes an OpenMP pragma from the front end's pragma machinery, reads its saved tokens again, recognises the directive
// name (combined forms included) and hands the rest of the line to that directive's parser.

#include "cfei/pragma_omp.h"

#include <cstring>
#include <string>

#include "cfei/pragma_omp_parse.h"
#include "cfei/pragma_orx.h"
#include "cfei/pragma_routing.h"
#include "option/settings.h"

using namespace kit;
using namespace omp_tokens;

namespace {

// The form picks the branch in rescan(). FORM_CLAUSE_LOOP, FORM_OWN_SYNTAX and FORM_UNSUPPORTED
// take the same one, so a directive of these forms needs a case in run_directive_parser.
enum omp_directive_form : uint8_t {
  FORM_NO_DIRECTIVE,
  FORM_CLAUSE_LOOP,
  FORM_OWN_SYNTAX,
  FORM_IGNORED,
  FORM_NOTHING,
  FORM_UNSUPPORTED,
  FORM_UNRECOGNIZED,
};

struct omp_directive_info {
  const char* name;
  omp_directive_form form;
  int version;  // the least version setting that gives the kind
};

// Indexed directly by omp_directive_kind, so the rows must stand in the enum's order, and
// ompd_none and ompd_last need rows too: rescan() looks up the form of both.
const omp_directive_info directives[] = {
#define OMP_DIRECTIVE(id, name, form, version) {name, FORM_##form, version},
#include "cfei/pragma_omp_directives.def"
};

const char* const clause_names[] = {
#define OMP_CLAUSE(id, name, syntax) name,
#include "cfei/pragma_omp_clauses.def"
};

struct omp_state {
  a_source_position directive_position;  // of the directive's first word, for the "is ignored" warnings
  bool parallel_region;                  // a directive that opens a parallel region was read
};
omp_state state;

// Kinds that the recognizer can give: every row but the placeholders and the directive that has no parser.
bool is_recognized_name(const std::string& words, omp_directive_kind* kind) {
  // When no name matches, *kind is left alone; scan_omp_directive_name relies on this when it
  // tries longer names with the kind it has already found.
  for (int k = ompd_none + 1; k < ompd_last; ++k) {
    if (directives[k].form == FORM_UNRECOGNIZED || words != directives[k].name) continue;
    *kind = omp_directive_kind(k);
    return true;
  }
  return false;
}

bool begins_longer_name(const std::string& words) {
  // The added space keeps the match to whole words: "for" is continued by "for simd", and "target"
  // is not taken as a prefix of itself.
  const std::string prefix = words + " ";
  for (int k = ompd_none + 1; k < ompd_last; ++k)
    if (directives[k].form != FORM_UNRECOGNIZED && strncmp(directives[k].name, prefix.c_str(), prefix.size()) == 0)
      return true;
  return false;
}

void report_ignored_directive(omp_directive_kind kind) {
  warning_at(msg_omp_ignored, state.directive_position, directives[kind].name);
}

// Below its version a directive is reported as ignored and read as no directive.
omp_directive_kind gated(omp_directive_kind kind) {
  // A directive whose version equals the setting is kept. A lower setting turns it into ompd_none
  // after the warning, and rescan() then works with the row of ompd_none.
  if (P1OPT_openmp_version >= directives[kind].version) return kind;
  report_ignored_directive(kind);
  return ompd_none;
}

// Runs the parser of a directive that has one. Each directive has its own, named after it; the clause-list parsers
// (pragma_omp_constructs.cpp) each read their own row of pragma_omp_loops.def.
bool run_directive_parser(omp_directive_kind kind, omp_rescan& pragma) {
  switch (kind) {
    case ompd_atomic: return rescan_of_omp_atomic(pragma);
    case ompd_barrier: return rescan_of_omp_barrier(pragma);
    case ompd_cancel: return rescan_of_omp_cancel(pragma);
    case ompd_cancellation_point: return rescan_of_omp_cancellation_point(pragma);
    case ompd_critical: return rescan_of_omp_critical(pragma);
    case ompd_declare_reduction: return rescan_of_omp_declare_reduction(pragma);
    case ompd_declare_simd: return rescan_of_omp_declare_simd(pragma);
    case ompd_declare_target: return rescan_of_omp_declare_target(pragma);
    case ompd_distribute: return rescan_of_omp_distribute(pragma);
    case ompd_distribute_parallel_for: return rescan_of_omp_distribute_parallel_for(pragma);
    case ompd_distribute_parallel_for_simd: return rescan_of_omp_distribute_parallel_for_simd(pragma);
    case ompd_distribute_simd: return rescan_of_omp_distribute_simd(pragma);
    case ompd_flush: return rescan_of_omp_flush(pragma);
    case ompd_for: return rescan_of_omp_for(pragma);
    case ompd_for_simd: return rescan_of_omp_for_simd(pragma);
    case ompd_master: return rescan_of_omp_master(pragma);
    case ompd_ordered: return rescan_of_omp_ordered(pragma);
    case ompd_parallel: return rescan_of_omp_parallel(pragma);
    case ompd_parallel_for: return rescan_of_omp_parallel_for(pragma);
    case ompd_parallel_for_simd: return rescan_of_omp_parallel_for_simd(pragma);
    case ompd_parallel_sections: return rescan_of_omp_parallel_sections(pragma);
    case ompd_section: return rescan_of_omp_section(pragma);
    case ompd_sections: return rescan_of_omp_sections(pragma);
    case ompd_simd: return rescan_of_omp_simd(pragma);
    case ompd_single: return rescan_of_omp_single(pragma);
    case ompd_target: return rescan_of_omp_target(pragma);
    case ompd_target_data: return rescan_of_omp_target_data(pragma);
    case ompd_target_enter_data: return rescan_of_omp_target_enter_data(pragma);
    case ompd_target_exit_data: return rescan_of_omp_target_exit_data(pragma);
    case ompd_target_parallel: return rescan_of_omp_target_parallel(pragma);
    case ompd_target_parallel_for: return rescan_of_omp_target_parallel_for(pragma);
    case ompd_target_parallel_for_simd: return rescan_of_omp_target_parallel_for_simd(pragma);
    case ompd_target_simd: return rescan_of_omp_target_simd(pragma);
    case ompd_target_teams: return rescan_of_omp_target_teams(pragma);
    case ompd_target_teams_distribute: return rescan_of_omp_target_teams_distribute(pragma);
    case ompd_target_teams_distribute_parallel_for: return rescan_of_omp_target_teams_distribute_parallel_for(pragma);
    case ompd_target_teams_distribute_parallel_for_simd:
      return rescan_of_omp_target_teams_distribute_parallel_for_simd(pragma);
    case ompd_target_teams_distribute_simd: return rescan_of_omp_target_teams_distribute_simd(pragma);
    case ompd_target_update: return rescan_of_omp_target_update(pragma);
    case ompd_task: return rescan_of_omp_task(pragma);
    case ompd_taskgroup: return rescan_of_omp_taskgroup(pragma);
    case ompd_taskloop: return rescan_of_omp_taskloop(pragma);
    case ompd_taskloop_simd: return rescan_of_omp_taskloop_simd(pragma);
    case ompd_taskwait: return rescan_of_omp_taskwait(pragma);
    case ompd_taskyield: return rescan_of_omp_taskyield(pragma);
    case ompd_teams: return rescan_of_omp_teams(pragma);
    case ompd_teams_distribute: return rescan_of_omp_teams_distribute(pragma);
    case ompd_teams_distribute_parallel_for: return rescan_of_omp_teams_distribute_parallel_for(pragma);
    case ompd_teams_distribute_parallel_for_simd: return rescan_of_omp_teams_distribute_parallel_for_simd(pragma);
    case ompd_teams_distribute_simd: return rescan_of_omp_teams_distribute_simd(pragma);
    case ompd_threadprivate: return rescan_of_omp_threadprivate(pragma);
    case ompd_metadirective: return rescan_of_omp_metadirective(pragma);
    case ompd_begin_metadirective: return rescan_of_omp_begin_metadirective(pragma);
    case ompd_end_metadirective: return rescan_of_omp_end_metadirective(pragma);
    case ompd_loop: return rescan_of_omp_loop(pragma);
    case ompd_scan: return rescan_of_omp_scan(pragma);
    case ompd_allocate: return rescan_of_omp_allocate(pragma);
    case ompd_parallel_loop: return rescan_of_omp_parallel_loop(pragma);
    case ompd_parallel_master: return rescan_of_omp_parallel_master(pragma);
    case ompd_master_taskloop: return rescan_of_omp_master_taskloop(pragma);
    case ompd_master_taskloop_simd: return rescan_of_omp_master_taskloop_simd(pragma);
    case ompd_parallel_master_taskloop: return rescan_of_omp_parallel_master_taskloop(pragma);
    case ompd_parallel_master_taskloop_simd: return rescan_of_omp_parallel_master_taskloop_simd(pragma);
    case ompd_teams_loop: return rescan_of_omp_teams_loop(pragma);
    case ompd_target_parallel_loop: return rescan_of_omp_target_parallel_loop(pragma);
    case ompd_target_teams_loop: return rescan_of_omp_target_teams_loop(pragma);
    case ompd_depobj: return rescan_of_omp_depobj(pragma);
    case ompd_declare_mapper: return rescan_of_omp_declare_mapper(pragma);
    // Reached when a row's form asks for a parser but its kind has no case above; a new directive
    // has to be added in both places.
    default: kit_assertion_failed(__FILE__, __LINE__, "rescan_of_omp_pragma");
  }
}

void rescan(omp_rescan& pragma) {
  // The position goes straight into the shared state because gated() may warn from inside this
  // call and reads it from there.
  const omp_directive_kind kind = scan_omp_directive_name(&state.directive_position);
  pragma.directive_position = state.directive_position;
  switch (directives[kind].form) {
    case FORM_NO_DIRECTIVE:
      if (!pragma.entry) kit_assertion_failed(__FILE__, __LINE__, "rescan_of_omp_pragma");
      pragma.entry->kind = pk_unknown;
      break;
    case FORM_NOTHING: break;
    case FORM_IGNORED: report_ignored_directive(kind); break;
    case FORM_UNRECOGNIZED: error_at(msg_unrecognized_omp_pragma, state.directive_position); break;
    case FORM_CLAUSE_LOOP:
    case FORM_OWN_SYNTAX:
    case FORM_UNSUPPORTED: run_directive_parser(kind, pragma); break;
  }
  if (opens_parallel_region(kind)) state.parallel_region = true;
  while (!at_end()) advance();
}

void clear_text_if_asked(const omp_rescan& pragma) {
  if (pragma.clear_text && pragma.entry) pragma.entry->tokens = nullptr;
}

// The pragma's tokens replayed from its IL entry where one exists, otherwise from the pending pragma.
struct rescan_of_pending {
  omp_rescan pragma;

  // The constructor starts the replay and the destructor ends it, so the object has to live for as
  // long as rescan() reads tokens.
  explicit rescan_of_pending(a_pending_pragma* pending) : pragma{pending->il_entry, pending, {}, false} {
    if (pending->il_entry)
      begin_rescan_of_pragma_tokens(pending->il_entry);
    else
      begin_rescan_of_tokens(pending->tokens, pending->position);
  }
  ~rescan_of_pending() {
    end_rescan_of_pragma_tokens(true);
    clear_text_if_asked(pragma);
  }
};

}  // namespace

// Tells which directives leave the region flag set for declare_omp_parallel_region_local. Combined
// forms that begin with target, teams or distribute take the default, even where their name
// contains parallel.
bool opens_parallel_region(omp_directive_kind kind) {
  switch (kind) {
    case ompd_parallel:
    case ompd_parallel_for:
    case ompd_parallel_for_simd:
    case ompd_parallel_sections:
    case ompd_parallel_loop:
    case ompd_parallel_master:
    case ompd_parallel_master_taskloop:
    case ompd_parallel_master_taskloop_simd: return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Token questions

bool omp_tokens::word_is(const char* text) {
  const char* current = word();
  return current && strcmp(current, text) == 0;
}

void omp_tokens::advance() { get_token(); }
void omp_tokens::back() { unget_token(); }

bool omp_tokens::next_is(const char* punctuator) {
  const a_token* next = next_token_full();
  return next && next->kind == tok_punctuator && strcmp(next->text, punctuator) == 0;
}

bool omp_tokens::skip_parenthesized() {
  for (int depth = 0; !at_end();) {
    if (is("(")) ++depth;
    const bool closes = is(")") && --depth == 0;
    advance();
    if (closes) return true;
  }
  return false;
}

// The mark is an index into the tokens being replayed, so it is good only within the rescan that
// gave it.
omp_tokens::mark omp_tokens::remember() { return {token_replay_mark()}; }
void omp_tokens::rewind(mark place) { rewind_token_replay(place.index); }

bool omp_tokens::expect_end() { return expect_end_of_pragma() == 0; }

// ---------------------------------------------------------------------------------------------------------------
// Records

omp_pragma_data* omp_data(a_pragma* pragma) {
  if (!pragma->omp) pragma->omp = il_new<omp_pragma_data>();
  return pragma->omp;
}

omp_clause* omp_clauses(const a_pragma* pragma) { return pragma->omp ? pragma->omp->clauses : nullptr; }

const char* omp_directive_name(omp_directive_kind kind) { return directives[kind].name; }
const char* omp_clause_name(omp_clause_kind kind) { return clause_names[kind]; }

// An entry of its own kind, so that the walks of its region report it.
omp_clause* alloc_omp_clause() { return new (il_allocate_entry(sizeof(omp_clause), iek_omp_clause)) omp_clause(); }

void drop_omp_directive(a_pragma* entry) {
  if (!entry) return;
  entry->directive_kind = ompd_none;
  omp_data(entry)->clauses = nullptr;
  omp_data(entry)->variant.variables = nullptr;
}

void append_omp_clause(a_pragma* entry, omp_clause* clause) {
  // The walk to the end keeps clauses in the order they were appended. The clause's own next is
  // left as it is, so whatever it links to comes along.
  omp_clause** tail = &omp_data(entry)->clauses;
  while (*tail) tail = &(*tail)->next;
  *tail = clause;
}

bool take_omp_parallel_region() {
  // Reading clears the flag, so one parallel directive serves one block.
  const bool pending = state.parallel_region;
  state.parallel_region = false;
  return pending;
}

void declare_omp_parallel_region_local(a_statement* block, a_scope* scope) {
  if (!take_omp_parallel_region()) return;
  // The local is given no name here and is marked as generated. It goes to the end of the scope's
  // variables, while its declaration goes to the front of the block.
  a_variable* local = il_new<a_variable>();
  local->type = integer_type_of_kind(ik_int);
  local->storage_class = sc_auto;
  local->parent_scope = scope;
  local->decl_position = block->position;
  local->lowering_generated = true;
  a_variable** tail = &scope->variables;
  while (*tail) tail = &(*tail)->next;
  *tail = local;

  a_statement* declaration = il_new<a_statement>();
  declaration->kind = stmk_decl;
  declaration->parent = block;
  declaration->position = block->position;
  declaration->decl.variables = local;
  declaration->decl.count = 1;
  declaration->decl_entities = static_cast<a_variable**>(il_allocate(sizeof(a_variable*)));
  declaration->decl_entities[0] = local;
  declaration->next = block->block.statements;
  block->block.statements = declaration;
}

// The name is read a word at a time. A word that completes a name ends it unless the next word continues a longer
// one; that lookahead is then pushed back for the directive's parser. A word that continues no name is no directive,
// even where the words before it named one ("distribute parallel" wants "for").
omp_directive_kind scan_omp_directive_name(a_source_position* position) {
  *position = here();
  const char* first = word();
  if (!first) return ompd_last;
  std::string words = first;
  omp_directive_kind kind = ompd_last;
  bool named = is_recognized_name(words, &kind);
  // For "target enter data" the pass for "enter" goes on although "target enter" is no name;
  // `named` turns false and only "data" makes it true again.
  while (begins_longer_name(words)) {
    advance();
    const char* next = word();
    const std::string longer = next ? words + " " + next : std::string();
    if (next && (begins_longer_name(longer) || is_recognized_name(longer, &kind))) {
      words = longer;
      // Asked again because the condition above may stop at begins_longer_name, without having
      // looked the longer name up or set the kind.
      named = is_recognized_name(words, &kind);
      continue;
    }
    // The words so far only begin a name, as "target enter" followed by something else does.
    if (!named) return ompd_last;
    // In "parallel private(x)" the word "private" was read and is given back, so that the current
    // token is the last word of the name, as it is when no lookahead was needed.
    back();
    break;
  }
  if (!named) return ompd_last;
  return gated(kind);
}

void rescan_of_omp_pragma(a_pragma* pragma) {
  omp_rescan bound{pragma, nullptr, {}, false};
  rescan(bound);
}

void process_omp_pragma(a_pragma* pragma) {
  if (pragma->kind != pk_omp) kit_assertion_failed(__FILE__, __LINE__, "process_omp_pragma");
  if (!P1OPT_openmp) {
    pragma->directive_kind = ompd_none;
    return;
  }
  if (current_scope_defers_pragmas()) return;
  omp_rescan bound{pragma, nullptr, {}, false};
  begin_rescan_of_pragma_tokens(pragma);
  rescan(bound);
  end_rescan_of_pragma_tokens(true);
  clear_text_if_asked(bound);
  // The threadprivate parser has already moved its directive onto the variables.
  if (!P1OPT_openmp_directive && pragma->kind == pk_omp && omp_kind(pragma) != ompd_threadprivate)
    pragma->directive_kind = ompd_none;
}

void process_omp_pragma_next_token(a_pending_pragma* pending) {
  if (pending->descriptor->kind != pk_omp) kit_assertion_failed(__FILE__, __LINE__, "process_omp_pragma_next_token");
  if (!P1OPT_openmp || current_scope_defers_pragmas()) return;
  rescan_of_pending replay(pending);
  rescan(replay.pragma);
}
