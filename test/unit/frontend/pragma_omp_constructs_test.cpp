// The clause loop of the OpenMP constructs: which clauses each directive takes, the checks of `if` modifiers and
// reduction modifiers, the default schedule clause, and the directives that stand alone among them.

#include "omp_fixture.h"

namespace {

using Constructs = OmpPragmas;

struct Case {
  const char* text;
  int version;
  const char* at;  // where the message stands; null when none is expected
  int message;
  std::vector<int> clauses;  // of an accepted directive
};

TEST_F(Constructs, AcceptOnlyTheirClauses) {
  const Case cases[] = {
      {"parallel if(simd: a)", 45, "simd", msg_unexp_directive_name_modifier, {}},
      {"parallel for simd if(simd: a)", 45, nullptr, 0, {ompc_if, ompc_schedule}},
      {"for if(a)", 45, "if", msg_unexp_omp_clause, {}},
      {"for frobnicate(a)", 45, "frobnicate", msg_exp_omp_clause, {}},
      {"for 3", 45, "3", msg_exp_omp_clause, {}},
      {"parallel , private(a),, shared(b) ,", 45, nullptr, 0, {ompc_private, ompc_shared}},
      {"loop reduction(task, +: x)", 50, "reduction", msg_unexp_reduction_modifier, {}},
      {"loop reduction(inscan, +: x)", 50, "reduction", msg_unexp_reduction_modifier, {}},
      {"loop reduction(default, +: x) bind(thread)", 50, nullptr, 0, {ompc_reduction, ompc_bind}},
      {"teams reduction(task, +: x)", 99, "reduction", msg_unexp_reduction_modifier, {}},
      {"teams reduction(default, +: x)", 99, nullptr, 0, {ompc_reduction}},
      {"parallel for reduction(task, +: x)", 45, nullptr, 0, {ompc_reduction, ompc_schedule}},
      {"task if(task: c) untied mergeable", 45, nullptr, 0, {ompc_if, ompc_untied, ompc_mergeable}},
      {"task if(taskloop: c)", 45, "taskloop", msg_unexp_directive_name_modifier, {}},
      {"taskloop nogroup grainsize(4)", 45, nullptr, 0, {ompc_nogroup, ompc_grainsize}},
      {"target update to(a) nowait", 99, nullptr, 0, {ompc_to, ompc_nowait}},
      {"teams distribute dist_schedule(static)", 99, nullptr, 0, {ompc_schedule}},
      {"taskwait depend(in: a)", 45, nullptr, 0, {ompc_depend}},
      {"taskwait nowait", 45, "nowait", msg_unexp_omp_clause, {}},
      {"taskyield", 45, nullptr, 0, {}},
      {"taskyield nowait", 45, "nowait", msg_unexp_omp_clause, {}},
  };
  P1OPT_default_schedule_kind_static = true;
  for (const Case& c : cases) {
    P1OPT_openmp_version = c.version;
    kit::a_pragma* pragma = omp(c.text);
    if (c.at) {
      EXPECT_EQ(messages, error_at(c.message, column_of(c.text, c.at))) << c.text;
      EXPECT_EQ(omp_kind(pragma), ompd_none) << c.text;
      EXPECT_EQ(omp_clauses(pragma), nullptr) << c.text;
    } else {
      EXPECT_EQ(messages, "") << c.text;
      EXPECT_EQ(clause_kinds(pragma), c.clauses) << c.text;
    }
  }
}

TEST_F(Constructs, RecordTheirOwnKind) {
  P1OPT_openmp_version = 99;
  EXPECT_EQ(omp_kind(omp("parallel master taskloop simd")), ompd_parallel_master_taskloop_simd);
  EXPECT_EQ(omp_kind(omp("target teams distribute simd")), ompd_target_teams_distribute_simd);
  EXPECT_EQ(omp_kind(omp("target teams loop")), ompd_target_teams_loop);
  EXPECT_EQ(omp_kind(omp("teams distribute parallel for simd")), ompd_teams_distribute_parallel_for_simd);
  EXPECT_EQ(omp_kind(omp("taskyield")), ompd_taskyield);
}

TEST_F(Constructs, LoopDirectivesWithoutScheduleGetTheDefault) {
  P1OPT_default_schedule_kind_dynamic = true;
  P1OPT_default_schedule_kind_static = true;  // dynamic comes first
  P1OPT_default_schedule_chunk_size = 4;
  kit::a_pragma* pragma = omp("parallel for private(a)");
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_private, ompc_schedule}));
  const omp_clause* schedule = first_clause(pragma, ompc_schedule);
  EXPECT_EQ(schedule->schedule.kind, omp_schedule_dynamic);
  EXPECT_EQ(schedule->schedule.modifiers, 0u);
  ASSERT_NE(schedule->schedule.chunk_size, nullptr);
  EXPECT_EQ(schedule->schedule.chunk_size->kind, kit::enk_constant);
  EXPECT_EQ(schedule->schedule.chunk_size->constant->integer.value, 4u);
  EXPECT_EQ(kit::skip_typedefs(schedule->schedule.chunk_size->type), kit::integer_type_of_kind(kit::ik_long));
  const char* text = "parallel for private(a)";
  EXPECT_EQ(schedule->position.column, first_column + strlen(text) - 1) << "where the pragma ends";

  P1OPT_default_schedule_chunk_size = 0;
  EXPECT_EQ(first_clause(omp("for"), ompc_schedule)->schedule.chunk_size, nullptr);

  P1OPT_default_schedule_kind_dynamic = false;
  P1OPT_default_schedule_kind_static = false;
  EXPECT_EQ(clause_kinds(omp("for")), std::vector<int>{}) << "no default kind, no clause";

  P1OPT_default_schedule_kind_runtime = true;
  EXPECT_EQ(first_clause(omp("for"), ompc_schedule)->schedule.kind, omp_schedule_runtime);
  EXPECT_EQ(clause_kinds(omp("parallel")), std::vector<int>{}) << "not a loop";
  P1OPT_openmp_version = 99;
  EXPECT_EQ(clause_kinds(omp("teams distribute parallel for")), std::vector<int>{ompc_schedule});
  EXPECT_EQ(clause_kinds(omp("teams distribute dist_schedule(static, 2)")), std::vector<int>{ompc_schedule})
      << "a distribute schedule is no loop schedule, and the directive takes no default";
  EXPECT_EQ(clause_kinds(omp("distribute parallel for dist_schedule(static)")),
            (std::vector<int>{ompc_schedule, ompc_schedule}));
}

TEST_F(Constructs, WrittenScheduleClausesMayBeDropped) {
  P1OPT_default_schedule_kind_static = true;
  kit::a_pragma* pragma = omp("for schedule(dynamic, 8) nowait");
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_schedule, ompc_nowait}));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.kind, omp_schedule_dynamic);

  P1OPT_ignore_schedule_clause = true;
  pragma = omp("for schedule(dynamic, 8) nowait");
  EXPECT_EQ(clause_kinds(pragma), (std::vector<int>{ompc_nowait, ompc_schedule}));
  EXPECT_EQ(first_clause(pragma, ompc_schedule)->schedule.kind, omp_schedule_static);

  // A schedule clause that fails keeps its message but no longer drops the directive.
  const char* text = "for schedule(sometimes) nowait";
  pragma = omp(text);
  EXPECT_EQ(messages, error_at(msg_exp_schedule_kind, column_of(text, "sometimes")));
  EXPECT_EQ(omp_kind(pragma), ompd_for);
}

class Threadprivate : public OmpPragmas {
 protected:
  // "#pragma omp <text>" read where it stands among the pending pragmas, without an IL entry yet.
  kit::a_pending_pragma* pending(const char* text, bool cplusplus = false) {
    kit::a_pending_pragma* pragma = kit::il_new<kit::a_pending_pragma>();
    pragma->descriptor = kit::pragma_descriptor_for("omp");
    pragma->tokens = pragma_fixture::tokens_of(text, line, cplusplus);
    pragma->position = {line, 2};
    kit::set_current_scope(kit::il_header().primary_scope);
    messages = reported([&] { process_omp_pragma_next_token(pragma); });
    return pragma;
  }
};

TEST_F(Threadprivate, MarksItsVariablesAndLeavesNoPragma) {
  kit::a_pending_pragma* pragma = pending("threadprivate(g, h)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(global->threadprivate);
  EXPECT_TRUE(global->is_thread_local);
  EXPECT_TRUE(file_static->threadprivate);
  EXPECT_TRUE(file_static->is_thread_local);
  ASSERT_NE(pragma->il_entry, nullptr) << "made for the first variable";
  EXPECT_EQ(pragma->il_entry->kind, kit::pk_unknown);
  EXPECT_EQ(omp_kind(pragma->il_entry), ompd_none);
  EXPECT_EQ(pragma->il_entry->tokens, nullptr);
  EXPECT_EQ(pragma->il_entry->omp->variant.threadprivate, nullptr);
}

TEST_F(Threadprivate, NamesAreLookedUpInTheNamespaceBeforeThem) {
  kit::a_scope* file_scope = kit::il_header().primary_scope;
  kit::a_namespace* space = kit::builder::nspace("space", file_scope);
  kit::a_variable* inner = kit::builder::variable(space->assoc_scope, "h", int_type, kit::sc_static);
  kit::a_variable* other = kit::builder::variable(space->assoc_scope, "k", int_type);
  kit::a_namespace* alias = kit::builder::nspace("alias", file_scope);
  alias->is_namespace_alias = true;
  alias->aliased = space;

  kit::a_pending_pragma* pragma = pending("threadprivate(space::h, alias::k, h)", true);
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(inner->threadprivate);
  EXPECT_TRUE(other->threadprivate);
  EXPECT_TRUE(file_static->threadprivate) << "the qualifier covers one name only";
  ASSERT_NE(pragma->il_entry, nullptr);
  EXPECT_EQ(pragma->il_entry->kind, kit::pk_unknown);

  // The namespace's enclosing scopes are not searched, nor is a namespace a variable.
  const char* text = "threadprivate(space::g)";
  pending(text, true);
  EXPECT_EQ(messages, error_at(msg_undefined_identifier, column_of(text, "g")));
  EXPECT_FALSE(global->threadprivate);
  text = "threadprivate(space::alias)";
  pending(text, true);
  EXPECT_EQ(messages, error_at(msg_undefined_identifier, column_of(text, "alias")));
}

TEST_F(Threadprivate, MarksEvenWhenDirectivesAreDisabled) {
  run_with("-O0 -fopenmp -fdisable-openmp-directive");
  kit::a_pragma* pragma = omp("threadprivate(g)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(global->threadprivate);
  EXPECT_EQ(pragma->kind, kit::pk_unknown);

  run_with("-O0");
  kit::a_pending_pragma* unread = pending("threadprivate(h)");
  EXPECT_FALSE(file_static->threadprivate) << "without -fopenmp";
  EXPECT_EQ(unread->il_entry, nullptr);
}

TEST_F(Threadprivate, LocalsKeepTheirStorage) {
  kit::a_variable* local = kit::builder::variable(routine->assoc_scope, "counter", int_type, kit::sc_auto);
  kit::set_current_scope(routine->assoc_scope);
  kit::a_pragma* pragma = omp("threadprivate(counter)");
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(local->threadprivate);
  EXPECT_FALSE(local->is_thread_local);
  EXPECT_EQ(pragma->kind, kit::pk_unknown);
}

TEST_F(Threadprivate, RejectsWhatNamesNoVariable) {
  kit::builder::routine("fn", kit::builder::routine_type(int_type, {}));
  const struct {
    const char* text;
    const char* at;
    int message;
  } cases[] = {
      {"threadprivate(g h)", "h", msg_exp_comma},
      {"threadprivate(g,)", ")", msg_exp_identifier},
      {"threadprivate(,g)", ",", msg_exp_identifier},
      {"threadprivate(fn)", "fn", msg_unsuitable_threadprivate_variable},
      {"threadprivate(nowhere)", "nowhere", msg_undefined_identifier},
      {"threadprivate(g) x", "x", msg_exp_end_of_pragma},
      {"threadprivate g", "g", msg_exp_lparen},
      {"threadprivate(g", nullptr, msg_exp_rparen},
  };
  for (const auto& c : cases) {
    kit::a_pending_pragma* pragma = pending(c.text);
    const int column = c.at ? column_of(c.text, c.at) : first_column + int(strlen(c.text)) - 1;
    EXPECT_EQ(messages, error_at(c.message, column)) << c.text;
    EXPECT_FALSE(global->threadprivate) << c.text;
    if (kit::a_pragma* entry = pragma->il_entry) {
      EXPECT_EQ(entry->kind, kit::pk_omp) << "a failed directive stays an OpenMP pragma: " << c.text;
      EXPECT_EQ(omp_kind(entry), ompd_none) << c.text;
      EXPECT_EQ(entry->omp->variant.threadprivate, nullptr) << c.text;
    }
  }
}

}  // namespace
