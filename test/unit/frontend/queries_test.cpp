/*
 * Builds small types, variables, routines and flow graphs by hand and checks what the query hooks
 * and the symbol makers answer about them. Type questions take the result of FE_Entity() and must
 * see through typedefs. Symbols are found through an entry's be_info, which SYM_Begin_Module() and
 * SYM_Begin_Routine() fill, so the IL has to be complete before the first of them runs, and the
 * module comes before the routine. The loop question at the end works on a flow graph alone.
 */
#include <gtest/gtest.h>

#include "const/const.h"
#include "il/fe_hooks.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "oper/construct.h"
#include "symbols_fixture.h"
#include "symtab/internal_variables.h"
#include "symtab/rdecl.h"

namespace {

using namespace kit;

using Queries = SymbolTest;

TEST_F(Queries, TypeQuestionsLookThroughTypedefs) {
  a_type* ints = builder::typedef_type("ints", builder::array_type(integer(), 4));
  a_type* void_pointer = builder::typedef_type("vp", pointer_to(void_type()));
  // The typedef is compared with its own skipped form, while the questions after it are put to the
  // typedef directly and must give the answer for int[4] or void*.
  EXPECT_EQ(FEHOOK_Skip_Type_References(FE_Entity(ints)), FE_Entity(skip_typedefs(ints)));
  EXPECT_TRUE(FEHOOK_Is_Array_Type(FE_Entity(ints)));
  EXPECT_EQ(FEHOOK_Array_Element_Type(FE_Entity(ints)), FE_Entity(integer()));
  EXPECT_TRUE(fe_query_hooks.isVoidStarType(FE_Entity(void_pointer)));
  EXPECT_TRUE(FEHOOK_Is_Pointer_Type(FE_Entity(void_pointer)));
  EXPECT_TRUE(FEHOOK_Is_Character_Type(FE_Entity(integer(ik_unsigned_char))));
  // Being a small integer is not enough to count as a character type: unsigned char does, short
  // does not.
  EXPECT_FALSE(FEHOOK_Is_Character_Type(FE_Entity(integer(ik_short))));
  EXPECT_TRUE(FEHOOK_Integral_Types_Same_Except_Signedness(FE_Entity(integer(ik_int)), FE_Entity(integer(ik_unsigned_int))));
  // int and unsigned int differ just in sign, so the looser question says yes and the strict one
  // says no.
  EXPECT_FALSE(FEHOOK_Same_Type(FE_Entity(integer(ik_int)), FE_Entity(integer(ik_unsigned_int))));
}

TEST_F(Queries, InternalVariablesAndTemplatesOfDtypes) {
  // Compared by pointer: asking by dtype and packing the type double must lead to one shared
  // template.
  EXPECT_EQ(IL1_Generate_Internal_Variable_Template(DTYPE_F64), IL1_Pack_Type(floating(fk_double)));
  VAR* temporary = IL1_Generate_Internal_Variable_Data_Type(DTYPE_SI32);
  EXPECT_EQ(temporary->pack->alloc, ALLOC_AUTO);
  EXPECT_EQ(temporary->dtype, DTYPE_SI32);
  // Unlike a template, a variable is made anew at each call, so two users of the same dtype do not
  // share storage.
  EXPECT_NE(IL1_Generate_Internal_Variable_Data_Type(DTYPE_SI32), temporary);

  a_type* record = builder::struct_type("r", {{"a", integer()}, {"b", floating(fk_double)}});
  VAR* copy = IL1_Generate_Internal_Variable(FE_Entity(record));
  EXPECT_TRUE(VAR_Is_Record(copy));
  // The int takes bytes 0 to 3, four bytes of padding follow, and the double takes 8 to 15, which
  // makes 16.
  EXPECT_EQ(copy->size, 16u);
  EXPECT_EQ(copy->info->kind, SYM_INTERNAL_STRUCT);

  VAR* lanes = IL1_Generate_Internal_Vector_Template(DTYPE_F32);
  EXPECT_EQ(lanes->pack->alloc, ALLOC_TEMPLATE);
  EXPECT_EQ(lanes->esize, 4u);
  // A vector template is kept and handed out again, and its esize is that of one float, not of a
  // whole vector.
  EXPECT_EQ(IL1_Generate_Internal_Vector_Template(DTYPE_F32), lanes);
  // Dtypes that no type of the front end has get templates and variables all the same.
  EXPECT_EQ(IL1_Generate_Internal_Variable_Template(DTYPE_C64)->dtype, DTYPE_C64);
  EXPECT_EQ(IL1_Generate_Internal_Variable_Data_Type(DTYPE_J64)->size, 8u);
}

TEST_F(Queries, ModuleAndRoutineSymbolTables) {
  // The address of a variable that comes later: it has its symbol early, and its data all the same.
  a_variable* pointer = file_variable("p", pointer_to(integer()));
  // Together with the address below this is int *p = &counter, written ahead of int counter = 42.
  pointer->init_kind = initk_static;
  a_constant* address = il_new<a_constant>();
  address->kind = ck_address;
  address->type = pointer->type;
  address->address.kind = abk_variable;
  pointer->initializer = address;
  a_variable* counter = file_variable("counter", integer());
  address->address.variable = counter;
  counter->init_kind = initk_static;
  counter->initializer = builder::integer(integer(), 42)->constant;
  // Declared after the variables, and packed before them all the same.
  a_type* late = builder::struct_type("late", {{"a", integer()}});
  a_routine* callee = builder::routine("callee", builder::routine_type(integer(), {}));
  a_routine* main_routine = builder::routine("main", builder::routine_type(integer(), {}));
  a_label* target = builder::label(main_routine, "again");
  // The label whose address is taken gets number 1 below, while the plain one keeps 0.
  target->flags = label_address_taken;
  a_label* plain = builder::label(main_routine, "out");
  a_variable* local = builder::variable(main_routine->assoc_scope, "n", integer(), sc_auto);
  local->is_local_to_function = true;

  // Reads the IL built so far, so the entries above must be in place; be_info is looked at only
  // after this call.
  SYM_Begin_Module();
  ASSERT_TRUE(late->be_info);
  const sym_info* late_record = static_cast<VAR*>(late->be_info)->info;
  // The list runs from the newest record to the oldest. The walk stops at whichever of the two
  // records it meets first, and that has to be the variable's.
  const sym_info* newest = SYM_Global_Infos();
  while (newest && newest != late_record && newest != static_cast<VAR*>(counter->be_info)->info) newest = newest->next;
  EXPECT_NE(newest, late_record) << "the type's record is older than the variable's";
  VAR* global = static_cast<VAR*>(counter->be_info);
  ASSERT_TRUE(global);
  ASSERT_EQ(global->pack->init_count, 1u);
  EXPECT_TRUE(CONST_Is_Int(global->pack->init_items[0].data, 42));
  EXPECT_EQ(static_cast<VAR*>(pointer->be_info)->pack->init_count, 1u);
  ASSERT_TRUE(callee->be_info);
  EXPECT_STREQ(static_cast<RDECL*>(callee->be_info)->name, "callee");

  // Set to another routine's name first, so that finding "main" afterwards shows that
  // SYM_Begin_Routine() changed it.
  GLOB_routine_name = "callee";
  SYM_Begin_Routine(main_routine);
  EXPECT_STREQ(GLOB_routine_name, "main");
  EXPECT_EQ(SYM_Label_Record(target)->number, 1);
  EXPECT_EQ(SYM_Label_Record(plain)->number, 0);
  VAR* n = static_cast<VAR*>(local->be_info);
  ASSERT_TRUE(n);
  // A local's symbol name is built from the routine's name and its own, so locals of the same name
  // in two routines stay apart.
  EXPECT_STREQ(n->pack->name, ".LP.main.0.n");
  EXPECT_EQ(SYM_Hook_Symbol_Of(FE_Entity(local)), n);
  EXPECT_EQ(counter->be_info, global) << "module symbols stay";
}

TEST_F(Queries, StatementsOfInnermostLoops) {
  // entry -> outer -> inner <-> inner, inner -> outer, outer -> exit
  IL1_Begin_Flow_Graph();
  BBLOCK* entry = IL1_Current_Bblock();
  // IL1_Emit() adds to the current block, so each assignment has to be emitted before the next
  // block is opened.
  STAT* before = IL1_Emit(IL1_New_Assign(temp(), number(1)));
  BBLOCK* outer = IL1_New_Current_Bblock();
  STAT* in_outer = IL1_Emit(IL1_New_Assign(temp(), number(2)));
  BBLOCK* inner = IL1_New_Current_Bblock();
  STAT* in_inner = IL1_Emit(IL1_New_Assign(temp(), number(3)));
  BBLOCK* exit = IL1_New_Current_Bblock();
  // The edge from inner back to outer closes the outer loop, and the edge from inner to itself
  // closes the one within it.
  for (auto [from, to] : {std::pair{entry, outer}, {outer, inner}, {inner, inner}, {inner, outer}, {outer, exit}})
    add_flow_edge(from, to);
  EXPECT_FALSE(IL1_Call_Stat_Hook(before));
  // This statement is in a loop, but that loop contains another, so it does not count as
  // innermost.
  EXPECT_FALSE(IL1_Call_Stat_Hook(in_outer));
  EXPECT_TRUE(IL1_Call_Stat_Hook(in_inner));
}

}  // namespace
