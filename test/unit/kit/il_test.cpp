// IL regions, the walks and the builder's IL.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "kit/builder.h"

namespace kit {
namespace {

namespace b = builder;

// Tests start in an empty unit. What a walk visits is recorded in variables at namespace scope,
// because the callbacks are plain functions without captures; a test must clear these records
// before a walk it wants to check.
class IL : public testing::Test {
 protected:
  void SetUp() override {
    start_front_end();
    begin_translation_unit();
  }
  a_type* int_type() { return integer_type_of_kind(ik_int); }
};

// The entry alone is an untyped pointer, so its kind is stored with it and takes part in the
// comparisons.
std::vector<std::pair<void*, an_il_entry_kind>> seen;
void remember(void* entry, an_il_entry_kind kind) { seen.push_back({entry, kind}); }

TEST_F(IL, RegionsHoldTheirOwnEntriesInOrder) {
  a_variable* global = b::variable(il_header().primary_scope, "g", int_type());
  a_routine* f = b::routine("f", b::routine_type(int_type(), {int_type()}));
  a_variable* x = b::parameter(f, "x", int_type());
  a_label* done = b::label(f, "done");
  EXPECT_EQ(current_il_region(), f->assoc_scope->number);
  // The file scope has one region and f adds the second. The table of scopes is indexed by region
  // number, which is why f's scope is at 2.
  EXPECT_EQ(il_header().region_count, 2);
  EXPECT_EQ(il_header().region_scopes[2], f->assoc_scope);

  seen.clear();
  walk_routine_scope_il(f->assoc_scope->number, remember, nullptr, nullptr, nullptr, nullptr, 0);
  std::vector<std::pair<void*, an_il_entry_kind>> routine_entries;
  // The walk may hand over entries of other kinds as well; only the order of the variable and the
  // label is of interest here.
  for (auto& entry : seen)
    if (entry.second == iek_variable || entry.second == iek_label) routine_entries.push_back(entry);
  EXPECT_EQ(routine_entries, (std::vector<std::pair<void*, an_il_entry_kind>>{{x, iek_variable}, {done, iek_label}}));

  seen.clear();
  walk_file_scope_il(remember, nullptr, nullptr, nullptr, nullptr, 0);
  auto has = [](void* entry, an_il_entry_kind kind) {
    return std::find(seen.begin(), seen.end(), std::pair{entry, kind}) != seen.end();
  };
  EXPECT_TRUE(has(global, iek_variable));
  EXPECT_TRUE(has(f, iek_routine));
  EXPECT_TRUE(has(integer_type_of_kind(ik_int), iek_type)) << "the kit's own types are file-scope entries";
  // The file-scope walk visits the routine but does not go into its region, so the parameter is
  // not seen.
  EXPECT_FALSE(has(x, iek_variable));

  // Memory comes zeroed, also after a block has been used up.
  for (int count = 0; count < 5000; ++count) {
    auto* statement = il_new<a_statement>();
    ASSERT_EQ(statement->next, nullptr);
    ASSERT_EQ(statement->kind, stmk_empty);
    ASSERT_EQ(statement->expr, nullptr);
  }
  EXPECT_EQ(scope_for_routine(f), f->assoc_scope);
  EXPECT_STREQ(il_string("abc"), "abc");
}

// The hooks of an entry walk: the filter chooses what the callback and the hook after it see, the region hooks frame
// the walk, and entries made during the walk are visited only when the walk asks for them.
std::vector<int> framed;
// Counts the variables added by `grow`, which has no captures and so needs the count at namespace
// scope.
int made = 0;
TEST_F(IL, EntryWalkHooksAndNewEntries) {
  a_variable* global = b::variable(il_header().primary_scope, "g", int_type());
  seen.clear();
  framed.clear();
  walk_file_scope_il(
      remember, [](void*, an_il_entry_kind kind) { return kind == iek_variable; }, remember,
      [](int region) { framed.push_back(region); }, [](int region) { framed.push_back(-region); }, 0);
  // The variable appears twice because `remember` is passed both as the callback and as the hook
  // after it. Entries refused by the filter reach neither.
  EXPECT_EQ(seen, (std::vector<std::pair<void*, an_il_entry_kind>>{{global, iek_variable}, {global, iek_variable}}));
  // A region is noted as positive on entry and negative on exit, so one list shows both calls and
  // their order.
  EXPECT_EQ(framed, (std::vector<int>{file_scope_region, -file_scope_region}));

  // Each variable seen makes one more, up to three.
  auto grow = [](void*, an_il_entry_kind kind) {
    // The limit is what ends the second walk: there, a variable made by this callback is visited
    // in turn and would make another.
    if (kind == iek_variable && made < 3)
      b::variable(il_header().primary_scope, "made", integer_type_of_kind(ik_int)), ++made;
  };
  // The first walk meets "g" alone and makes one variable. The second starts with two, so without
  // the flag it would make two; the third comes from visiting an entry made during the walk.
  for (const int flags : {0, int(walk_new_entries)}) {
    made = 0;
    walk_file_scope_il(grow, nullptr, nullptr, nullptr, nullptr, flags);
    EXPECT_EQ(made, flags ? 3 : 1) << flags;
  }
}

int units_begun = 0;

TEST_F(IL, ANewTranslationUnitStartsEmpty) {
  // Gives the old unit a routine and a second region, so that the checks below show a real reset.
  b::routine("f", b::routine_type(int_type(), {}));
  // The hook is called from within begin_translation_unit, when the new file scope already exists.
  set_translation_unit_hook([] {
    EXPECT_NE(il_header().primary_scope, nullptr) << "the program's hook runs in the new unit";
    ++units_begun;
  });
  begin_translation_unit();
  // The hook would otherwise stay for later units, including those begun by the fixture for other
  // tests.
  set_translation_unit_hook(nullptr);
  EXPECT_EQ(units_begun, 1);
  EXPECT_EQ(il_header().region_count, 1);
  EXPECT_EQ(il_header().primary_scope->routines, nullptr);
  EXPECT_EQ(current_il_region(), file_scope_region);
  EXPECT_EQ(current_scope(), il_header().primary_scope);
  seen.clear();
  walk_file_scope_il(remember, nullptr, nullptr, nullptr, nullptr, 0);
  // The one entry is the file scope itself. The kit's basic types are missing because they enter a
  // unit only when asked for, and the int type used above belonged to the unit before.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, iek_scope);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__has_feature) && __has_feature(address_sanitizer)
// The regions of a finished unit go back to the system, so a record kept across units is caught where it is read.
TEST_F(IL, ARecordOfAFinishedUnitIsUntouchable) {
  // The unit is ended in a child process, and the text looked for is that of AddressSanitizer's
  // report, so the test is built only with that sanitizer.
  EXPECT_DEATH(
      {
        a_routine* kept = b::routine("f", b::routine_type(int_type(), {}));
        begin_translation_unit();
        std::printf("%s\n", static_cast<a_routine* volatile>(kept)->name);
      },
      "heap-use-after-free");
}
#endif

// The trace of a walk: "S" with the statement kind, "E" with the operation kind, and a bare "e"
// for other expressions. The numbers are enumerator values, so renumbering those enumerations
// changes the expected strings.
std::string order;

void note_statement(a_statement* statement) { order += "S" + std::to_string(statement->kind) + " "; }
void note_expr(an_expr_node* expr) {
  order += expr->kind == enk_operation ? "E" + std::to_string(expr->operation.kind) + " " : "e ";
}

// An expression callback receives only the node, so the control whose `stop` it sets has to be
// reachable from here.
an_il_walk_control* walking = nullptr;
void stop_at_calls(an_expr_node* expr) {
  note_expr(expr);
  if (expr->kind == enk_operation && expr->operation.kind == eok_call) walking->stop = true;
}

TEST_F(IL, TraversalIsPreOrderInSourceOrderAndStops) {
  a_routine* f = b::routine("f", b::routine_type(int_type(), {}));
  a_variable* i = b::variable(f->assoc_scope, "i", int_type());
  // for (i = 0; i < 8; i++) { if (i) f(); } return i;
  a_statement* loop = b::for_statement(b::expr_statement(b::assign(b::use(i), b::integer(int_type(), 0))),
                                       b::operation(eok_lt, int_type(), {b::use(i), b::integer(int_type(), 8)}),
                                       b::operation(eok_post_incr, int_type(), {b::use(i)}),
                                       b::block({b::if_statement(b::use(i), b::expr_statement(b::call(f, {})))}));
  b::append(b::body(f), loop);
  b::append(b::body(f), b::return_statement(b::use(i)));

  an_il_walk_control control;
  // The control is a plain local variable; clearing it gives the callbacks and options not set
  // below a defined, switched-off state.
  il_walk_control_clear(&control);
  control.statement_callback = note_statement;
  control.expr_callback = note_expr;
  order.clear();
  traverse_statement(b::body(f), &control);
  // Read in groups: block, for, then "S0 E73 e e" for i = 0, "E61 e e" for i < 8, "E35 e" for i++,
  // the body with its if, "E105 e" for the call and its callee, and "S6 e" for the return. The
  // increment comes before the body, as it is written and not as it is executed.
  EXPECT_EQ(order, "S9 S11 S0 E73 e e E61 e e E35 e S9 S1 e S0 E105 e S6 e ");
  EXPECT_EQ(loop->parent, b::body(f));

  control.expr_callback = stop_at_calls;
  walking = &control;
  order.clear();
  traverse_statement(b::body(f), &control);
  // The trace ends with the call itself: neither its callee nor the return statement after the
  // loop is visited.
  EXPECT_EQ(order, "S9 S11 S0 E73 e e E61 e e E35 e S9 S1 e S0 E105 ");
  // The flag is still set after the walk, which lets a caller tell a stopped walk from a complete
  // one.
  EXPECT_TRUE(control.stop);
}

TEST_F(IL, StatementExpressionsAreEnteredOnlyWhenAsked) {
  a_statement* inner = b::expr_statement(b::integer(int_type(), 1));
  an_expr_node* statement_expr = il_new<an_expr_node>();
  statement_expr->kind = enk_statement;
  statement_expr->statement = b::block({inner});
  an_il_walk_control control;
  il_walk_control_clear(&control);
  control.statement_callback = note_statement;
  control.expr_callback = note_expr;
  order.clear();
  traverse_expr(statement_expr, &control);
  EXPECT_EQ(order, "e ");
  // Clearing the control leaves this off, so the first walk reported only the outer expression.
  // Now the block, its statement and the constant follow.
  control.walk_nested_statements = true;
  order.clear();
  traverse_expr(statement_expr, &control);
  EXPECT_EQ(order, "e S9 S0 e ");
}

TEST_F(IL, PragmasOfAStatement) {
  a_statement* loop = b::while_statement(b::integer(int_type(), 1), b::statement(stmk_empty));
  a_pragma* first = il_new<a_pragma>();
  a_pragma* second = il_new<a_pragma>();
  a_pragma* elsewhere = il_new<a_pragma>();
  first->statement = second->statement = loop;
  elsewhere->statement = b::statement(stmk_empty);
  loop->pragmas = first;
  first->next = elsewhere;
  elsewhere->next = second;
  EXPECT_EQ(find_assoc_pragma(loop, nullptr), first);
  EXPECT_EQ(find_assoc_pragma(loop, first), second);
  EXPECT_EQ(find_assoc_pragma(loop, second), nullptr);
}

}  // namespace
}  // namespace kit
