// The rules for descriptors and for made-up variables, which no C program reaches.
#include "../routine_fixture.h"
#include "disamb/deriv.h"
#include "p2vec/analysis/vec_disamb.h"
#include "tdu/tdu.h"

namespace {

// Fixture for tests that append loads to one block, ask for def-use chains, and then query the
// analysis with sums built from the loaded values. The block and the pools live for one test.
class DisambiguationTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    p2mem_begin_analysis_pools(0, 0, 0);
    BBLOCK_Add_Entry(block = new_bblock());
    p2mem_begin_derivation_pools();
    DE_Init();
  }

  void TearDown() override {
    // TearDown undoes SetUp from the end backwards: the infos go first, while the pools are still
    // open, then the derivation tables before their pools, and the analysis pools last.
    invalidate_all_infos();
    DE_Release_Tables();
    p2mem_end_derivation_pools();
    p2mem_end_analysis_pools();
    RoutineTest::TearDown();
  }

  // Each call loads into a new temp, so every load defines a value of its own. The address
  // displacement is zero whatever the subscript is; only the subscript list tells apart two loads
  // of the same variable and base.
  STAT* load(VAR* var, VALUE* base, DTYPE dtype = DTYPE_SI64, int64_t subscript = 0) {
    OPER* op = OPER_New_Load({OP_ALD, dtype_value_kind(dtype)}, temp(dtype),
                             memory_address(var, base, number(0)).displaced(number(0)));
    return append(block, OPER_Set_Subscripts(op, {number(8)}, {number(subscript)}));
  }

  // The two names are set separately because the rules under test weigh one against the other: two
  // variables may differ in `name` and still share a `user_name`.
  static VAR* named(const char* name, const char* user_name, ALLOC_TYPE alloc = ALLOC_TEMPLATE) {
    VAR* var = variable(DTYPE_SI64, alloc, name);
    var->user_defined_name = user_name;
    return var;
  }

  BBLOCK* block;
};

TEST_F(DisambiguationTest, AStepAlongAnotherDimensionIsNeverMadeUp) {
  VAR* multipliers = named("a.dim.mult", "a");
  multipliers->is_descriptor_member = true;
  VALUE* base = temp(DTYPE_P64);
  // The first two loads differ only in their subscript, 0 or 1, and so read the multipliers of two
  // dimensions. The third reads a plain variable that is no descriptor member.
  STAT* loads[] = {load(multipliers, base, DTYPE_SI64, 0), load(multipliers, base, DTYPE_SI64, 1),
                   load(named("k", "k"), base)};
  // This must follow the last load and precede `value_of`, which reads tdefs[0] of each statement.
  require_def_use_chains();
  pool_record& pool = DERIV_scratch_pool;
  auto value_of = [&](const STAT* stat) { return DE_Make_Factor_Sum(pool, DE_Factor_Tdef(stat->tdefs[0])); };
  const SUM *along = value_of(loads[0]), *across = value_of(loads[1]), *k = value_of(loads[2]);
  const SUM* k_across = DE_Multiply_Sums(pool, DE_UNLIMITED, k, across);

  // A bare multiplier of the other dimension rules out any meeting. Scaled by k it rules out only
  // a carried one, as the product is zero when k is 0; so is across + k * across when k is -1.
  EXPECT_EQ(VDIS_Descriptor_Test(across, along), DESCRIPTOR_NEVER_MEET);
  EXPECT_EQ(VDIS_Descriptor_Test(k_across, along), DESCRIPTOR_NOT_CARRIED);
  EXPECT_EQ(VDIS_Descriptor_Test(DE_Add_Sums(pool, DE_UNLIMITED, across, k_across), along), DESCRIPTOR_NOT_CARRIED);
  // A multiple of the stride's own multiplier, or a k with no multiplier in it, gives the rule
  // nothing to go on.
  EXPECT_EQ(VDIS_Descriptor_Test(DE_Multiply_Sums(pool, DE_UNLIMITED, k, along), along), DESCRIPTOR_NO_ANSWER);
  EXPECT_EQ(VDIS_Descriptor_Test(k, along), DESCRIPTOR_NO_ANSWER);
  // Here the stride is the constant 8. The multiplier still decides, although k stands beside it
  // as a separate term.
  EXPECT_EQ(VDIS_Descriptor_Test(DE_Add_Sums(pool, DE_UNLIMITED, across, k), DE_Make_Constant_Sum(pool, 8)),
            DESCRIPTOR_NEVER_MEET);
  EXPECT_TRUE(VDIS_Descriptor_Extent_Test(across));
  EXPECT_FALSE(VDIS_Descriptor_Extent_Test(k_across));
}

TEST_F(DisambiguationTest, TemporaryPointersAreToldApartByWhatTheyCopy) {
  VALUE* base = temp(DTYPE_P64);
  const STAT* p = load(named("U.1.f.__pTmp1", "p"), base);
  const STAT* p_again = load(named("U.2.f.__pTmp2", "p"), base);
  const STAT* q = load(named("U.3.f.__pTmp3", "q"), base);
  const STAT* plain = load(named("V.r", "*r"), base);
  const STAT* reserved = load(named("V.s", "(*__s)"), base);
  require_def_use_chains();

  // The same pair is asked twice, before and after the option is cleared, to show that the answer
  // hangs on it. The later expectations all run with it off.
  EXPECT_FALSE(VDIS_Name_Rules(p, q).independent);
  P2OPT_dis_named_alias = false;
  EXPECT_TRUE(VDIS_Name_Rules(p, q).independent);
  EXPECT_TRUE(VDIS_Name_Rules(p, plain).independent);
  // The names differ but both temporaries carry the user name "p", so they may hold copies of one
  // pointer.
  EXPECT_FALSE(VDIS_Name_Rules(p, p_again).independent);
  // A double underscore marks a name that C reserves for the implementation, and such a name does
  // not prove independence.
  EXPECT_FALSE(VDIS_Name_Rules(p, reserved).independent);
}

TEST_F(DisambiguationTest, ATemporaryMayStandInAnyVariablesPlace) {
  // The leading "U.12." and a trailing "$4" do not count, but the routine and the member must
  // agree. The marker has to begin its part of the name, so "my__pTmp1" is no temporary. Identical
  // names without a temporary do not match either: the function answers only for pairs in which
  // one stands in.
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"U.12.f.__pTmp1.x", "U.3.f.__pTmp22$4.x", true},
      {"U.12.f.__pTmp1.x", "f.row.x", true},
      {"f.__pTmp1.x", "f.__pTmp2.y", false},
      {"f.__pTmp1.x", "g.row.x", false},
      {"f.my__pTmp1.x", "f.my__pTmp1.x", false},
      {"f.row.x", "f.row.x", false},
  };
  for (auto [a, b, match] : cases) {
    // Each pair is asked in both orders, as either side may be the temporary.
    EXPECT_EQ(VDIS_Temporary_Names_Match(named(a, a), named(b, b)), match) << a << ' ' << b;
    EXPECT_EQ(VDIS_Temporary_Names_Match(named(b, b), named(a, a)), match) << b << ' ' << a;
  }
}

// Two references that move by constant strides; `none` for one that stays in place, `unknown` for a length that is not
// known.
constexpr int64_t none = INT64_MIN, unknown = -1;

TEST_F(DisambiguationTest, ReferencesThatStayApartForTheWholeLoop) {
  struct Case {
    int64_t distance, stride_a, stride_b, length, size;
    bool disjoint;
  };
  // The distance is the first reference's start less the second's, in bytes. With 100 iterations
  // of stride 8 the second's last element covers bytes 792 to 799, so a first that starts at 800
  // is clear of it and one at 792 is not. With distance 8 and equal strides, the second reaches in
  // iteration 1 what the first touched in iteration 0.
  const Case cases[] = {
      {8, 8, -8, unknown, 8, true},        // they move apart from the start
      {4, 8, -8, unknown, 8, false},       // but the first starts within the second's first element
      {-16, none, 8, unknown, 8, true},    // the second moves away from a fixed first
      {-16, none, -8, unknown, 8, false},  // or towards it
      {800, 8, 8, 100, 8, true},           // a[i + 100] and a[i] over 100 iterations
      {792, 8, 8, 100, 8, false},          // a[i + 99] and a[i]
      {8, 8, 8, unknown, 8, false},        //
      {-8, int64_t(1) << 62, int64_t(1) << 62, 1000, 8, false},  // the last place overflows: no answer
  };
  pool_record& pool = DERIV_scratch_pool;
  for (const Case& c : cases) {
    // A reference that stays in place is passed as a null stride, not as a sum of zero.
    auto stride = [&](int64_t s) { return s == none ? nullptr : DE_Make_Constant_Sum(pool, s); };
    // The loop length and the sizes reach the test through the shared VDIS_pair_test, so they must
    // be set before each call. A fresh temp serves as a length that is not constant.
    VDIS_pair_test.loop_length = c.length == unknown ? temp(DTYPE_SI64) : number(c.length);
    VDIS_pair_test.size_a = VDIS_pair_test.size_b = c.size;
    VDIS_pair_test.may_be_far = false;
    EXPECT_EQ(VDIS_Disjoint_By_Range(DE_Make_Constant_Sum(pool, c.distance), stride(c.stride_a), stride(c.stride_b)),
              c.disjoint)
        << c.distance << ' ' << c.stride_a << ' ' << c.stride_b << ' ' << c.length;
  }

  // A successor four strides away or more is far, when the length is not known.
  for (auto [distance, far] : {std::pair{-32, true}, {-24, false}}) {
    VDIS_pair_test.loop_length = temp(DTYPE_SI64);
    VDIS_pair_test.size_a = VDIS_pair_test.size_b = 8;
    VDIS_pair_test.may_be_far = true;
    // The round for -32 leaves the far flag set in this shared record; clearing it keeps the round
    // for -24 from reading the old answer. With stride 8 the two are four and three strides away.
    VDIS_pair_test.found = {};
    const SUM* eight = DE_Make_Constant_Sum(pool, 8);
    // Being far does not make the pair disjoint: the answer stays false and the finding is left in
    // `found`.
    EXPECT_FALSE(VDIS_Disjoint_By_Range(DE_Make_Constant_Sum(pool, distance), eight, eight));
    EXPECT_EQ(VDIS_pair_test.found.VDIS_far_successor, far) << distance;
  }
}

TEST_F(DisambiguationTest, TheOrderInWhichStridedReferencesMeet) {
  struct Case {
    int64_t distance, stride_a, stride_b;
    dep_mem_flag carried;
  };
  // DI_PRED_CARRIED means that the second reference comes to the place in a later iteration. For
  // {8, 16, 8}, 8 + 16i = 8j gives j = 2i + 1, which is always later. For {8, 4, 8}, j = 1 + i/2
  // is later at i = 0, equal at i = 2 and earlier at i = 4, so no direction holds.
  const Case cases[] = {
      {8, 8, 8, DI_PRED_CARRIED},       {-8, 8, 8, DI_SUCC_CARRIED},   {8, -8, -8, DI_SUCC_CARRIED},
      {-8, -8, -8, DI_PRED_CARRIED},    {8, 4, 8, DI_UNKNOWN_CARRIED}, {8, 16, 8, DI_PRED_CARRIED},
      {0, 16, 8, DI_PRED_CARRIED},      {0, -16, -8, DI_PRED_CARRIED}, {0, 8, 16, DI_UNKNOWN_CARRIED},
      {0, -8, -16, DI_UNKNOWN_CARRIED},  // a[k - i] against a[k - 2 * i]: the first meets earlier iterations
      {8, 0, -8, DI_UNKNOWN_CARRIED},    // a fixed place meets iterations on both sides
  };
  pool_record& pool = DERIV_scratch_pool;
  auto constant = [&](int64_t n) { return DE_Make_Constant_Sum(pool, n); };
  for (const Case& c : cases)
    EXPECT_EQ(VDIS_Carried_Direction(constant(c.stride_a), constant(c.stride_b), constant(c.distance), nullptr,
                                     VDIS_STRIDE_UNKNOWN, true),
              c.carried)
        << c.distance << ' ' << c.stride_a << ' ' << c.stride_b;
  EXPECT_EQ(VDIS_Carried_Direction(nullptr, constant(8), constant(8), nullptr, VDIS_STRIDE_UNKNOWN, true),
            DI_UNKNOWN_CARRIED);

  // Strides that are one symbol n, and one that is n times a constant.
  STAT* count = load(named("n", "n"), temp(DTYPE_P64));
  require_def_use_chains();
  const SUM* n = DE_Make_Factor_Sum(pool, DE_Factor_Tdef(count->tdefs[0]));
  const SUM* eight_n = DE_Scale_Sum(pool, 8, n);
  // The distance 8 is known, but its direction follows the sign of n.
  EXPECT_EQ(VDIS_Carried_Direction(n, n, constant(8), nullptr, VDIS_STRIDE_UNKNOWN, true), DI_COND_CARRIED);
  // At distance 0 the places coincide within one iteration, and across all iterations should n be
  // zero.
  EXPECT_EQ(VDIS_Carried_Direction(n, n, constant(0), nullptr, VDIS_STRIDE_UNKNOWN, true), DI_UNKNOWN_CARRIED);
  // The distance is a multiple of n and the stride is 8n, so n cancels: 16n / 8n is 2 and -8n / 8n
  // is -1, for either sign. Only a zero n spoils the division, hence the need for a known sign.
  const std::tuple<int64_t, VDIS_Stride_Sign, dep_mem_flag> scaled[] = {
      {16, VDIS_STRIDE_POSITIVE, DI_PRED_CARRIED},
      {16, VDIS_STRIDE_NEGATIVE, DI_PRED_CARRIED},  // two iterations on, whichever way n goes
      {-8, VDIS_STRIDE_POSITIVE, DI_SUCC_CARRIED},
      {16, VDIS_STRIDE_UNKNOWN, DI_UNKNOWN_CARRIED},  // n may be zero
  };
  for (auto [multiple, sign, carried] : scaled)
    EXPECT_EQ(VDIS_Carried_Direction(constant(8), constant(8), DE_Scale_Sum(pool, multiple, n), eight_n, sign, true),
              carried)
        << multiple;
}

TEST_F(DisambiguationTest, DistancesInStridesOfOneSymbol) {
  const STAT *count = load(named("n", "n"), temp(DTYPE_P64)), *other = load(named("m", "m"), temp(DTYPE_P64));
  require_def_use_chains();
  pool_record& pool = DERIV_scratch_pool;
  auto constant = [&](int64_t c) { return DE_Make_Constant_Sum(pool, c); };
  // c + k * symbol
  auto linear = [&](int64_t c, int64_t k, const STAT* of = nullptr) {
    return DE_Make_Linear_Factor_Sum(pool, c, k, DE_Factor_Tdef((of ? of : count)->tdefs[0]));
  };
  const SUM* two_symbols = DE_Add_Sums(pool, DE_UNLIMITED, linear(0, 8), linear(0, 8, other));
  // The answer is the k for which x = k * y holds in every term: 16 + 16n is twice 8 + 8n, while 8
  // + 16n is no multiple of it.
  const std::tuple<const SUM*, const SUM*, std::optional<int64_t>> cases[] = {
      {nullptr, constant(8), 0},                           // no distance at all
      {constant(24), constant(8), 3},                      //
      {constant(-8), constant(8), -1},                     //
      {constant(20), constant(8), std::nullopt},           // not a whole number of strides
      {constant(8), constant(0), std::nullopt},            // a stride of zero
      {linear(16, 16), linear(8, 8), 2},                   //
      {linear(8, 16), linear(8, 8), std::nullopt},         // the constants are not in the same ratio
      {linear(0, 16), linear(0, 8, other), std::nullopt},  // another symbol
      {linear(0, 8), constant(8), std::nullopt},           // one has a symbol, the other not
      {two_symbols, two_symbols, std::nullopt},            // longer sums are not compared
  };
  for (auto [x, y, k] : cases) EXPECT_EQ(VDIS_Sum_Distance(x, y), k);
  // Null is not symmetric: as the distance it counts as zero, but as the stride it gives no
  // answer.
  EXPECT_EQ(VDIS_Sum_Distance(constant(8), nullptr), std::nullopt);
}

// Subscripts that each meet in some way may still never meet all at once; what one of them rules out stays ruled out.
TEST(DimensionVerdictTest, SubscriptsMeetOnlyAllAtOnce) {
  auto answer = [](dep_mem_flags flags) { return pair_answer{flags}; };
  const dep_mem_flags same_iteration = DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_DEFINITE_CONFLICT | DI_NO_CARRIED,
                      next_iteration =
                          DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_PRED_CARRIED | DI_PRED_USED,
                      earlier_iteration =
                          DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_SUCC_CARRIED | DI_SUCC_USED,
                      fixed = DI_LOOP_CONST_ADRS | DI_POSSIBLE_OVERLAP | DI_DEFINITE_CONFLICT | DI_DEFINITE_CARRIED |
                              DI_PRED_USED;

  dimension_verdict apart;
  EXPECT_FALSE(apart.add(answer(VDIS_NO_DEPENDENCE), false));
  // One subscript needs the same iteration and the other the next one, so no pair of iterations
  // satisfies both, and `add` reports this by returning false.
  dimension_verdict never_together;
  EXPECT_TRUE(never_together.add(answer(same_iteration), false));
  EXPECT_FALSE(never_together.add(answer(next_iteration), false));

  dimension_verdict opposite;
  EXPECT_TRUE(opposite.add(answer(next_iteration), false));
  EXPECT_TRUE(opposite.add(answer(earlier_iteration), true));
  // One subscript allows only later iterations and the other only earlier ones, so nothing is
  // carried and both used bits go. DI_NODEP_SPECIFIED is in neither answer; of the two verdicts
  // checked here, only the one with a `true` argument has it.
  EXPECT_EQ(opposite.verdict(), DI_POSSIBLE_OVERLAP | DI_NODEP_SPECIFIED | DI_NO_CONFLICT | DI_NO_CARRIED);

  dimension_verdict row_of_fixed_column;
  EXPECT_TRUE(row_of_fixed_column.add(answer(fixed), false));
  EXPECT_TRUE(row_of_fixed_column.add(answer(next_iteration), false));
  const dep_mem_flags d = row_of_fixed_column.verdict();
  // The fixed subscript meets in every iteration and restricts nothing, so the moving one decides.
  // The verdict has no address class; the merge takes that from the whole address.
  EXPECT_EQ(d, DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_PRED_CARRIED | DI_PRED_USED);

  // The whole address may know less; the subscripts narrow it and it keeps its class and its own bits.
  const dep_mem_flags unknown = DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_POSSIBLE_CONFLICT | DI_UNKNOWN_CARRIED |
                                DI_UNUSABLE | DI_TRAILING_ADRS;
  // The possible conflict and the unknown direction give way to the firmer answers of the
  // subscripts, and DI_UNUSABLE goes because they lack it.
  EXPECT_EQ(VDIS_Merge_Verdicts(d, unknown),
            DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_PRED_CARRIED | DI_PRED_USED | DI_TRAILING_ADRS);
  // What either side denies stays denied: no conflict comes from the subscripts, no carried
  // dependence from the whole address. The next case gets the same result with the two roles
  // exchanged.
  EXPECT_EQ(VDIS_Merge_Verdicts(d, same_iteration),
            DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_NO_CARRIED | DI_PRED_USED);
  EXPECT_EQ(VDIS_Merge_Verdicts(same_iteration | DI_UNUSABLE, next_iteration),
            DI_INDEXED_ADRS | DI_POSSIBLE_OVERLAP | DI_NO_CONFLICT | DI_NO_CARRIED | DI_PRED_USED);
}

}  // namespace

// The answer word is printed and compared as a number: each flag keeps its bit, and the two whole answers their value.
TEST(DisambiguationAnswerTest, FlagsKeepTheirBits) {
  const std::pair<dep_mem_flag, uint32_t> flags[] = {
      {DI_LOOP_CONST_ADRS, 0x1},
      {DI_INDEXED_ADRS, 0x2},
      {DI_UNKNOWN_ADRS, 0x4},
      {DI_NO_OVERLAP, 0x8},
      {DI_POSSIBLE_OVERLAP, 0x10},
      {DI_NO_CONFLICT, 0x20},
      {DI_DEFINITE_CONFLICT, 0x40},
      {DI_POSSIBLE_CONFLICT, 0x80},
      {DI_NO_CARRIED, 0x100},
      {DI_PRED_CARRIED, 0x200},
      {DI_SUCC_CARRIED, 0x400},
      {DI_COND_CARRIED, 0x800},
      {DI_DEFINITE_CARRIED, 0x1000},
      {DI_UNKNOWN_CARRIED, 0x2000},
      {DI_PRED_USED, 0x4000},
      {DI_SUCC_USED, 0x8000},
      {DI_UNUSABLE, 0x10000},
      {DI_NODEP_SPECIFIED, 0x20000},
      {DI_SAME_INVARIANT_ADRS, 0x40000},
      {DI_SAME_ELEMENT_PAIR, 0x80000},
      {DI_TRAILING_ADRS, 0x100000},
      {DI_TEMP_NAME_PAIR, 0x200000},
  };
  for (auto [flag, bits] : flags) EXPECT_EQ(uint32_t(flag), bits);
  // This is DI_UNUSABLE, DI_NO_CARRIED, DI_NO_CONFLICT, DI_NO_OVERLAP and DI_UNKNOWN_ADRS: 0x10000
  // + 0x100 + 0x20 + 0x8 + 0x4.
  EXPECT_EQ(VDIS_NO_DEPENDENCE.bits, 0x1012Cu);
  // The cautious counterpart keeps DI_UNUSABLE and DI_UNKNOWN_ADRS but leaves overlap, conflict
  // and direction open: 0x10000 + 0x2000 + 0x80 + 0x10 + 0x4.
  EXPECT_EQ(VDIS_ASSUMED_DEPENDENCE.bits, 0x12094u);
}
