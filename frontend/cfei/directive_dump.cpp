// Writes what the high-level optimiser would be told of each statement back as `#pragma _ORX` lines, so that it can
// be set beside the source. Only the optimiser's getters are read, so their gates apply.

#include "cfei/directive_dump.h"

#include <cinttypes>
#include <cstdio>

#include "cfei/directive.h"
#include "cfei/pragma_expression.h"
#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "option/settings.h"

using namespace kit;

namespace {

void line(const char* directive) { printf("#pragma _ORX %s\n", directive); }

// Takes the getters' int results as they come: any non-zero value writes the line.
void line_if(int on, const char* directive) {
  if (on) line(directive);
}

// Prints whatever it is given, zero and negative values included, so a caller that wants a value
// left out must test it first.
void number_line(const char* directive, int64_t value) { printf("#pragma _ORX %s(%" PRId64 ")\n", directive, value); }

// An unrolling factor: a count, or 0 for none; a negative one says nothing.
void factor_line(int64_t factor, const char* directive, const char* negation) {
  // At most one of the two tests holds: with "unroll" and "nounroll", 4 writes unroll(4), 0 writes
  // nounroll, and -1 writes nothing.
  if (factor > 0) number_line(directive, factor);
  if (factor == 0) line(negation);
}

// Writes one complete schedule clause, with its leading space, into a line that the caller has
// begun and will end. A kind outside the three stops the compilation.
void print_schedule(const orx_clause* clause) {
  switch (clause->schedule_kind) {
    case orx_schedule_dynamic: printf(" schedule(dynamic"); break;
    case orx_schedule_static: printf(" schedule(static"); break;
    // The runtime schedule closes its own parenthesis and returns, so a chunk size is not looked
    // at for it. The other two leave the parenthesis open for the code below.
    case orx_schedule_runtime: printf(" schedule(runtime)"); return;
    default: FRONT_END_FAILED("dump_direcitve_by_opp_interface");
  }
  // Left without a value here because it is read only after integer_constant_value has succeeded.
  // A static schedule ends as "schedule(static)" without a chunk, "schedule(static, 8)" with a
  // constant 8, and "schedule(static, ...)" otherwise.
  uint64_t chunk;
  if (!clause->chunk_size)
    printf(")");
  else if (integer_constant_value(clause->chunk_size, &chunk))
    printf(", %" PRId64 ")", int64_t(chunk));
  else
    printf(", ...)");  // computed at run time
}

// The two flags let each directive show only the clauses asked for; clauses of other kinds are
// passed over silently. The variables of a private clause are not listed, so the printed text is
// for reading rather than for compiling again.
void print_clauses(const orx_clause* clauses, bool private_clauses, bool schedule_clauses) {
  for (const orx_clause* clause = clauses; clause; clause = clause->next) {
    if (clause->kind == orxc_private && private_clauses) printf(" private(...)");
    if (clause->kind == orxc_schedule && schedule_clauses) print_schedule(clause);
  }
}

// The three queries are independent, so one statement can give several lines. The list pointer is
// cleared before each query, so that clauses left by the one before cannot be printed under the
// next directive.
void print_parallel_directives(const statement_base* statement) {
  orx_clause* clauses = nullptr;
  if (opp_get_parallel_for(statement, &clauses)) {
    printf("#pragma _ORX parallel for");
    print_clauses(clauses, true, true);
    printf("\n");
  }
  clauses = nullptr;
  if (opp_get_parallel(statement, &clauses)) {
    printf("#pragma _ORX parallel");
    // A plain parallel shows its private clauses but no schedule, a plain for the reverse, and the
    // combined form above shows both.
    print_clauses(clauses, true, false);
    printf("\n");
  }
  clauses = nullptr;
  if (opp_get_for(statement, &clauses)) {
    printf("#pragma _ORX for");
    print_clauses(clauses, false, true);
    printf("\n");
  }
  line_if(opp_get_parallel_sections(statement), "parallel sections");
  line_if(opp_get_section(statement), "section");
  line_if(opp_get_select_concurrent(statement), "select concurrent");
}

// The threshold follows only a statement that is concurrent, because the early return skips both
// lines. Only the head of the clause list is tested for a schedule.
void print_concurrent(const statement_base* statement) {
  orx_clause* clauses = nullptr;
  if (!opp_get_concurrent(statement, &clauses)) return;
  printf("#pragma _ORX concurrent");
  if (clauses && clauses->kind == orxc_schedule) print_schedule(clauses);
  printf("\n");
  number_line("concurrent_threshold", opp_get_concurrent_threshold(statement));
}

// The switches that are written when they are on, in the order of the dump.
struct switch_line {
  const char* directive;
  // A getter fits a table only with this exact signature. Those that also hand back a clause list,
  // such as opp_get_concurrent, are called by their own functions instead.
  int (*getter)(const statement_base* statement);
};

// Row order is output order. The switches are spread over several tables because lines that are
// not plain switches are printed between them.
const switch_line leading_switches[] = {{"advance_gather", opp_get_advance_gather},
                                        {"dependency_test", opp_get_dependency_test},
                                        {"loop_count_test", opp_get_loop_count_test},
                                        {"shortloop_reduction", opp_get_shortloop_reduction},
                                        {"assoc", opp_get_assoc},
                                        {"assume", opp_get_assume},
                                        {"atomic", opp_get_atomic},
                                        {"cncall", opp_get_cncall},
                                        {"collapse", opp_get_collapse}};
const switch_line collapsing_switches[] = {{"delinearize", opp_get_delinearize},
                                           {"forced_collapse", opp_get_forced_collapse}};
const switch_line inlining_switches[] = {
    {"inline", opp_get_inline}, {"inline_complete", opp_get_inline_complete}, {"noinline", opp_get_noinline},
    {"inner", opp_get_inner},   {"interchange", opp_get_interchange},         {"ivdep", get_statement_ivdep_directive}};
const switch_line last_value_switches[] = {{"_lastprivate_if", opp_get_lastprivate_if}, {"lstval", opp_get_lstval}};
const switch_line stencil_switches[] = {{"outerloop_unroll_stencil", opp_get_outerloop_unroll_stencil},
                                        {"packed_stencil", opp_get_packed_stencil},
                                        {"packed_vector", opp_get_packed_vector}};
// Gives opp_get_sync the parallel gate in a form that fits the table; without GLOB_parallel the
// getter is not called and the line is not written.
int sync_in_parallel(const statement_base* statement) { return GLOB_parallel && opp_get_sync(statement); }
const switch_line transformation_switches[] = {{"select vector", opp_get_select_vector},
                                               {"shortloop", opp_get_shortloop},
                                               {"sparse", opp_get_sparse},
                                               {"split", opp_get_split},
                                               {"sync", sync_in_parallel},
                                               {"notransform", opp_get_notransform}};

// The row count is deduced from the array, so a row can be added to a table without changing
// anything here.
template <size_t count>
void print_switches(const statement_base* statement, const switch_line (&lines)[count]) {
  for (const switch_line& each : lines) line_if(each.getter(statement), each.directive);
}

}  // namespace

void dump_directives_in_all_routines() {
  for_each_routine_scope([](a_scope* scope) {
    // The walk hands over entries of many kinds, and the callback picks out the statements. It
    // runs inside for_each_routine_scope so that the routine's region is the current one while its
    // entries are read.
    walk_routine_scope_il(scope->number, dump_direcitve_by_opp_interface, nullptr, nullptr, nullptr, nullptr, 0);
  });
}

void dump_direcitve_by_opp_interface(void* entry, an_il_entry_kind kind) {
  if (kind != iek_statement) return;
  // The void pointer goes back to a_statement first and only then converts to its base; a direct
  // cast to statement_base would rely on the base lying at offset zero.
  const statement_base* s = static_cast<const a_statement*>(entry);
  print_switches(s, leading_switches);
  if (GLOB_parallel) print_concurrent(s);
  print_switches(s, collapsing_switches);
  if (opp_get_fusion_disallowed(s)) printf("/* Disallow loop fusion. */\n");
  print_switches(s, inlining_switches);
  // Not conditional, like vector_threshold at the end, so every statement gives at least these two
  // lines even when it carries no directive.
  number_line("loop_count", opp_get_loop_count(s));
  print_switches(s, last_value_switches);
  factor_line(opp_get_outerloop_unroll(s), "outerloop_unroll", "noouterloop_unroll");
  print_switches(s, stencil_switches);
  if (GLOB_parallel) print_parallel_directives(s);
  print_switches(s, transformation_switches);
  factor_line(opp_get_unroll(s), "unroll", "nounroll");
  // The value is narrowed to a byte and on() decides whether it counts as set, instead of the
  // plain non-zero test that line_if makes.
  line_if(directive_switch{uint8_t(opp_get_unroll_completely(s))}.on(), "unrol_completely");
  line_if(opp_get_vector(s), "vector");
  number_line("vector_threshold", opp_get_vector_threshold(s));
}
