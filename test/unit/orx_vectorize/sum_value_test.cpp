// The value of a linear form, computed again where the generated code needs it.
#include "../orx_optimize/graph_fixture.h"
#include "diophantine/sum.h"
#include "p2vec/generate/ilg_access.h"
#include "tdu/tdu.h"

namespace {

// Records of one form, kept together.
struct form {
  DE_FACTOR factors[2];
  DE_FACTOR* lists[2][1] = {{&factors[0]}, {&factors[1]}};
  TERM terms[2] = {{1, Span<DE_FACTOR*>(lists[0], 1)}, {2, Span<DE_FACTOR*>(lists[1], 1)}};
  SUM_PAIR pairs[3];
  SUM sum;

  // constant + first * factors[0] + second * factors[1], with the pairs of nonzero coefficients.
  form(int64_t constant, int64_t first, int64_t second) {
    int n = 0;
    pairs[n++] = {constant, nullptr};
    if (first) pairs[n++] = {first, &terms[0]};
    if (second) pairs[n++] = {second, &terms[1]};
    sum.pairs = Span<SUM_PAIR>(pairs, n);
  }
};

using SumValueTest = GraphTest;

// 5 + 4 * x + p, x set in block 1: x is copied just after its definition, so that the copy holds while x is set
// again, and the sum is formed at the end of the block asked about.
TEST_F(SumValueTest, ALoadedValueIsCopiedWhereItIsDefined) {
  make_graph({{1}, {2, 3}, {3}, {}});
  TEMP *x = temp(DTYPE_SI64), *p = temp(DTYPE_SI64), *result = temp(DTYPE_SI64);
  STAT* definition = put(1, OPER_New_Assign(x, number(7)));
  require_def_use_chains();
  form f(5, 4, 1);
  f.factors[0].kind = DE_TDEF;
  f.factors[0].tdef = definition->tdefs[0];
  f.factors[1].kind = DE_TEMP;
  f.factors[1].temp = p;

  VALUE* value = ILG_Sum_Value(b[3], &f.sum, result);
  ASSERT_TRUE(VALUE_Is_Temp(value));
  ASSERT_NE(definition->next, b[1]->last_stat);
  const OPER* copy = definition->next->oper;
  EXPECT_TRUE(copy->is(OP_ASSIGN));
  EXPECT_EQ(copy->src1(), x);
  EXPECT_TRUE(OPER_Is_Branch(b[1]->last_stat->oper)) << "the branch stays last";

  const OPER* sum = b[3]->last_stat->oper;
  EXPECT_TRUE(sum->is(OP_GADD));
  EXPECT_EQ(sum->dest(), value);
  const Span<VALUE*> operands = sum->operands();
  ASSERT_EQ(operands.size(), 3);
  EXPECT_TRUE(CONST_Is_Int(operands[0], 5));
  const OPER* product = b[3]->first_stat->oper;
  EXPECT_TRUE(product->is(OP_GIMUL));
  EXPECT_EQ(*product->uses().begin(), copy->dest());
  EXPECT_EQ(operands[1], product->dest());
  EXPECT_EQ(operands[2], p) << "a coefficient of 1 multiplies nothing";
  invalidate_all_infos();
}

TEST_F(SumValueTest, AFormThatIsOneOperandOrConstantEmitsNothing) {
  make_graph({{1}, {}});
  TEMP *p = temp(DTYPE_SI64), *pointer = temp(DTYPE_P64);
  form constant(-12, 0, 0);
  VALUE* value = ILG_Sum_Value(b[1], &constant.sum, pointer);
  EXPECT_TRUE(CONST_Is_Int(value, -12));
  EXPECT_EQ(value->dtype, DTYPE_SI64) << "a pointer's constant is a 64-bit signed one";
  form plain(0, 1, 0);
  plain.factors[0].kind = DE_TEMP;
  plain.factors[0].temp = p;
  EXPECT_EQ(ILG_Sum_Value(b[1], &plain.sum, p), p);
  VALUE* three = number(3);
  EXPECT_EQ(ILG_Sum_Value(b[1], &plain.sum, three), three) << "what is not a temp is answered as it is";
  // An element number has no value outside the vector code.
  plain.factors[0].kind = DE_INDEX;
  EXPECT_EQ(ILG_Sum_Value(b[1], &plain.sum, p), nullptr);
  EXPECT_EQ(b[1]->first_stat, nullptr);
}

}  // namespace
