// The records of the ways into masked code, the counts of a mask's elements, the tests that jump over code whose
// mask is empty, and the steps that combine the masks of a logical combination.
#include <set>
#include <tuple>

#include "../routine_fixture.h"
#include "option/settings.h"
#include "p2vec/generate/ilg_mask.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/vblock_info.h"

namespace {

class MaskFlowTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    VEC_Begin_Pools();
    strip = {&context, nullptr, nullptr, temp(DTYPE_SI64, "vl")};
  }
  void TearDown() override {
    VEC_End_Pools();
    RoutineTest::TearDown();
  }

  // A generated block that holds `mask`, in front of the code that runs under it.
  BBLOCK* holder(TEMP* mask, BBLOCK* code_end, bool holds_masked_operations) {
    BBLOCK* block = new_bblock();
    VBLOCK_INFO& info = vblock(block);
    info.mask = mask;
    info.masked = true;
    info.holds_masked_operations = holds_masked_operations;
    info.partner = code_end;
    return block;
  }

  static const OPER* last_oper(const BBLOCK* block) { return block->last_stat ? block->last_stat->oper : nullptr; }

  generation_context context;
  ILG_cursor strip;
};

// first -> P -> R -> L -> after, where L ends the code under P's mask, and first -> Q -> S, with Q's code allowed to
// run under an empty mask. Only P gets a test, whose taken edge leaves the code, and only once.
TEST_F(MaskFlowTest, OnlyCodeThatMustNotRunEmptyIsJumpedOver) {
  for (bool zero_check : {true, false}) {
    scoped_value setting(P2OPT_vec_loop_zero_check, zero_check);
    BBLOCK *first = new_bblock(), *code = new_bblock(), *code_end = new_bblock(), *after = new_bblock();
    BBLOCK* free_code = new_bblock();
    TEMP *mask = ILG_New_Mask_Temp(strip), *other = ILG_New_Mask_Temp(strip);
    BBLOCK* tested = holder(mask, code_end, true);
    BBLOCK* untested = holder(other, free_code, false);
    add_flow_edge(first, untested);
    add_flow_edge(first, tested);
    add_flow_edge(tested, code);
    add_flow_edge(code, code_end);
    add_flow_edge(code_end, after);
    add_flow_edge(untested, free_code);

    ILG_Insert_Empty_Mask_Tests(strip, first);
    ILG_Insert_Empty_Mask_Tests(strip, first);

    EXPECT_TRUE(vblock(tested).has_empty_test);
    EXPECT_EQ(BBLOCK_First_Succ(tested), after);
    EXPECT_EQ(BBLOCK_Second_Succ(tested), code);
    const OPER* branch = last_oper(tested);
    ASSERT_TRUE(branch && branch->is(OP_IF_REL));
    EXPECT_EQ(branch->comparison(), CMP_LE);
    EXPECT_EQ(branch->type(), TC_SI32);
    EXPECT_TRUE(CONST_Is_Int(branch->src2(), 0));
    // The count is the mask's, kept on the block; without the zero-trip test it is 0 for a zero length.
    EXPECT_EQ(branch->src1() == vblock(tested).mask_count, zero_check);
    EXPECT_EQ(vblock(tested).counted_mask, mask);
    int statements = 0;
    for (const STAT* stat : tested->stats()) statements += bool(stat);
    EXPECT_EQ(statements, zero_check ? 2 : 4);

    EXPECT_FALSE(vblock(untested).has_empty_test);
    EXPECT_EQ(last_oper(untested), nullptr);
    EXPECT_EQ(LIST_Length(untested->succs), 1);
  }
}

// The code's own block counts by the block that holds its mask, once per mask; asked for the block itself, it counts
// there. No mask counts the length.
TEST_F(MaskFlowTest, MaskCountsAreKeptInTheBlockThatHoldsTheMask) {
  BBLOCK *code = new_bblock(), *code_end = new_bblock();
  TEMP* mask = ILG_New_Mask_Temp(strip);
  BBLOCK* held = holder(mask, code_end, false);
  vblock(code).partner = held;

  VALUE* count = ILG_Mask_Count(strip, code, mask, 0);
  EXPECT_EQ(ILG_Mask_Count(strip, code, mask, 0), count);
  EXPECT_EQ(ILG_Mask_Count(strip, held, mask, 1), count);
  ASSERT_TRUE(last_oper(held) && last_oper(held)->is(OP_MPOPCNT));
  EXPECT_EQ(last_oper(held)->dest(), count);
  EXPECT_EQ(count->dtype, DTYPE_SI32);
  EXPECT_EQ(last_oper(code), nullptr);

  VALUE* own = ILG_Mask_Count(strip, code, mask, 1);
  EXPECT_NE(own, count);
  EXPECT_TRUE(last_oper(code) && last_oper(code)->is(OP_MPOPCNT));
  EXPECT_NE(ILG_Mask_Count(strip, held, ILG_New_Mask_Temp(strip), 1), count);
  EXPECT_EQ(ILG_Mask_Count(strip, held, nullptr, 1), strip.length);
}

// The ways into a block share the block where its code begins, the last one added first; a block without statements
// passes its ways on to the one after it.
TEST_F(MaskFlowTest, WaysIntoABlockShareItsTarget) {
  BBLOCK *branch = new_bblock(), *empty = new_bblock(), *succ = new_bblock();
  append(succ, OPER_New_Assign(temp(), number(1)));
  add_flow_edge(empty, succ);
  BBLOCK *from_a = new_bblock(), *from_b = new_bblock(), *mask_block = new_bblock();

  ILG_Add_Edge(succ, from_a, branch, mask_block);
  ILG_Add_Edge(empty, from_b, branch, nullptr);

  EXPECT_TRUE(vblock(empty).edges.empty());
  std::vector<const MASK_EDGE*> edges;
  for (const MASK_EDGE* edge : vblock(succ).edges) edges.push_back(edge);
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0]->source, from_b);
  EXPECT_EQ(edges[0]->mask_block, nullptr);
  EXPECT_EQ(edges[1]->source, from_a);
  EXPECT_EQ(edges[1]->mask_block, mask_block);
  EXPECT_EQ(edges[1]->branch_block, branch);
  EXPECT_EQ(edges[0]->target, edges[1]->target);
  EXPECT_EQ(ILG_Edge_Target_Block(succ), edges[0]->target);
  EXPECT_FALSE(edges[0]->direct || edges[1]->direct);
}

// Each step, evaluated on single elements, keeps the combination so far in the sense that the row says it is held, for
// either logic and every value of the combination and of the operand; a fusing step is what a comparison made under
// the mask so far gives.
TEST(MaskStepTest, EachStepCombinesAsItsRowSays) {
  std::set<std::tuple<logic_kind, mask_held, operand_sense>> rows;
  for (const mask_step& step : ILG_Mask_Steps()) {
    rows.insert({step.logic, step.held, step.operand});
    EXPECT_EQ(&ILG_Mask_Step(step.logic, step.held, step.operand), &step);
    for (bool so_far : {false, true}) {
      for (bool value : {false, true}) {
        const bool held = step.held == HELD_COMPLEMENTED ? !so_far : so_far;
        const bool term = step.operand == OPERAND_NEGATED ? !value : value;
        const bool after = step.logic == LOGIC_OR ? so_far || term : so_far && term;
        const bool x = step.order == OPERAND_FIRST ? value : held, y = step.order == OPERAND_FIRST ? held : value;
        const bool emitted = step.emitted == OP_MAND ? x && y : step.emitted == OP_MOR ? x || y : !x && y;
        ASSERT_TRUE(step.emitted == OP_MAND || step.emitted == OP_MOR || step.emitted == OP_MNND);
        EXPECT_EQ(emitted, step.held_after == HELD_COMPLEMENTED ? !after : after)
            << "logic " << step.logic << " held " << step.held << " operand " << step.operand;
        if (step.fusing == FUSES) EXPECT_EQ(emitted, value && held);
      }
    }
  }
  EXPECT_EQ(rows.size(), 8u);
  EXPECT_EQ(ILG_Mask_Steps().size(), 8);
}

}  // namespace
