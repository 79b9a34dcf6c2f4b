// Which loops a directive reaches, what it changes in their records, and what the directives leave after the walk.

#include "cfei/directive.h"

#include <set>
#include <string>

#include "cfei/directive_dump.h"
#include "cfei/pragma_omp.h"
#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "pragma_fixture.h"

namespace {

using namespace kit;
using namespace pragma_fixture;
namespace b = kit::builder;

class Directives : public PragmaTest {
 protected:
  void SetUp() override {
    PragmaTest::SetUp();
    create_default_directive_set();
    routine = b::routine("f", b::routine_type(void_type(), {}));
    i = b::variable(routine->assoc_scope, "i", int_type(), sc_auto);
  }

  static a_type* int_type() { return integer_type_of_kind(ik_int); }

  // for (i = 0; i < 8; i++) body, with its own directives.
  a_statement* loop(a_statement* body = nullptr) {
    // Loops made here share the counter i, even when nested. That does no harm, since the tests
    // only look at the records and the code is never executed.
    a_statement* init = b::expr_statement(b::assign(b::use(i), b::integer(int_type(), 0)));
    a_statement* result =
        b::for_statement(init, b::operation(eok_lt, int_type(), {b::use(i), b::integer(int_type(), 8)}),
                         b::operation(eok_post_incr, int_type(), {b::use(i)}), body ? body : b::block({}));
    result->directives = new_statement_directive_set();
    return result;
  }

  a_statement* user_block(std::initializer_list<a_statement*> statements, a_scope* scope = nullptr) {
    a_statement* block = b::block(statements, scope);
    // The position marks the block as one from the source. A block without it is treated as made
    // by the front end, and passes its directives on differently.
    block->position = {20, 3};
    block->directives = new_statement_directive_set();
    return block;
  }

  // `#pragma _ORX text` before the statement.
  a_pragma* before(a_statement* statement, const char* text) {
    a_pragma* entry = pragma(text);
    const std::string reported = stderr_of([&] { process_orx_pragma(entry); });
    EXPECT_EQ(reported, "") << text;
    attach_pragma_to_statement(entry, statement);
    return entry;
  }

  // The order of the list becomes the order in the routine's body, which decides which loop counts
  // as the next one. The walk covers the routines of the whole unit and not just this one.
  void run(std::initializer_list<a_statement*> statements) {
    for (a_statement* statement : statements) b::append(b::body(routine), statement);
    set_directive_information_in_all_routines();
  }

  a_routine* routine = nullptr;
  a_variable* i = nullptr;
};

// Dereferences without a check, so the statement must already have a record.
const loop_directive_set& of(const a_statement* statement) { return *statement->directives; }

// The list is split at commas, so an entry such as "parallel sections" stays one keyword with a
// space in it.
std::set<std::string> keyword_set(const std::string& list) {
  const std::vector<std::string> items = comma_separated(list);
  return {items.begin(), items.end()};
}

// Every row of the directive table against the lists of what each directive binds to and which loops of a block it
// reaches; a directive named in no list is a loop directive without a block form.
TEST(DirectiveTable, EachKindBindsAndReachesAsListed) {
  const auto statement = keyword_set("options,_lastprivate_if");
  const auto block = keyword_set("parallel sections,section,vector_length,vector_mask,parallel");
  const auto statement_or_loop =
      keyword_set("atomic,vreg,pvreg,inline,noinline,always_inline,never_inline,inline_complete");
  const auto every_loop = keyword_set(
      "assoc,noassoc,delinearize,nodelinearize,nodiagnostic,lstval,nolstval,move,move_unsafe,nomove,sparse,nosparse,"
      "split,nosplit,notransform,vob,novob,info_runtime_shortloop,info_strip_loop,move_invariants_outer,"
      "nomove_invariants_outer,replace_loop_equation");
  const auto outermost = keyword_set(
      "cncall,collapse,nocollapse,concurrent,noconcurrent,concurrent_threshold,interchange,nointerchange,"
      "outerloop_unroll,noouterloop_unroll,select_vector,sync,nosync,unroll,nounroll,nofuse,unroll_completely,"
      "select_concurrent,forced_collapse,outerloop_unroll_stencil,noouterloop_unroll_stencil,unroll_complete");
  const auto innermost = keyword_set(
      "assume,noassume,dependency_test,nodependency_test,gather_reorder,inner,noinner,ivdep,list_vector,nolist_vector,"
      "loop_count,loop_count_test,noloop_count_test,retain,shortloop,shortloop_reduction,noshortloop_reduction,vector,"
      "novector,vector_threshold,verror_check,noverror_check,vovertake,novovertake,vwork,novwork,vwork_max_size,"
      "packed_vector,nopacked_vector,nofma,advance_gather,noadvance_gather");
  // Pins the size of the table, so that a directive added to it makes the test stop here until the
  // lists have been looked at again.
  ASSERT_EQ(orx_directive_count, 111);
  size_t listed = 0;
  for (int kind = 0; kind < orx_directive_count; ++kind) {
    const orx_directive_info& row = orx_directive(kind);
    const std::string keyword = row.keyword;
    // The first list that matches decides the binding. A keyword found in none of them falls
    // through to BIND_LOOP.
    const orx_binding binding = keyword == "none"                  ? BIND_NONE
                                : statement.count(keyword)         ? BIND_STATEMENT
                                : block.count(keyword)             ? BIND_BLOCK
                                : statement_or_loop.count(keyword) ? BIND_STATEMENT_OR_LOOP
                                : keyword == "intrinsic"           ? BIND_ROUTINE
                                                                   : BIND_LOOP;
    // The reach within a block is looked up separately from the binding. Keywords in none of these
    // three lists, such as none and intrinsic, get BLOCK_NONE.
    const orx_block_scope scope = every_loop.count(keyword)  ? BLOCK_EVERY_LOOP
                                  : outermost.count(keyword) ? BLOCK_OUTERMOST
                                  : innermost.count(keyword) ? BLOCK_INNERMOST
                                                             : BLOCK_NONE;
    EXPECT_EQ(row.binding, binding) << keyword;
    EXPECT_EQ(row.block_scope, scope) << keyword;
    // The loop goes from the table to the lists, so it would not notice a listed keyword that has
    // no row. Counting the entries that were met, and comparing with the sizes of the lists below,
    // catches that.
    for (const auto* list : {&statement, &block, &statement_or_loop, &every_loop, &outermost, &innermost})
      listed += list->count(keyword);
  }
  EXPECT_EQ(listed, statement.size() + block.size() + statement_or_loop.size() + every_loop.size() + outermost.size() +
                        innermost.size())
      << "a listed keyword is missing from the table";
}

TEST_F(Directives, AUserBlockGivesEachKindItsLoops) {
  a_statement* inner = loop();
  a_statement* outer = loop(b::block({inner}));
  a_statement* alone = loop();
  // The block holds a nest of two loops and a single loop inside an if. The single loop is both
  // outermost and innermost, so it should get all three directives, while outer and inner each
  // miss one.
  a_statement* block = user_block({outer, b::if_statement(b::use(i), alone)});
  before(block, "ivdep");
  before(block, "unroll(2)");
  before(block, "nosplit");
  run({block});

  EXPECT_FALSE(of(outer).ivdep.has(ON_BY_DIRECTIVE)) << "ivdep reaches the innermost loops";
  EXPECT_EQ(of(inner).ivdep, ON_BY_DIRECTIVE);
  EXPECT_EQ(of(alone).ivdep, ON_BY_DIRECTIVE);
  EXPECT_EQ(of(outer).unroll, 2) << "unroll reaches the outermost loops";
  EXPECT_EQ(of(alone).unroll, 2);
  // Compared with 2 only, because the factor of a loop that the directive doesn't reach comes from
  // elsewhere.
  EXPECT_NE(of(inner).unroll, 2);
  // nosplit is one of the directives for every loop, so the depth makes no difference.
  for (a_statement* each : {outer, inner, alone}) EXPECT_EQ(of(each).split, OFF_BY_DIRECTIVE);
  EXPECT_FALSE(of(block).ivdep.has(ON_BY_DIRECTIVE)) << "the block's own record is not a loop's";
}

TEST_F(Directives, ABlockThatTheFrontEndMadeGivesItsFirstLoop) {
  a_statement* first = loop();
  a_statement* second = loop();
  // Unlike user_block this sets no position. The directive then goes to the first loop only, past
  // the expression in front of it, though in a user's block novector would reach both loops.
  a_statement* made = b::block({b::expr_statement(b::use(i)), first, second});
  made->directives = new_statement_directive_set();
  before(made, "novector");
  run({made});
  EXPECT_EQ(of(first).vector, OFF_BY_DIRECTIVE);
  EXPECT_NE(of(second).vector, OFF_BY_DIRECTIVE);
}

TEST_F(Directives, AStatementPassesALoopDirectiveToTheNextLoop) {
  a_statement* reached = loop();
  a_statement* start = b::expr_statement(b::use(i));
  before(start, "shortloop");
  a_statement* stopped = loop();
  a_statement* other = b::expr_statement(b::use(i));
  before(other, "shortloop");
  reached->directives = nullptr;  // one that the parser made without its record gets one
  // The first shortloop passes over a plain expression statement and lands on reached. The second
  // meets an if before it gets to a loop, so stopped must stay untouched.
  run({start, b::expr_statement(b::use(i)), reached, other, b::if_statement(b::use(i), b::block({})), stopped});
  // An ASSERT, since the next line reads through the pointer.
  ASSERT_TRUE(reached->directives);
  EXPECT_EQ(of(reached).shortloop, ON_BY_DIRECTIVE);
  EXPECT_EQ(of(stopped).shortloop.bits, 0) << "an if stops the search";
}

TEST_F(Directives, EffectsOnTheLoopsRecord) {
  a_variable* v = b::variable(routine->assoc_scope, "v", int_type(), sc_auto);
  a_statement* target = loop();
  // The order matters for select_vector and select_concurrent: the later one turns itself on and
  // the earlier one off.
  for (const char* text : {"retain(v)", "vreg(v)", "move_unsafe", "select_vector", "select_concurrent",
                           "loop_count(300)", "noouterloop_unroll", "replace_loop_equation", "nofuse", "atomic"})
    before(target, text);
  // On a statement that is no loop, these directives set flags of the statement itself.
  a_statement* statement = b::expr_statement(b::use(i));
  before(statement, "inline_complete");
  before(statement, "_lastprivate_if");
  before(statement, "atomic");
  run({target, statement});

  const loop_directive_set& set = of(target);
  ASSERT_TRUE(set.retain.cells);
  EXPECT_EQ(set.retain.cells->kind, iek_variable);
  EXPECT_EQ(set.retain.cells->variable, v);
  // retain both adds a cell to the loop's list and marks the variable. vreg is checked only by its
  // mark on the variable.
  EXPECT_TRUE(v->retain && v->vreg);
  EXPECT_EQ(set.move, MOVE_UNSAFE_BY_DIRECTIVE);
  EXPECT_EQ(set.select_concurrent, ON_BY_DIRECTIVE) << "the later one wins both";
  EXPECT_EQ(set.select_vector, OFF_BY_DIRECTIVE);
  EXPECT_EQ(set.loop_count, 300);
  // Turning outer unrolling off is stored as a factor of 0 and not as a separate flag.
  EXPECT_EQ(set.outerunroll, 0);
  // Unlike its neighbours, this directive is recorded with the value for an option.
  EXPECT_EQ(set.replace_loop_equation, ON_BY_OPTION);
  EXPECT_EQ(set.fuse, OFF_BY_DIRECTIVE);
  EXPECT_EQ(set.region_flags & REGION_ATOMIC, 0) << "atomic needs -mparallel";
  // inline_complete sets the recursive flag alone and leaves the two simpler inlining flags clear.
  EXPECT_TRUE(statement->inline_recursive && !statement->inline_ && !statement->noinline);
  EXPECT_TRUE(statement->lastprivate_if);
  // The same directive in its other form: on a loop it would be a region flag, on a statement it
  // is a flag of its own.
  EXPECT_FALSE(statement->atomic);
}

TEST_F(Directives, TransformationsThatExcludeOneAnother) {
  a_statement* collapsed = loop();
  before(collapsed, "collapse");
  a_statement* inner = loop();
  a_statement* unrolled = loop(b::block({inner}));
  before(unrolled, "outerloop_unroll(2)");
  run({collapsed, unrolled});
  EXPECT_EQ(of(collapsed).collapse, ON_BY_DIRECTIVE);
  // OFF_BY_COMPILER tells a transformation that was ruled out by another one from one that the
  // user turned off, which would read OFF_BY_DIRECTIVE.
  EXPECT_EQ(of(collapsed).interchange, OFF_BY_COMPILER);
  EXPECT_EQ(of(collapsed).fuse, OFF_BY_COMPILER);
  // Outer unrolling involves the whole nest, so the inner loop is restricted too, although no
  // directive stands before it.
  for (a_statement* each : {unrolled, inner}) {
    EXPECT_EQ(of(each).collapse, OFF_BY_COMPILER);
    EXPECT_EQ(of(each).fuse, OFF_BY_COMPILER);
    // Asks for this one bit only, because the setting may carry others beside it.
    EXPECT_TRUE(of(each).interchange.has(OFF_BY_COMPILER));
  }
}

TEST_F(Directives, PragmasLeftInABlocksScopeGoToItsEnd) {
  a_scope* scope = il_new<a_scope>();
  scope->kind = sck_block;
  a_statement* last = loop();
  a_statement* block = user_block({last}, scope);
  a_pragma* left = pragma("novector");
  stderr_of([&] { process_orx_pragma(left); });
  scope->pragmas = left;
  run({block});
  ASSERT_EQ(last->next, left->statement);
  EXPECT_EQ(left->statement->kind, stmk_empty);
  EXPECT_EQ(left->statement->parent, block);
  EXPECT_EQ(left->statement->pragmas, left);
  EXPECT_EQ(scope->pragmas, nullptr);
  EXPECT_NE(of(last).vector, OFF_BY_DIRECTIVE) << "nothing follows the pragma";
}

TEST_F(Directives, RoutinesTakeTheirInliningDirectives) {
  a_routine* g = b::routine("g", b::routine_type(void_type(), {}));
  a_routine* h = b::routine("h", b::routine_type(void_type(), {}));
  // The entries are going to hang on the file scope's list, so the region and the current scope
  // are switched to the file's before they are made.
  switch_il_region(file_scope_region);
  set_current_scope(il_header().primary_scope);
  auto bind = [](a_routine* target, const char* text) {
    a_pragma* entry = pragma(text);
    stderr_of([&] { process_orx_pragma(entry); });
    entry->entity_kind = iek_routine;
    entry->entity = target;
    // Each entry goes to the front, so the list holds the latest first: for h, never_inline stands
    // ahead of always_inline.
    entry->next = il_header().primary_scope->pragmas;
    il_header().primary_scope->pragmas = entry;
  };
  bind(g, "always_inline");
  bind(h, "always_inline");
  bind(h, "never_inline");
  set_directive_information_in_all_routines();
  EXPECT_TRUE(g->maker_flags & bs_inline);
  // With both directives given, never_inline wins and always_inline leaves no inline flag behind.
  EXPECT_FALSE(h->maker_flags & bs_inline);
  EXPECT_TRUE(h->never_inline);
}

TEST_F(Directives, ThreadprivateLocalsMoveToFileScope) {
  // Starts over with other options, so the default directives have to be made again. The routine
  // and the counter from SetUp are not used below.
  begin("-O2 -fopenmp");
  create_default_directive_set();
  a_scope* file_scope = il_header().primary_scope;
  // Occupies the name that a moved counter would get first, so the two counters have to take the
  // suffixes _2 and _3.
  b::variable(file_scope, "t_c_counter", int_type(), sc_static);
  a_variable* locals[2];
  a_statement* uses[2];
  for (int n = 0; n < 2; ++n) {
    a_routine* r = b::routine(n ? "g" : "f", b::routine_type(void_type(), {}));
    locals[n] = b::variable(r->assoc_scope, "counter", int_type(), sc_static);
    locals[n]->threadprivate = locals[n]->is_thread_local = true;
    locals[n]->init_kind = initk_static;
    // The initial values differ, 7 for the first routine and 8 for the second, so that a mix-up of
    // the two counters would show.
    locals[n]->initializer = b::integer(int_type(), 7 + n)->constant;
    // A use in each body gives the walk a reference that it must redirect to the new variable.
    uses[n] = b::expr_statement(b::assign(b::use(locals[n]), b::integer(int_type(), 1)));
    b::append(b::body(r), uses[n]);
  }
  set_directive_information_in_all_routines();

  // Each routine's counter has a file-scope variable of its own, and neither takes the name that is in use.
  a_variable* moved[2];
  for (int n = 0; n < 2; ++n) {
    // The first operand of the assignment is its target. Before the walk it named the local; now
    // it must name the file-scope variable.
    moved[n] = uses[n]->expr->operation.operands->variable;
    ASSERT_NE(moved[n], locals[n]);
    EXPECT_EQ(moved[n]->parent_scope, file_scope);
    EXPECT_EQ(moved[n]->storage_class, sc_static);
    EXPECT_EQ(moved[n]->name_linkage, nlk_internal);
    EXPECT_FALSE(moved[n]->is_local_to_function);
    EXPECT_TRUE(moved[n]->is_thread_local);
    EXPECT_EQ(moved[n]->init_kind, initk_static);
    EXPECT_EQ(moved[n]->initializer->integer.value, uint64_t(7 + n));
    // Only the moved variable stays thread-local. The old local loses both marks.
    EXPECT_FALSE(locals[n]->threadprivate || locals[n]->is_thread_local);
  }
  EXPECT_STREQ(moved[0]->name, "t_c_counter_2");
  EXPECT_STREQ(moved[1]->name, "t_c_counter_3");
  EXPECT_EQ(file_scope->variables->next, moved[0]) << "appended after the variables that were there";
  EXPECT_EQ(moved[0]->next, moved[1]);
}

TEST_F(Directives, RecoveryMakesTheListsAgain) {
  a_variable* v = b::variable(routine->assoc_scope, "v", int_type(), sc_auto);
  a_routine* other = b::routine("other", b::routine_type(void_type(), {}));
  a_variable* foreign = b::variable(other->assoc_scope, "w", int_type(), sc_auto);
  switch_il_region(routine->assoc_scope->number);
  set_current_scope(routine->assoc_scope);
  a_statement* target = loop();
  a_pragma* retain = before(target, "retain(v)");
  before(target, "pvreg(v)");
  run({target});

  // The optimiser leaves a cell of another routine's variable and clears the marks.
  loop_directive_set& set = *target->directives;
  // Stands in for what is left after optimisation: the list holds just one cell, for a variable
  // that doesn't belong to f, and v has lost its marks.
  orx_variable_cell* stray = il_new<orx_variable_cell>();
  stray->kind = iek_variable;
  stray->variable = foreign;
  set.retain.cells = stray;
  v->retain = v->pvreg = false;
  post_recover_directives_in_all_routines();
  ASSERT_TRUE(set.retain.cells);
  EXPECT_EQ(set.retain.cells->variable, v);
  EXPECT_EQ(set.retain.cells->next, stray);
  // The foreign cell stays linked but is blanked, so code that walks the list must expect cells of
  // kind iek_none without a variable.
  EXPECT_EQ(stray->kind, iek_none);
  EXPECT_EQ(stray->variable, nullptr);
  EXPECT_TRUE(v->retain && v->pvreg);
  EXPECT_EQ(orx_expression(retain)->variable, v);
}

TEST_F(Directives, IgnoredSimdLeavesTheRestOfTheConstruct) {
  P1OPT_openmp_ignore_simd = true;
  auto omp_entry = [](omp_directive_kind kind, std::initializer_list<omp_clause_kind> clauses) {
    a_pragma* entry = il_new<a_pragma>();
    entry->kind = pk_omp;
    entry->directive_kind = kind;
    // The tail points at the link to fill next, so the clauses keep the order given and an empty
    // list needs no special case.
    omp_clause** tail = &omp_data(entry)->clauses;
    for (omp_clause_kind clause : clauses) {
      *tail = alloc_omp_clause();
      (*tail)->clause = clause;
      tail = &(*tail)->next;
    }
    return entry;
  };
  a_statement* first = loop();
  a_pragma* for_simd = omp_entry(ompd_for_simd, {ompc_private, ompc_safelen, ompc_if, ompc_linear});
  // Private is followed by safelen and then the if, so two steps reach the if. Marked for simd, it
  // concerns only the part that is to be ignored.
  omp_clauses(for_simd)->next->next->if_.kind = omp_if_simd;
  attach_pragma_to_statement(for_simd, first);
  a_statement* second = loop();
  a_pragma* simd = omp_entry(ompd_simd, {ompc_aligned});
  attach_pragma_to_statement(simd, second);
  a_statement* third = loop();
  // This if has no modifier set, so it applies to the rest of the construct as well and has to
  // survive.
  a_pragma* taskloop = omp_entry(ompd_taskloop_simd, {ompc_linear, ompc_order, ompc_if});
  attach_pragma_to_statement(taskloop, third);
  run({first, second, third});

  EXPECT_EQ(omp_kind(for_simd), ompd_for);
  std::vector<omp_clause_kind> kept;
  for (omp_clause* clause = omp_clauses(for_simd); clause; clause = clause->next) kept.push_back(clause->clause);
  // A dropped clause stays in the list as ompc_none, so the others keep their places. Here safelen
  // and the simd if are blanked, while private and linear remain, as a plain for accepts them.
  EXPECT_EQ(kept, (std::vector<omp_clause_kind>{ompc_private, ompc_none, ompc_none, ompc_linear}));
  // When simd is the whole construct nothing remains, so both the kind and the list of clauses are
  // emptied.
  EXPECT_EQ(omp_kind(simd), ompd_none);
  EXPECT_EQ(omp_clauses(simd), nullptr);
  EXPECT_EQ(omp_kind(taskloop), ompd_taskloop);
  kept.clear();
  for (omp_clause* clause = omp_clauses(taskloop); clause; clause = clause->next) kept.push_back(clause->clause);
  // linear goes this time, because taskloop has no such clause; order goes as well.
  EXPECT_EQ(kept, (std::vector<omp_clause_kind>{ompc_none, ompc_none, ompc_if}));
  EXPECT_TRUE(routine->maker_flags & has_omp_pragma);
}

TEST_F(Directives, TheDumpWritesWhatTheOptimiserIsTold) {
  // Starts over with -mparallel, without which the parallel lines expected below would not be
  // written.
  begin("-O2 -mparallel -fno-loop-last-value");
  create_default_directive_set();
  // The members are replaced along with the unit, because loop and run work on them.
  routine = b::routine("f", b::routine_type(void_type(), {}));
  i = b::variable(routine->assoc_scope, "i", int_type(), sc_auto);
  a_statement* target = loop();
  for (const char* text :
       {"unroll(4)", "ivdep", "concurrent schedule(dynamic, 2)", "nofuse", "parallel for private(i)"})
    before(target, text);
  a_statement* plain = b::expr_statement(b::use(i));
  run({target, plain});

  EXPECT_EQ(stdout_of([&] { dump_direcitve_by_opp_interface(plain, iek_statement); }),
            "#pragma _ORX loop_count(0)\n#pragma _ORX noouterloop_unroll\n#pragma _ORX nounroll\n"
            "#pragma _ORX vector_threshold(0)\n");
  // The same object under another entity kind writes nothing: the kind passed in must match what
  // the pointer refers to.
  EXPECT_EQ(stdout_of([&] { dump_direcitve_by_opp_interface(target, iek_variable); }), "");
  const std::string lines = stdout_of([&] { dump_direcitve_by_opp_interface(target, iek_statement); });
  for (const char* expected :
       {"#pragma _ORX concurrent schedule(dynamic, 2)\n#pragma _ORX concurrent_threshold(",
        "/* Disallow loop fusion. */\n", "#pragma _ORX ivdep\n", "#pragma _ORX parallel for private(...)\n",
        "#pragma _ORX unroll(4)\n", "#pragma _ORX sync\n"})
    EXPECT_TRUE(contains(lines, expected));

  // Without a parallel setting nothing of parallelisation is written.
  GLOB_parallel = false;
  // The loop's record is unchanged since the last dump, so lines that are missing now were held
  // back by the global setting alone.
  const std::string serial = stdout_of([&] { dump_direcitve_by_opp_interface(target, iek_statement); });
  for (const char* absent : {"concurrent", "parallel", "sync"}) EXPECT_FALSE(contains(serial, absent)) << absent;
  // Directives that have nothing to do with parallelisation must still come out.
  EXPECT_TRUE(contains(serial, "#pragma _ORX unroll(4)\n"));
}

}  // namespace
