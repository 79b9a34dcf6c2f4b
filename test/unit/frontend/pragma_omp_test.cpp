// The entry of OpenMP pragmas: the settings that govern it, the recognizer of directive names and its version gates,
// and the parallel-region mark.

#include <algorithm>
#include <iterator>
#include <set>

#include "omp_fixture.h"

namespace {

using Recognizer = OmpPragmas;

// The text has an unknown clause and an open parenthesis, so silence shows that the directive was
// not parsed at all. The entry keeps its OpenMP kind but has no directive.
TEST_F(Recognizer, WithoutTheOptionNothingIsRead) {
  P1OPT_openmp = false;
  kit::a_pragma* pragma = omp("parallel for nonsense(");
  EXPECT_EQ(messages, "");
  EXPECT_EQ(pragma->kind, kit::pk_omp);
  EXPECT_EQ(omp_kind(pragma), ompd_none);
}

// The recognizer takes as many words as still continue a name and stops there. In "target enter
// data map(to: a)" it stops before map, and in "cancellation point for" the for is left over as a
// clause, although for is also a directive.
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
  // The warning quotes the full name that was recognized, not just its first word.
  omp("target teams");
  EXPECT_TRUE(contains(raw_messages, "\"target teams\" is ignored"));
}

// Once a word has continued a name, the recognizer does not fall back to the shorter one:
// "distribute parallel x" is an error, although distribute alone is a directive. The error is the
// same at 45, where distribute is below its version, so a broken name is reported before the
// version counts. workshare and none have kinds but cannot be written as directives.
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

// At 99 these names have all reached their version, so the warning comes from the directives
// themselves. Their clauses are not recorded, and "end declare target" is dropped without a
// message.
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

// The option drops the result but not the parsing: a correct directive gives ompd_none in silence,
// and a wrong clause is still reported at its column.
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
  // Called for its effect: taking the mark clears it, so one left by an earlier directive cannot
  // disturb the checks.
  take_omp_parallel_region();
  omp("for");
  EXPECT_FALSE(take_omp_parallel_region());
  // The mark depends on the directive's name and not on a correct clause list, so a region whose
  // clauses are rejected still has its block marked.
  omp("parallel if(simd: a)");
  EXPECT_NE(messages, "") << "a wrong clause list";
  EXPECT_TRUE(take_omp_parallel_region()) << "still opens a region";
  EXPECT_FALSE(take_omp_parallel_region()) << "taken once";
  omp("parallel sections");
  EXPECT_TRUE(take_omp_parallel_region());
}

TEST_F(Recognizer, TheBlockOfAParallelRegionGetsALocal) {
  // The directive sets the mark and declare_omp_parallel_region_local uses it up, so the order of
  // the two calls matters. The block starts empty, and whatever it holds afterwards was put there
  // by the call.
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
  // The local has no name, so no source text can refer to it or clash with it.
  EXPECT_EQ(local->name, nullptr);
  EXPECT_EQ(local->type, int_type);
  EXPECT_EQ(local->storage_class, kit::sc_auto);
  // New variables go to the end of the scope's list, so the walk to the last one must arrive at
  // the local just made.
  kit::a_variable* last = routine->assoc_scope->variables;
  while (last->next) last = last->next;
  EXPECT_EQ(last, local) << "declared in the block's scope";

  EXPECT_EQ(block_after("for")->block.statements, nullptr);
  EXPECT_EQ(block_after("parallel for")->block.statements->kind, kit::stmk_decl);
  // No directive comes before this block, and the block after "parallel for" has already taken the
  // mark.
  kit::a_statement* next = kit::builder::block({}, routine->assoc_scope);
  declare_omp_parallel_region_local(next, routine->assoc_scope);
  EXPECT_EQ(next->block.statements, nullptr) << "only the first block after the directive";
}

TEST_F(Recognizer, ClausesAreEntriesOfTheirRegion) {
  // Static so that the callback below can count in it without a capture, which a lambda must not
  // have if it is to convert to a plain function pointer.
  static int clauses;
  // A static is initialized once per process, so without this line a repeated run of the test
  // would go on from the old count.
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
  // The place of a name in this list is the value of its kind: none is 0, atomic is 1, cancel is
  // 3. A new kind therefore needs its name at the matching place, and one put in the middle shifts
  // all that follow.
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
  // Some words, such as for, simd and target, name a clause here and a directive above. The two
  // lists number them separately, so a value must not be carried from one enumeration to the
  // other.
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
  // The terminator has a name as well, hence the + 1. The length is asserted first because the
  // loop indexes kinds by place in the list, and a shorter list would leave the last kinds
  // unchecked.
  ASSERT_EQ(directives.size(), size_t(ompd_last) + 1);
  for (size_t kind = 0; kind < directives.size(); ++kind)
    EXPECT_EQ(omp_directive_name(omp_directive_kind(kind)), directives[kind]) << kind;
  ASSERT_EQ(clauses.size(), size_t(ompc_last) + 1);
  for (size_t kind = 0; kind < clauses.size(); ++kind)
    EXPECT_EQ(omp_clause_name(omp_clause_kind(kind)), clauses[kind]) << kind;
}

// The OpenMP parsers' messages, number, tag and text as users see them, against the message table.
TEST_F(Recognizer, MessagesHaveTheirNumbersTagsAndTexts) {
  // Serves both for the expected rows and for the rows made from the message tables, so the order
  // of its fields must match the braces of the MESSAGE macro.
  struct Message {
    int number;
    const char* tag;
    // Null in an expected row means that the text is not compared, just the number and the tag.
    // Where it is given, it is the raw text, with %sq still standing for the quoted name.
    const char* text;
  };
  const Message expected[] = {
      {3134, "exp_end_of_pragma", "expected end of pragma"},
      {3135, "unexp_end_of_pragma", "unexpected end of pragma"},
      {3137, "unrecognized_omp_pragma", "unrecognized OpenMP pragma"},
      {3140, "exp_omp_clause", "expected OpenMP clause"},
      {3142, "unexp_omp_clause", "unexpected OpenMP clause"},
      {3143, "exp_default_shared_kind", "expected default sharing level"},
      {3144, "exp_map_type", "expected map type"},
      {3145, "exp_binding_policy", "expected binding policy for %sq"},
      {3146, "unexp_reduction_identifier", "unexpected reduction identifier"},
      {3147, "exp_schedule_kind", "expected schedule kind"},
      {3148, "unexp_chunk_size", "chunk size must not be specified"},
      {3149, "unsuitable_schedule_kind", "unsuitable schedule kind"},
      {3150, "depend_not_allowed_with_threads_or_simd",
       "depend-clause is not allowed with threads-clause or simd-clause"},
      {3151, "exp_if_clause", "expected if-clause"},
      {3152, "exp_comma_or_if_clause", "expected a comma or if-clause"},
      {3153, "exp_construct_type_clause", "expected construct-type-clause"},
      {3154, "unknown_dependence_type", "unknown dependence-type"},
      {3156, "unexp_colon", "unexpected a colon"},
      {3157, "unexp_comma", "unexpected a comma"},
      {3161, "unsuitable_threadprivate_variable", nullptr},
      {3163, "omp_has_no_effect", "%sq has no effect"},
      {3164, "omp_ignored", "%sq is ignored"},
      {3165, "omp_list_item_noeffect", "list item has no effect"},
      {3166, "exp_directive_name_modifier", "expected directive-name-modifier"},
      {3167, "unexp_directive_name_modifier", "unexpected directive-name-modifier"},
      {3180, "array_section_unsupported", "array section or array is not supported"},
      {3182, "unexp_expression", "unexpected expression"},
      {3183, "exp_device_type_kind", "expected device type kind"},
      {3184, "exp_dependence_type", "expected dependence-type"},
      {3185, "exp_concurrent", "expected \"concurrent\""},
      {3186, "exp_bind_kind", "expected binding kind"},
      {3187, "unexp_reduction_modifier", "unexpected reduction modifier"},
      {3188, "exp_device_modifier", "expected device-modifier"},
      {3189, "exp_schedule_modifier", "expected schedule modifier"},
      {3190, "exp_schedule_kind_or_modifier", "expected schedule kind or modifier"},
      {3191, "exp_comma_or_colon", "expected a comma or a colon"},
      {3192, "exp_allocater_name", "expected an allocator"},
      {3193, "exp_implicit_behavior", "expected implicit-behavior kind"},
      {3194, "exp_variable_category", "expected variable-category"},
      {3195, "unsupported_dependence_type", "not supported dependence-type"},
      // The front end's own, which the parsers report under these numbers.
      {18, "exp_rparen", nullptr},
      {20, "undefined_identifier", nullptr},
      {31, "expr_not_integral", nullptr},
      {40, "exp_identifier", "expected an identifier"},
      {53, "exp_colon", nullptr},
      {125, "exp_lparen", nullptr},
      {253, "exp_comma", nullptr},
  };
  // The table is built by including the message lists with MESSAGE defined to give one row each;
  // #tag turns the tag into a string.
  const Message table[] = {
#define MESSAGE(number, tag, text) {number, #tag, text},
#include "cfei/messages.def"
#define MESSAGE(number, tag, text) {number, #tag, text},
#include "kit/messages.def"
#undef MESSAGE
  };
  for (const Message& message : expected) {
    // The first row with the number counts, so if both lists had one, the row from
    // cfei/messages.def would be compared.
    const auto row = std::find_if(std::begin(table), std::end(table),
                                  [&](const Message& entry) { return entry.number == message.number; });
    // Asserted, because a missing number leaves row at the end of the table, which must not be
    // dereferenced below.
    ASSERT_NE(row, std::end(table)) << message.number;
    EXPECT_STREQ(row->tag, message.tag) << message.number;
    if (message.text) EXPECT_STREQ(row->text, message.text) << message.number;
  }
}

// The recognizer's own table, row for row: every name it knows, the kind it gives and the least version setting
// under which it gives it (0: every setting). Below that setting the name is reported as ignored and gives 0.
TEST_F(Recognizer, KnowsEveryNameOfItsTableFromItsVersionOn) {
  struct Row {
    const char* name;
    // Written as a plain number rather than an enumerator, so that renumbering the enumeration
    // fails here even if all names still match.
    int kind;
    int gate;
  };
  const Row rows[] = {
      {"allocate", 60, 50},
      {"atomic", 1, 0},
      {"barrier", 2, 0},
      {"begin metadirective", 54, 99},
      {"cancel", 3, 99},
      {"cancellation point", 4, 99},
      {"critical", 5, 0},
      {"declare mapper", 72, 99},
      {"declare reduction", 6, 99},
      {"declare simd", 7, 99},
      {"declare target", 8, 99},
      {"declare variant", 56, 99},
      {"depobj", 71, 50},
      {"distribute", 9, 99},
      {"distribute simd", 12, 99},
      {"distribute parallel for", 10, 99},
      {"distribute parallel for simd", 11, 99},
      {"end metadirective", 55, 99},
      {"end declare target", 61, 99},
      {"flush", 13, 0},
      {"for", 14, 0},
      {"for simd", 15, 0},
      {"loop", 58, 50},
      {"master", 16, 0},
      {"master taskloop", 64, 50},
      {"master taskloop simd", 65, 50},
      {"metadirective", 53, 99},
      {"ordered", 17, 0},
      {"parallel", 18, 0},
      {"parallel for", 19, 0},
      {"parallel for simd", 20, 0},
      {"parallel sections", 21, 0},
      {"parallel loop", 62, 50},
      {"parallel master", 63, 50},
      {"parallel master taskloop", 66, 50},
      {"parallel master taskloop simd", 67, 50},
      {"requires", 57, 99},
      {"scan", 59, 99},
      {"section", 22, 0},
      {"sections", 23, 0},
      {"simd", 24, 0},
      {"single", 25, 0},
      {"target", 26, 99},
      {"target data", 27, 99},
      {"target enter data", 28, 99},
      {"target exit data", 29, 99},
      {"target parallel", 30, 99},
      {"target parallel for", 31, 99},
      {"target parallel for simd", 32, 99},
      {"target parallel loop", 69, 99},
      {"target simd", 33, 99},
      {"target teams", 34, 99},
      {"target teams loop", 70, 99},
      {"target teams distribute", 35, 99},
      {"target teams distribute simd", 38, 99},
      {"target teams distribute parallel for", 36, 99},
      {"target teams distribute parallel for simd", 37, 99},
      {"target update", 39, 99},
      {"task", 40, 0},
      {"taskgroup", 41, 0},
      {"taskloop", 42, 0},
      {"taskloop simd", 43, 0},
      {"taskwait", 44, 0},
      {"taskyield", 45, 0},
      {"teams", 46, 99},
      {"teams loop", 68, 99},
      {"teams distribute", 47, 99},
      {"teams distribute simd", 50, 99},
      {"teams distribute parallel for", 48, 99},
      {"teams distribute parallel for simd", 49, 99},
      {"threadprivate", 51, 0},
  };
  // Every kind but none, workshare and the terminator has its row.
  std::set<int> kinds;
  // The set drops duplicates, so two rows with the same kind make the count too small. The kinds
  // before ompd_last are 73, from 0 to 72; without none and workshare 71 are left.
  for (const Row& row : rows) kinds.insert(row.kind);
  EXPECT_EQ(kinds.size(), size_t(ompd_last) - 2);
  EXPECT_EQ(kinds.count(ompd_workshare), 0u);

  const auto recognize = [&](const std::string& text, std::string* said) {
    kit::a_pragma* pragma = kit::il_new<kit::a_pragma>();
    pragma->kind = kit::pk_omp;
    pragma->position = {line, 2};
    pragma->tokens = pragma_fixture::tokens_of(text.c_str(), line);
    omp_directive_kind kind = ompd_none;
    *said = stderr_of([&] {
      kit::begin_rescan_of_pragma_tokens(pragma);
      kit::a_source_position position;
      kind = scan_omp_directive_name(&position);
      kit::end_rescan_of_pragma_tokens(true);
    });
    return int(kind);
  };
  for (const Row& row : rows) {
    std::string said;
    // The lowest setting under which the name must work, but not below 45: a gate of 0 gives 45,
    // 50 gives 50 and 99 gives 99.
    P1OPT_openmp_version = std::max(row.gate, 45);
    // A word that continues no name stays for the directive's parser.
    EXPECT_EQ(recognize(std::string(row.name) + " nowait", &said), row.kind) << row.name;
    EXPECT_EQ(summary(said), "") << row.name;
    // A name without a gate has no setting under which it is ignored.
    if (row.gate == 0) continue;
    // One below the gate, 49 or 98, so that together with the check above the limit is tested on
    // both sides and cannot move by a single step unnoticed.
    P1OPT_openmp_version = row.gate - 1;
    EXPECT_EQ(recognize(row.name, &said), ompd_none) << row.name;
    EXPECT_EQ(summary(said), warning_at(msg_omp_ignored, first_column)) << row.name;
    EXPECT_TRUE(contains(said, "\"" + std::string(row.name) + "\" is ignored")) << said;
  }
}

}  // namespace
