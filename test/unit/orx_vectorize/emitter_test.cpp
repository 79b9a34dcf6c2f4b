// The vector emitters: those that split operations of many operands into pairs, those that take their operation as
// given, the packed conversions and mask merges; and the walks that the generator uses to look at code around the
// block in hand.
#include "../orx_optimize/graph_fixture.h"
#include "il/phase.h"
#include "oper/group_forms.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/generate/ilg_emit.h"
#include "p2vec/records/vblock_info.h"
#include "tdu/tdu.h"

namespace {

class SplitEmitterTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    block = new_bblock();
    at = {&context, block, nullptr, temp(DTYPE_SI64, "vl")};
  }

  static TEMP* vector(DTYPE dtype = DTYPE_F64, const char* name = "v") {
    TEMP* v = temp(dtype, name);
    v->vector_reg = true;
    return v;
  }
  static TEMP* mask(const char* name = "m") {
    TEMP* m = temp(DTYPE_I64, name);
    m->mask_reg = true;
    return m;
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

using EmitterFormsTest = SplitEmitterTest;

// They fill the destination, the sources and the length, leave the mask at all elements, and keep the word even in a
// packed loop.
TEST_F(EmitterFormsTest, OperationsTakenAsGivenFillTheirWordsAndTheLength) {
  context.packed = true;
  TEMP *a = vector(DTYPE_SI32, "a"), *c = vector(DTYPE_SI32, "c"), *d = vector(DTYPE_SI32, "d");
  VALUE* length = at.length;
  const STAT* made[] = {
      ILG_Emit_Three_Source_Op(block, {OP_VMAX, TC_SI32}, d, a, c, length, nullptr),
      ILG_Emit_Vector_Binary_Block(block, {OP_VSHIFT, TC_SI32}, d, a, number(3), length, nullptr),
      ILG_Emit_Vector_Unary(block, {OP_VNEG, TC_SI32}, d, a, length, nullptr),
      ILG_Emit_Op_With_List(block, {OP_VGADD, TC_SI32}, d, {a, c, a}, length, nullptr),
  };
  const operation_group groups[] = {OP_VMAX, OP_VSHIFT, OP_VNEG, OP_VGADD};
  for (int i = 0; i < 4; ++i) {
    const OPER* op = made[i]->oper;
    EXPECT_EQ(made[i]->bblock, block);
    EXPECT_TRUE(op->is(groups[i]));
    EXPECT_EQ(op->dest(), d);
    EXPECT_EQ(op->vector_length(), length);
    EXPECT_EQ(op->mask(), CONST_No_Mask(false));
  }
  EXPECT_EQ(made[1]->oper->src2(), number(3));
  EXPECT_EQ(made[2]->oper->src1(), a);
  EXPECT_EQ(made[3]->oper->operands().size(), 3);
}

// A stride or a count enters address arithmetic as a signed word: a narrower temp is converted into a new one, a
// constant is cast, and the negated form subtracts. An unsigned 32-bit step is a signed one written modulo 2^32, so it
// is sign-extended: a step of 0xffffffff moves the address back by one element.
TEST_F(EmitterFormsTest, IndexOperandsAreSignedWords) {
  TEMP* wide = temp(DTYPE_SI64, "wide");
  EXPECT_EQ(ILG_Index_Operand(at, wide), wide);
  EXPECT_TRUE(emitted().empty());

  TEMP* narrow = temp(DTYPE_SI32, "narrow");
  VALUE* widened = ILG_Index_Operand(at, narrow);
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_TRUE(emitted()[0]->is(OP_CONV));
  EXPECT_EQ(emitted()[0]->src1(), narrow);
  EXPECT_EQ(emitted()[0]->dest(), widened);
  EXPECT_EQ(widened->dtype, DTYPE_SI64);

  start_again();
  TEMP* step = temp(DTYPE_I32, "step");
  VALUE* extended = ILG_Index_Operand(at, step);
  ASSERT_EQ(emitted().size(), 2u);
  EXPECT_EQ(emitted()[0]->src1(), step);
  EXPECT_EQ(emitted()[0]->dest()->dtype, DTYPE_SI32);
  EXPECT_EQ(emitted()[1]->dest(), extended);
  EXPECT_EQ(extended->dtype, DTYPE_SI64);

  start_again();
  const VALUE* back = ILG_Index_Operand(at, number(0xffffffff, DTYPE_I32));
  EXPECT_TRUE(CONST_Is_Int(back, -1));
  EXPECT_EQ(back->dtype, DTYPE_SI64);
  const VALUE* negated = ILG_Index_Operand(at, number(3, DTYPE_SI32), /*negate=*/true);
  EXPECT_TRUE(CONST_Is_Int(negated, -3));
  EXPECT_EQ(negated->dtype, DTYPE_SI64);
  EXPECT_TRUE(emitted().empty());

  VALUE* minus = ILG_Index_Operand(at, wide, /*negate=*/true);
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_TRUE(emitted()[0]->is(OP_NEG));
  EXPECT_EQ(emitted()[0]->type(), TC_SI64);
  EXPECT_EQ(emitted()[0]->src1(), wide);
  EXPECT_EQ(emitted()[0]->dest(), minus);
}

// A packed loop converts both halves, and a conversion to an integer truncates.
TEST_F(EmitterFormsTest, PackedConversionsWorkOnBothHalves) {
  context.packed = true;
  TEMP* floats = vector(DTYPE_F32, "f");
  TEMP* ints = ILG_Emit_Vconv(at, DTYPE_SI32, floats);
  ILG_Emit_Vconv(at, DTYPE_F32, ints);
  const std::vector<const OPER*> ops = emitted();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_TRUE(ops[0]->is(OP_PVFIX));
  EXPECT_EQ(ops[0]->half(), HALF_PN);
  EXPECT_EQ(ops[0]->rounding(), ROUND_RZ);
  EXPECT_EQ(ops[0]->type(), TC_F32);
  EXPECT_EQ(ops[0]->result_type(), TC_SI32);
  EXPECT_TRUE(ops[1]->is(OP_PVILFLOAT));
  EXPECT_EQ(ops[1]->half(), HALF_PN);
  EXPECT_EQ(ops[1]->type(), TC_SI32);
  EXPECT_EQ(ops[1]->result_type(), TC_F32);
  EXPECT_EQ(ops[1]->src1(), ints);
}

// d = x < y ? p : q within the outer mask, for each place d can have; the mask answered is where d changed.
TEST_F(EmitterFormsTest, MaskMergeAnswersWhereTheDestinationChanged) {
  TEMP *outer = mask("outer"), *x = vector(DTYPE_F64, "x"), *y = vector(DTYPE_F64, "y");
  TEMP *p = vector(DTYPE_F64, "p"), *q = vector(DTYPE_F64, "q"), *d = vector(DTYPE_F64, "d");
  at.mask = outer;

  TEMP* changed = ILG_Emit_Mask_Merge(at, true, CMP_LT, TC_F64, d, x, y, p, q);
  std::vector<const OPER*> ops = emitted();
  ASSERT_EQ(ops.size(), 2u);
  EXPECT_TRUE(ops[0]->is(OP_VFMASK));
  EXPECT_EQ(ops[0]->comparison(), CMP_LT);
  EXPECT_EQ(ops[0]->mask(), outer);
  EXPECT_TRUE(ops[1]->is(OP_VMRG));
  EXPECT_EQ(ops[1]->mask(), ops[0]->dest());
  EXPECT_EQ(ops[1]->src1(), p);
  EXPECT_EQ(ops[1]->src2(), q);
  EXPECT_EQ(changed, outer);

  block = at.block = new_bblock();
  changed = ILG_Emit_Mask_Merge(at, false, CMP_LT, TC_F64, d, x, y, p, d);
  ops = emitted();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_NE(ops[1]->dest(), d);
  EXPECT_EQ(ops[2]->mask(), outer);
  EXPECT_EQ(ops[2]->src1(), ops[1]->dest());
  EXPECT_EQ(ops[2]->src2(), d);
  EXPECT_EQ(changed, ops[0]->dest());

  block = at.block = new_bblock();
  changed = ILG_Emit_Mask_Merge(at, true, CMP_LT, TC_F64, d, x, y, d, q);
  ops = emitted();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_TRUE(ops[2]->is(OP_MNEG));
  EXPECT_EQ(ops[2]->dest(), ops[0]->dest());
  EXPECT_EQ(changed, ops[0]->dest());
}

// Block 0 forks to 1 and 2, which join in 3; 3 leads through the empty 4 to 5. Only 1, 3 and 5 hold statements.
TEST_F(EmitterFormsTest, WalksStopAtForksJoinsAndMaskedBlocks) {
  make_graph({{1, 2}, {3}, {3}, {4}, {5}, {}});
  STAT* in_1 = copy(1, temp(), number(1));
  STAT* in_3 = copy(3, temp(), number(3));
  STAT* in_5 = copy(5, temp(), number(5));
  EXPECT_EQ(ILG_Forward_First_Stat(b[4]), in_5);
  EXPECT_EQ(ILG_Backward_Last_Stat(b[4]), in_3);
  EXPECT_EQ(ILG_Forward_First_Stat(b[1]), in_1);
  EXPECT_EQ(ILG_Backward_Last_Stat(b[2]), nullptr);  // 0 forks
  EXPECT_EQ(ILG_Forward_First_Stat(b[2]), nullptr);  // 3 is a join

  EXPECT_EQ(ILG_Single_Pred_Block(b[4]), b[3]);
  EXPECT_EQ(ILG_Single_Pred_Block(b[3]), nullptr);
  vblock(b[5]).partner = b[3];
  vblock(b[3]).partner = b[5];
  vblock(b[5]).masked = true;
  EXPECT_EQ(ILG_Single_Pred_Block(b[4]), nullptr);
  EXPECT_EQ(ILG_Single_Pred_Block(b[1]), b[0]);
  for (int i : {3, 5}) b[i]->vblock_info = nullptr;
}

TEST_F(EmitterFormsTest, SingleReachingDefinition) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1, 2}, {3}, {3}, {}});
  TEMP *t = temp(DTYPE_SI64, "t"), *u = temp(DTYPE_SI64, "u");
  STAT* only = copy(0, t, number(1));
  copy(1, u, number(2));
  STAT* other = copy(2, u, number(3));
  STAT* reader = put(3, OPER_New_Nary({OP_GADD, TC_SI64}, temp(), {t, u}));
  require_phase_info(INFO_DFO_Compute);
  require_def_use_chains();
  EXPECT_TRUE(ILG_Single_Reaching_Def_Is(t, only, reader));
  EXPECT_FALSE(ILG_Single_Reaching_Def_Is(u, other, reader));  // reached from both arms
  EXPECT_FALSE(ILG_Single_Reaching_Def_Is(t, other, reader));
  invalidate_all_infos();
}

// A packed load of pairs takes an earlier one's vector, or the one stored there, unless a statement in between may
// change what it reads.
TEST_F(EmitterFormsTest, APackedLoadReusesAnEarlierOne) {
  context.packed = true;
  VAR* array = variable(DTYPE_SI32, ALLOC_AUTO, "a");
  TEMP *base = temp(DTYPE_P64, "p"), *first = vector(DTYPE_SI32, "first"), *again = vector(DTYPE_SI32, "again");
  const vector_access access{TC_SI32, memory_address(array, base, number(0))};
  memory_address pairs = memory_address(array, base, number(0)).displaced(number(0));
  const operation_word load = operation_word(OP_PVLOAD, TC_SI32).with_half(HALF_PN);
  const operation_word store = operation_word(OP_PVSTORE, TC_SI32).with_half(HALF_PN);

  pairs.stride = number(4);
  ILG_Append(at, OPER_New_Load(load, first, pairs, at.lanes()));
  EXPECT_EQ(ILG_Reuse_Packed_Load(at, again, access), nullptr);  // not a stride of one pair
  pairs.stride = number(8);
  ILG_Append(at, OPER_New_Load(load, first, pairs, at.lanes()));
  EXPECT_EQ(ILG_Reuse_Packed_Load(at, again, access), first);
  ILG_Append(at, OPER_New_Store(store, again, pairs, at.lanes()));
  EXPECT_EQ(ILG_Reuse_Packed_Load(at, again, access), again);
  ILG_Emit_Assign(at, base, number(64, DTYPE_P64));
  EXPECT_EQ(ILG_Reuse_Packed_Load(at, again, access), nullptr);
}

// The bits of an F32 and of a 32-bit integer lie in different halves of a register, except in a packed pair.
TEST_F(EmitterFormsTest, AssignmentsBetweenFloatsAndIntegersMoveTheBitsToTheirHalf) {
  TEMP *floats = vector(DTYPE_F32, "f"), *ints = vector(DTYPE_SI32, "k"), *same = vector(DTYPE_F32, "g");
  ILG_Emit_Vassign(at, same, floats);
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_TRUE(emitted()[0]->is(OP_VASSIGN));

  start_again();
  ILG_Emit_Vassign(at, ints, floats);
  std::vector<const OPER*> ops = emitted();
  ASSERT_EQ(ops.size(), 3u);
  EXPECT_TRUE(ops[0]->is(OP_VASSIGN));
  EXPECT_EQ(ops[0]->second_type(), TC_SI64);
  EXPECT_TRUE(ops[1]->is(OP_VSHIFT));
  EXPECT_EQ(ops[1]->shift(), SHIFT_ASHR);
  EXPECT_EQ(ops[1]->src2(), number(32));
  EXPECT_TRUE(ops[2]->is(OP_VASSIGN));
  EXPECT_EQ(ops[2]->second_type(), TC_SI32);
  EXPECT_EQ(ops[2]->dest(), ints);

  start_again();
  ILG_Emit_Vassign(at, floats, ints);
  ASSERT_EQ(emitted().size(), 3u);
  EXPECT_EQ(emitted()[1]->shift(), SHIFT_LSL);

  start_again();
  context.packed = true;
  ILG_Emit_Vassign(at, ints, floats);
  ASSERT_EQ(emitted().size(), 1u);
  EXPECT_TRUE(emitted()[0]->is(OP_PVASSIGN));
}

// Every field of a scalar word reaches its vector form unchanged, a truncation keeps rounding toward zero whatever the
// scalar asked, and the packed form of each is the pair of halves.
TEST_F(EmitterFormsTest, VectorFormsKeepEveryFieldOfTheScalarWord) {
  constexpr int modifier_count = sizeof modifier_fields / sizeof modifier_fields[0];
  const operation_group groups[] = {OP_CONV,    OP_FIX,    OP_ILFLOAT, OP_NEG,  OP_FABS, OP_GADD,
                                    OP_GIMUL,   OP_GFMUL,  OP_GANDOR,  OP_GBANDOR, OP_GBXOROP,
                                    OP_SHIFT,   OP_DIV,    OP_FMAX,    OP_FMIN};
  for (const operation_group group : groups) {
    SCOPED_TRACE(operation_group_names[group]);
    // Every field of the scalar word holds its last value, which no default has.
    operation_word scalar(group);
    for (int id = 0; id < modifier_count; ++id)
      if (scalar.has(modifier_id(id))) scalar.set_field(modifier_id(id), (1u << modifier_fields[id].width) - 1);
    scalar.set_volatility(MEM_VOL);
    if (scalar.has(MOD_type)) scalar.set_type(TC_F32);
    if (scalar.has(MOD_second_type)) scalar.set_second_type(TC_SI32);
    if (scalar.has(MOD_result_type)) scalar.set_result_type(TC_SI64);
    if (scalar.has(MOD_rounding)) scalar.set_rounding(ROUND_RN);

    const operation_word vector = ILG_Vector_Form(scalar);
    EXPECT_EQ(vector.group(), OP_Vector_Of_Scalar(group));
    for (int id = 0; id < modifier_count; ++id) {
      if (!scalar.has(modifier_id(id))) continue;
      SCOPED_TRACE(id);
      ASSERT_TRUE(vector.has(modifier_id(id)));
      if (id != MOD_rounding || !vector.is(OP_VFIX)) EXPECT_EQ(vector.field(modifier_id(id)), scalar.field(modifier_id(id)));
    }
    if (vector.is(OP_VFIX)) EXPECT_EQ(vector.rounding(), ROUND_RZ);

    context.packed = true;
    const operation_word packed = ILG_Vector_Word(at, vector);
    context.packed = false;
    EXPECT_EQ(packed.group(), OP_Packed_Of_Vector(vector.group()));
    EXPECT_EQ(packed.half(), HALF_PN);
    EXPECT_EQ(packed.volatility(), MEM_VOL);
  }
  EXPECT_EQ(OP_Packed_Of_Vector(OP_VFSQRT), OP_PVFSQRT);
}

}  // namespace
