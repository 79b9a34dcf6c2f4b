/*
 * Lowers calls, returns and variable arguments from the front end's IL to IL1 and inspects the
 * operations that result. A test builds a routine and then opens it with SYM_Begin_Routine,
 * IL1_Begin_Flow_Graph and IL1_Gen_Entry, in that order, before it generates anything else. The
 * later steps add to the current basic block, so checks that scan the block also see what earlier
 * steps left there. Records get the closest look, since they travel by address both as arguments
 * and as results.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "oper/oper.h"
#include "symbols_fixture.h"
#include "symtab/rdecl.h"

namespace {

using namespace kit;

class Calls : public SymbolTest {
 protected:
  void SetUp() override {
    SymbolTest::SetUp();
    // Two members of different types make a record that is passed and returned through memory, in
    // contrast to the plain integers beside it.
    record_ = builder::struct_type("r", {{"a", integer()}, {"b", floating(fk_double)}});
  }

  // Clearing is_lvalue makes the node stand for the variable's value and not its location, which
  // is what an argument or a returned expression has to be.
  static an_expr_node* value_of(a_variable* variable) {
    an_expr_node* node = builder::use(variable);
    node->is_lvalue = false;
    return node;
  }
  // Gives a routine that can only be a call's target: it has a name and a type but no parameters
  // or body, and is marked as called.
  static a_routine* declared(const char* name, a_type* type) {
    a_routine* routine = il_new<a_routine>();
    routine->name = il_string(name);
    routine->type = type;
    routine->called = true;
    return routine;
  }
  static std::vector<operation_group> groups() {
    std::vector<operation_group> result;
    for (const STAT* stat : IL1_Current_Bblock()->stats()) result.push_back(stat->oper->group());
    return result;
  }

  a_type* record_ = nullptr;
};

TEST_F(Calls, ARecordComesBackThroughTheAreaThatTheCallerPassesFirst) {
  a_routine* f = builder::routine("f", builder::routine_type(record_, {integer(), record_}));
  builder::parameter(f, "a", integer());
  a_variable* s = builder::parameter(f, "s", record_);
  SYM_Begin_Routine(f);
  IL1_Begin_Flow_Graph();
  IL1_Gen_Entry(f);
  const OPER* entry = IL1_Current_Bblock()->first_stat->oper;
  EXPECT_TRUE(entry->result_types().empty());
  // The routine has two parameters, but the entry has three arguments: the address of the result's
  // area, then a, then s. This is an ASSERT because the lines below index the list.
  ASSERT_EQ(entry->arguments().size(), 3);
  EXPECT_STREQ(entry->argument_vars()[0]->name, "V.P.f._rv_");
  EXPECT_EQ(entry->argument_types()[1], TC_SI32);
  EXPECT_STREQ(entry->argument_vars()[2]->name, "V.P.f.s");
  // The record parameter arrives as a 64-bit address, while the int before it arrives as a value.
  EXPECT_EQ(entry->argument_types()[2], TC_P64);
  EXPECT_TRUE(entry->global_entry());

  IL1_Gen_Return(value_of(s));
  const STAT* last = IL1_Current_Bblock()->last_stat;
  EXPECT_TRUE(last->oper->is(OP_RET));
  EXPECT_TRUE(last->oper->returned().empty());
  // The return has to fetch the area's address before it can store the record there, so the block
  // must hold a load of the entry's first argument.
  bool reads_area = false;
  for (const STAT* stat : IL1_Current_Bblock()->stats())
    reads_area |= stat->oper->is(OP_SLOAD) && stat->oper->var() == entry->argument_vars()[0];
  EXPECT_TRUE(reads_area);
}

TEST_F(Calls, HowArgumentsPassDependsOnThePrototype) {
  a_routine* f = builder::routine("f", builder::routine_type(integer(), {}));
  a_variable* s = builder::variable(f->assoc_scope, "s", record_, sc_auto);
  s->is_local_to_function = true;
  SYM_Begin_Routine(f);
  IL1_Begin_Flow_Graph();
  IL1_Gen_Entry(f);

  a_routine* fixed = declared("fixed", builder::routine_type(integer(ik_short), {integer(), record_}));
  // The flag lies on the routine type under any typedefs. It must be set before the call is
  // generated, because the way arguments pass depends on it.
  skip_typedefs(fixed->type)->routine->prototyped = true;
  const OPER* call = IL1_Gen_Call(builder::call(fixed, {builder::integer(integer(), 1), value_of(s)}))->oper;
  EXPECT_EQ(call->args(), ARGS_REGS);
  ASSERT_EQ(call->arguments().size(), 2);
  EXPECT_EQ(call->argument_types()[0], TC_SI32);
  EXPECT_EQ(call->argument_types()[1], TC_P64) << "a record passes as the address of a copy";
  ASSERT_EQ(call->results().size(), 1);
  // The result keeps the declared type short and is not widened to int.
  EXPECT_EQ(call->results()[0]->dtype, DTYPE_SI16);

  // A builtin that is a library routine reads its variable arguments from memory like any other.
  a_type* printf_type = builder::routine_type(integer(), {pointer_to(integer(ik_char))}, true);
  skip_typedefs(printf_type)->routine->prototyped = true;
  a_routine* builtin_printf = declared("__builtin_printf", printf_type);
  builtin_printf->builtin_function_kind = 849;
  EXPECT_EQ(
      IL1_Gen_Call(builder::call(builtin_printf, {builder::integer(pointer_to(integer(ik_char)), 0)}))->oper->args(),
      ARGS_BOTH);
  a_type* variadic_type = builder::routine_type(integer(), {integer()}, true);
  skip_typedefs(variadic_type)->routine->prototyped = true;
  EXPECT_EQ(
      IL1_Gen_Call(builder::call(declared("variadic", variadic_type), {builder::integer(integer(), 1)}))->oper->args(),
      ARGS_BOTH);
  // Without a prototype the caller can't tell whether the routine reads variable arguments, so the
  // expected convention is the variadic one, even for a call with no arguments.
  a_type* old_style = builder::routine_type(integer(), {});
  skip_typedefs(old_style)->routine->prototyped = false;
  EXPECT_EQ(IL1_Gen_Call(builder::call(declared("old", old_style), {}))->oper->args(), ARGS_BOTH);

  // The long jump's value is always 1, and its routine gives 1 without being told.
  a_routine* builtin_longjmp =
      declared("__builtin_longjmp", builder::routine_type(void_type(), {pointer_to(void_type()), integer()}));
  builtin_longjmp->builtin_function_kind = 763;
  const OPER* jump = IL1_Gen_Call(builder::call(builtin_longjmp, {builder::integer(pointer_to(void_type()), 0),
                                                                  builder::integer(integer(), 1)}))
                         ->oper;
  // Two arguments go in and only the pointer is left; the constant 1 is dropped.
  EXPECT_EQ(jump->arguments().size(), 1);
  EXPECT_TRUE(P1OPT_longjmp_seen);

  a_routine* maker = declared("maker", builder::routine_type(record_, {}));
  skip_typedefs(maker->type)->routine->prototyped = true;
  const OPER* made = IL1_Gen_Call(builder::call(maker, {}))->oper;
  // The caller's side of what the first test checks at the entry: no result value, and an address
  // as first argument although the prototype has no parameters.
  EXPECT_TRUE(made->results().empty());
  ASSERT_EQ(made->arguments().size(), 1) << "the result's area comes first";
  EXPECT_EQ(made->argument_types()[0], TC_P64);
}

TEST_F(Calls, VariableArgumentsStepOverTheirSlots) {
  a_type* list_type = pointer_to(void_type());
  a_type* routine_type = builder::routine_type(void_type(), {floating(fk_float)}, true);
  a_routine* f = builder::routine("f", routine_type);
  a_variable* last = builder::parameter(f, "last", floating(fk_float));
  a_variable* ap = builder::variable(f->assoc_scope, "ap", list_type, sc_auto);
  ap->is_local_to_function = true;
  SYM_Begin_Routine(f);
  IL1_Begin_Flow_Graph();
  IL1_Gen_Entry(f);

  // Collects the constant second operands of one group of operations, in order, from the whole
  // current block. The block is not emptied between steps, so each later expectation repeats the
  // earlier values.
  auto added = [](operation_group group) {
    std::vector<int64_t> steps;
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      if (stat->oper->is(group) && CONST_Is_Int(stat->oper->operands()[1]))
        steps.push_back(CONST_Int_Value(stat->oper->operands()[1]));
    return steps;
  };
  IL1_Gen_Va_Start(builder::operation(eok_va_start, void_type(), {builder::use(ap), builder::use(last)}));
  // With the float in bytes 4 to 7 of an 8-byte slot, adding 4 to its address gives 8, the start
  // of the next slot.
  EXPECT_EQ(added(OP_GADD), (std::vector<int64_t>{4})) << "a float lies in the upper half of its slot";

  an_expr_node* quad = builder::operation(eok_va_arg, floating(fk_long_double), {builder::use(ap)});
  IL1_Gen_Va_Arg(quad);
  // The 4 is still there from the start of the list; the 16 is new and steps over the two slots of
  // a long double.
  EXPECT_EQ(added(OP_GADD), (std::vector<int64_t>{4, 16}));
  // With 8-byte slots, the bit of value 8 in an address tells odd slots from even ones: 24 has it
  // set and 32 has not. The check looks for an operation with that constant.
  bool aligned = false;
  for (const STAT* stat : IL1_Current_Bblock()->stats())
    aligned |= stat->oper->is(OP_GBANDOR) && CONST_Is_Int(stat->oper->operands()[1], 8);
  EXPECT_TRUE(aligned) << "a long double starts at an even slot";
}

}  // namespace
