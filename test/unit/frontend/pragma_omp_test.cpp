// The entry of OpenMP pragmas: the settings that govern it, the recognizer of directive names and its version gates,
// and the parallel-region mark.

#include "omp_fixture.h"

namespace {

using Recognizer = OmpPragmas;

TEST_F(Recognizer, WithoutTheOptionNothingIsRead) {
  P1OPT_openmp = false;
  kit::a_pragma* pragma = omp("parallel for nonsense(");
  EXPECT_EQ(messages, "");
  EXPECT_EQ(pragma->kind, kit::pk_omp);
  EXPECT_EQ(omp_kind(pragma), ompd_none);
}

TEST_F(Recognizer, NamesCombinedFormsAndLeavesTheRestToTheParser) {
  struct Case {
    const char* text;
    int version;
    omp_directive_kind kind;
  } cases[] = {
      {"parallel for", 45, ompd_parallel_for},
      {"for simd", 45, ompd_for_simd},
      {"parallel master taskloop simd", 50, ompd_parallel_master_taskloop_simd},
      {"parallel master", 50, ompd_parallel_master},
      {"target teams distribute parallel for simd", 99, ompd_target_teams_distribute_parallel_for_simd},
      {"target enter data map(to: a)", 99, ompd_target_enter_data},
      {"cancellation point for", 99, ompd_cancellation_point},
      {"teams loop", 99, ompd_teams_loop},
      {"loop", 50, ompd_loop},
  };
  for (const Case& c : cases) {
    P1OPT_openmp_version = c.version;
    kit::a_pragma* pragma = omp(c.text);
    EXPECT_EQ(omp_kind(pragma), c.kind) << c.text;
    EXPECT_EQ(messages, "") << c.text;
  }
  // The word after a complete name that continues no longer one is the parser's first clause.
  kit::a_pragma* pragma = omp("for nowait");
  EXPECT_EQ(omp_kind(pragma), ompd_for);
  EXPECT_EQ(clause_kinds(pragma), std::vector<int>{ompc_nowait});
}

TEST_F(Recognizer, DirectivesBelowTheirVersionAreIgnored) {
  for (const char* text : {"target", "loop", "target teams distribute"}) {
    kit::a_pragma* pragma = omp(text);
    EXPECT_EQ(messages, warning_at(msg_omp_ignored, first_column)) << text;
    EXPECT_EQ(pragma->kind, kit::pk_unknown) << "no longer an OpenMP pragma: " << text;
  }
  omp("target teams");
  EXPECT_TRUE(contains(raw_messages, "\"target teams\" is ignored"));
}

TEST_F(Recognizer, UnknownNamesAndBrokenContinuations) {
  for (int version : {45, 99}) {
    P1OPT_openmp_version = version;
    for (const char* text : {"distribute parallel x", "bogus", "cancellation", "target enter x", "workshare", "none",
                             "(", "teams distribute parallel"}) {
      kit::a_pragma* pragma = omp(text);
      EXPECT_EQ(messages, error_at(msg_unrecognized_omp_pragma, first_column)) << text << " at " << version;
      EXPECT_EQ(pragma->kind, kit::pk_omp) << text;
      EXPECT_EQ(omp_kind(pragma), ompd_none) << text;
    }
  }
}

TEST_F(Recognizer, DirectivesRecordedAsNothingOrIgnored) {
  P1OPT_openmp_version = 99;
  for (const char* text : {"declare variant(x) match(y)", "requires unified_address", "declare reduction(+: int: x)",
                           "declare mapper(m: struct s v) map(v)"}) {
    kit::a_pragma* pragma = omp(text);
    EXPECT_EQ(messages, warning_at(msg_omp_ignored, first_column)) << text;
    EXPECT_EQ(omp_kind(pragma), ompd_none) << text;
    EXPECT_EQ(omp_clauses(pragma), nullptr) << text;
  }
  kit::a_pragma* pragma = omp("end declare target");
  EXPECT_EQ(messages, "");
  EXPECT_EQ(omp_kind(pragma), ompd_none);
}

TEST_F(Recognizer, DisabledDirectivesAreStillDiagnosed) {
  run_with("-O0 -fopenmp -fdisable-openmp-directive");
  kit::a_pragma* pragma = omp("parallel private(a)");
  EXPECT_EQ(messages, "");
  EXPECT_EQ(omp_kind(pragma), ompd_none);
  omp("parallel foo");
  EXPECT_EQ(messages, error_at(msg_exp_omp_clause, column_of("parallel foo", "foo")));
}

TEST_F(Recognizer, TemplatesAndScopesWithoutIlLeaveTheirPragmasUnread) {
  kit::a_scope* template_scope = kit::builder::scope(kit::sck_template_declaration, routine->assoc_scope);
  kit::a_scope* checked_only = kit::builder::scope(kit::sck_block, routine->assoc_scope);
  checked_only->suppress_il = true;
  for (kit::a_scope* scope : {template_scope, checked_only}) {
    kit::set_current_scope(scope);
    kit::a_pragma* pragma = omp("parallel foo");
    EXPECT_EQ(messages, "") << int(scope->kind);
    EXPECT_EQ(pragma->omp, nullptr) << int(scope->kind);
  }
  kit::set_current_scope(routine->assoc_scope);
  omp("parallel foo");
  EXPECT_EQ(messages, error_at(msg_exp_omp_clause, column_of("parallel foo", "foo")));
}

TEST_F(Recognizer, ParallelRegionsMarkTheNextBlock) {
  take_omp_parallel_region();
  omp("for");
  EXPECT_FALSE(take_omp_parallel_region());
  omp("parallel if(simd: a)");
  EXPECT_NE(messages, "") << "a wrong clause list";
  EXPECT_TRUE(take_omp_parallel_region()) << "still opens a region";
  EXPECT_FALSE(take_omp_parallel_region()) << "taken once";
  omp("parallel sections");
  EXPECT_TRUE(take_omp_parallel_region());
}

TEST_F(Recognizer, TheBlockOfAParallelRegionGetsALocal) {
  const auto block_after = [&](const char* text) {
    omp(text);
    kit::a_scope* scope = routine->assoc_scope;
    kit::a_statement* block = kit::builder::block({}, scope);
    declare_omp_parallel_region_local(block, scope);
    return block;
  };
  kit::a_statement* block = block_after("parallel");
  kit::a_statement* declaration = block->block.statements;
  ASSERT_NE(declaration, nullptr);
  EXPECT_EQ(declaration->kind, kit::stmk_decl);
  EXPECT_EQ(declaration->next, nullptr);
  kit::a_variable* local = declaration->decl.variables;
  EXPECT_EQ(local->name, nullptr);
  EXPECT_EQ(local->type, int_type);
  EXPECT_EQ(local->storage_class, kit::sc_auto);
  kit::a_variable* last = routine->assoc_scope->variables;
  while (last->next) last = last->next;
  EXPECT_EQ(last, local) << "declared in the block's scope";

  EXPECT_EQ(block_after("for")->block.statements, nullptr);
  EXPECT_EQ(block_after("parallel for")->block.statements->kind, kit::stmk_decl);
  kit::a_statement* next = kit::builder::block({}, routine->assoc_scope);
  declare_omp_parallel_region_local(next, routine->assoc_scope);
  EXPECT_EQ(next->block.statements, nullptr) << "only the first block after the directive";
}

TEST_F(Recognizer, ClausesAreEntriesOfTheirRegion) {
  static int clauses;
  clauses = 0;
  omp("parallel private(a) shared(b)");
  kit::walk_routine_scope_il(routine->assoc_scope->number, [](void*, kit::an_il_entry_kind kind) {
    if (kind == kit::iek_omp_clause) ++clauses;
  });
  EXPECT_EQ(clauses, 2);
}

TEST_F(Recognizer, EveryDirectiveHasItsName) {
  EXPECT_STREQ(omp_directive_name(ompd_target_teams_distribute_parallel_for_simd),
               "target teams distribute parallel for simd");
  EXPECT_STREQ(omp_directive_name(ompd_declare_mapper), "declare mapper");
  EXPECT_STREQ(omp_clause_name(ompc_target_enter_data), "target enter data");
  EXPECT_STREQ(omp_clause_name(ompc_iterator), "iterator");
}

}  // namespace
