// What the vectoriser learns of a loop's length and indexes from their derivations, and which definitions of a loop it
// computes again outside it. The loops are built by hand, so that the length, the start and the step are set apart.
#include "../orx_optimize/graph_fixture.h"
#include "analysis/loop_nest.h"
#include "diophantine/diophantine.h"
#include "disamb/deriv.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"
#include "vector_loop.h"

namespace {

class LoopSumsTest : public GraphTest {
 protected:
  // Block 0 sets n and i, block 1 is the loop, closed by a test of i against n.
  void SetUp() override {
    GraphTest::SetUp();
    p2mem_begin_analysis_pools(0, 0, 0);
    make_graph({{1}, {1, 2}, {}});
  }

  QLOOP* analysed_loop(VALUE* length) {
    QLOOP* loop = vector_loop({VALUE_As_Temp(step_->oper->dest())});
    loop->info->loop_length = length;
    loop->info->length_dtype = DTYPE_SI32;
    INDEX_INFO_Push(loop, INDEX_INFO_New(loop, step_));
    DE_Init();
    DERIV_Begin_Tdefs();
    return loop;
  }

  void close_loop(TEMP* index, VALUE* limit) {
    step_ = put(1, OPER_New_Nary({OP_GADD, TC_SI32}, index, {index, step_value_}));
    b[1]->last_stat->oper = OPER_New_Branch({OP_IF_REL, TC_SI32, CMP_LT}, index, limit, 0.5f);
  }

  void TearDown() override {
    DE_Release_Tables();
    VEC_End_Pools();
    invalidate_all_infos();
    GraphTest::TearDown();
  }

  VALUE* step_value_ = number(1, DTYPE_SI32);
  STAT* step_ = nullptr;
};

// n = 100 before the loop and i < n closing it: the length is 100, a 64-bit constant of the length's kind. The index
// that starts at 0 starts at the constant 0 of its type.
TEST_F(LoopSumsTest, AConstantLimitOfTheClosingTestIsTheLength) {
  TEMP *n = temp(DTYPE_SI32), *i = temp(DTYPE_SI32);
  put(0, OPER_New_Assign(n, number(100, DTYPE_SI32)));
  put(0, OPER_New_Assign(i, number(0, DTYPE_SI32)));
  close_loop(i, n);
  QLOOP* analysed = analysed_loop(n);
  QLOOP_INFO* info = analysed->info;
  DERIV_Compute_Loop_Sums();

  ASSERT_NE(info->length_sum, nullptr);
  EXPECT_TRUE(info->length_sum->is_constant());
  EXPECT_EQ(info->length_sum->constant(), 100);
  EXPECT_TRUE(CONST_Is_Int(info->loop_length, 100));
  EXPECT_EQ(info->loop_length->dtype, DTYPE_SI64);
  const INDEX_INFO* index = *info->index_infos.begin();
  EXPECT_TRUE(index->Index_Temp->vec_index);
  EXPECT_EQ(VEC_Index_Info_Of(analysed, index->Index_Temp), index);
  EXPECT_EQ(VEC_Index_Info_Of(analysed, n), nullptr);
  EXPECT_TRUE(index->Init_de->is_constant());
  EXPECT_EQ(index->Init, CONST_Int(DTYPE_SI32, 0));
  EXPECT_TRUE(index->Incr_de->is_constant());
  EXPECT_EQ(index->Incr_de->constant(), 1);
}

// A limit of 0 is the form of the length, but the loop runs its first iteration before the test: the length stays the
// temp, so that nothing takes it for a loop that runs no iteration.
TEST_F(LoopSumsTest, ALimitThatIsNotPositiveKeepsItsTemp) {
  TEMP *n = temp(DTYPE_SI32), *i = temp(DTYPE_SI32);
  put(0, OPER_New_Assign(n, number(0, DTYPE_SI32)));
  put(0, OPER_New_Assign(i, number(0, DTYPE_SI32)));
  close_loop(i, n);
  QLOOP_INFO* info = analysed_loop(n)->info;
  DERIV_Compute_Loop_Sums();

  ASSERT_NE(info->length_sum, nullptr);
  EXPECT_TRUE(info->length_sum->is_constant());
  EXPECT_EQ(info->length_sum->constant(), 0);
  EXPECT_EQ(info->loop_length, n);
}

// A limit computed from a parameter keeps the length a temp, with its own definition as its form; so does an
// index that starts from one. A 32-bit step of 0xffffffff steps back.
TEST_F(LoopSumsTest, ALimitFromOutsideKeepsItsTemp) {
  TEMP *n = temp(DTYPE_SI32), *i = temp(DTYPE_SI32), *start = temp(DTYPE_SI32);
  TEMP* p = temp(DTYPE_SI32);
  put(0, OPER_New_Binary({OP_DIV, TC_SI32}, n, p, number(3, DTYPE_SI32)));
  put(0, OPER_New_Binary({OP_DIV, TC_SI32}, start, p, number(5, DTYPE_SI32)));
  put(0, OPER_New_Assign(i, start));
  step_value_ = CONST_Int(DTYPE_I32, 0xffffffff);
  close_loop(i, n);
  QLOOP_INFO* info = analysed_loop(n)->info;
  DERIV_Compute_Loop_Sums();

  EXPECT_EQ(info->loop_length, n);
  ASSERT_NE(info->length_sum, nullptr);
  ASSERT_EQ(info->length_sum->variable_pairs().size(), 1u);
  EXPECT_EQ(info->length_sum->variable_pairs()[0].term->factors[0]->kind, DE_TDEF);
  const INDEX_INFO* index = *info->index_infos.begin();
  EXPECT_EQ(index->Init, start);
  ASSERT_EQ(index->Init_de->variable_pairs().size(), 1u);
  EXPECT_EQ(index->Init_de->variable_pairs()[0].term->factors[0]->kind, DE_TDEF);
  EXPECT_EQ(index->Incr_de->constant(), -1);
}

// Outside the loop only address arithmetic is computed again; each other operation is an internal error.
TEST_F(LoopSumsTest, OnlyAddressArithmeticIsComputedAgain) {
  TEMP* i = temp(DTYPE_SI32);
  put(0, OPER_New_Assign(i, number(0, DTYPE_SI32)));
  TEMP *x = temp(DTYPE_SI64), *y = temp(DTYPE_F64);
  put(0, OPER_New_Assign(x, number(3))), put(0, OPER_New_Assign(y, CONST_Float(DTYPE_F64, 2)));
  struct row {
    OPER* op;
    const char* error;
  };
  const row rows[] = {
      {OPER_New_Unary({OP_NEG, TC_F64}, temp(DTYPE_F64), y), "Unexpected F32/F64 arith op part in NEG"},
      {OPER_New_Nary({OP_GADD, TC_F64}, temp(DTYPE_F64), {y, y}), "Unexpected F32/F64 arith op part in GADD"},
      {OPER_New_Binary(operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_LSZ), temp(), x, number(1)),
       "Illegal shft op part in SHIFT"},
      {OPER_New_Binary(operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_ASHR), temp(), x, number(1)), ""},
      {OPER_New_Binary(operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_LSL), temp(), x, x), ""},
      {OPER_New_Conversion({OP_CONV, TC_F64}, temp(), y), ""},
      {OPER_New_Binary({OP_DIV, TC_SI64}, temp(), x, number(3)), ""},
  };
  std::vector<STAT*> stats;
  for (const row& r : rows) stats.push_back(put(1, r.op));
  close_loop(i, number(10, DTYPE_SI32));
  QLOOP* loop = analysed_loop(number(10, DTYPE_SI32));
  for (size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(k);
    EXPECT_DEATH(DERIV_Rematerialize_Def(new_bblock(), stats[k]->tdefs[0], loop), rows[k].error);
  }
}

}  // namespace
