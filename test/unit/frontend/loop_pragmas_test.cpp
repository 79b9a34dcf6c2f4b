#include "cfei/pragma_orx.h"
#include "const/const.h"
#include "il1/temps.h"
#include "il1_fixture.h"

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
  EXPECT_TRUE(assign->is(OP_ASSIGN) && CONST_Is_Int(assign->src1(), 128));
  IL1_Restore_Region_Pragmas(body);
  EXPECT_EQ(current_vector_length(), nullptr);
}

TEST_F(RegionPragmas, AVectorMaskInsideAnotherIsBoth) {
  kit::a_type* mask_type = new_type(kit::tk_vector, 32, integer(kit::ik_unsigned_long));
  mask_type->vector.number_of_elements = 4;
  mask_type->vector.is_mask = true;
  VALUE* outer = IL1_New_Mask_Temp();
  set_current_vector_mask(outer);
  kit::a_statement* body = region(orx_vector_mask, ref(variable(mask_type, "m")));
  IL1_Apply_Region_Pragmas(body);
  const OPER* both = IL1_Current_Bblock()->last_stat->oper;
  ASSERT_TRUE(both->is(OP_MAND));
  EXPECT_EQ(both->src1(), outer);
  EXPECT_EQ(current_vector_mask(), both->dest());
  IL1_Restore_Region_Pragmas(body);
  EXPECT_EQ(current_vector_mask(), outer);
  set_current_vector_mask(CONST_No_Mask());
}

}  // namespace
