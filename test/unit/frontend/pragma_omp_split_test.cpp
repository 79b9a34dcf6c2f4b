// OpenMP directives on a `for` statement whose initialisation declares its variable: the loop directives move to the
// loop inside the block, and combined parallel loop directives are split between the two.

#include "cfei/pragma_omp_split.h"
#include "directive/statement_directives.h"
#include "omp_fixture.h"

namespace {

namespace b = kit::builder;

class Split : public OmpPragmas {
 protected:
  void SetUp() override {
    OmpPragmas::SetUp();
    create_default_directive_set();
  }

  // for (int i = 0; i < n; i++) x = i;  with the given pragmas bound to it, in order
  kit::a_statement* loop_with(std::initializer_list<kit::a_pragma*> pragmas) {
    // The loop variable is named k, so the i in a clause such as private(i) is another variable.
    // The loop runs while k < 8.
    kit::a_variable* index = b::variable(routine->assoc_scope, "k", int_type, kit::sc_auto);
    kit::a_statement* declaration = b::statement(kit::stmk_decl);
    declaration->decl.variables = index;
    declaration->decl.count = 1;
    kit::an_expr_node* condition = b::operation(kit::eok_lt, int_type, {b::use(index), b::integer(int_type, 8)});
    kit::an_expr_node* step = b::operation(kit::eok_post_incr, int_type, {b::use(index)});
    body = b::expr_statement(b::assign(b::use(index), b::integer(int_type, 0)));
    kit::a_statement* loop = b::for_statement(declaration, condition, step, body);
    loop->directives = new_statement_directive_set();
    kit::a_pragma** tail = &loop->pragmas;
    for (kit::a_pragma* pragma : pragmas) {
      pragma->statement = loop;
      *tail = pragma;
      tail = &pragma->next;
    }
    return loop;
  }

  static std::vector<kit::a_pragma*> pragmas_of(const kit::a_statement* statement) {
    std::vector<kit::a_pragma*> list;
    for (kit::a_pragma* pragma = statement->pragmas; pragma; pragma = pragma->next) {
      EXPECT_EQ(pragma->statement, statement) << "bound where it is listed";
      list.push_back(pragma);
    }
    return list;
  }

  // The variable that each clause names first, with the clause's name: "firstprivate(y)".
  static std::string clauses_text(const kit::a_pragma* pragma) {
    std::string text;
    for (const omp_clause* clause = omp_clauses(pragma); clause; clause = clause->next) {
      if (!text.empty()) text += " ";
      text += omp_clause_name(clause->clause);
      // A schedule clause has no variable list to print, so its list is not read and its name
      // stands alone.
      const kit::an_expr_node* list = clause->clause == ompc_schedule ? nullptr : clause->variables.list;
      if (list && list->kind == kit::enk_variable) text += std::string("(") + list->variable->name + ")";
    }
    return text;
  }

  kit::a_pragma* orx_pragma() {
    kit::a_pragma* pragma = kit::il_new<kit::a_pragma>();
    pragma->kind = kit::pk_orx;
    return pragma;
  }

  kit::a_statement* body = nullptr;
};

// In C the new entry is the parallel part, and the written one goes on with the loop.
// firstprivate(y) and private(i) go to parallel, lastprivate(x) and schedule to the loop. parallel
// gains shared(x) because lastprivate stores its final value in the x of the enclosing region.
TEST_F(Split, CombinedDirectivesOfCLoopsAreSplit) {
  kit::a_pragma* written = omp("parallel for private(i) schedule(static) lastprivate(x) firstprivate(y)");
  kit::a_statement* statement = loop_with({written});
  constexpr uint32_t loop_line = 10;
  statement->position.seq = loop_line;
  loop_directive_set* loop_record = statement->directives;
  lower_c99_for_statement(statement);

  // The node passed in becomes the block in place, so pointers to it from outside now reach the
  // block. The loop lives in another node, which is why the body's parent is checked as well.
  ASSERT_EQ(statement->kind, kit::stmk_block);
  EXPECT_NE(statement->directives, loop_record) << "the block has a record of its own";
  EXPECT_EQ(statement->position.seq, 0u) << "the block is the front end's";
  kit::a_statement* declaration = statement->block.statements;
  ASSERT_EQ(declaration->kind, kit::stmk_decl);
  kit::a_statement* loop = declaration->next;
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->kind, kit::stmk_for);
  EXPECT_EQ(loop->next, nullptr);
  EXPECT_EQ(loop->parent, statement);
  EXPECT_EQ(loop->loop.statement, body);
  EXPECT_EQ(body->parent, loop);
  // The declaration is now the statement before the loop; kept as init too, it would stand in the
  // tree twice.
  EXPECT_EQ(loop->loop.init, nullptr);
  EXPECT_EQ(loop->directives, loop_record);
  EXPECT_EQ(loop->position.seq, loop_line);

  const std::vector<kit::a_pragma*> on_block = pragmas_of(statement);
  ASSERT_EQ(on_block.size(), 1u);
  EXPECT_NE(on_block[0], written);
  EXPECT_EQ(on_block[0]->kind, kit::pk_omp);
  EXPECT_EQ(omp_kind(on_block[0]), ompd_parallel);
  EXPECT_EQ(on_block[0]->position.column, written->position.column);
  EXPECT_EQ(clauses_text(on_block[0]), "firstprivate(y) shared(x) private(i)");

  const std::vector<kit::a_pragma*> on_loop = pragmas_of(loop);
  ASSERT_EQ(on_loop, std::vector<kit::a_pragma*>{written}) << "the written entry becomes the loop part";
  EXPECT_EQ(omp_kind(written), ompd_for);
  EXPECT_EQ(clauses_text(written), "lastprivate(x) schedule");
  // Pointers are compared, not names: shared takes the list of lastprivate without a copy, so
  // changing a node of one list changes the other.
  EXPECT_EQ(first_clause(on_block[0], ompc_shared)->variables.list,
            first_clause(written, ompc_lastprivate)->lastprivate.variables)
      << "one list, shared";
}

// The clauses are divided as in C, but the roles are swapped: the written entry stays as parallel,
// and the new one becomes the for on the loop and takes over ignore_in_back_end.
TEST_F(Split, CPlusPlusLoopsKeepTheWrittenEntryOnTheBlock) {
  kit::a_pragma* written = omp("parallel for private(i) schedule(static) lastprivate(x) firstprivate(y)");
  written->ignore_in_back_end = true;
  kit::a_statement* statement = loop_with({written});
  lower_for_statement(statement);
  kit::a_statement* loop = statement->block.statements->next;

  ASSERT_EQ(pragmas_of(statement), std::vector<kit::a_pragma*>{written});
  EXPECT_EQ(omp_kind(written), ompd_parallel);
  EXPECT_EQ(clauses_text(written), "firstprivate(y) shared(x) private(i)");
  const std::vector<kit::a_pragma*> on_loop = pragmas_of(loop);
  ASSERT_EQ(on_loop.size(), 1u);
  EXPECT_EQ(omp_kind(on_loop[0]), ompd_for);
  EXPECT_TRUE(on_loop[0]->ignore_in_back_end);
  EXPECT_EQ(clauses_text(on_loop[0]), "lastprivate(x) schedule");
}

TEST_F(Split, LoopDirectivesMoveWholeAndOthersStay) {
  P1OPT_openmp_version = 50;
  kit::a_pragma* simd = omp("simd");
  kit::a_statement* statement = loop_with({simd});
  lower_c99_for_statement(statement);
  EXPECT_EQ(statement->pragmas, nullptr) << "no pragma names the block any more";
  EXPECT_EQ(pragmas_of(statement->block.statements->next), std::vector<kit::a_pragma*>{simd});

  kit::a_pragma* orx = orx_pragma();
  kit::a_pragma* for_ = omp("for");
  kit::a_pragma* taskloop = omp("taskloop");
  statement = loop_with({orx, for_, taskloop});
  lower_c99_for_statement(statement);
  EXPECT_EQ(pragmas_of(statement), std::vector<kit::a_pragma*>{orx});
  EXPECT_EQ(pragmas_of(statement->block.statements->next), (std::vector<kit::a_pragma*>{for_, taskloop}))
      << "in the order of the source";

  // New entries are made because loop_with does not clear links that the last lowering may have
  // left.
  for_ = omp("for");
  taskloop = omp("taskloop");
  statement = loop_with({for_, taskloop});
  lower_for_statement(statement);
  EXPECT_EQ(pragmas_of(statement->block.statements->next), (std::vector<kit::a_pragma*>{taskloop, for_}))
      << "each pushed at the head";

  for (const char* text : {"parallel sections", "parallel"}) {
    kit::a_pragma* region = omp(text);
    statement = loop_with({region});
    lower_c99_for_statement(statement);
    EXPECT_EQ(pragmas_of(statement), std::vector<kit::a_pragma*>{region}) << text;
    EXPECT_EQ(statement->block.statements->next->pragmas, nullptr) << text;
  }
}

// Calls the split without any loop. With true as the second argument, the entry passed in becomes
// parallel and the returned one gets the rest of the name: parallel for simd gives for simd. An
// entry without a loop part gives null and keeps its kind and clauses.
TEST_F(Split, CombinedKindsAndTheirLoopParts) {
  P1OPT_openmp_version = 50;
  const struct {
    const char* text;
    omp_directive_kind loop;
  } cases[] = {
      {"parallel for simd", ompd_for_simd},
      {"parallel loop", ompd_loop},
      {"parallel master taskloop", ompd_master_taskloop},
      {"parallel master taskloop simd", ompd_master_taskloop_simd},
  };
  for (const auto& c : cases) {
    kit::a_pragma* written = omp(c.text);
    kit::a_pragma* made = separate_combined_pragma(written, true);
    ASSERT_NE(made, nullptr) << c.text;
    EXPECT_EQ(omp_kind(written), ompd_parallel) << c.text;
    EXPECT_EQ(omp_kind(made), c.loop) << c.text;
    EXPECT_EQ(made->statement, nullptr) << "bound to nothing yet";
  }
  kit::a_pragma* parallel = omp("parallel private(a)");
  EXPECT_EQ(separate_combined_pragma(parallel, true), nullptr);
  EXPECT_EQ(omp_kind(parallel), ompd_parallel);
  EXPECT_EQ(clause_kinds(parallel), std::vector<int>{ompc_private});
}

TEST_F(Split, TheScopeOfTheDeclarationsBecomesTheBlocks) {
  kit::a_pragma* written = omp("for");
  kit::a_statement* statement = loop_with({written});
  kit::a_statement* declaration = statement->loop.init;
  kit::a_scope* scope = kit::il_new<kit::a_scope>();
  // Here the init is a block that owns a scope. The lowering has to take over both the declaration
  // and the scope, and point assoc_block at the outer block, or the scope would name a holder that
  // has left the tree.
  kit::a_statement* holder = b::block({declaration}, scope);
  scope->assoc_block = holder;
  statement->loop.init = holder;
  lower_c99_for_statement(statement);
  EXPECT_EQ(statement->block.assoc_scope, scope);
  EXPECT_EQ(scope->assoc_block, statement);
  EXPECT_EQ(statement->block.statements, declaration);
  EXPECT_EQ(declaration->parent, statement);
  EXPECT_EQ(pragmas_of(declaration->next), std::vector<kit::a_pragma*>{written});
}

TEST_F(Split, ALoopWithoutPragmasIsWrappedAndGetsNone) {
  kit::a_statement* statement = loop_with({});
  kit::a_statement* declaration = statement->loop.init;
  lower_c99_for_statement(statement);
  EXPECT_EQ(statement->kind, kit::stmk_block);
  EXPECT_EQ(statement->block.statements, declaration);
  ASSERT_NE(declaration->next, nullptr);
  EXPECT_EQ(declaration->next->kind, kit::stmk_for);
  EXPECT_FALSE(kit::has_associated_pragma(statement));
  EXPECT_FALSE(kit::has_associated_pragma(declaration->next));
}

TEST_F(Split, BlocksThatTheParserMadeAroundTheLoop) {
  kit::a_pragma* written = omp("parallel for private(i) lastprivate(x)");
  kit::a_pragma* orx = orx_pragma();
  kit::a_statement* loop = loop_with({});
  loop->loop.init = b::expr_statement(b::assign(b::use(global), b::integer(int_type, 0)));
  kit::a_statement* declaration = b::statement(kit::stmk_decl);
  kit::a_statement* block = b::block({declaration, loop});
  // Bound by hand to the block, since loop_with would bind them to the loop. The lowering must
  // find the loop inside, and its new parallel entry takes the written one's place ahead of orx.
  for (kit::a_pragma* pragma : {written, orx}) pragma->statement = block;
  block->pragmas = written;
  written->next = orx;
  lower_c99_for_statement(block);

  EXPECT_EQ(block->block.statements, declaration) << "not wrapped again";
  EXPECT_EQ(declaration->next, loop);
  EXPECT_EQ(loop->kind, kit::stmk_for);
  const std::vector<kit::a_pragma*> on_block = pragmas_of(block);
  ASSERT_EQ(on_block.size(), 2u);
  EXPECT_EQ(omp_kind(on_block[0]), ompd_parallel);
  EXPECT_EQ(clauses_text(on_block[0]), "shared(x) private(i)");
  EXPECT_EQ(on_block[1], orx);
  EXPECT_EQ(pragmas_of(loop), std::vector<kit::a_pragma*>{written});
  EXPECT_EQ(clauses_text(written), "lastprivate(x)");
}

// Without a declaration no block is made that could carry a parallel part, so the combined
// directive stays whole on the loop.
TEST_F(Split, LoopsThatDeclareNothingAreNotWrapped) {
  kit::a_pragma* written = omp("parallel for");
  kit::a_statement* statement = loop_with({written});
  statement->loop.init = b::expr_statement(b::assign(b::use(global), b::integer(int_type, 0)));
  lower_c99_for_statement(statement);
  EXPECT_EQ(statement->kind, kit::stmk_for);
  EXPECT_EQ(pragmas_of(statement), std::vector<kit::a_pragma*>{written});
  EXPECT_EQ(omp_kind(written), ompd_parallel_for);
}

}  // namespace
