/*
 * Checks which loops IL1_Find_Loop_Induction accepts as counted and what the loop marker carries.
 * The fixture builds for loops from small expression helpers; the finder returns 1 and hands back
 * the counter, update and bound nodes, or returns 0. The last test instead emits markers with
 * IL1_New_Loop_Begin into a flow graph and reads them from the current block.
 */
#include "directive/loop_directives.h"
#include "il1_fixture.h"

namespace {

class LoopInduction : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    // Counting depends on this flag, so it is on for each test; one test turns it off to see the
    // same kind of loop refused.
    P1OPT_loop_normalize = true;
  }

  // Makes a for loop without an initial statement, since the finder is tested on condition,
  // increment and body alone. The body is a single expression statement.
  kit::a_statement* loop(kit::an_expr_node* condition, kit::an_expr_node* increment, kit::an_expr_node* body) {
    kit::a_statement* s = statement(kit::stmk_for, condition);
    s->loop.increment = increment;
    s->loop.statement = statement(kit::stmk_expr, body);
    return s;
  }
  kit::an_expr_node* less(kit::an_expr_node* a, kit::an_expr_node* b) { return op(kit::eok_lt, int_type(), a, b); }
  kit::an_expr_node* step(kit::a_variable* v, kit::an_expr_operator_kind kind = kit::eok_post_incr) {
    // The second argument of ref() is true where the variable is written, as in steps and on the
    // left of assignments; plain reads leave it out.
    return op(kind, int_type(), ref(v, true));
  }
  kit::an_expr_node* store(kit::a_variable* v, kit::an_expr_node* value) {
    return op(kit::eok_assign, v->type, ref(v, true), value);
  }

  // These initialisers run when the fixture is constructed, before SetUp(), so they may use only
  // what the base class has ready by then.
  kit::a_variable* i = variable(int_type(), "i");
  kit::a_variable* j = variable(int_type(), "j");
  kit::a_variable* n = variable(int_type(), "n");
  kit::a_variable* x = variable(int_type(), "x");
};

TEST_F(LoopInduction, ALoopWithOneSimpleCounterIsCounted) {
  // The nodes are kept in variables because the results are compared by address: the finder has to
  // return the nodes of the loop itself, not equal ones.
  kit::an_expr_node* counter = ref(i);
  kit::an_expr_node* bound = ref(n);
  kit::an_expr_node* update = step(i);
  kit::an_expr_node *found, *found_update, *found_bound;
  EXPECT_EQ(IL1_Find_Loop_Induction(loop(less(counter, bound), update, store(x, ref(i))), &found, &found_update,
                                    &found_bound),
            1);
  EXPECT_EQ(found, counter);
  EXPECT_EQ(found_update, update);
  EXPECT_EQ(found_bound, bound);

  // Every integer of 32 or 64 bits counts, unsigned long long as well.
  kit::a_type* wide = integer(kit::ik_unsigned_long_long);
  kit::a_variable *u = variable(wide, "u"), *m = variable(wide, "m");
  kit::an_expr_node* wide_counter = ref(u);
  kit::an_expr_node* wide_update = op(kit::eok_post_incr, wide, ref(u, true));
  EXPECT_EQ(IL1_Find_Loop_Induction(loop(less(wide_counter, ref(m)), wide_update, store(x, ref(n))), &found,
                                    &found_update, &found_bound),
            1);
  EXPECT_EQ(found, wide_counter);
}

// A call in the body reaches neither an automatic counter nor an automatic bound; it may change any other, and then the
// bound may not be read once.
TEST_F(LoopInduction, ACallInTheBodyKeepsOnlyAutomaticCountersAndBounds) {
  kit::a_variable* global = kit::builder::variable(scope, "limit", int_type(), kit::sc_static);
  kit::a_variable* taken = variable(int_type(), "k");
  taken->address_taken = true;
  // The first case has an automatic counter and bound and is counted. The second differs only in
  // its static bound, the third only in a counter whose address is taken, and either change is
  // enough to refuse the loop.
  const struct {
    kit::a_variable* counter;
    kit::a_variable* bound;
    int counted;
  } cases[] = {{i, n, 1}, {i, global, 0}, {taken, n, 0}};
  for (const auto& c : cases) {
    // The references point into the array, so the difference is the index of the case.
    SCOPED_TRACE(&c - cases);
    kit::an_expr_node* call = op(kit::eok_call, int_type(), number(0));
    kit::an_expr_node *found, *update, *bound;
    EXPECT_EQ(IL1_Find_Loop_Induction(loop(less(ref(c.counter), ref(c.bound)), step(c.counter), call), &found, &update,
                                      &bound),
              c.counted);
  }
  // In the increment a call rules the loop out whatever it could reach.
  kit::an_expr_node* stepped = op(kit::eok_comma, int_type(), step(i), op(kit::eok_call, int_type(), number(0)));
  kit::an_expr_node *found, *update, *bound;
  EXPECT_EQ(IL1_Find_Loop_Induction(loop(less(ref(i), ref(n)), stepped, store(x, ref(i))), &found, &update, &bound), 0);
}

TEST_F(LoopInduction, LoopsThatAreNotSimplyCountedAreNot) {
  kit::a_type* short_type = integer(kit::ik_short);
  kit::an_expr_node* add_one = op(kit::eok_add, int_type(), ref(i), number(1));
  // Each case breaks one condition of a counted loop. In the third the counter, bound and step are
  // as in a counted loop, and the cast of a short variable in the body alone refuses it. In the
  // last the counter is doubled, which is no step by a fixed amount.
  kit::a_statement* cases[] = {
      // i < j with i++, j--: both count, so neither is the counter
      loop(less(ref(i), ref(j)), op(kit::eok_comma, int_type(), step(i), step(j, kit::eok_post_decr)),
           store(x, ref(i))),
      loop(less(add_one, ref(n)), step(i), store(x, ref(i))),  // i is not compared itself
      loop(less(ref(i), ref(n)), step(i), store(x, op(kit::eok_cast, int_type(), ref(variable(short_type))))),
      loop(less(ref(i), ref(n)), step(i), store(i, number(0))),  // the body changes the counter
      loop(less(ref(i), ref(n)), store(i, op(kit::eok_multiply, int_type(), ref(i), number(2))), store(x, ref(i))),
  };
  for (kit::a_statement* s : cases) {
    kit::an_expr_node *found, *update, *bound;
    EXPECT_EQ(IL1_Find_Loop_Induction(s, &found, &update, &bound), 0);
    // The pointer is uninitialised before the call, so the finder itself has to set it to null
    // when it refuses a loop.
    EXPECT_EQ(found, nullptr);
  }
  P1OPT_loop_normalize = false;
  kit::an_expr_node *found, *update, *bound;
  EXPECT_EQ(IL1_Find_Loop_Induction(loop(less(ref(i), ref(n)), step(i), store(x, ref(i))), &found, &update, &bound), 0);
}

}  // namespace

// The loop marker carries the loop's own record, and none for a loop without one or for a statement that is no loop.
TEST_F(LoopInduction, ALoopBeginCarriesTheLoopsOwnRecord) {
  SYM_Begin_Routine(routine);
  IL1_Begin_Flow_Graph();
  // Only the addresses of these records matter; their contents stay zero.
  loop_directive_set own{}, block_record{};
  kit::a_statement* with_record = statement(kit::stmk_while, ref(i));
  with_record->directives = &own;
  kit::a_statement* without = loop(less(ref(i), ref(n)), step(i), ref(x));
  kit::a_statement* block = statement(kit::stmk_block, nullptr);
  // The block has a record although it is no loop, so a null result shows that the statement's
  // kind decides and not just its directives pointer.
  block->directives = &block_record;
  const struct {
    kit::a_statement* statement;
    int flag;
    const loop_directive_set* record;
  } cases[] = {{with_record, 0, &own}, {without, 1, nullptr}, {block, 1, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statement->kind);
    EXPECT_EQ(IL1_New_Loop_Begin(c.statement, c.flag), c.record);
    // The marker has just been emitted, so it is the last statement of the current block.
    const OPER* begin = IL1_Current_Bblock()->last_stat->oper;
    ASSERT_TRUE(begin->is(OP_LOOP_BEGIN));
    EXPECT_EQ(begin->directives(), c.record);
    EXPECT_EQ(begin->loop_guarded(), c.flag != 0);
  }
}
