#include "cfei/pragma_orx.h"
#include "const/const.h"
#include "il1/temps.h"
#include "directive/statement_directives.h"
#include "il1_fixture.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

namespace {

class RegionPragmas : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SYM_Begin_Routine(routine);
    IL1_Begin_Flow_Graph();
  }

  // A block of one statement under the directive.
  kit::a_statement* region(orx_directive_kind kind, kit::an_expr_node* argument) {
    auto* pragma = kit::il_new<kit::a_pragma>();
    pragma->kind = kit::pk_orx;
    pragma->directive_kind = kind;
    pragma->orx = kit::il_new<orx_pragma_data>();
    pragma->orx->expr = argument;
    kit::a_statement* body = block({statement(kit::stmk_expr, number(1))});
    body->pragmas = pragma;
    return body;
  }
};

TEST_F(RegionPragmas, AVectorLengthHoldsForTheBlockInATemp) {
  kit::a_statement* body = region(orx_vector_length, number(128));
  IL1_Apply_Region_Pragmas(body);
  VALUE* length = current_vector_length();
  ASSERT_TRUE(VALUE_Is_Temp(length));
  const OPER* assign = IL1_Current_Bblock()->last_stat->oper;
  // The argument 128 is assigned to the temp in the current block, and that temp is what the
  // region uses as its length.
  EXPECT_TRUE(assign->is(OP_ASSIGN) && CONST_Is_Int(assign->src1(), 128));
  IL1_Restore_Region_Pragmas(body);
  EXPECT_EQ(current_vector_length(), nullptr);
}

TEST_F(RegionPragmas, AVectorMaskInsideAnotherIsBoth) {
  kit::a_type* mask_type = new_type(kit::tk_vector, 32, integer(kit::ik_unsigned_long));
  // Four elements of 8 bytes fill the 32 bytes of the type.
  mask_type->vector.number_of_elements = 4;
  mask_type->vector.is_mask = true;
  VALUE* outer = IL1_New_Mask_Temp();
  // Takes the place of an enclosing region, so the inner mask has something to be combined with.
  set_current_vector_mask(outer);
  kit::a_statement* body = region(orx_vector_mask, ref(variable(mask_type, "m")));
  IL1_Apply_Region_Pragmas(body);
  const OPER* both = IL1_Current_Bblock()->last_stat->oper;
  ASSERT_TRUE(both->is(OP_MAND));
  EXPECT_EQ(both->src1(), outer);
  EXPECT_EQ(current_vector_mask(), both->dest());
  IL1_Restore_Region_Pragmas(body);
  EXPECT_EQ(current_vector_mask(), outer);
  // Restoring brings back only outer, which the test set itself, so the mask is cleared here by
  // hand.
  set_current_vector_mask(CONST_No_Mask());
}

TEST_F(RegionPragmas, TheVariablesThatALoopRetainsBecomeTheirSymbols) {
  kit::a_variable* kept = variable(int_type(), "kept");
  kit::a_variable* pointer = variable(pointer_to(int_type()), "p");
  SYM_Begin_Routine(routine);
  // The cells link forwards, so the second is made first; the list reads kept, then p.
  orx_variable_cell second{nullptr, kit::iek_variable, pointer};
  orx_variable_cell first{&second, kit::iek_variable, kept};
  kit::a_statement* loop = statement(kit::stmk_for);
  create_default_directive_set();
  loop->directives = new_statement_directive_set();
  loop->directives->retain.cells = &first;
  IL1_Convert_Directive_Lists(loop);
  // One entry for kept, two for p and a closing null make four slots.
  sym_info** symbols = loop->directives->retain.symbols;
  ASSERT_NE(symbols, nullptr);
  // A pointer stands for what it points to and its type.
  EXPECT_EQ(symbols[0], SYM_Hook_Symbol_Of(FE_Entity(kept))->info);
  EXPECT_EQ(symbols[1], SYM_Pointee_Symbol(SYM_Hook_Symbol_Of(FE_Entity(pointer)))->info);
  EXPECT_EQ(symbols[2], SYM_Hook_Type_Of(FE_Entity(pointer->type))->info);
  EXPECT_EQ(symbols[3], nullptr);
  IL1_Convert_Directive_Lists(loop);  // once only: the list holds symbols now
  EXPECT_EQ(loop->directives->retain.symbols, symbols);
}

}  // namespace
