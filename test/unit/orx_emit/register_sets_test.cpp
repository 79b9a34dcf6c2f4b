// The register sets from which every choice of a register for a value starts, member by member.

#include <numeric>
#include <vector>

#include "../routine_fixture.h"
#include "codegen/machine/resources.h"
#include "codegen/valuenodes/loc_set.h"
#include "symtab/routine_state.h"

namespace {

class RegisterSets : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    PHASE2_Reset_Routine_State();
    Machine_Model_Select(1, 1);
    DAG_Build_Reserved_Register_Sets();
  }
};

// Global indices: $s 0-63, $v 64-127, $vm 128-143.
// The sets are made once; the frame register of a realigned frame leaves them at each trace start of its routine and
// comes back with the next routine's.
TEST_F(RegisterSets, ReservedRegistersAreLeftOutAndTheStackPointerSetAddsItsOwn) {
  for (const int align : {32, 16}) {
    const scoped_value aligned(GLOB_auto_align, align);
    DAG_Routine_Tables();
    DAG_Trace_Init();
    const LOC_SET& general = DAG_Routine_Registers().dag_general_regs;
    const LOC_SET& stack = DAG_Routine_Registers().dag_stack_pointer_regs;
    for (int index = 0; index < LOC_REGISTER_COUNT; index++) {
      const bool scalar_reserved = index == 0 || (index >= 8 && index <= 17) || (index == 18 && align > 16);
      const bool reserved = scalar_reserved || index == 64 || index == 128 || index == 129;
      EXPECT_EQ(general[index], !reserved) << align << " " << index;
      EXPECT_EQ(stack[index], !reserved || index == 11) << align << " " << index;
    }
  }
}

TEST_F(RegisterSets, AGroupIsAlignedAndWhollyFree) {
  DAG_Routine_Tables();
  const ME* vectors = ME_Bank(REG_BANK_VECTOR);
  LOC_SET set;
  for (int reg : {1, 2, 5, 6, 7}) set.set(64 + reg);
  EXPECT_EQ(LOC_SET_Find_Group(set, vectors, 2), LOC_Make_Register(vectors, 6, 2));
  EXPECT_EQ(LOC_SET_Find_Group(set, vectors, 1), LOC_Make_Register(vectors, 1, 1));
  set.reset(64 + 7);
  EXPECT_EQ(LOC_SET_Find_Group(set, vectors, 2), LOC_NULL);
  EXPECT_FALSE(REG_Location_Free_In_Set(set, LOC_Make_Register(vectors, 6, 2)));
  EXPECT_EQ(LOC_SET_Of_Location(LOC_Make_Register(vectors, 6, 2)).count(), 2u);
}

// The convention's lists come from the banks' tables; a user takes from a copy, and the next copy starts afresh.
TEST_F(RegisterSets, ParameterQueuesAndResultArraysFollowTheConvention) {
  auto registers = [](REG_BANK bank, int first, int count) {
    std::vector<LOC> list;
    for (int reg = first; reg < first + count; reg++) list.push_back(LOC_Make_Register(bank, reg));
    return list;
  };
  auto drain = [](register_queue queue) {
    std::vector<LOC> list;
    while (!queue.empty()) list.push_back(queue.take());
    return list;
  };
  auto listed = [](Span<const LOC> span) { return std::vector<LOC>(span.begin(), span.end()); };
  EXPECT_EQ(drain(DAG_Param_Queue()), registers(REG_BANK_SCALAR, 0, 8));
  EXPECT_EQ(drain(DAG_Param_Queue()), registers(REG_BANK_SCALAR, 0, 8));
  EXPECT_EQ(drain(DAG_Vparam_Queue()), registers(REG_BANK_VECTOR, 0, 4));
  EXPECT_EQ(listed(DAG_Result_Regs()), registers(REG_BANK_SCALAR, 0, 8));
  EXPECT_EQ(listed(DAG_Volatile_Regs()), registers(REG_BANK_SCALAR, 0, 8));
  EXPECT_EQ(listed(DAG_Vector_Result_Regs()), registers(REG_BANK_VECTOR, 0, 2));
}

// A realigned frame keeps %s18 for itself: it is then no preserved register that a value may take, and the preserved
// count drops by one; the next routine that needs no realignment has it back.
TEST_F(RegisterSets, PreservedRegistersFollowTheStackAlignmentOfEachRoutine) {
  const scoped_value preserved_count(GLOB_preserved_integer_regs, 0);
  auto preserved_numbers = [] {
    std::vector<int> numbers;
    for (LOC loc : DAG_Preserved_Registers()) numbers.push_back(LOC_Hardware_Register_Number(loc));
    return numbers;
  };
  std::vector<int> all(16), realigned(15);
  std::iota(all.begin(), all.end(), 18);
  std::iota(realigned.begin(), realigned.end(), 19);
  for (const int align : {16, 32, 32, 16}) {
    const scoped_value aligned(GLOB_auto_align, align);
    DAG_Routine_Tables();
    EXPECT_EQ(preserved_numbers(), align > 16 ? realigned : all) << align;
    EXPECT_EQ(DAG_Preserved_Count(), align > 16 ? 15 : 16) << align;
    EXPECT_TRUE(DAG_Vector_Preserved_Registers().empty());
    EXPECT_FALSE(VN_Current_Routine_Regs()[LOC_gfp.index()]) << align;
    EXPECT_TRUE(VN_Current_Routine_Regs()[LOC_Scalar(5).index()]);
  }
  EXPECT_EQ(GLOB_preserved_integer_regs, 16);
}

}  // namespace
