/*
 * Builds statement trees, generates a whole routine from them and compares the flow graph, written
 * as text, with the blocks expected. In that text a line is one block: its operations in order,
 * then its successors after the arrow. routine_of() hangs the tree on the routine's scope, makes
 * the symbols and generates the code. stats_of() then picks out the statements of one operation
 * group, so that operands, comparisons and probabilities can be checked; it reads the graph just
 * made and has to come after routine_of().
 */
#include "il1_fixture.h"

#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "il1/generation_parts.h"
#include "il1/temps.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

class Statements : public FrontEndTest {
 protected:
  // The routine whose body is the block, generated whole.
  std::string routine_of(kit::a_statement* body) {
    scope->assoc_block = body;
    // The generator refers to variables by their symbols, so these have to be made first.
    SYM_Begin_Routine(routine);
    IL1_Gen_Routine();
    return graph();
  }

  // Makes the label without placing it; only a stmk_label statement in the body does that.
  kit::a_label* label(const char* name) { return kit::builder::label(routine, name); }

  kit::a_statement* assign(kit::a_variable* var, int64_t value) {
    // ref() with true is the form for a variable that is written or whose address is taken; a
    // plain ref() is a read.
    return statement(kit::stmk_expr, op(kit::eok_assign, var->type, ref(var, true), number(value)));
  }

  kit::a_variable* i = variable(int_type(), "i");
  kit::a_variable* n = variable(int_type(), "n");
};

TEST_F(Statements, AWhileLoopIsTestedBeforeItAndAtTheBottomOfItsBody) {
  // while (i < n) i = 1. The condition is generated twice, as a guard in B0 and again at the end
  // of B1, so an iteration costs one branch.
  kit::a_statement* loop = statement(kit::stmk_while, op(kit::eok_lt, int_type(), ref(i), ref(n)));
  loop->loop.statement = assign(i, 1);
  // The body is made before the exit; the guard ends the entry block, and falling out of the exit returns.
  EXPECT_EQ(routine_of(block({loop})),
            "B0: ENTRY SLOAD SLOAD REL IF_EQT -> B1 B2\n"
            "B1: LOOP_BEGIN SSTORE SLOAD SLOAD REL IF_EQT -> B1 B2\n"
            "B2: RET\n");
  // The loop's begin records that a guard stands above it, so its body runs only after the test
  // has held once.
  EXPECT_TRUE(stats_of(OP_LOOP_BEGIN).front()->oper->loop_guarded());
}

TEST_F(Statements, AnEndlessForLoopTestsTheConstantOne) {
  kit::a_statement* loop = statement(kit::stmk_for);
  loop->loop.statement = assign(i, 1);
  routine_of(block({loop}));
  // Without a condition the loop keeps the usual shape, guard and bottom test alike, with 1 as the
  // tested value in both.
  for (STAT* test : stats_of(OP_IF_EQT)) EXPECT_TRUE(CONST_Is_Int(test->oper->src1(), 1));
  EXPECT_EQ(stats_of(OP_IF_EQT).size(), 2u);
}

TEST_F(Statements, ACountedForLoopReadsItsBoundOnce) {
  P1OPT_loop_normalize = true;
  // for (i = 0; i < n; i++) x = 2, in the form that the option above turns into a counted loop.
  kit::a_statement* loop = statement(kit::stmk_for, op(kit::eok_lt, int_type(), ref(i), ref(n)));
  loop->loop.init = assign(i, 0);
  loop->loop.statement = assign(variable(int_type(), "x"), 2);
  loop->loop.increment = op(kit::eok_post_incr, int_type(), ref(i, true));
  // B1 loads i and n. At the bottom of B2 the loads are both of i, one for the increment and one
  // for the test; n is not loaded again.
  EXPECT_EQ(routine_of(block({loop})),
            "B0: ENTRY SSTORE -> B1\n"
            "B1: SLOAD SLOAD IF_REL -> B2 B3\n"
            "B2: LOOP_BEGIN SSTORE SLOAD GADD SSTORE SLOAD IF_REL -> B2 B3\n"
            "B3: RET\n");
  const std::vector<STAT*> tests = stats_of(OP_IF_REL);
  // Both tests compare with the very same value, the one that B1 loaded, so the bound is fixed
  // before the first iteration.
  EXPECT_EQ(tests[0]->oper->src2(), tests[1]->oper->src2());
  EXPECT_EQ(tests[0]->oper->comparison(), CMP_LT);
}

// The branch of a counted loop is taken while the relation holds; with the counter on the right, it is mirrored.
TEST_F(Statements, ACountedLoopBranchesOnItsRelationEitherWayRound) {
  P1OPT_loop_normalize = true;
  struct row {
    kit::an_expr_operator_kind op;
    operation_group group;
    // The comparison expected with the counter on the left, and the one expected with it on the
    // right.
    comparison_code plain, swapped;
  };
  // Equality reads the same both ways. An ordering turns round: n > i becomes i < n, so eok_gt
  // with the operands swapped expects CMP_LT.
  const row rows[] = {{kit::eok_eq, OP_IF_EQT, CMP_EQ, CMP_EQ}, {kit::eok_ne, OP_IF_EQT, CMP_NE, CMP_NE},
                      {kit::eok_gt, OP_IF_REL, CMP_GT, CMP_LT}, {kit::eok_lt, OP_IF_REL, CMP_LT, CMP_GT},
                      {kit::eok_ge, OP_IF_REL, CMP_GE, CMP_LE}, {kit::eok_le, OP_IF_REL, CMP_LE, CMP_GE}};
  // One loop a case, in a row; each loop is tested twice, above it and at the bottom of its body.
  std::vector<kit::a_statement*> loops;
  // Kept apart by group because stats_of() returns one group at a time. Two rows, two ways round
  // and two tests make 8 entries for equality; the four orderings make 16.
  std::vector<comparison_code> eqt, rel;
  for (const row& r : rows) {
    for (const bool swapped : {false, true}) {
      kit::a_statement* loop = statement(
          kit::stmk_for, swapped ? op(r.op, int_type(), ref(n), ref(i)) : op(r.op, int_type(), ref(i), ref(n)));
      loop->loop.init = assign(i, 0);
      loop->loop.statement = assign(variable(int_type(), "x"), 2);
      // Written ++i here and i++ in the test above; both count as a step of one.
      loop->loop.increment = op(kit::eok_pre_incr, int_type(), ref(i, true));
      loops.push_back(loop);
      std::vector<comparison_code>& expected = r.group == OP_IF_EQT ? eqt : rel;
      // Two copies, one for the guard and one for the test at the bottom of the body.
      expected.insert(expected.end(), 2, swapped ? r.swapped : r.plain);
    }
  }
  routine_of(block(loops));
  auto predicates = [](operation_group group) {
    std::vector<comparison_code> found;
    for (const STAT* test : stats_of(group)) {
      // A check that does not stop the test is needed here, because the lambda returns a value and
      // an ASSERT would return without one.
      EXPECT_FLOAT_EQ(test->oper->probability(), BRANCH_SLIGHTLY_LIKELY);
      found.push_back(test->oper->comparison());
    }
    return found;
  };
  EXPECT_EQ(predicates(OP_IF_EQT), eqt);
  EXPECT_EQ(predicates(OP_IF_REL), rel);
}

TEST_F(Statements, GotosGetTheirEdgesWhenTheRoutineEnds) {
  kit::a_label* ahead = label("ahead");
  kit::a_label* nowhere = label("nowhere");
  kit::a_statement* jump = statement(kit::stmk_goto);
  // The label is placed further down, so its block does not exist yet when the jump is generated;
  // the edge from B0 to B3 has to be added later.
  jump->label = ahead;
  kit::a_statement* lost = statement(kit::stmk_goto);
  lost->label = nowhere;
  // The label statement opens B3. B2 is the empty block after the second jump, and it falls into
  // B3.
  kit::a_statement* target = statement(kit::stmk_label);
  target->label = ahead;
  // The jump to a label that is never placed leads nowhere, so its block returns even though nothing reaches it.
  EXPECT_EQ(routine_of(block({jump, lost, target, assign(i, 3)})),
            "B0: ENTRY -> B3\n"
            "B1: RET\n"
            "B2: -> B3\n"
            "B3: SSTORE RET\n");
}

TEST_F(Statements, AJumpToALabelThatIsNeverPlacedReturns) {
  kit::a_statement* lost = statement(kit::stmk_goto);
  lost->label = label("nowhere");
  // Nothing follows the jump, so the entry block itself returns.
  EXPECT_EQ(routine_of(block({lost})), "B0: ENTRY RET\n");
}

TEST_F(Statements, ASwitchTestsEachCaseAndARangeAtOnce) {
  // Links the entry and its statement in both directions. The end of the range is set only when it
  // differs from the start, so a single value is told from a range by the missing end.
  auto case_entry = [&](int64_t low, int64_t high, kit::a_statement* s) {
    auto* entry = kit::il_new<kit::a_switch_case_entry>();
    entry->case_value = number(low)->constant;
    if (high != low) entry->case_value_range_end = number(high)->constant;
    entry->assoc_statement = s;
    s->case_entry = entry;
    return entry;
  };
  kit::a_statement* one = statement(kit::stmk_switch_case);
  kit::a_statement* range = statement(kit::stmk_switch_case);
  auto* info = kit::il_new<kit::a_switch_stmt_entry>();
  // case 7 leads the list and 1 ... 5 follows; the tests are made in that order, whatever the
  // values.
  info->case_list = case_entry(7, 7, one);
  info->case_list->next = case_entry(1, 5, range);
  // The statement for 7 has no break, so control runs on into the range; this is the edge from B1
  // to B2.
  range->case_entry->control_falls_into = true;
  kit::a_statement* s = statement(kit::stmk_switch, ref(n));
  s->switch_stmt.info = info;
  s->switch_stmt.body = block({one, assign(i, 1), range, assign(i, 2)});
  // B0 tests for 7 and goes on to B4 when that fails. B4 joins two relations into one branch for
  // the whole range, and B5 is the way out when neither case matches.
  EXPECT_EQ(routine_of(block({s})),
            "B0: ENTRY SLOAD EQT IF_EQT -> B1 B4\n"
            "B1: SSTORE -> B2\n"
            "B2: SSTORE -> B3\n"
            "B3: RET\n"
            "B4: REL REL GANDOR IF_EQT -> B2 B5\n"
            "B5: -> B3\n");
  const std::vector<STAT*> bounds = stats_of(OP_REL);
  // The lower bound is tested with "at least", and the upper one compares with 5, the last value
  // that belongs to the range.
  EXPECT_EQ(bounds[0]->oper->comparison(), CMP_GE);
  EXPECT_TRUE(CONST_Is_Int(bounds[1]->oper->src2(), 5));
}

TEST_F(Statements, ASwitchWhoseBodyIsOneStatementRunsIt) {
  kit::a_statement* only = statement(kit::stmk_switch_case);
  auto* info = kit::il_new<kit::a_switch_stmt_entry>();
  info->case_list = kit::il_new<kit::a_switch_case_entry>();
  info->case_list->case_value = number(0)->constant;
  // Here the case statement's own link is set but assoc_statement is not, so this link alone has
  // to lead to the entry.
  only->case_entry = info->case_list;
  kit::a_statement* s = statement(kit::stmk_switch, ref(n));
  s->switch_stmt.info = info;
  // The body is the case statement itself and not a block around it. B1 is the block for the case
  // and stays empty apart from its edge to the exit.
  s->switch_stmt.body = only;
  // Without a case, or without a default, the last test leads to the exit.
  EXPECT_EQ(routine_of(block({s, assign(i, 1)})),
            "B0: ENTRY SLOAD EQT IF_EQT -> B1 B3\n"
            "B1: -> B2\n"
            "B2: SSTORE RET\n"
            "B3: -> B2\n");
}

TEST_F(Statements, OnlyAutomaticVariablesAreZeroedWhereTheyAreDeclared) {
  kit::a_variable* automatic = variable(int_type(), "a");
  automatic->init_kind = kit::initk_zero;
  kit::a_variable* local_static = variable(int_type(), "s");
  local_static->init_kind = kit::initk_zero;
  // A static keeps its value between calls, so storing zero at the declaration would wipe it out
  // each time.
  local_static->storage_class = kit::sc_static;
  local_static->is_local_to_function = true;
  kit::a_variable* array = variable(array_of(int_type(), 10), "b");
  array->init_kind = kit::initk_zero;
  kit::a_statement* decl = statement(kit::stmk_decl);
  kit::a_variable* entities[] = {automatic, local_static, array};
  decl->decl_entities = entities;
  // Has to match the array above, whose length is not passed in any other way.
  decl->decl.count = 3;
  // The one SSTORE clears the int. The address and the call belong to the array, which is cleared
  // as a whole, and the static leaves no trace.
  EXPECT_EQ(routine_of(block({decl})), "B0: ENTRY SSTORE SADDR CALL RET\n");
  const OPER* memset = stats_of(OP_CALL).front()->oper;
  // The third argument of memset is the length in bytes: 10 ints of 4.
  EXPECT_TRUE(CONST_Is_Int(memset->arguments()[2], 40));
}

TEST_F(Statements, AVariableLengthArrayGetsItsSizeAndItsAddressAtRunTime) {
  kit::a_type* row = new_type(kit::tk_array, 0, int_type());
  // The bound of 0 given above is no size; this flag says that the size comes from a statement at
  // run time.
  row->array.is_variable_length = true;
  kit::a_variable* vla = variable(row, "a");
  vla->is_vla = true;
  // int a[n]: this statement computes the size and must run before the declaration that allocates
  // the array.
  kit::a_statement* size = statement(kit::stmk_set_vla_size, ref(n));
  size->vla_type = row;
  kit::a_statement* declare = statement(kit::stmk_vla_decl);
  declare->vla_variable = vla;
  // The store is a[2] = 9, whose address has to start from the allocated space and not from a
  // fixed symbol.
  kit::an_expr_node* element = op(kit::eok_subscript, int_type(),
                                  op(kit::eok_array_to_pointer, pointer_to(int_type()), ref(vla, true)), number(2));
  element->is_lvalue = true;
  kit::a_statement* store = statement(kit::stmk_expr, op(kit::eok_assign, int_type(), element, number(9)));
  routine_of(block({size, declare, store}));

  // The size is n * 4, not a constant; the store goes through the address that the allocation gave, and the end of
  // the block gives the space back.
  const std::vector<STAT*> calls = stats_of(OP_CALL);
  ASSERT_EQ(calls.size(), 3u);
  const OPER* alloca_call = calls[1]->oper;
  EXPECT_TRUE(VALUE_Is_Temp(alloca_call->arguments()[0]));
  const OPER* address = stats_of(OP_ATADDR).front()->oper;
  EXPECT_EQ(address->base(), alloca_call->results()[0]);
  // The last call is handed what the first one returned, so the two bracket the allocation.
  EXPECT_EQ(calls[2]->oper->arguments()[0], calls[0]->oper->results()[0]);
}

TEST_F(Statements, AccessesNameAVariableWhoseAddressServesForNothingElse) {
  kit::a_variable* kept = variable(int_type(), "kept");
  kit::a_variable* escaped = variable(int_type(), "escaped");
  kit::a_variable* pointer = variable(pointer_to(int_type()), "p");
  kit::a_variable* array = variable(array_of(int_type(), 8), "a");
  kit::an_expr_node* element = op(kit::eok_subscript, int_type(),
                                  op(kit::eok_array_to_pointer, pointer_to(int_type()), ref(array, true)), ref(kept));
  element->is_lvalue = true;
  kit::an_expr_node* take = op(kit::eok_address_of, pointer->type, ref(escaped, true));
  // kept = 1; escaped = 2; p = &escaped; a[kept] = escaped. The array is named in spite of the
  // variable subscript, since its address is used just to reach the element.
  routine_of(block({assign(kept, 1), assign(escaped, 2),
                    statement(kit::stmk_expr, op(kit::eok_assign, pointer->type, ref(pointer, true), take)),
                    statement(kit::stmk_expr, op(kit::eok_assign, int_type(), element, ref(escaped)))}));
  // kept, p and a are named; the address of escaped goes into p, so its accesses stay as they were.
  EXPECT_EQ(graph(), "B0: ENTRY SSTORE SADDR STSTORE SADDR SSTORE SADDR STLOAD SLOAD ASTORE RET\n");
  EXPECT_EQ(stats_of(OP_ASTORE).front()->oper->var()->name.c_str(), std::string("V.f.a"));
}

TEST_F(Statements, ARoutineThatReadsAVariableAsAnotherTypeNamesNothing) {
  kit::a_variable* whole = variable(integer(kit::ik_long), "whole");
  kit::a_type* int_pointer = pointer_to(int_type());
  // *(int*)&whole = 0 writes half of a long as an int. Naming whole in its first assignment and
  // not in this one would hide that both touch the same storage.
  kit::an_expr_node* half =
      op(kit::eok_indirect, int_type(),
         op(kit::eok_cast, int_pointer, op(kit::eok_address_of, pointer_to(whole->type), ref(whole, true))));
  half->is_lvalue = true;
  routine_of(block({assign(whole, 1), statement(kit::stmk_expr, op(kit::eok_assign, int_type(), half, number(0)))}));
  // Not even the plain assignment to whole is named: a single access by another type settles it
  // for the whole routine.
  EXPECT_TRUE(stats_of(OP_SSTORE).empty());
}

// The vectoriser reads a loop's retained variables as the back end's symbols, whatever kind of loop it is.
TEST_F(Statements, EveryLoopHandsItsRetainedVariablesOnAsSymbols) {
  create_default_directive_set();
  kit::a_variable* kept = variable(int_type(), "kept");
  // One cell for each loop, both for the same variable, so each list holds a single entry.
  orx_variable_cell cells[2] = {{nullptr, kit::iek_variable, kept}, {nullptr, kit::iek_variable, kept}};
  // One loop is tested at the top and one at the bottom, so both ways of generating a loop have to
  // pass the variables on.
  kit::a_statement* loops[2] = {statement(kit::stmk_while, op(kit::eok_lt, int_type(), ref(i), ref(n))),
                                statement(kit::stmk_end_test_while, op(kit::eok_lt, int_type(), ref(i), ref(n)))};
  for (int k = 0; k < 2; ++k) {
    loops[k]->loop.statement = assign(i, k);
    loops[k]->directives = new_statement_directive_set();
    loops[k]->directives->retain.cells = &cells[k];
  }
  routine_of(block({loops[0], loops[1]}));
  for (kit::a_statement* loop : loops) {
    sym_info** symbols = loop->directives->retain.symbols;
    // Stops here if no array was made, since the checks below index into it.
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(symbols[0], SYM_Hook_Symbol_Of(FE_Entity(kept))->info);
    // The array ends with a null pointer: one retained variable gives one symbol and then the end.
    EXPECT_EQ(symbols[1], nullptr);
  }
}

TEST_F(Statements, UnknownStatementsStopTheCompilation) {
  // A death test runs its statement in a child process, so the loop goes on to the next kind after
  // each stop, and the printed number tells which kind failed.
  for (kit::a_statement_kind kind : {kit::stmk_constexpr_if, kit::stmk_coroutine, kit::stmk_coroutine_return,
                                     kit::stmk_range_based_for, kit::stmk_try_block, kit::a_statement_kind(24)})
    EXPECT_DEATH(routine_of(block({statement(kind)})), "Unknown statement kind.") << int(kind);
}

}  // namespace
