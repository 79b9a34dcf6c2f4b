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
  kit::walk_routine_scope_il(
      routine->assoc_scope->number,
      [](void*, kit::an_il_entry_kind kind) {
        if (kind == kit::iek_omp_clause) ++clauses;
      },
      nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(clauses, 2);
}

// The names, by kind, of every directive and every clause: the warnings quote them and the clause keywords are them.
TEST_F(Recognizer, EveryDirectiveAndClauseHasItsName) {
  const std::vector<std::string> directives = pragma_fixture::comma_separated(
      "none,atomic,barrier,cancel,cancellation point,critical,declare reduction,declare simd,"
      "declare target,distribute,distribute parallel for,distribute parallel for simd,distribute simd,"
      "flush,for,for simd,master,ordered,parallel,parallel for,parallel for simd,parallel sections,section,"
      "sections,simd,single,target,target data,target enter data,target exit data,target parallel,"
      "target parallel for,target parallel for simd,target simd,target teams,target teams distribute,"
      "target teams distribute parallel for,target teams distribute parallel for simd,"
      "target teams distribute simd,target update,task,taskgroup,taskloop,taskloop simd,taskwait,taskyield,"
      "teams,teams distribute,teams distribute parallel for,teams distribute parallel for simd,"
      "teams distribute simd,threadprivate,workshare,metadirective,begin metadirective,end metadirective,"
      "declare variant,requires,loop,scan,allocate,end declare target,parallel loop,parallel master,"
      "master taskloop,master taskloop simd,parallel master taskloop,parallel master taskloop simd,"
      "teams loop,target parallel loop,target teams loop,depobj,declare mapper,last");
  const std::vector<std::string> clauses = pragma_fixture::comma_separated(
      "none,aligned,capture,collapse,copyin,copyprivate,default,defaultmap,depend,device,dist_schedule,"
      "final,firstprivate,for,from,grainsize,hint,if,inbranch,initializer,is_device_ptr,lastprivate,linear,"
      "link,map,mergeable,nogroup,notinbranch,nowait,num_tasks,num_teams,num_threads,omp_priv,ordered,"
      "parallel,priority,private,proc_bind,read,reduction,safelen,schedule,sections,seq_cst,shared,simd,"
      "simdlen,taskgroup,threads,thread_limit,to,uniform,untied,update,use_device_ptr,write,when,match,"
      "reverse_offload,unified_address,unified_shared_memory,atomic_default_mem_order,dynamic_allocators,"
      "allocate,allocator,nontemporal,inclusive,exclusive,in_reduction,affinity,detach,use_device_addr,"
      "target data,target enter data,target exit data,target,target update,mapper,device_type,"
      "task_reduction,acq_rel,release,acquire,relaxed,destroy,order,bind,uses_allocators,iterator,last");
  ASSERT_EQ(directives.size(), size_t(ompd_last) + 1);
  for (size_t kind = 0; kind < directives.size(); ++kind)
    EXPECT_EQ(omp_directive_name(omp_directive_kind(kind)), directives[kind]) << kind;
  ASSERT_EQ(clauses.size(), size_t(ompc_last) + 1);
  for (size_t kind = 0; kind < clauses.size(); ++kind)
    EXPECT_EQ(omp_clause_name(omp_clause_kind(kind)), clauses[kind]) << kind;
}

}  // namespace
