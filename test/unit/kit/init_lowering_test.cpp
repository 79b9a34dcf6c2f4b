// The lowering of C++ initialisation: the constructor or destructor call goes in at its place, and the hook hears of
// single objects only, before the call is there.

#include "kit/init_lowering.h"

#include <gtest/gtest.h>

#include <vector>

#include "kit/builder.h"
#include "kit/operations.h"

namespace kit {
namespace {

struct heard {
  a_variable* variable;
  a_statement* statement_at_location;  // what the location held when the hook ran
};
std::vector<heard> constructions, destructions;

// Stores the statement found at the location and not the location itself, since that slot holds
// the new call once the lowering is done.
void note_construction(an_insertion_location location, a_variable* variable) {
  constructions.push_back({variable, *location});
}
void note_destruction(an_insertion_location location, a_variable* variable) {
  destructions.push_back({variable, *location});
}

// Installs the recording hooks and empties their records for a test. The records are at namespace
// scope, so what an earlier test noted would otherwise still be there.
class InitLowering : public testing::Test {
 protected:
  void SetUp() override {
    begin_translation_unit();
    init_lowering_hooks() = {note_construction, note_destruction};
    constructions.clear();
    destructions.clear();
    // Made anew in the current unit, because entries do not outlive the unit they were made in.
    ctor = builder::routine("ctor", builder::routine_type(integer_type_of_kind(ik_int), {}));
  }

  // The record names the variable it initialises. The lowering compares this with the variable
  // passed beside it, so tests can provoke a mismatch by passing another one.
  a_dynamic_init* constructor_init(a_variable* variable) {
    auto* init = il_new<a_dynamic_init>();
    init->kind = dik_constructor;
    init->variable = variable;
    init->expression = builder::call(ctor, {});
    return init;
  }

  a_routine* ctor = nullptr;
};

TEST_F(InitLowering, SingleObjectsAreAnnouncedBeforeTheirConstructorCall) {
  a_variable* object = builder::variable(il_header().primary_scope, "object", integer_type_of_kind(ik_int));
  a_variable* array =
      builder::variable(il_header().primary_scope, "array", builder::array_type(integer_type_of_kind(ik_int), 4));
  // Occupies the location beforehand, so that a test can see both what the hook found there and
  // that the call goes in front of it.
  a_statement* rest = builder::expr_statement(builder::use(object));
  a_statement* list = rest;

  a_statement* made = lower_dynamic_init(constructor_init(object), object, &list);
  ASSERT_EQ(constructions.size(), 1u);
  EXPECT_EQ(constructions[0].variable, object);
  EXPECT_EQ(constructions[0].statement_at_location, rest) << "the hook runs before the call is added";
  EXPECT_EQ(list, made);
  EXPECT_EQ(made->kind, stmk_expr);
  EXPECT_EQ(made->next, rest);

  lower_dynamic_init(constructor_init(array), array, &list);
  EXPECT_EQ(constructions.size(), 1u) << "an array construction is not announced";
  // The list is now the array's call, `made`, `rest`: a later insertion at the same location comes
  // first.
  EXPECT_EQ(list->next, made) << "but its call goes in";

  // Null on both sides counts as a match, and an object without a variable is still announced,
  // with null.
  a_dynamic_init* unnamed = constructor_init(nullptr);
  lower_dynamic_init(unnamed, nullptr, &list);
  ASSERT_EQ(constructions.size(), 2u);
  EXPECT_EQ(constructions[1].variable, nullptr);

  // Only the kind differs from the first case. An expression initialisation yields no statement
  // here and is not announced.
  a_dynamic_init* expression = constructor_init(object);
  expression->kind = dik_expression;
  EXPECT_EQ(lower_dynamic_init(expression, object, &list), nullptr);
  EXPECT_EQ(constructions.size(), 2u);

  // The destructor call is passed in separately and announced through the other hook; the routine
  // `ctor` merely supplies a call for it.
  lower_destructor_dynamic_init(constructor_init(object), object, builder::call(ctor, {}), &list);
  ASSERT_EQ(destructions.size(), 1u);
  EXPECT_EQ(destructions[0].variable, object);
}

// Both variables have the same type, so it is their identity that is compared. A mismatch ends the
// process instead of counting as an error, hence the death tests.
TEST_F(InitLowering, AnInitialisationOfAnotherVariableStopsTheCompilation) {
  a_variable* one = builder::variable(il_header().primary_scope, "one", integer_type_of_kind(ik_int));
  a_variable* other = builder::variable(il_header().primary_scope, "other", integer_type_of_kind(ik_int));
  a_statement* list = nullptr;
  EXPECT_DEATH(lower_dynamic_init(constructor_init(one), other, &list), "lower_dynamic_init: variable mismatch");
  EXPECT_DEATH(lower_destructor_dynamic_init(constructor_init(one), other, builder::call(ctor, {}), &list),
               "lower_destructor_dynamic_init: variable mismatch");
}

}  // namespace
}  // namespace kit
