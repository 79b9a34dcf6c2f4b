/*
 * Builds expression trees, runs a simplification over them and checks the shape that is left. The
 * simplifiers rewrite the node they are given in place, so a test keeps its pointer and reads the
 * node's kind and operands again afterwards. Operands are chained by next: the second operand of a
 * node is operands->next. Pointer sums and range tests are passed in directly, while the subscript
 * is reached through run_high_level_optimization(), which needs a routine body, a hook and an
 * optimisation level.
 */
#include "cfei/simplify.h"
#include "il1_fixture.h"
#include "option/options.h"
#include "option/opp.h"

namespace {

class Simplify : public FrontEndTest {
 protected:
  // Members are initialised in the order they are declared, so the two types must stay above the
  // variables that use them.
  kit::a_type* unsigned_char = integer(kit::ik_unsigned_char);
  kit::a_type* int_pointer = pointer_to(int_type());
  kit::a_variable* p = variable(int_pointer, "p");
  kit::a_variable* c = variable(unsigned_char, "c");

  // The integer operands of an addition, through any casts.
  static int64_t value_of(const kit::an_expr_node* e) {
    while (e->kind == kit::enk_operation && e->operation.kind == kit::eok_cast) e = e->operation.operands;
    // Expects a constant under the casts; any other node has no integer value to read here.
    return int64_t(e->constant->integer.value);
  }

  // Every range test here carries the controlling-expression mark, so one that stays as it was
  // does so because of its operands, not for want of the mark.
  kit::an_expr_node* range_test(kit::an_expr_node* low, kit::an_expr_node* high) {
    kit::an_expr_node* e = op(kit::eok_land, int_type(), low, high);
    e->is_non_normalized_boolean_controlling_expr = true;
    return e;
  }
  kit::an_expr_node* compare(kit::an_expr_operator_kind kind, kit::an_expr_node* a, kit::an_expr_node* b) {
    return op(kind, int_type(), a, b);
  }
};

TEST_F(Simplify, APointerPlusTwoStepsBecomesThePointerPlusTheirSum) {
  // (p + 2) + 3 becomes p + (2 + 3). The sum is left as an addition and is not folded to 5.
  kit::an_expr_node* inner = op(kit::eok_padd, int_pointer, ref(p), number(2));
  kit::an_expr_node* outer = op(kit::eok_padd, int_pointer, inner, number(3));
  simplify_padd_expression(outer);
  ASSERT_EQ(outer->operation.operands->variable, p);
  kit::an_expr_node* sum = outer->operation.operands->next;
  EXPECT_EQ(sum->operation.kind, kit::eok_add);
  // In 64 signed bits: the type of the pointer is no type for a sum.
  EXPECT_EQ(sum->type, integer(kit::ik_long));
  EXPECT_EQ(value_of(sum->operation.operands), 2);
  EXPECT_EQ(value_of(sum->operation.operands->next), 3);
}

TEST_F(Simplify, APointerWrittenSecondIsPutFirst) {
  kit::an_expr_node* e = op(kit::eok_padd, int_pointer, number(2), ref(p));
  e->operation.pointer_operand_is_second = true;
  simplify_padd_expression(e);
  // The mark and the order of the operands describe the same fact, so they must change together: 2
  // + p becomes p, 2 with the mark cleared.
  EXPECT_FALSE(e->operation.pointer_operand_is_second);
  EXPECT_EQ(e->operation.operands->variable, p);
  EXPECT_EQ(value_of(e->operation.operands->next), 2);
}

TEST_F(Simplify, ARangeTestOfAnUnsignedVariableBecomesOneComparison) {
  const struct {
    kit::an_expr_operator_kind low_op;
    int64_t low;
    kit::an_expr_operator_kind high_op;
    int64_t high;
    bool constant_first;
    // start is the smallest value accepted and span the distance to the largest. c > 10 && c < 20
    // accepts 11 to 19, so start is 11 and span 19 - 11 = 8.
    int64_t start, span;
  } cases[] = {
      {kit::eok_gt, 10, kit::eok_lt, 20, false, 11, 8},
      {kit::eok_ge, 10, kit::eok_le, 20, false, 10, 10},
      {kit::eok_lt, 10, kit::eok_gt, 20, true, 11, 8},  // 10 < c && 20 > c
  };
  for (const auto& t : cases) {
    kit::an_expr_node* low_constant = number(t.low);
    kit::an_expr_node* low = t.constant_first ? compare(t.low_op, low_constant, ref(c)) : compare(t.low_op, ref(c), low_constant);
    kit::an_expr_node* high = t.constant_first ? compare(t.high_op, number(t.high), ref(c))
                                               : compare(t.high_op, ref(c), number(t.high));
    kit::an_expr_node* e = range_test(high, low);  // either order
    simplify_in_range_expression(e, nullptr);
    ASSERT_EQ(e->operation.kind, kit::eok_le);
    // The result reads ((c - start) & 255) <= span. For c = 5 and start 11 the difference is -6,
    // which the mask turns into 250; that is above 8, so one comparison refuses values on both
    // sides.
    kit::an_expr_node* masked = e->operation.operands;
    EXPECT_EQ(masked->operation.kind, kit::eok_and);
    EXPECT_EQ(value_of(masked->operation.operands->next), 255);
    // Goes down from the mask to the subtraction, whose second operand is the start.
    EXPECT_EQ(value_of(masked->operation.operands->operation.operands->next), t.start);
    EXPECT_EQ(value_of(masked->next), t.span);
    // The source's constant is left as it was: it may be shared.
    EXPECT_EQ(int64_t(low_constant->constant->integer.value), t.low);
  }
}

TEST_F(Simplify, RangeTestsThatWouldChangeMeaningStay) {
  kit::a_variable* s = variable(int_type(), "s");
  kit::a_variable* d = variable(unsigned_char, "d");
  // The last constants matter as much as the shape. For c >= 1 && c < 300 the span would be 298,
  // which every masked value passes: c = 0 gives 255 and would be accepted although the source
  // refuses it.
  kit::an_expr_node* cases[] = {
      range_test(compare(kit::eok_gt, ref(s), number(1)), compare(kit::eok_lt, ref(s), number(9))),    // signed
      range_test(compare(kit::eok_gt, ref(c), number(1)), compare(kit::eok_lt, ref(d), number(9))),    // two variables
      range_test(compare(kit::eok_gt, ref(c), number(9)), compare(kit::eok_lt, ref(c), number(1))),    // c1 above c2
      range_test(compare(kit::eok_gt, ref(c), number(10)), compare(kit::eok_lt, ref(c), number(11))),  // empty
      range_test(compare(kit::eok_ge, ref(c), number(1)), compare(kit::eok_lt, ref(c), number(300))),  // past 255
      range_test(compare(kit::eok_gt, ref(c), number(-5)), compare(kit::eok_lt, ref(c), number(3))),   // below 0
      range_test(compare(kit::eok_gt, number(5), ref(c)), compare(kit::eok_lt, number(10), ref(c))),  // c < 5 && c > 10
  };
  for (kit::an_expr_node* e : cases) {
    simplify_in_range_expression(e, nullptr);
    EXPECT_EQ(e->operation.kind, kit::eok_land);
  }
}

TEST_F(Simplify, AnIndirectionThroughAPointerSumBecomesASubscript) {
  // Stands for *(2 + p), so the pointer has to be moved to the front before the subscript p[2] can
  // be made.
  kit::an_expr_node* sum = op(kit::eok_padd, int_pointer, number(2), ref(p));
  sum->operation.pointer_operand_is_second = true;
  kit::an_expr_node* element = op(kit::eok_indirect, int_type(), sum);
  // Reads an unsigned char through an int pointer. As p[1] it would have the type int, so it must
  // stay an indirection.
  kit::an_expr_node* other = op(kit::eok_indirect, unsigned_char, op(kit::eok_padd, int_pointer, ref(p), number(1)));
  kit::a_statement* body = block({statement(kit::stmk_expr, element), statement(kit::stmk_expr, other)});
  // The walk starts from the routine's scopes, so the statements are reached only once the block
  // hangs on the scope.
  scope->assoc_block = body;
  high_level_hooks hooks;
  hooks.simplify_expressions = CFEI_Walk_Routine_Scopes;
  P1OPT_invoke_opp = false;
  OPT_VAR_Wo = nullptr;
  // Level 0 leaves the tree alone, which is why the same tree can serve for the run at level 2.
  GLOB_opt_level = 0;
  run_high_level_optimization(hooks);
  EXPECT_EQ(element->operation.kind, kit::eok_indirect);
  GLOB_opt_level = 2;
  run_high_level_optimization(hooks);
  EXPECT_EQ(element->operation.kind, kit::eok_subscript);
  EXPECT_EQ(element->operation.operands->variable, p);
  EXPECT_EQ(other->operation.kind, kit::eok_indirect);  // the type is not the one pointed to
}

}  // namespace
