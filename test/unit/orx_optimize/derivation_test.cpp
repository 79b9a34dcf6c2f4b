#include "../routine_fixture.h"
#include "disamb/deriv.h"
#include "il/dominators.h"
#include "optimize_phases.h"

namespace {

class DerivationTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    GLOB_opt_level = 2;
    DERIV_use_assertions = DERIV_for_vectorizer = true;
    p2mem_begin_analysis_pools(0, 0, 0);
    BBLOCK_Add_Entry(block = new_bblock());
    i = temp(DTYPE_SI64, "i");
  }

  void TearDown() override {
    invalidate_all_infos();
    DERIV_Release_Pools();
    p2mem_end_vector_pools();
    p2mem_end_analysis_pools();
    DERIV_use_assertions = DERIV_for_vectorizer = false;
    RoutineTest::TearDown();
  }

  // coefficient * i + constant, computed at the end of the block.
  VALUE* linear(int64_t coefficient, int64_t constant) {
    TEMP *product = temp(), *sum = temp();
    append(block, OPER_New_Nary({OP_GIMUL, TC_SI64}, product, {i, number(coefficient)}));
    append(block, OPER_New_Nary({OP_GADD, TC_SI64}, sum, {product, number(constant)}));
    return sum;
  }

  // The constant, then the coefficients.
  static std::vector<int64_t> numbers(const SUM* sum) {
    std::vector<int64_t> result;
    for (const SUM_PAIR& pair : sum->pairs) result.push_back(pair.coefficient);
    return result;
  }
  using Numbers = std::vector<int64_t>;

  BBLOCK* block;
  TEMP* i;
};

TEST_F(DerivationTest, SumsKeepTheirNormalForm) {
  DE_Init();
  pool_record& pool = DERIV_scratch_pool;
  auto i_plus = [&](int64_t n) { return DE_Make_Linear_Factor_Sum(pool, n, 1, DE_Factor_Temp(i)); };
  const SUM* square = DE_Multiply_Sums(pool, DE_LIMITED, i_plus(2), i_plus(3));
  EXPECT_EQ(numbers(square), (Numbers{6, 5, 1}));
  EXPECT_EQ(square->pairs[2].term->factors.size(), 2);
  EXPECT_EQ(numbers(DE_Subtract_Sums(pool, DE_LIMITED, i_plus(2), i_plus(3))), Numbers{-1});
  EXPECT_EQ(numbers(DE_Shift_Sum(pool, 63, DE_Shift_Add_Sums(pool, DE_LIMITED, 0, i_plus(1), i_plus(0)))),
            Numbers{INT64_MIN});
  EXPECT_TRUE(DE_Sums_Negated_Variables(i_plus(1), DE_Negate_Sum(pool, i_plus(7))));
  EXPECT_FALSE(DE_Sums_Same_Variables(DERIV_Stride_Sum(i_plus(0)), DERIV_Stride_Sum(i_plus(0))));
  EXPECT_EQ(printed_by([&] { DE_Print_Sum(i_plus(5)); }),
            "(SUM:(CTERM:(5)(TERM:EMPTY))+(CTERM:(1)(TERM:(TEMP:t0(SI64)))))");

  P2OPT_de_max_sum_size = P2OPT_de_max_term_size = 2;
  EXPECT_EQ(DE_Multiply_Sums(pool, DE_LIMITED, i_plus(2), i_plus(3)), nullptr);
  EXPECT_EQ(TERM_Multiply(DE_LIMITED, square->pairs[2].term, square->pairs[1].term), nullptr);
  EXPECT_NE(DE_Multiply_Sums(pool, DE_UNLIMITED, square, square), nullptr);
}

TEST_F(DerivationTest, AssertionsBecomeReducedFacts) {
  auto state = [&](operation_group group, comparison_code code, VALUE* a, VALUE* b, VALUE* modulus = nullptr) {
    append(block, OPER_New_Assertion(operation_word(group).with_comparison(code), a, b, modulus));
  };
  state(OP_ASSERT_REL, CMP_GT, linear(2, 0), number(3));
  state(OP_ASSERT_REL, CMP_LE, number(0), linear(2, 2));
  state(OP_ASSERT_EQT, CMP_EQ, linear(-2, 0), number(4));
  state(OP_ASSERT_EQT_MOD, CMP_EQ, linear(6, 0), number(2), number(4));
  // These say nothing: no solution, a modulus that divides the coefficient, and an unsigned bound from below.
  state(OP_ASSERT_EQT, CMP_EQ, linear(4, 0), number(6));
  state(OP_ASSERT_EQT_MOD, CMP_EQ, linear(4, 2), number(0), number(2));
  state(OP_ASSERT_REL, CMP_GE, temp(DTYPE_I64), number(10, DTYPE_I64));
  BBLOCK* dominated = new_bblock();
  add_flow_edge(block, dominated);
  DERIV_Compute();

  ASSRT* const* facts = block->assrt_info->facts;
  EXPECT_EQ(numbers(facts[ASSRT_GT]->expr), (Numbers{2, 1}));
  EXPECT_EQ(numbers(facts[ASSRT_GT]->next_assrt->expr), (Numbers{-1, 1}));
  EXPECT_EQ(numbers(facts[ASSRT_EQ]->expr), (Numbers{2, 1}));
  EXPECT_EQ(numbers(facts[ASSRT_EQ_MOD]->expr), (Numbers{-1, 1}));
  EXPECT_EQ(facts[ASSRT_EQ_MOD]->non_const_gcd, 3);
  EXPECT_EQ(facts[ASSRT_EQ_MOD]->base, 2);
  EXPECT_EQ(facts[ASSRT_EQ]->number, 2);
  EXPECT_EQ(facts[ASSRT_EQ_MOD]->number, 3);
  EXPECT_EQ(dominated->assrt_info, block->assrt_info);
}

TEST_F(DerivationTest, AddressesOutliveNeitherTheirPoolsNorTheirPackets) {
  VAR *first = variable(DTYPE_F128, ALLOC_STATIC), *second = variable(DTYPE_F128, ALLOC_STATIC);
  auto load = [&](VAR* var, VALUE* offset) {
    const memory_address address(var, LTCONST_Var_Address(DTYPE_P64, var), offset);
    return append(block, OPER_New_Load({OP_LD, TC_F128}, temp(DTYPE_F128), address))->oper;
  };
  const OPER *aligned = load(first, linear(32, 0)), *other = load(second, linear(32, 0));
  {
    DerivationPools pools;
    DERIV_Compute();
    EXPECT_EQ(aligned->derivation()->align, 16);
    EXPECT_FALSE(DE_Sums_Equal(aligned->derivation()->address, other->derivation()->address));
  }
  EXPECT_EQ(aligned->derivation()->size, derivation::removed);
}

TEST_F(DerivationTest, LongChainsAndUninitialisedCyclesAreDerived) {
  constexpr int length = 200000;
  STAT* last = nullptr;
  for (int n = 0; n < length; ++n) last = append(block, OPER_New_Nary({OP_GADD, TC_SI64}, i, {i, number(1)}));
  BBLOCK* loop = new_bblock();
  add_flow_edge(block, loop);
  add_flow_edge(loop, loop);
  TEMP* undefined = temp();
  const STAT* cycle = append(loop, OPER_New_Nary({OP_GADD, TC_SI64}, undefined, {undefined, number(1)}));
  DERIV_Compute();
  EXPECT_EQ(numbers(DERIV_Of_Tdef(last->tdefs.front())), (Numbers{length, 1}));
  EXPECT_EQ(numbers(DERIV_Of_Tdef(cycle->tdefs.front())), (Numbers{0, 1}));
}

}  // namespace
