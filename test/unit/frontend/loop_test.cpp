// Trip counts of for loops, the complete unrolling that they allow, and the 32-bit limit of an unsigned index.

#include "cfei/loop.h"

#include <map>

#include "cfei/directive.h"
#include "cfei/pragma_expression.h"
#include "cfei/pragma_orx.h"
#include "directive/statement_directives.h"
#include "pragma_fixture.h"

namespace {

using namespace kit;
using namespace pragma_fixture;
namespace b = kit::builder;

a_type* int_type() { return integer_type_of_kind(ik_int); }
an_expr_node* number(int64_t value, a_type* type = int_type()) { return b::integer(type, value); }

// Gives each test a routine f with two automatic int variables, i as the loop index and n as a
// value unknown at compile time. Loops are built as trees by the helpers and handed to the
// functions under test.
class Loops : public PragmaTest {
 protected:
  void SetUp() override { start("-O2"); }

  // Separate from SetUp() so that a test can begin again with other options. That replaces
  // routine, i and n, so loops have to be built after the last call.
  void start(const std::string& options) {
    begin(options);
    create_default_directive_set();
    routine = b::routine("f", b::routine_type(void_type(), {}));
    i = b::variable(routine->assoc_scope, "i", int_type(), sc_auto);
    n = b::variable(routine->assoc_scope, "n", int_type(), sc_auto);
  }

  // Returns a new node on each call, because operands are chained through their next links and one
  // node cannot stand in two places.
  an_expr_node* I() { return b::use(i); }
  a_statement* set_i(int64_t value) { return b::expr_statement(b::assign(I(), number(value))); }
  an_expr_node* compare(an_expr_operator_kind op, an_expr_node* left, an_expr_node* right) {
    return b::operation(op, int_type(), {left, right});
  }
  an_expr_node* step(an_expr_operator_kind op, int64_t by = 1) {
    // The operator selects the shape of the step: i++ or i--, which ignore `by`; the plain
    // assignment i = i + by for eok_add and eok_subtract; and otherwise a compound operator such
    // as i += by.
    if (op == eok_post_incr || op == eok_post_decr) return b::operation(op, int_type(), {I()});
    if (op == eok_add || op == eok_subtract) return b::assign(I(), b::operation(op, int_type(), {I(), number(by)}));
    return b::operation(op, int_type(), {I(), number(by)});
  }
  a_statement* loop(a_statement* init, an_expr_node* condition, an_expr_node* increment, a_statement* body = nullptr) {
    // Without a body the loop gets an empty block, so nothing in it can change the index.
    a_statement* result = b::for_statement(init, condition, increment, body ? body : b::block({}));
    // Each loop gets a directive set of its own, where the unrolling test later reads the results.
    result->directives = new_statement_directive_set();
    return result;
  }

  a_routine* routine = nullptr;
  a_variable* i = nullptr;
  a_variable* n = nullptr;
};

// A count of 0 stands both for a loop that never runs and for one whose count is unknown, so the
// table holds both kinds. For i < 10 with i += 3 the body sees 0, 3, 6 and 9, which makes 4; for i
// >= 1 from 10 with i -= 3 it sees 10, 7, 4 and 1, also 4. A step of i -= -5 counts upwards: 0 and
// 5 make 2.
TEST_F(Loops, TripCounts) {
  struct trip {
    a_statement* loop;
    uint64_t count;
  } trips[] = {
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_post_incr)), 10},
      {loop(set_i(0), compare(eok_le, I(), number(10)), step(eok_post_incr)), 11},
      {loop(set_i(10), compare(eok_gt, I(), number(0)), step(eok_post_decr)), 10},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_add_assign, 3)), 4},
      {loop(set_i(0), compare(eok_gt, number(10), I()), step(eok_add, 2)), 5},
      {loop(set_i(10), compare(eok_ge, I(), number(1)), step(eok_subtract_assign, 3)), 4},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_subtract_assign, -5)), 2},
      {loop(set_i(10), compare(eok_lt, I(), number(10)), step(eok_post_incr)), 0},
      {loop(set_i(20), compare(eok_lt, I(), number(10)), step(eok_post_incr)), 0},
      // No count: a variable limit, the wrong direction, a step of zero, no initial value, a body that steps too.
      {loop(set_i(0), compare(eok_lt, I(), b::use(n)), step(eok_post_incr)), 0},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_post_decr)), 0},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_add_assign, 0)), 0},
      {loop(nullptr, compare(eok_lt, I(), number(10)), step(eok_post_incr)), 0},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_post_incr), b::block({set_i(3)})), 0},
      {loop(b::expr_statement(b::assign(I(), b::use(n))), compare(eok_lt, I(), number(10)), step(eok_post_incr)), 0},
  };
  for (const trip& t : trips) EXPECT_EQ(compute_constant_trip_count(t.loop), t.count) << &t - trips;

  // The increment holds one update of the index, and a call ends the search for it.
  auto comma = [&](an_expr_node* first, an_expr_node* second) {
    // The comma keeps its operands in order, and the order matters for the search.
    return b::operation(eok_comma, int_type(), {first, second});
  };
  auto g = [&] { return b::call(b::routine("g", b::routine_type(int_type(), {})), {}); };
  // With i++ before the call the update is found and the count is 10. With the call first the
  // search ends before i++, and the count is 0. Two updates or a multiplication give no count
  // either.
  const trip increments[] = {
      {loop(set_i(0), compare(eok_lt, I(), number(10)), comma(step(eok_post_incr), g())), 10},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), comma(g(), step(eok_post_incr))), 0},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), comma(step(eok_post_incr), step(eok_post_incr))), 0},
      {loop(set_i(0), compare(eok_lt, I(), number(10)), step(eok_multiply_assign, 2)), 0},
  };
  for (const trip& t : increments) EXPECT_EQ(compute_constant_trip_count(t.loop), t.count) << &t - increments;

  // The loop is the first of the table, which gave 10 above. The loops share the variable i, so
  // this change has to come after the other checks on it.
  i->address_taken = true;
  EXPECT_EQ(compute_constant_trip_count(trips[0].loop), 0u);

  // Limits that the index cannot reach: such a loop never ends, and has no count.
  a_type* byte = integer_type_of_kind(ik_signed_char);
  a_variable* c = b::variable(routine->assoc_scope, "c", byte, sc_auto);
  // The comparison is made in int, so a limit may lie beyond what the char can hold.
  auto cast_c = [&] { return b::operation(eok_cast, int_type(), {b::use(c)}); };
  a_statement* set_c = b::expr_statement(b::assign(b::use(c), number(0, byte)));
  // c goes up to 127 and wraps to -128, so it never reaches 300.
  EXPECT_EQ(compute_constant_trip_count(
                loop(set_c, compare(eok_lt, cast_c(), number(300)), b::operation(eok_post_incr, byte, {b::use(c)}))),
            0u);
  // Any value of c is at most 127, so the condition always holds.
  EXPECT_EQ(compute_constant_trip_count(
                loop(set_c, compare(eok_le, cast_c(), number(127)), b::operation(eok_post_incr, byte, {b::use(c)}))),
            0u);
  // The body sees 0 to 126, which is 127 trips; c then becomes 127 and ends the loop without
  // wrapping.
  EXPECT_EQ(compute_constant_trip_count(
                loop(set_c, compare(eok_le, cast_c(), number(126)), b::operation(eok_post_incr, byte, {b::use(c)}))),
            127u);
}

TEST_F(Loops, ADeclarationJustBeforeTheLoopGivesTheInitialValue) {
  i->init_kind = initk_dynamic;
  i->dynamic_init = il_new<a_dynamic_init>();
  i->dynamic_init->kind = dik_constant;
  i->dynamic_init->variable = i;
  // The declaration gives i the value 2, so the loop below runs for 2 to 9, 8 times.
  i->dynamic_init->constant = number(2)->constant;
  a_statement* declaration = b::statement(stmk_init);
  declaration->init = i->dynamic_init;
  a_statement* counted = loop(nullptr, compare(eok_lt, I(), number(10)), step(eok_post_incr));
  // The returned block is not needed; building it makes the declaration the statement just before
  // the loop, which has no initial statement of its own.
  b::block({declaration, counted});
  EXPECT_EQ(compute_constant_trip_count(counted), 8u);

  // A statement between them may change the variable.
  a_statement* later = loop(nullptr, compare(eok_lt, I(), number(10)), step(eok_post_incr));
  // Uses the same declaration node again, so the first loop has to be checked before this block is
  // built. The assignment in between is not taken as an initial value either: the count is 0, not
  // the 5 trips from 5 to 9.
  b::block({declaration, set_i(5), later});
  EXPECT_EQ(compute_constant_trip_count(later), 0u);
}

TEST_F(Loops, ShortInnermostLoopsAreUnrolledCompletely) {
  // Begins again because SetUp() leaves out the unrolling option; the loops below use the new i.
  start("-O2 -floop-unroll");
  a_statement* four = loop(set_i(0), compare(eok_lt, I(), number(4)), step(eok_post_incr));
  a_statement* five = loop(set_i(0), compare(eok_lt, I(), number(5)), step(eok_post_incr));
  a_statement* inner = loop(set_i(0), compare(eok_lt, I(), number(2)), step(eok_post_incr));
  a_statement* outer = loop(set_i(0), compare(eok_lt, I(), number(2)), step(eok_post_incr), b::block({inner}));
  a_statement* asked = loop(set_i(0), compare(eok_lt, I(), number(50)), step(eok_post_incr));
  a_pragma* unroll_completely = pragma("unroll_completely");
  stderr_of([&] { process_orx_pragma(unroll_completely); });
  attach_pragma_to_statement(unroll_completely, asked);
  a_statement* split = loop(set_i(0), compare(eok_lt, I(), number(3)), step(eok_post_incr));
  a_pragma* split_directive = pragma("split");
  stderr_of([&] { process_orx_pragma(split_directive); });
  attach_pragma_to_statement(split_directive, split);
  // The pass takes no argument and goes through the routines, so the loops have to hang in a
  // routine's body. The inner loop is reached through the outer one.
  for (a_statement* each : {four, five, outer, asked, split}) b::append(b::body(routine), each);
  set_directive_information_in_all_routines();

  EXPECT_EQ(four->directives->unroll_completely, ON_BY_COMPILER);
  // Complete unrolling records the trip count as the factor.
  EXPECT_EQ(four->directives->unroll, 4);
  EXPECT_EQ(five->directives->unroll, UNROLL_ANY_FACTOR);
  EXPECT_EQ(inner->directives->unroll, 2);
  EXPECT_EQ(outer->directives->unroll_completely.bits, 0) << "it holds a loop";
  EXPECT_EQ(asked->directives->unroll, 50);
  EXPECT_EQ(split->directives->unroll, UNROLL_ANY_FACTOR) << "the user asked for another transformation";
}

// The value of an expression of integer type with the variables' values in `values`, as the target computes it.
struct evaluator {
  // Values are kept as 64-bit patterns, whatever the variable's type. A variable without an entry
  // reads as 0.
  std::map<const a_variable*, uint64_t> values;

  // Reduces a value to the type by making a constant of it and reading that back, so wrapping
  // follows the target's integer types and not the host's. For a 32-bit unsigned int, 4294967295 +
  // 1 becomes 0.
  static uint64_t cut(uint64_t value, const a_type* type) {
    return make_integer_constant_expression(value, const_cast<a_type*>(type))->constant->integer.value;
  }
  static bool is_signed(const a_type* type) {
    return target_types().integers[skip_typedefs(type)->integer.int_kind].is_signed;
  }

  uint64_t operator()(an_expr_node* node) {
    if (node->kind == enk_constant) return node->constant->integer.value;
    if (node->kind == enk_variable) return cut(values[node->variable], node->type);
    an_expr_node* a = node->operation.operands;
    // Null for a cast, which has one operand; only the cases with a second operand may evaluate
    // it.
    an_expr_node* b = a->next;
    auto less = [&](an_expr_node* x, an_expr_node* y) {
      const uint64_t vx = (*this)(x), vy = (*this)(y);
      // The left operand's type decides how the bits are compared, so both operands need the same
      // signedness. The pattern of -1 is below 3 as a long but the greatest value as an unsigned
      // long.
      return is_signed(x->type) ? int64_t(vx) < int64_t(vy) : vx < vy;
    };
    switch (node->operation.kind) {
      case eok_cast: return cut((*this)(a), node->type);
      case eok_add: return cut((*this)(a) + (*this)(b), node->type);
      case eok_subtract: return cut((*this)(a) - (*this)(b), node->type);
      case eok_lt: return less(a, b);
      case eok_gt: return less(b, a);
      // The other comparisons come from less(): a <= b is the negation of b < a.
      case eok_le: return !less(b, a);
      case eok_ge: return !less(a, b);
      case eok_land: return (*this)(a) && (*this)(b);
      // Only the chosen branch is evaluated, as in C, so an assignment in the other one has no
      // effect.
      case eok_question: return (*this)(a) ? (*this)(b) : (*this)(b->next);
      // The left side has to be a variable. It is stored as converted to its type, and that value
      // is also the result.
      case eok_assign: return values[a->variable] = cut((*this)(b), a->type);
      // An operator that is not listed fails the test instead of passing as a quiet 0, so a
      // rewrite that uses a new one needs a case here.
      default: ADD_FAILURE() << "operator " << int(node->operation.kind); return 0;
    }
  }

  // How often the loop's body runs, up to `most`, the index starting at `from`.
  int iterations(a_statement* loop, const a_variable* index, uint64_t from, bool increasing, int most = 12) {
    // The starting value is set here and the index moves by one per trip; the loop's own increment
    // is not evaluated. A loop that never ends stops at `most`: an unsigned int index below a
    // limit of 4294967296 always satisfies the condition and gives 12.
    values[index] = from;
    int count = 0;
    while (count < most && (*this)(loop->expr)) {
      ++count;
      values[index] = cut(values[index] + (increasing ? 1 : -1), index->type);
    }
    return count;
  }
};

// Runs each loop before and after the rewrite over limits and starts around 0 and the top of
// unsigned int, and expects the same number of trips.
TEST_F(Loops, ALimitRewriteKeepsTheLoopsCountZeroTripsIncluded) {
  a_type* index_type = integer_type_of_kind(ik_unsigned_int);
  for (int kind : {ik_long, ik_unsigned_long}) {
    for (an_expr_operator_kind op : {eok_lt, eok_le, eok_gt, eok_ge}) {
      a_type* limit_type = integer_type_of_kind(kind);
      const bool increasing = op == eok_lt || op == eok_le;
      a_variable* index = b::variable(routine->assoc_scope, "u", index_type, sc_auto);
      a_variable* limit = b::variable(routine->assoc_scope, "m", limit_type, sc_auto);
      // Builds a new tree for each loop, so that rewriting one condition leaves the other as it
      // was.
      auto condition = [&] {
        return b::operation(op, int_type(), {b::operation(eok_cast, limit_type, {b::use(index)}), b::use(limit)});
      };
      an_expr_node* update = b::operation(increasing ? eok_post_incr : eok_post_decr, index_type, {b::use(index)});
      // This loop is not put into the routine, so the pass does not reach it and it stays the
      // reference.
      a_statement* original = loop(nullptr, condition(), update);
      a_statement* rewritten = loop(nullptr, condition(), update);
      // The rewrite adds a statement before the loop, and the block gives it a list to do so.
      a_statement* block = b::block({rewritten});
      b::append(b::body(routine), block);
      normalize_unsigned_loop_limits_in_all_routines();

      ASSERT_EQ(block->block.statements, rewritten) << "the loop's place holds the new limit's assignment";
      ASSERT_EQ(rewritten->kind, stmk_expr);
      // The loop's old node now holds the assignment and the loop itself is the next statement, so
      // a pointer to the loop taken before the pass no longer points to a loop.
      a_statement* moved = rewritten->next;
      ASSERT_TRUE(moved && moved->kind == stmk_for);
      // The body has to name the new loop node as its parent, not the node that became the
      // assignment.
      EXPECT_EQ(moved->loop.statement->parent, moved);
      EXPECT_EQ(moved->directives, original->directives == nullptr ? nullptr : moved->directives);

      const bool is_signed = kind == ik_long;
      // The values lie around 0 and around 4294967295, the greatest index; the last two are beyond
      // its reach. For u <= 4294967294 from 4294967293 the body runs twice, and the index
      // 4294967295 then ends the loop.
      const uint64_t limits[] = {0,           1,           3,           uint64_t(-1), uint64_t(-7),
                                 4294967294u, 4294967295u, 4294967296u, 4294967299u};
      const uint64_t starts[] = {0, 2, 4294967293u, 4294967295u};
      for (uint64_t m : limits) {
        // As an unsigned long, -7 is just another huge value, so only -1, the greatest one, is
        // kept for that type. For a long both are negative limits, below any index.
        if (!is_signed && int64_t(m) < 0 && m != uint64_t(-1)) continue;
        for (uint64_t from : starts) {
          // Each loop has its own variables, because the rewritten one also assigns its new limit.
          evaluator before, after;
          before.values[limit] = after.values[limit] = m;
          const int expected = before.iterations(original, index, from, increasing);
          // The assignment runs once ahead of the loop, as it stands in the block, and the index
          // gets its starting value only afterwards in iterations().
          after(rewritten->expr);
          EXPECT_EQ(after.iterations(moved, index, from, increasing), expected)
              << "op " << int(op) << " limit kind " << kind << " m " << int64_t(m) << " from " << from;
        }
      }
      // Empties the block so that the next round's pass over the routines does not meet this loop
      // again.
      block->block.statements = nullptr;
    }
  }
}

TEST_F(Loops, LoopsThatKeepTheirLimit) {
  a_type* index_type = integer_type_of_kind(ik_unsigned_int);
  a_variable* index = b::variable(routine->assoc_scope, "u", index_type, sc_auto);
  a_variable* wide = b::variable(routine->assoc_scope, "m", integer_type_of_kind(ik_long), sc_auto);
  // The conversion widens the index to the type of the comparison, the form that the rewrite above
  // accepts.
  auto cast = [&](a_variable* v, int kind) { return b::operation(eok_cast, integer_type_of_kind(kind), {b::use(v)}); };
  auto up = [&] { return b::operation(eok_post_incr, index_type, {b::use(index)}); };
  // Each loop is close to one that is rewritten. In the first the limit n is only an int. In the
  // second the index counts up while the condition asks for it to be greater than the limit.
  a_statement* kept[] = {
      loop(nullptr, b::operation(eok_lt, int_type(), {cast(index, ik_long), b::use(n)}), up()),     // an int limit
      loop(nullptr, b::operation(eok_gt, int_type(), {cast(index, ik_long), b::use(wide)}), up()),  // wrong way
      loop(nullptr, b::operation(eok_lt, int_type(), {cast(i, ik_long), b::use(wide)}), up()),      // a signed index
  };
  // The loops have to be in the routine's body for the pass to see them; otherwise they would keep
  // their kind in any case.
  for (a_statement* each : kept) b::append(b::body(routine), each);
  normalize_unsigned_loop_limits_in_all_routines();
  // A rewritten loop's node would have become an expression statement, so its kind shows whether
  // it was left alone.
  for (a_statement* each : kept) EXPECT_EQ(each->kind, stmk_for);
}

}  // namespace
