#include <gtest/gtest.h>

#include <vector>

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/emit.h"
#include "intrin/intrin.h"
#include "oper/oper.h"
#include "symbols_fixture.h"
#include "symtab/rdecl.h"

namespace {

using namespace kit;

class Initializers : public SymbolTest {
 protected:
  static a_constant* number(int64_t value) { return builder::integer(integer(), value)->constant; }
  // A local array of five ints with the initialiser {1, 2}, generated in a new routine.
  void initialise_five() {
    a_type* five = builder::array_type(integer(), 5);
    a_routine* f = builder::routine("f", builder::routine_type(integer(), {}));
    a_variable* a = builder::variable(f->assoc_scope, "a", five, sc_auto);
    a->is_local_to_function = true;
    a->init_kind = initk_dynamic;
    a->dynamic_init = il_new<a_dynamic_init>();
    a->dynamic_init->kind = dik_constant;
    a->dynamic_init->constant = aggregate(five, {number(1), number(2)});
    SYM_Begin_Routine(f);
    IL1_Begin_Flow_Graph();
    IL1_Gen_Initializer(a, a->dynamic_init->constant);
  }
  static std::vector<const OPER*> of_group(operation_group group) {
    std::vector<const OPER*> found;
    for (const STAT* stat : IL1_Current_Bblock()->stats())
      if (stat->oper->is(group)) found.push_back(stat->oper);
    return found;
  }
};

TEST_F(Initializers, OneBlockCopyFromTheReadOnlyInitialValue) {
  initialise_five();
  const std::vector<const OPER*> calls = of_group(OP_CALL);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(INTRIN_Kind(calls[0]->routine()), BFK_memcpy);
  EXPECT_TRUE(CONST_Is_Int(calls[0]->arguments()[2], 20));
  EXPECT_TRUE(of_group(OP_STSTORE).empty());
}

TEST_F(Initializers, MemberByMemberZerosWhatTheInitialiserLeavesOut) {
  P1OPT_init_aggregate_constant_by_each_member = true;
  initialise_five();
  std::vector<int64_t> stored;
  for (const OPER* store : of_group(OP_STSTORE)) stored.push_back(CONST_Int_Value(store->src1()));
  EXPECT_EQ(stored, (std::vector<int64_t>{1, 2, 0, 0, 0}));
  EXPECT_TRUE(of_group(OP_CALL).empty());
}

}  // namespace
