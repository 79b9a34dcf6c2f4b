#include <algorithm>
#include <string>

#include "../routine_fixture.h"
#include "disamb/deriv.h"
#include "il/dominators.h"
#include "optimize_phases.h"
#include "util/scoped_value.h"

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
    p2mem_end_derivation_pools();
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
  const SUM* stride = DERIV_Stride_Sum(DE_Make_Linear_Factor_Sum(pool, 48, 24, DE_Factor_Temp(i)));
  EXPECT_EQ(numbers(stride), (Numbers{0, 24}));
  EXPECT_EQ(stride->pairs[1].term->factors[0]->kind, DE_INDEX);
  EXPECT_EQ(numbers(DERIV_Stride_Sum(DE_Make_Constant_Sum(pool, 0))), Numbers{0});
  EXPECT_EQ(printed_by([&] { DE_Print_Sum(i_plus(5)); }),
            "(SUM:(CTERM:(5)(TERM:EMPTY))+(CTERM:(1)(TERM:(TEMP:t0(SI64)))))");

  // A long sum is printed as far as it fits, and formatted whole where there is room.
  const SUM* long_sum = DE_Make_Constant_Sum(pool, 0);
  for (int n = 0; n < 100; ++n)
    long_sum = DE_Add_Sums(pool, DE_UNLIMITED, long_sum, DE_Make_Factor_Sum(pool, DE_Factor_Temp(temp())));
  std::string whole(1 << 14, '\0');
  whole.resize(DE_Format_Sum(whole.data(), whole.data() + whole.size(), long_sum) - whole.data());
  ASSERT_GT(whole.size(), 2047);
  EXPECT_EQ(whole.back(), ')');
  EXPECT_EQ(printed_by([&] { DE_Print_Sum(long_sum); }), whole.substr(0, 2047));

  P2OPT_de_max_sum_size = P2OPT_de_max_term_size = 2;
  EXPECT_EQ(DE_Multiply_Sums(pool, DE_LIMITED, i_plus(2), i_plus(3)), nullptr);
  EXPECT_EQ(TERM_Multiply(DE_LIMITED, square->pairs[2].term, square->pairs[1].term), nullptr);
  EXPECT_NE(DE_Multiply_Sums(pool, DE_UNLIMITED, square, square), nullptr);

  // A product whose coefficient wraps to zero is dropped, but its term is made first and may be beyond the limit.
  constexpr int64_t half_word = int64_t{1} << 32;
  const SUM* wide_i = DE_Make_Linear_Factor_Sum(pool, 0, half_word, DE_Factor_Temp(i));
  const SUM* wide_square = DE_Make_Linear_Sum(pool, 0, half_word, square->pairs[2].term);
  EXPECT_EQ(DE_Multiply_Sums(pool, DE_LIMITED, wide_i, wide_square), nullptr);
  EXPECT_EQ(numbers(DE_Multiply_Sums(pool, DE_UNLIMITED, wide_i, wide_square)), Numbers{0});
}

// A static area starts at its alignment word's offset plus a multiple of its modulus; a frame's size is a multiple of
// the modulus alone. A factor hashes by the folded low half of its subject's address.
TEST_F(DerivationTest, SeedsReadTheirAlignmentWords) {
  const scoped_value bss(GLOB_bss_static_align, int(uint32_t(-4) << 16 | 32));
  const scoped_value frame(GLOB_auto_align, 2 << 16 | 64);
  DE_Init();
  EXPECT_EQ(numbers(DE_seed_sums[DE_BSS_STATIC_SEED]), (Numbers{-4, 32}));
  EXPECT_EQ(numbers(DE_seed_sums[DE_DEF_STATIC_SEED]), (Numbers{0, 16}));
  EXPECT_EQ(numbers(DE_seed_sums[DE_AUTO_SIZE_SEED]), (Numbers{0, 64}));
  EXPECT_EQ(numbers(DE_seed_sums[DE_STACK_PTR_SEED]), (Numbers{2, 64}));
  EXPECT_EQ(numbers(DE_seed_sums[DE_RET_PTR_SEED]), (Numbers{0, 8}));

  const uint32_t x = uint32_t(reinterpret_cast<uintptr_t>(i)), y = x ^ x >> 8;
  EXPECT_EQ(DE_Factor_Hash(DE_Factor_Temp(i)), int(y ^ y >> 16));
}

// Each kind of factor has its text, and the kinds that are not interned are new every time.
TEST_F(DerivationTest, EachKindOfFactorHasItsText) {
  DE_Init();
  PACK* pack = variable(DTYPE_SI64, ALLOC_STATIC, "area")->pack;
  const struct {
    DE_FACTOR *factor, *again;
    const char* text;
  } cases[] = {
      {DE_Factor_Temp(i), DE_Factor_Temp(i), "(TEMP:t0(SI64))"},
      {DE_Factor_Rdecl(RDECL_Create("f")), nullptr, "(RDECL:f)"},
      {DE_Factor_Pack(pack), DE_Factor_Pack(pack), "(PACK:area)"},
      {DE_Factor_Pack_Seed(pack), DE_Factor_Pack_Seed(pack), "(PACK_SEED:area)"},
      {DE_New_Seed_Factor(DE_BSS_STATIC_SEED), DE_New_Seed_Factor(DE_BSS_STATIC_SEED), "(BSS_STATIC_SEED)"},
      {DE_New_Seed_Factor(DE_DEF_STATIC_SEED), nullptr, "(DEF_STATIC_SEED)"},
      {DE_New_Seed_Factor(DE_AUTO_SIZE_SEED), nullptr, "(AUTO_SIZE_SEED)"},
      {DE_New_Seed_Factor(DE_STACK_PTR_SEED), nullptr, "(STACK_PTR_SEED)"},
      {DE_New_Seed_Factor(DE_ARG_PTR_SEED), nullptr, "(ARG_PTR_SEED)"},
      {DE_New_Seed_Factor(DE_RET_PTR_SEED), nullptr, "(RET_PTR_SEED)"},
      {DE_New_Index_Factor(), DE_New_Index_Factor(), "(INDEX:)"},
      {DE_New_Unmatch_Factor(), DE_New_Unmatch_Factor(), "(UNMATCH:)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(printed_by([&] { DE_Print_Sum(DE_Make_Factor_Sum(DERIV_scratch_pool, row.factor)); }),
              "(SUM:(CTERM:(0)(TERM:EMPTY))+(CTERM:(1)(TERM:" + std::string(row.text) + ")))");
    if (!row.again) continue;
    const bool interned = row.factor->kind <= DE_PACK_SEED;
    EXPECT_EQ(row.factor == row.again, interned);
    EXPECT_EQ(TERM_Of_Factor(row.factor) == TERM_Of_Factor(row.again), interned);
  }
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

// Facts are numbered down the blocks in depth-first order. A block without facts of its own shares its dominator's
// context; one with a fact has a context whose list starts with it and goes on with the dominator's.
TEST_F(DerivationTest, ContextsShareTheirDominatorsFacts) {
  auto state = [&](BBLOCK* in, operation_group group, comparison_code code, VALUE* a, VALUE* b) {
    append(in, OPER_New_Assertion(operation_word(group).with_comparison(code), a, b, nullptr));
  };
  BBLOCK *plain = new_bblock(), *asserting = new_bblock();
  add_flow_edge(block, plain);
  add_flow_edge(plain, asserting);
  state(asserting, OP_ASSERT_REL, CMP_GT, linear(2, 3), number(0));
  state(block, OP_ASSERT_REL, CMP_GE, i, number(0));
  // Constants say nothing, true or not; nor does a bound whose difference would not fit.
  state(block, OP_ASSERT_EQT, CMP_EQ, number(1), number(2));
  state(block, OP_ASSERT_REL, CMP_GT, number(1), number(2));
  state(block, OP_ASSERT_REL, CMP_GE, i, number(INT64_MIN));
  state(block, OP_ASSERT_EQT, CMP_NE, i, number(5));
  DERIV_Compute();

  const ASSRT_INFO* own = block->assrt_info;
  ASSERT_NE(own->facts[ASSRT_GT], nullptr);
  EXPECT_EQ(own->facts[ASSRT_GT]->number, 0);
  EXPECT_EQ(numbers(own->facts[ASSRT_GT]->expr), (Numbers{1, 1}));
  EXPECT_EQ(own->facts[ASSRT_GT]->next_assrt, nullptr);
  EXPECT_EQ(own->facts[ASSRT_NE]->number, 1);
  EXPECT_EQ(numbers(own->facts[ASSRT_NE]->expr), (Numbers{-5, 1}));
  EXPECT_EQ(own->facts[ASSRT_EQ], nullptr);
  EXPECT_EQ(plain->assrt_info, own);

  const ASSRT_INFO* below = asserting->assrt_info;
  ASSERT_NE(below, own);
  EXPECT_EQ(below->facts[ASSRT_GT]->number, 2);
  EXPECT_EQ(numbers(below->facts[ASSRT_GT]->expr), (Numbers{2, 1}));
  EXPECT_EQ(below->facts[ASSRT_GT]->next_assrt, own->facts[ASSRT_GT]);
  EXPECT_EQ(below->facts[ASSRT_NE], own->facts[ASSRT_NE]);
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

// By the destination's code (bits 11-15) and the source's (bits 16-20): between the word integers a conversion keeps
// the value once optimising; one into SI64 from a 32-bit integer keeps it always; nothing else keeps it.
TEST_F(DerivationTest, ConversionsKeepTheValueByTheTable) {
  const std::vector<operand_type_code> words = {TC_P64, TC_I32, TC_SI32, TC_I64, TC_SI64};
  auto is_word = [&](int code) { return std::count(words.begin(), words.end(), code) > 0; };
  for (int level : {0, 2}) {
    GLOB_opt_level = level;
    for (int to = 0; to <= TC_REC; ++to)
      for (int from = 0; from <= TC_REC; ++from) {
        const bool always = to == TC_SI64 && (from == TC_I32 || from == TC_SI32);
        const bool expected = always || (level > 0 && to != from && is_word(to) && is_word(from));
        const operation_word word =
            operation_word(OP_CONV, operand_type_code(from)).with_result_type(operand_type_code(to));
        EXPECT_EQ(DERIV_Conv_Preserves_Value(word), expected) << level << " " << to << " " << from;
      }
  }
}

// A left shift by a constant below 64 scales; one by more warns, and a sum past the limits is not an error: either is
// opaque, a factor of its own definition.
TEST_F(DerivationTest, DefinitionsBeyondTheRulesAreOpaque) {
  auto shift = [&](int amount) {
    const operation_word word = operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_LSL);
    return append(block, OPER_New_Binary(word, temp(), i, number(amount)));
  };
  const STAT *scaled = shift(3), *opaque = shift(70);
  const STAT* wide = append(block, OPER_New_Nary({OP_GADD, TC_SI64}, temp(), {i, temp(), temp(), number(1)}));
  P2OPT_de_max_sum_size = 3;
  DERIV_Compute();
  EXPECT_EQ(numbers(DERIV_Of_Tdef(scaled->tdefs.front())), (Numbers{0, 8}));
  EXPECT_EQ(numbers(DERIV_Of_Tdef(wide->tdefs.front())), (Numbers{0, 1}));
  EXPECT_EQ(DERIV_Of_Tdef(wide->tdefs.front())->pairs[1].term->factors[0]->tdef, wide->tdefs.front());
  testing::internal::CaptureStderr();
  const SUM* sum = DERIV_Of_Tdef(opaque->tdefs.front());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Phase 2 warning:  Illegal left shift amount 70.\n");
  ASSERT_EQ(numbers(sum), (Numbers{0, 1}));
  EXPECT_EQ(sum->pairs[1].term->factors[0]->kind, DE_TDEF);
  EXPECT_EQ(sum->pairs[1].term->factors[0]->tdef, opaque->tdefs.front());
}

}  // namespace
