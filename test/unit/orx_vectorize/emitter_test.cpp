// The vector emitters that split operations of many operands into pairs.
#include "../routine_fixture.h"
#include "p2vec/generate/ilg_emit.h"

namespace {

class SplitEmitterTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    block = new_bblock();
    at = {&context, block, nullptr, temp(DTYPE_SI64, "vl")};
  }

  TEMP* vector(DTYPE dtype = DTYPE_F64) {
    TEMP* v = temp(dtype, "v");
    v->vector_reg = true;
    return v;
  }

  std::vector<const OPER*> emitted() const {
    std::vector<const OPER*> ops;
    for (STAT* stat : block->stats()) ops.push_back(stat->oper);
    return ops;
  }

  void start_again() { block = at.block = new_bblock(); }

  generation_context context;
  BBLOCK* block = nullptr;
  ILG_cursor at;
};

// Unless polynomials are expanded, a four-operand sum becomes three pairs, each into a new temp and the last into the
// destination; the subtracted operands keep their flags.
TEST_F(SplitEmitterTest, ASumOfFourIsSplitOnlyWithoutPolynomialExpansion) {
  TEMP *a = vector(), *b = vector(), *c = vector(), *d = vector(), *dest = vector();
  operand_list operands{a, b, c, d};
  operands.inverted = {0, 1, 0, 1};
  const operation_word word = operation_word(OP_VGADD, TC_F64);

  scoped_value<bool> expand(P2OPT_expand_polynomial, true);
  ILG_Emit_Vgadd_Split(at, word, dest, operands);
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_EQ(emitted()[0]->operands().size(), 4);

  start_again();
  P2OPT_expand_polynomial = false;
  ILG_Emit_Vgadd_Split(at, word, dest, operands);
  const std::vector<const OPER*> ops = emitted();
  ASSERT_EQ(ops.size(), 3u);
  for (const OPER* op : ops) {
    EXPECT_TRUE(op->is(OP_VGADD));
    EXPECT_EQ(op->operands().size(), 2);
  }
  EXPECT_EQ(ops[0]->operands()[0], a);
  EXPECT_EQ(ops[1]->operands()[0], ops[0]->dest());
  EXPECT_EQ(ops[2]->operands()[0], ops[1]->dest());
  EXPECT_EQ(ops[2]->dest(), dest);
  EXPECT_NE(ops[0]->dest(), dest);
  EXPECT_NE(ops[1]->dest(), ops[0]->dest());
  EXPECT_EQ(std::vector<int>(ops[0]->inverted().begin(), ops[0]->inverted().end()), (std::vector<int>{0, 1}));
  EXPECT_EQ(std::vector<int>(ops[1]->inverted().begin(), ops[1]->inverted().end()), (std::vector<int>{0, 0}));
  EXPECT_EQ(std::vector<int>(ops[2]->inverted().begin(), ops[2]->inverted().end()), (std::vector<int>{0, 1}));
}

// Bitwise operations split whatever the setting. Two scalars are not paired: the first is broadcast. Only the whole
// exclusive or is complemented, since ~(~(x ^ y) ^ z) is x ^ y ^ z.
TEST_F(SplitEmitterTest, BitwiseOperationsBroadcastAPairOfScalarsAndComplementOnce) {
  TEMP *k = temp(DTYPE_I32, "k"), *m = temp(DTYPE_I32, "m"), *v = vector(DTYPE_I32), *dest = vector(DTYPE_I32);
  const operation_word word = operation_word(OP_VGBXOROP, TC_I32).with_complemented(true);
  ILG_Emit_Vgbxorop_Split(at, word, dest, {k, m, v});
  const std::vector<const OPER*> ops = emitted();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_TRUE(ops[0]->is(OP_VBRD));
  EXPECT_TRUE(ops[1]->is(OP_VGBXOROP));
  EXPECT_EQ(ops[1]->operands()[0], ops[0]->dest());
  EXPECT_EQ(ops[1]->operands()[1], m);
  EXPECT_FALSE(ops[1]->complemented());
  EXPECT_EQ(ops[2]->operands()[1], v);
  EXPECT_TRUE(ops[2]->complemented());
  EXPECT_EQ(ops[2]->dest(), dest);

  start_again();
  ILG_Emit_Vgbandor_Split(at, operation_word(OP_VGBANDOR, TC_I32), dest, {v, k});
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_EQ(emitted()[0]->operands()[1], k);
}

}  // namespace
