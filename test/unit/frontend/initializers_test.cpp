/*
 * Checks the code generated for aggregate initialisers and for address constants. Initializers
 * builds a local variable with its initialiser, generates it into a fresh flow graph, and the
 * tests then read the statements of the current block through groups() and of_group(). By default
 * the aggregate is one copy; with P1OPT_init_aggregate_constant_by_each_member set it becomes
 * separate stores, copies and fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "intrin/intrin.h"
#include "oper/oper.h"
#include "symbols_fixture.h"
#include "symtab/rdecl.h"

namespace {

using namespace kit;

class Initializers : public SymbolTest {
 protected:
  static a_constant* number(int64_t value) { return builder::integer(integer(), value)->constant; }
  // A local array of five ints with the initialiser {1, 2}, generated in a new routine.
  void initialise_five() {
    a_type* five = builder::array_type(integer(), 5);
    initialise(five, aggregate(five, {number(1), number(2)}));
  }
  // A local variable of the type with the initialiser, generated in a new routine.
  void initialise(a_type* type, a_constant* initializer) {
    a_routine* f = builder::routine("f", builder::routine_type(integer(), {}));
    a_variable* a = builder::variable(f->assoc_scope, "a", type, sc_auto);
    a->is_local_to_function = true;
    a->init_kind = initk_dynamic;
    a->dynamic_init = il_new<a_dynamic_init>();
    a->dynamic_init->kind = dik_constant;
    a->dynamic_init->constant = initializer;
    // The routine has to be current and the flow graph begun before the initialiser is generated,
    // since its statements go into the current block. A fresh graph also lets one test call this
    // several times and see only the last initialiser's statements.
    SYM_Begin_Routine(f);
    IL1_Pack_Type(type);
    IL1_Begin_Flow_Graph();
    IL1_Gen_Initializer(a, a->dynamic_init->constant);
  }
  static std::string groups() {
    std::string text;
    // Reads just the block that is current after generation, in statement order.
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      text += (text.empty() ? "" : " ") + std::string(stat->oper->group_name());
    return text;
  }
  static std::vector<const OPER*> of_group(operation_group group) {
    std::vector<const OPER*> found;
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      if (stat->oper->is(group)) found.push_back(stat->oper);
    return found;
  }
};

TEST_F(Initializers, OneBlockCopyFromTheReadOnlyInitialValue) {
  initialise_five();
  const std::vector<const OPER*> calls = of_group(OP_CALL);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(INTRIN_Kind(calls[0]->routine()), BFK_memcpy);
  // The copy covers the whole array, 5 ints of 4 bytes = 20, so the three elements without a value
  // come from the initial value too.
  EXPECT_TRUE(CONST_Is_Int(calls[0]->arguments()[2], 20));
  EXPECT_TRUE(of_group(OP_STSTORE).empty());
}

TEST_F(Initializers, MemberByMemberZerosWhatTheInitialiserLeavesOut) {
  // The flag has to be set before initialise_five(), which generates the code.
  P1OPT_init_aggregate_constant_by_each_member = true;
  initialise_five();
  std::vector<int64_t> stored;
  for (const OPER* store : of_group(OP_STSTORE)) stored.push_back(CONST_Int_Value(store->src1()));
  EXPECT_EQ(stored, (std::vector<int64_t>{1, 2, 0, 0, 0}));
  EXPECT_TRUE(of_group(OP_CALL).empty());
}

// Member by member: a string fills its array by one copy and one zero fill behind it, a member without a value is
// zero (a complex one the pair of two zeros), a repeated value fills consecutive elements, and a union takes only its
// first member.
TEST_F(Initializers, MemberByMemberFillsEachKindOfMember) {
  P1OPT_init_aggregate_constant_by_each_member = true;
  a_type* text = builder::array_type(integer(ik_char), 6);
  a_type* complex = of_kind(tk_complex, floating(fk_double), 16, 8);
  a_type* record = builder::struct_type("r", {{"i", integer()}, {"s", text}, {"z", complex}});
  a_constant* ab = il_new<a_constant>();
  ab->kind = ck_string;
  ab->type = builder::array_type(integer(ik_char), 3);
  // The length 3 counts the terminating zero, so 3 of the 6 bytes of s are copied and the other 3
  // are filled by memset.
  ab->string = {"ab", 3, 1};
  initialise(record, aggregate(record, {number(7), ab}));
  std::string kept;
  // Only these three groups are compared, so other statements may stand between them; a failure
  // prints the full list.
  for (const STAT* stat : IL1_Current_Bblock()->stats())
    if (stat->oper->is(OP_CALL, OP_COMB, OP_STSTORE))
      kept += (kept.empty() ? "" : " ") + std::string(stat->oper->group_name());
  // In order: the store of 7 in i, the copy and the fill for s, then the pair of zeros for z and
  // its store. The aggregate gives no value for z.
  EXPECT_EQ(kept, "STSTORE CALL CALL COMB STSTORE") << groups();
  const std::vector<const OPER*> calls = of_group(OP_CALL);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(INTRIN_Kind(calls[0]->routine()), BFK_memcpy);
  EXPECT_TRUE(CONST_Is_Int(calls[0]->arguments()[2], 3));
  EXPECT_EQ(INTRIN_Kind(calls[1]->routine()), BFK_memset);
  EXPECT_TRUE(CONST_Is_Int(calls[1]->arguments()[2], 3));
  const OPER* pair = of_group(OP_COMB).front();
  EXPECT_EQ(CONST_Double_Value(pair->src1()), 0.0);
  EXPECT_EQ(CONST_Double_Value(pair->src2()), 0.0);
  EXPECT_EQ(pair->src1()->dtype, DTYPE_F64);

  a_type* four = builder::array_type(integer(), 4);
  a_constant* repeat = il_new<a_constant>();
  repeat->kind = ck_init_repeat;
  repeat->first_constant = number(9);
  // One constant stands for elements 0 to 2, which leaves element 3 to be zeroed.
  repeat->count = 3;
  initialise(four, aggregate(four, {repeat}));
  std::vector<int64_t> stored;
  for (const OPER* store : of_group(OP_STSTORE)) stored.push_back(CONST_Int_Value(store->src1()));
  EXPECT_EQ(stored, (std::vector<int64_t>{9, 9, 9, 0}));

  a_type* either = builder::union_type("u", {{"i", integer()}, {"d", floating(fk_double)}});
  initialise(either, aggregate(either, {number(5)}));
  // One store of 5 through i is the whole initialisation; the wider member d gets no zero of its
  // own.
  ASSERT_EQ(of_group(OP_STSTORE).size(), 1u);
  EXPECT_TRUE(CONST_Is_Int(of_group(OP_STSTORE).front()->src1(), 5));
}

// The address of a variable with an offset is its address moved by the offset.
TEST_F(Initializers, AnAddressWithAnOffset) {
  a_routine* f = builder::routine("f", builder::routine_type(integer(), {}));
  // No variable is initialised here, but the conversion emits statements and so still needs a
  // routine and a flow graph.
  SYM_Begin_Routine(f);
  IL1_Begin_Flow_Graph();
  a_constant* address = il_new<a_constant>();
  address->kind = ck_address;
  address->address.kind = abk_variable;
  address->address.variable = file_variable("x", builder::array_type(integer(), 4));
  // The offset is in bytes: 8 is the third int of x, and it reaches the GADD unscaled.
  address->address.offset = 8;
  VALUE* value = IL1_Const_Of_Initializer(address);
  EXPECT_EQ(groups(), "SADDR GADD");
  const OPER* sum = of_group(OP_GADD).front();
  EXPECT_EQ(sum->dest(), value);
  EXPECT_TRUE(CONST_Is_Int(sum->operands()[1], 8));
}

}  // namespace
