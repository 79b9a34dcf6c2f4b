// The rules for descriptors and for made-up variables, which no C program reaches.
#include "../routine_fixture.h"
#include "disamb/deriv.h"
#include "p2vec/analysis/vec_disamb.h"
#include "tdu/tdu.h"

namespace {

class DisambiguationTest : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    p2mem_begin_analysis_pools(0, 0, 0);
    BBLOCK_Add_Entry(block = new_bblock());
    p2mem_begin_vector_pools();
    DE_Init();
  }

  void TearDown() override {
    invalidate_all_infos();
    DE_Release_Tables();
    p2mem_end_vector_pools();
    p2mem_end_analysis_pools();
    RoutineTest::TearDown();
  }

  STAT* load(VAR* var, VALUE* base, DTYPE dtype = DTYPE_SI64, int64_t subscript = 0) {
    OPER* op = OPER_New_Load({OP_ALD, dtype_value_kind(dtype)}, temp(dtype),
                             memory_address(var, base, number(0)).displaced(number(0)));
    return append(block, OPER_Set_Subscripts(op, {number(8)}, {number(subscript)}));
  }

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
  STAT* loads[] = {load(multipliers, base, DTYPE_SI64, 0), load(multipliers, base, DTYPE_SI64, 1),
                   load(named("k", "k"), base)};
  require_def_use_chains();
  pool_record& pool = DERIV_scratch_pool;
  auto value_of = [&](const STAT* stat) { return DE_Make_Factor_Sum(pool, DE_Factor_Tdef(stat->tdefs[0])); };
  const SUM *along = value_of(loads[0]), *across = value_of(loads[1]), *k = value_of(loads[2]);
  const SUM* k_across = DE_Multiply_Sums(pool, DE_UNLIMITED, k, across);

  EXPECT_EQ(VDIS_Descriptor_Test(across, along), DESCRIPTOR_NEVER_MEET);
  EXPECT_EQ(VDIS_Descriptor_Test(k_across, along), DESCRIPTOR_NOT_CARRIED);
  EXPECT_EQ(VDIS_Descriptor_Test(DE_Add_Sums(pool, DE_UNLIMITED, across, k_across), along), DESCRIPTOR_NOT_CARRIED);
  EXPECT_EQ(VDIS_Descriptor_Test(DE_Multiply_Sums(pool, DE_UNLIMITED, k, along), along), DESCRIPTOR_NO_ANSWER);
  EXPECT_EQ(VDIS_Descriptor_Test(k, along), DESCRIPTOR_NO_ANSWER);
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

  EXPECT_FALSE(VDIS_Name_Rules(p, q).independent);
  P2OPT_dis_named_alias = false;
  EXPECT_TRUE(VDIS_Name_Rules(p, q).independent);
  EXPECT_TRUE(VDIS_Name_Rules(p, plain).independent);
  EXPECT_FALSE(VDIS_Name_Rules(p, p_again).independent);
  EXPECT_FALSE(VDIS_Name_Rules(p, reserved).independent);
}

TEST_F(DisambiguationTest, ATemporaryMayStandInAnyVariablesPlace) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"U.12.f.__pTmp1.x", "U.3.f.__pTmp22$4.x", true},
      {"U.12.f.__pTmp1.x", "f.row.x", true},
      {"f.__pTmp1.x", "f.__pTmp2.y", false},
      {"f.__pTmp1.x", "g.row.x", false},
      {"f.my__pTmp1.x", "f.my__pTmp1.x", false},
      {"f.row.x", "f.row.x", false},
  };
  for (auto [a, b, match] : cases) {
    EXPECT_EQ(VDIS_Temporary_Names_Match(named(a, a), named(b, b)), match) << a << ' ' << b;
    EXPECT_EQ(VDIS_Temporary_Names_Match(named(b, b), named(a, a)), match) << b << ' ' << a;
  }
}

}  // namespace
