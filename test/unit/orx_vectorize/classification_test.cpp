// No C program brings an operation without a vector template to the vectoriser, so the loop is built by hand.
#include <set>

#include "../orx_optimize/graph_fixture.h"
#include "analysis/loop_nest.h"
#include "diophantine/diophantine.h"
#include "il1/temps.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/generate/ilg_access.h"
#include "p2vec/records/pools.h"
#include "p2vec/records/queries.h"
#include "tdu/tdu.h"
#include "vector_loop.h"

namespace {

class ClassificationTest : public GraphTest {
 protected:
  // constant + 1 x the temp.
  static void expect_constant_plus_temp(const SUM* sum, int64_t constant, const TEMP* temp) {
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->constant(), constant);
    ASSERT_EQ(sum->variable_pairs().size(), 1u);
    const SUM_PAIR& pair = sum->variable_pairs()[0];
    EXPECT_EQ(pair.coefficient, 1);
    ASSERT_EQ(pair.term->factors.size(), 1u);
    EXPECT_EQ(pair.term->factors[0]->kind, DE_TEMP);
    EXPECT_EQ(pair.term->factors[0]->temp, temp);
  }

  // Block 1 is the loop, entered from block 0.
  void start_loop() {
    p2mem_begin_analysis_pools(0, 0, 0);
    make_graph({{1}, {1, 2}, {}});
  }

  static void end_loop() {
    DE_Release_Tables();
    VEC_End_Pools();
    invalidate_all_infos();
  }
};

TEST_F(ClassificationTest, AGroupWithoutATemplateIsUnsupported) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {1, 2}, {}});
  VALUE* x = temp(DTYPE_SI64);
  const STAT* negation = put(1, OPER_New_Unary({OP_NEG, TC_SI64}, temp(DTYPE_SI64), x));
  const STAT* reversal = put(1, OPER_New_Unary(OP_BRV, temp(DTYPE_SI64), x));
  // The manager keeps the records themselves, so the loop goes over them and not over copies.
  for (const phase_info* info :
       {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  require_def_use_chains();

  VEC_Begin_Pools();
  QLOOP_first->info = QLOOP_INFO_New(QLOOP_first, LoopStatements());
  VEC_Create_Loop_Vstats(QLOOP_first);
  EXPECT_FALSE(negation->vstat->unsupported);
  EXPECT_TRUE(reversal->vstat->unsupported);
  VEC_End_Pools();
  invalidate_all_infos();
}

// t = (a + b) * 8 in the loop, from a and b set before it: seen from outside the loop, the sum and then the product
// are computed again at the end of the block named, and the product's copy is the answer. What the loop does not
// define is its own value.
TEST_F(ClassificationTest, AValueOfTheLoopIsComputedAgainOutsideIt) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {1, 2}, {}});
  TEMP *a = temp(DTYPE_SI64), *b = temp(DTYPE_SI64), *sum = temp(DTYPE_SI64), *t = temp(DTYPE_SI64);
  TEMP* next = temp(DTYPE_SI64);
  put(0, OPER_New_Assign(a, number(3))), put(0, OPER_New_Assign(b, number(4)));
  const STAT* adding = put(1, OPER_New_Nary({OP_GADD, TC_SI64}, sum, {a, b}));
  put(1, OPER_New_Nary({OP_GIMUL, TC_SI64}, t, {sum, number(8)}));
  const STAT* reader = put(1, OPER_New_Nary({OP_GADD, TC_SI64}, next, {t, number(1)}));
  QLOOP* loop = vector_loop({sum, t, next});
  BBLOCK* outside = new_bblock();
  EXPECT_EQ(DERIV_Lookup_Reaching_Value(outside, adding->tuses[0], loop), a);
  EXPECT_EQ(outside->first_stat, nullptr);

  const VALUE* answer = DERIV_Lookup_Reaching_Value(outside, reader->tuses[0], loop);
  ASSERT_NE(outside->first_stat, nullptr);
  const OPER *first = outside->first_stat->oper, *second = outside->last_stat->oper;
  EXPECT_TRUE(first->is(OP_GADD));
  EXPECT_EQ(first->operands()[0], a);
  EXPECT_EQ(first->operands()[1], b);
  EXPECT_TRUE(second->is(OP_GIMUL));
  EXPECT_EQ(second->operands()[0], first->dest());
  EXPECT_EQ(second->dest(), answer);
  EXPECT_NE(answer, t);
  VEC_End_Pools();
  invalidate_all_infos();
}

// t = a + b in doubles and i = (SI64) t in the loop, from a and b set before it, and i read there. Address arithmetic
// is in word integers, so a floating sum is reached only below a conversion that changes the value, which has no
// form and is not computed again outside the loop; the sum's form asked for directly is an internal error.
TEST_F(ClassificationTest, ASumInDoublesHasNoFormAndIsNotComputedAgain) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {1, 2}, {}});
  TEMP *a = temp(DTYPE_F64), *b = temp(DTYPE_F64), *t = temp(DTYPE_F64), *index = temp(DTYPE_SI64);
  put(0, OPER_New_Assign(a, CONST_Float(DTYPE_F64, 3.5)));
  put(0, OPER_New_Assign(b, CONST_Float(DTYPE_F64, 4)));
  const STAT* sum = put(1, OPER_New_Nary({OP_GADD, TC_F64}, t, {a, b}));
  const STAT* conversion = put(1, OPER_New_Conversion({OP_CONV, TC_F64}, index, t));
  const STAT* reader = put(1, OPER_New_Nary({OP_GADD, TC_SI64}, temp(DTYPE_SI64), {index, number(1)}));
  QLOOP* loop = vector_loop({t, index});
  DE_Init();
  {
    const ScratchSums scratch;
    EXPECT_EQ(DERIV_Compute_Arith(reader->tuses[0], loop), nullptr);
  }
  EXPECT_DEATH(DERIV_Lookup_Reaching_Value(new_bblock(), reader->tuses[0], loop), "");
  EXPECT_DEATH(DERIV_Compute_Arith(conversion->tuses[0], loop), "Unexpected F64 arith op part in GADD");
  EXPECT_DEATH(DERIV_Rematerialize_Def(new_bblock(), sum->tdefs[0], loop), "Unexpected F32/F64 arith op part in GADD");
  end_loop();
}

// t = x + 4 in the loop, x set before it: the form of t is 4 + x, with x a symbol of its own. When the loop also sets x
// again, its value there is not the one from before the loop, and t has no form.
TEST_F(ClassificationTest, AValueOfTheLoopIsFormedOverWhatItDoesNotSet) {
  for (const bool loop_sets_x : {false, true}) {
    SCOPED_TRACE(loop_sets_x);
    start_loop();
    TEMP *x = temp(DTYPE_SI64), *t = temp(DTYPE_SI64);
    put(0, OPER_New_Assign(x, number(3)));
    put(1, OPER_New_Nary({OP_GADD, TC_SI64}, t, {x, number(4)}));
    const STAT* reader = put(1, OPER_New_Nary({OP_GADD, TC_SI64}, temp(DTYPE_SI64), {t, number(1)}));
    if (loop_sets_x) put(1, OPER_New_Nary({OP_GADD, TC_SI64}, x, {x, number(1)}));
    QLOOP* loop = vector_loop({t, x});
    DE_Init();
    const SUM* sum = DERIV_Compute_Arith(reader->tuses[0], loop);
    if (loop_sets_x)
      EXPECT_EQ(sum, nullptr);
    else
      expect_constant_plus_temp(sum, 4, x);
    end_loop();
  }
}

// A fence at the top of the loop stands for the value that the temp enters an iteration with: an induction index is a
// symbol of its own there, a temp of another class has no form.
TEST_F(ClassificationTest, AFencedTempHasAFormOnlyAsAnInductionIndex) {
  for (const VTEMP_CLASS kind : {VTEMP_INDUCTION, VTEMP_VECTOR}) {
    SCOPED_TRACE(kind);
    start_loop();
    TEMP* i = temp(DTYPE_SI64);
    put(0, OPER_New_Assign(i, number(0)));
    put(1, OPER_New_Nullary(OP_DERIV_FENCE, i));
    const STAT* reader = put(1, OPER_New_Assign(temp(DTYPE_SI64), i));
    put(1, OPER_New_Nary({OP_GADD, TC_SI64}, i, {i, number(1)}));
    QLOOP* loop = vector_loop({i});
    VTEMP_Info_For(loop, i)->vtemp_class = kind;
    DE_Init();
    const SUM* sum = DERIV_Compute_Arith(reader->tuses[0], loop);
    if (kind != VTEMP_INDUCTION)
      EXPECT_EQ(sum, nullptr);
    else
      expect_constant_plus_temp(sum, 0, i);
    end_loop();
  }
}

// The names are those of the listings and dumps, value by value; past the last they print as unknown.
TEST(VectorStatementTypes, PrintTheirNamesByValue) {
  const char* const names[] = {
      "VS_NORMAL",         "VS_NOP",         "VS_CALL",       "VS_TCALL",       "VS_ARG_LD",     "VS_ARG_ST",
      "VS_READ",           "VS_WRITE",       "VS_MACRO_LD",   "VS_MACRO",       "VS_SUM",        "VS_PROD",
      "VS_BITOP_MAC",      "VS_IT_LD",       "VS_IT_PARA",    "VS_IT_A",        "VS_IT_M",       "VS_IT_AM",
      "VS_IT_MA",          "VS_MAXMIN",      "VS_MAXMIN_LOC", "VS_MAXMIN_INIT", "VS_MAXMIN_VAL", "VS_MAXMIN_INDEX",
      "VS_MAXMIN_ABS_VAL", "VS_MAXMIN_PARA", "VS_MAXMIN_F",   "VS_MAXMIN_COMB", "VS_EXIT",       "VS_INDEX",
      "VS_CINDEX"};
  for (int type = 0; type < int(std::size(names)); ++type) EXPECT_STREQ(VS_TYPE_Name(VS_TYPE(type)), names[type]);
  EXPECT_STREQ(VS_TYPE_Name(VS_TYPE(std::size(names))), "UNKNOWN");
}

}  // namespace

namespace {

// One statement of the loop and what the list makes of it.
struct classified_row {
  const char* what;
  OPER* (*make)(TEMP* wide, TEMP* narrow, TEMP* single);
  bool unsupported;
};

// Arithmetic, comparisons and conversions need vector types and operands of 32 or 64 bits; the splitting and joining
// of halves has no vector form at all; a reciprocal is of floating values only.
const classified_row classified_rows[] = {
    {"NEG SI64", [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Unary({OP_NEG, TC_SI64}, IL_New_Temp(DTYPE_SI64), w); },
     false},
    {"NEG of 16 bits",
     [](TEMP*, TEMP* n, TEMP*) { return OPER_New_Unary({OP_NEG, TC_SI32}, IL_New_Temp(DTYPE_SI32), n); }, true},
    {"FABS F32", [](TEMP*, TEMP*, TEMP* s) { return OPER_New_Unary({OP_FABS, TC_F32}, IL_New_Temp(DTYPE_F32), s); },
     false},
    {"GADD of 16 bits",
     [](TEMP* w, TEMP* n, TEMP*) { return OPER_New_Nary({OP_GADD, TC_SI32}, IL_New_Temp(DTYPE_SI32), {w, n}); },
     true},
    {"ASSIGN SI64", [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Assign(IL_New_Temp(DTYPE_SI64), w); }, false},
    {"ASSIGN of 16 bits", [](TEMP*, TEMP* n, TEMP*) { return OPER_New_Assign(IL_New_Temp(DTYPE_SI16), n); }, true},
    // Wider values and complex pairs have no element of their own either.
    {"ASSIGN of 128 bits",
     [](TEMP*, TEMP*, TEMP*) { return OPER_New_Assign(IL_New_Temp(DTYPE_F128), IL_New_Temp(DTYPE_F128)); }, true},
    {"ASSIGN of a complex pair",
     [](TEMP*, TEMP*, TEMP*) { return OPER_New_Assign(IL_New_Temp(DTYPE_C64), IL_New_Temp(DTYPE_C64)); }, true},
    {"CONV SI32 of SI64",
     [](TEMP* w, TEMP*, TEMP*) {
       return OPER_New_Conversion(operation_word(OP_CONV, TC_SI64), IL_New_Temp(DTYPE_SI32), w);
     },
     false},
    {"CONV SI64 of 16 bits",
     [](TEMP*, TEMP* n, TEMP*) {
       return OPER_New_Conversion(operation_word(OP_CONV, TC_SI16), IL_New_Temp(DTYPE_SI64), n);
     },
     true},
    {"FIX F64 to 16 bits",
     [](TEMP*, TEMP*, TEMP* s) {
       return OPER_New_Conversion(operation_word(OP_FIX, TC_F32), IL_New_Temp(DTYPE_SI16), s);
     },
     true},
    {"RECIP F32", [](TEMP*, TEMP*, TEMP* s) { return OPER_New_Unary({OP_RECIP, TC_F32}, IL_New_Temp(DTYPE_F32), s); },
     false},
    {"RECIP SI64",
     [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Unary({OP_RECIP, TC_SI64}, IL_New_Temp(DTYPE_SI64), w); }, true},
    {"GETHI", [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Unary(OP_GETHI, IL_New_Temp(DTYPE_SI32), w); }, true},
    {"GETLO", [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Unary(OP_GETLO, IL_New_Temp(DTYPE_SI32), w); }, true},
    {"COMB", [](TEMP* w, TEMP*, TEMP*) { return OPER_New_Binary(OP_COMB, IL_New_Temp(DTYPE_I128), w, w); }, true},
};

}  // namespace

TEST_F(ClassificationTest, StatementsAreClassifiedByTheirGroupAndTypes) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {1, 2}, {}});
  TEMP *wide = temp(DTYPE_SI64), *narrow = temp(DTYPE_SI16), *single = temp(DTYPE_F32);
  std::vector<const STAT*> stats;
  for (const classified_row& row : classified_rows) stats.push_back(put(1, row.make(wide, narrow, single)));
  QLOOP* loop = vector_loop({});
  VEC_Create_Loop_Vstats(loop);
  for (size_t i = 0; i < stats.size(); ++i) {
    SCOPED_TRACE(classified_rows[i].what);
    EXPECT_EQ(stats[i]->vstat->vs_type, VS_NORMAL);
    EXPECT_EQ(stats[i]->vstat->unsupported, classified_rows[i].unsupported);
  }
  // The list holds the loop's statements in order, numbered from 0 both before and after the exchange.
  int isn = 0;
  for (const VSTAT* vstat : loop->info->vstats()) {
    EXPECT_EQ(vstat->isn, isn);
    EXPECT_EQ(vstat->before_isn, isn++);
  }
  EXPECT_EQ(isn, int(stats.size()) + 1);
  EXPECT_TRUE(loop->info->first_vstat->loop_first);
  EXPECT_TRUE(loop->info->last_vstat->loop_last);
  VEC_End_Pools();
  invalidate_all_infos();
}

// The groups that need no code are exactly those that the property table marks as such, and nothing else.
TEST(VectorStatementTypes, TheNoOperationKindsAreThePseudoGroups) {
  const std::set<operation_group> no_ops = {OP_NOP,         OP_LOOP_BEGIN,  OP_QLOOP_ENTRANCE, OP_QLOOP_BACK_EDGE,
                                            OP_QLOOP_EXIT,  OP_DERIV_FENCE, OP_DERIV_ASSIGN,   OP_ASSERT_EQT,
                                            OP_ASSERT_REL, OP_ASSERT_EQT_MOD};
  for (int group = 0; group < operation_group_count; ++group)
    EXPECT_EQ((OPER_property_flags(operation_group(group)) & OPER_PROP_PSEUDO) != 0,
              no_ops.count(operation_group(group)) == 1)
        << operation_group_names[group];
}

// Subscript arithmetic that only derivations read needs no code, however long its chain; a value that a fence hands on,
// or that other arithmetic reads, is still computed.
TEST_F(ClassificationTest, ArithmeticThatOnlyDerivationsReadNeedsNoCode) {
  start_loop();
  TEMP* x = temp(DTYPE_SI64);
  copy(0, x, number(5));
  auto add = [&](TEMP* dest, VALUE* value, int64_t n) {
    return put(1, OPER_New_Nary({OP_GADD, TC_SI64}, dest, {value, number(n)}));
  };
  TEMP *alone = temp(DTYPE_SI64), *shared = temp(DTYPE_SI64), *reader = temp(DTYPE_SI64);
  TEMP *fenced = temp(DTYPE_SI64), *after_fence = temp(DTYPE_SI64), *first = temp(DTYPE_SI64);
  TEMP *second = temp(DTYPE_SI64), *described[4] = {temp(DTYPE_SI64), temp(DTYPE_SI64), temp(DTYPE_SI64),
                                                     temp(DTYPE_SI64)};
  const STAT* only_described = add(alone, x, 1);
  put(1, OPER_New_Unary(OP_DERIV_ASSIGN, described[0], alone));
  const STAT* also_read = add(shared, x, 2);
  put(1, OPER_New_Unary(OP_DERIV_ASSIGN, described[1], shared));
  add(reader, shared, 3);
  const STAT* handed_on = add(fenced, x, 4);
  put(1, OPER_New_Unary(OP_DERIV_ASSIGN, described[2], fenced));
  put(1, OPER_New_Nullary(OP_DERIV_FENCE, fenced));
  add(after_fence, fenced, 5);
  const STAT* start_of_chain = add(first, x, 6);
  const STAT* end_of_chain = add(second, first, 7);
  put(1, OPER_New_Unary(OP_DERIV_ASSIGN, described[3], second));
  QLOOP* loop = vector_loop({alone, shared, reader, fenced, after_fence, first, second, described[0], described[1],
                             described[2], described[3]});
  VEC_Create_Loop_Vstats(loop);
  EXPECT_EQ(only_described->vstat->vs_type, VS_NOP);
  EXPECT_EQ(also_read->vstat->vs_type, VS_NORMAL);
  EXPECT_EQ(handed_on->vstat->vs_type, VS_NORMAL);
  EXPECT_EQ(end_of_chain->vstat->vs_type, VS_NOP);
  EXPECT_EQ(start_of_chain->vstat->vs_type, VS_NOP);
  end_loop();
}

// Two ways back to the header: the list still holds every statement of the loop, in block order, and the last record
// is that of the block that ends the loop.
TEST_F(ClassificationTest, ALoopWithTwoBackEdgesIsListedWhole) {
  p2mem_begin_analysis_pools(0, 0, 0);
  make_graph({{1}, {3, 2}, {1, 4}, {1}, {}});
  std::vector<const STAT*> stats;
  for (int block : {1, 2, 3}) stats.push_back(copy(block, temp(DTYPE_SI64), number(block)));
  QLOOP* loop = vector_loop({});
  ASSERT_EQ(BITSET_Count(loop->back_edges), 2);
  // The first of the two by number comes first in the order too, so that the loop goes on past it.
  ASSERT_LT(BBLOCK_Set_First(loop->back_edges)->dfo_number, b[3]->dfo_number);
  VEC_Create_Loop_Vstats(loop);
  std::vector<const STAT*> listed;
  for (const VSTAT* vstat : loop->info->vstats()) listed.push_back(vstat->stat);
  for (const STAT* stat : stats) {
    ASSERT_NE(stat->vstat, nullptr);
    EXPECT_EQ(stat->vstat->stat, stat);
    EXPECT_EQ(std::count(listed.begin(), listed.end(), stat), 1);
  }
  for (size_t i = 1; i < listed.size(); ++i) EXPECT_LE(listed[i - 1]->bblock->dfo_number, listed[i]->bblock->dfo_number);
  EXPECT_TRUE(loop->info->last_vstat->loop_last);
  EXPECT_EQ(loop->info->last_vstat->next, nullptr);
  end_loop();
}
