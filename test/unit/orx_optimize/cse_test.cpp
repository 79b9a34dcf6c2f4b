// Common-subexpression elimination on shapes that C does not readily give it.

#include "p2cse/cse.h"

#include <cmath>
#include <deque>
#include <sstream>
#include <tuple>

#include "const/temp_set.h"
#include "graph_fixture.h"
#include "intrin/intrin.h"
#include "optimize_phases.h"
#include "p2cse/graph.h"
#include "source_info/position.h"
#include "symtab/internal_variables.h"

namespace {

class CseTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    CSE_run = {};
    P2OPT_associative_transformation = P2OPT_reciprocal_math = true;
  }

  // The temp of that name; a capital makes it a vector.
  VALUE* t(const char* name, DTYPE dtype = DTYPE_SI64) {
    for (TEMP* known : temp_table)
      if (!strcmp(known->name, name)) return known;
    TEMP* made = temp(dtype, name);
    made->vector_reg = isupper(name[0]);
    return made;
  }
  VALUE* f(const char* name) { return t(name, DTYPE_F64); }

  void nary(int block, operation_word word, VALUE* dest, Span<VALUE* const> terms, Span<const int32_t> signs = {},
            vector_lanes lanes = {}) {
    put(block, OPER_New_Nary(word, dest, terms, signs, lanes));
  }
  void sum(int block, VALUE* dest, Span<VALUE* const> terms, Span<const int32_t> signs = {}) {
    nary(block, {OP_GADD, VALUE_Type_Code(dest)}, dest, terms, signs);
  }
  void divide(VALUE* dest, VALUE* a, VALUE* by) { nary(0, {OP_GFMUL, TC_F64}, dest, {a, by}, {0, 1}); }
  void vector_sum(VALUE* dest, VALUE* x, VALUE* y, vector_lanes lanes, int block = 0) {
    nary(block, {OP_VGADD, TC_SI64}, dest, {x, y}, {}, lanes);
  }

  // The phase has released the tables' pools, so the first block is built again into tables of its own.
  void build_again(cse_scratch& scratch) {
    CSE_Nodes_Init();
    CSE_Names_New_Level();
    CSE_EXPR_Init();
    CSE_PACK_Init();
    CSE_block.start(b[0]);
    CSE_Build_Block(b[0], scratch);
  }

  // Tables of their own for a block of nothing, into which a test puts its nodes by hand.
  void start_empty_block(cse_scratch& scratch) {
    make_graph({{}});
    after({});
    build_again(scratch);
    CSE_block.start(b[0]);
  }

  // The first block after the phase, when the last one returns these. Made-up names are shortened to "new".
  std::string after(Span<VALUE* const> returned) {
    append(b.back(), OPER_New_Return(OP_LRET, returned));
    run_phase(PHASE_CSE_Eliminate_Common_Subexpressions);
    for (TEMP* temp : temp_table)
      if (strchr(temp->name, '?')) temp->name = "new";
    return listing(b[0]);
  }
};

TEST_F(CseTest, ReadersOfAnOldValueComeFirstOrGetACopy) {
  make_graph({{1, 1}, {}});
  b[0]->last_stat->oper->src1() = t("a");
  copy(0, t("k"), t("x"));
  copy(0, t("x"), t("y"));
  copy(0, t("y"), t("k"));
  copy(0, t("k"), t("a"));
  copy(0, t("a"), number(1));
  sum(0, t("u"), {t("k"), t("n")});
  b[0]->last_stat->oper->src1() = t("k");
  EXPECT_EQ(after({t("x"), t("y"), t("a"), t("u")}),
            "new=ASSIGN(y) y=ASSIGN(x) x=ASSIGN(new) new=ASSIGN(a) u=GADD(a,n) a=ASSIGN(1) IF_EQT(new,1)");
}

// A copy stands where its value was made: the copy of an entry value where that was last copied (the line of `k = a`,
// not that of `a = 1`), and the copy into a further name of a sum where the sum was computed.
TEST_F(CseTest, ACopyHasThePlaceOfItsValue) {
  make_graph({{1, 1}, {}});
  copy(0, t("k"), t("a"))->oper->position = POSITION_Create(1, 2, "t.c");
  copy(0, t("a"), number(1))->oper->position = POSITION_Create(1, 3, "t.c");
  put(0, OPER_New_Nary({OP_GADD, TC_SI64}, t("x"), {t("c"), t("d")}, {}))->oper->position =
      POSITION_Create(1, 4, "t.c");
  copy(0, t("y"), t("x"))->oper->position = POSITION_Create(1, 5, "t.c");
  b[0]->last_stat->oper->src1() = t("k");
  EXPECT_EQ(after({t("a"), t("k"), t("x"), t("y")}),
            "k=ASSIGN(a) new=ASSIGN(a) a=ASSIGN(1) x=GADD(c,d) y=ASSIGN(x) IF_EQT(new,1)");
  std::vector<uint32_t> lines;
  for (const STAT* stat : b[0]->stats()) lines.push_back(POSITION_Get_Line(stat->oper->position));
  EXPECT_EQ(lines, (std::vector<uint32_t>{2, 2, 3, 4, 4, 0}));
}

TEST_F(CseTest, IncrementsAreProtectedAndComeLast) {
  for (bool protect : {true, false}) {
    TearDown(), b.clear(), SetUp();
    CSE_run.increment_protection = protect;
    make_graph({{1, 1}, {}});
    sum(0, t("s"), {t("i"), number(1)});
    sum(0, t("i"), {t("i"), number(1)});
    sum(0, t("u"), {t("s"), t("n")});
    b[0]->last_stat->oper->src1() = t("i");
    EXPECT_EQ(after({t("s"), t("i"), t("u")}), protect ? "s=GADD(i,1) u=GADD(s,n) i=GADD(i,1) IF_EQT(i,1)"
                                                       : "s=GADD(i,1) i=ASSIGN(s) u=GADD(s,n) IF_EQT(s,1)");
  }
}

// A call that may not return is the last statement of its block, after even a counter's step.
TEST_F(CseTest, ACallThatMayNotReturnStaysLast) {
  CSE_run.increment_protection = true;
  make_graph({{1}, {}});
  sum(0, t("i"), {t("i"), number(1)});
  put(0,
      OPER_New_Call(OP_LCALL_XA, LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("g")), {t("r")}, {{t("a"), nullptr}}));
  after({t("i"), t("r")});
  EXPECT_EQ(listing(b[0]), "i=GADD(i,1) LCALL_XA(a,#)");
}

// A select updates a copy of its destination's value in place. The two keep the destination's name where the select
// gives the block's last value of it; else they share a temp of their own, and the destination stays an ordinary one.
TEST_F(CseTest, ASelectUpdatesACopyInPlace) {
  for (bool last : {true, false}) {
    TearDown(), b.clear(), SetUp();
    make_graph({{1}, {}});
    copy(0, t("k"), t("c"));
    put(0, OPER_New_Cmov({OP_CMOV, TC_SI64, CMP_NE}, t("c"), t("p"), t("q")));
    sum(0, t("u"), {t("c"), t("p")});
    if (!last) copy(0, t("c"), t("u"));
    after({t("c"), t("k"), t("u")});
    EXPECT_EQ(listing(b[0]), last ? "k=ASSIGN(c) c=ASSIGN(c) c=CMOV(c,p,q) u=GADD(p,c)"
                                  : "k=ASSIGN(c) new=ASSIGN(c) new=CMOV(new,p,q) u=GADD(p,new) c=ASSIGN(u)");
  }
}

// A loop entrance that is ready from the start waits on the deferred stack for everything that does not follow it; one
// that becomes ready only behind a barrier takes its turn among the others.
TEST_F(CseTest, ALoopEntranceIsDeferredOnlyWhenReadyAtTheStart) {
  for (bool behind_barrier : {false, true}) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    if (behind_barrier) put(0, OPER_New_Lvl(t("l")));
    put(0, OPER_New_Loop_Marker(OP_QLOOP_ENTRANCE, 1));
    sum(0, t("s"), {t("a"), t("b")});
    EXPECT_EQ(after({t("s")}),
              behind_barrier ? "LVL(l) QLOOP_ENTRANCE() s=GADD(a,b) LRET(s)" : "s=GADD(a,b) QLOOP_ENTRANCE() LRET(s)");
  }
}

// A protected increment whose terms have changed keeps its counter as its name, so each reader that comes after it
// and still wants the counter's old value reads a copy of its own.
TEST_F(CseTest, EachLateReaderOfAnOldValueGetsItsOwnCopy) {
  CSE_run.increment_protection = true;
  make_graph({{1}, {}});
  copy(0, t("k"), t("i"));
  sum(0, t("i"), {t("i"), t("c")});
  copy(0, t("c"), number(7));
  sum(0, t("u"), {t("k"), t("i")});
  nary(0, {OP_GIMUL, TC_SI64}, t("w"), {t("k"), t("i")});
  after({t("u"), t("w"), t("i"), t("c")});
  EXPECT_EQ(listing(b[0]), "new=ASSIGN(i) new=ASSIGN(i) i=GADD(i,c) c=ASSIGN(7) u=GADD(new,i) w=GIMUL(new,i)");
}

TEST_F(CseTest, SumsShareTheirCommonTerms) {
  make_graph({{1}, {}});
  sum(0, t("x"), {t("a"), t("b"), t("d")});
  put(0, OPER_New_Unary({OP_NEG, TC_SI64}, t("m"), t("d")));
  sum(0, t("p"), {t("m"), t("c")});
  sum(0, t("q"), {t("c"), t("d")}, {0, 1});
  sum(1, t("y"), {t("c"), t("b"), t("a")});
  sum(1, t("z"), {t("c"), t("e"), t("d")}, {0, 0, 1});
  EXPECT_EQ(after({t("x"), t("y"), t("z"), t("p"), t("q")}),
            "new=GADD(a,b) x=GADD(new,d) m=NEG(d) p=GADD(m,c) q=ASSIGN(p)");
  EXPECT_EQ(listing(b[1]), "y=GADD(c,new) z=GADD(p,e) LRET(x,y,z,p,p)");
}

// The sum that shares the most terms is looked for among all readers of the terms, however many they have, and of two
// that share as many, the newer reader of the first term wins: here the one with a and c, although b's only reader
// shares a and b.
TEST_F(CseTest, SharedTermsAreFoundAmongAllReaders) {
  constexpr int kNewerReaders = 40;
  make_graph({{}});
  sum(0, t("x"), {t("a"), t("b"), t("d")});
  sum(0, t("w"), {t("a"), t("c"), t("e")});
  std::vector<VALUE*> returned = {t("x"), t("w"), t("y")};
  std::deque<std::string> names;  // the temps keep their names
  for (int k = 0; k < kNewerReaders; ++k) {
    VALUE* reader = t(names.emplace_back("r" + std::to_string(k)).c_str());
    sum(0, reader, {t("a"), t(names.emplace_back("f" + std::to_string(k)).c_str())});
    returned.push_back(reader);
  }
  sum(0, t("y"), {t("a"), t("b"), t("c")});
  const std::string listed = after(returned);
  EXPECT_EQ(listed.substr(0, listed.find(" r0=")), "x=GADD(a,b,d) new=GADD(a,c) w=GADD(new,e)");
  EXPECT_NE(listed.find("y=GADD(b,new) LRET"), std::string::npos) << listed;
}

// ~(~(a ^ b) ^ c) is a ^ b ^ c: a complemented exclusive or neither takes an earlier one whole nor lends itself whole,
// but two of them may still share a plain exclusive or of their common terms, as wide as they are.
TEST_F(CseTest, OnlyPlainExclusiveOrsAreTakenWhole) {
  struct Case {
    bool complemented;
    std::vector<const char*> first;
    DTYPE dtype;
    const char* expected;
  };
  const Case cases[] = {
      {false, {"a", "b"}, DTYPE_I32, "new=GBXOROP(a,b) y=GBXOROP(new,c) LRET(new,y)"},
      {true, {"a", "b"}, DTYPE_I32, "x=GBXOROP(a,b) y=GBXOROP(a,b,c) LRET(x,y)"},
      {true, {"a", "b", "d"}, DTYPE_I32, "new=GBXOROP(a,b) x=GBXOROP(new,d) y=GBXOROP(c,new) LRET(x,y)"},
      {false, {"a", "b", "d"}, DTYPE_I64, "new=GBXOROP(a,b) x=GBXOROP(new,d) y=GBXOROP(c,new) LRET(x,y)"},
  };
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    const operation_word word = operation_word(OP_GBXOROP).with_complemented(c.complemented);
    make_graph({{}});
    std::vector<VALUE*> first;
    for (const char* name : c.first) first.push_back(t(name, c.dtype));
    nary(0, word, t("x", c.dtype), first);
    nary(0, word, t("y", c.dtype), {t("a", c.dtype), t("b", c.dtype), t("c", c.dtype)});
    EXPECT_EQ(after({t("x", c.dtype), t("y", c.dtype)}), c.expected) << c.complemented << c.first.size();
    for (const STAT* stat : b[0]->stats())
      if (stat->oper->is(OP_GBXOROP)) EXPECT_EQ(stat->oper->dest()->dtype, c.dtype);
  }
}

// A sum that another takes whole is read by its name once written, and before that by a new temp that it gives its
// value, whatever becomes of its own name.
TEST_F(CseTest, ASumTakenWholeIsReadByATempOfItsOwn) {
  make_graph({{1}, {}});
  sum(0, t("x"), {t("b"), t("c")});
  sum(0, t("y"), {t("a"), t("b"), t("c")});
  copy(0, t("x"), number(0));
  sum(1, t("z"), {t("b"), t("c"), t("d")});
  EXPECT_EQ(after({t("x"), t("y"), t("z")}), "new=GADD(b,c) y=GADD(new,a) x=ASSIGN(0)");
  EXPECT_EQ(listing(b[1]), "z=GADD(new,d) LRET(0,y,z)");
}

// Floating terms beyond two keep their order under exact options, but a - b + c and -b + a + c are still one sum.
TEST_F(CseTest, ASubtractedTermComesFirst) {
  P2OPT_associative_transformation = false;
  make_graph({{}});
  sum(0, f("x"), {f("a"), f("b"), f("c")}, {0, 1, 0});
  sum(0, f("y"), {f("b"), f("a"), f("c")}, {1, 0, 0});
  sum(0, f("z"), {f("c"), f("b"), f("a")}, {0, 1, 0});
  EXPECT_EQ(after({f("x"), f("y"), f("z")}), "y=GADD(-b,a,c) z=GADD(-b,c,a) LRET(y,y,z)");
}

// a - b is -b + a, in either order, and a / b is a * (1 / b) where divisions may become products.
TEST_F(CseTest, ASubtractedTermOrDivisorIsKeyedByItsInverse) {
  struct Case {
    bool inverse_first, product, to_multiply;
    const char* expected;
  };
  const Case cases[] = {
      {true, false, true, "m=NEG(b) x=GADD(m,a) LRET(x,x)"},
      {false, false, true, "y=GADD(a,-b) LRET(y,y)"},
      {true, true, true, "m=RECIP(b) x=GFMUL(m,a) LRET(x,x)"},
      {false, true, true, "m=RECIP(b) y=GFMUL(a,m) LRET(y,y)"},
      {true, true, false, "m=RECIP(b) y=GFMUL(m,a) x=GFMUL(-b,a) LRET(y,x)"},
  };
  const bool setting = P2OPT_divide_to_multiply;
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    P2OPT_divide_to_multiply = c.to_multiply;
    make_graph({{}});
    const operation_word word = c.product ? operation_word{OP_GFMUL, TC_F64} : operation_word{OP_GADD, TC_F64};
    auto inverted = [&] { nary(0, word, f("x"), {f("a"), f("b")}, {0, 1}); };
    auto by_inverse = [&] {
      put(0, OPER_New_Unary({c.product ? OP_RECIP : OP_NEG, TC_F64}, f("m"), f("b")));
      nary(0, word, f("y"), {f("a"), f("m")});
    };
    if (c.inverse_first) by_inverse();
    inverted();
    if (!c.inverse_first) by_inverse();
    EXPECT_EQ(after({f("y"), f("x")}), c.expected) << c.inverse_first << c.product << c.to_multiply;
  }
  P2OPT_divide_to_multiply = setting;
}

// The negation that keys a - b is not written where nobody reads it, but a later block of the chain still finds the
// sum by it.
TEST_F(CseTest, AnUnwrittenInverseStillKeysTheChainsLaterBlocks) {
  make_graph({{1}, {}});
  sum(0, t("x"), {t("a"), t("b")}, {0, 1});
  sum(1, t("y"), {t("a"), t("b")}, {0, 1});
  EXPECT_EQ(after({t("x"), t("y")}), "x=GADD(a,-b)");
  EXPECT_EQ(listing(b[1]), "LRET(x,x)");
}

// A term that the earlier sum subtracts is shared only with one that the new sum subtracts too, not with a negation
// that it adds; the other way round it is, and the common part subtracts the term as the new sum does.
TEST_F(CseTest, ASubtractedTermIsSharedOnlyWithASubtractedOne) {
  struct Case {
    bool earlier_subtracts;
    const char* expected;
  };
  const Case cases[] = {
      {true, "m=NEG(n) x=GADD(a,d,-n) y=GADD(a,m,e) LRET(x,y)"},
      {false, "new=GADD(-n,a) x=GADD(new,d) y=GADD(e,new) LRET(x,y)"},
  };
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    if (c.earlier_subtracts) {
      sum(0, t("x"), {t("a"), t("d"), t("n")}, {0, 0, 1});
      put(0, OPER_New_Unary({OP_NEG, TC_SI64}, t("m"), t("n")));
      sum(0, t("y"), {t("a"), t("m"), t("e")});
    } else {
      put(0, OPER_New_Unary({OP_NEG, TC_SI64}, t("m"), t("n")));
      sum(0, t("x"), {t("a"), t("m"), t("d")});
      sum(0, t("y"), {t("a"), t("n"), t("e")}, {0, 1, 0});
    }
    EXPECT_EQ(after({t("x"), t("y")}), c.expected) << c.earlier_subtracts;
  }
}

TEST_F(CseTest, DivisionsShareAReciprocal) {
  make_graph({{}});
  divide(f("x"), f("a"), f("c"));
  divide(f("y"), f("b"), f("c"));
  divide(f("z"), f("a"), f("d"));
  put(0, OPER_New_Unary({OP_RECIP, TC_F64}, f("r"), f("d")));
  EXPECT_EQ(after({f("x"), f("y"), f("z")}),
            "new=RECIP(c) x=GFMUL(a,-c) y=GFMUL(new,b) r=RECIP(d) z=GFMUL(a,r) LRET(x,y,z)");
}

// A product takes the reciprocal of a divisor only from the first earlier product that has the most terms in common
// with it, when the first term that they share is that divisor; and never where divisions stay divisions.
TEST_F(CseTest, AReciprocalIsSharedThroughTheFirstShareOnly) {
  struct Case {
    bool to_multiply, product_first;
    const char* expected;
  };
  const Case cases[] = {
      {true, false, "new=RECIP(c) w=GFMUL(b,-c) y=GFMUL(new,a) LRET(w,y)"},
      {false, false, "w=GFMUL(b,-c) y=GFMUL(-c,a) LRET(w,y)"},
      {true, true, "x=GFMUL(a,e) w=GFMUL(b,-c) y=GFMUL(a,-c) LRET(x,w,y)"},
  };
  const bool setting = P2OPT_divide_to_multiply;
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    P2OPT_divide_to_multiply = c.to_multiply;
    make_graph({{}});
    if (c.product_first) nary(0, {OP_GFMUL, TC_F64}, f("x"), {f("a"), f("e")});
    divide(f("w"), f("b"), f("c"));
    divide(f("y"), f("a"), f("c"));
    std::vector<VALUE*> returned = {f("w"), f("y")};
    if (c.product_first) returned.insert(returned.begin(), f("x"));
    EXPECT_EQ(after(returned), c.expected) << c.to_multiply << c.product_first;
  }
  P2OPT_divide_to_multiply = setting;
}

TEST_F(CseTest, NestedPowersBecomeOneUnlessTheInnerIsNeeded) {
  GLOB_fast_math = CSE_run.dag_substitution = true;
  builtin_table_init();
  make_graph({{}});
  auto power = [&](const char* dest, const char* base, VALUE* exponent) {
    put(0, OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(BFK_pow)), {f(dest)},
                         {{f(base), nullptr}, {exponent, nullptr}}));
  };
  power("x", "a", f("b"));
  power("y", "x", CONST_Float(DTYPE_F64, 3.0));
  power("z", "y", CONST_Float(DTYPE_F64, -2.0));
  power("u", "z", f("e"));
  EXPECT_EQ(after({f("z"), f("u")}), "new=GFMUL(#,b) new=GFMUL(#,new) TCALL(a,new,#) TCALL(z,e,#) LRET(z,u)");
}

// pow(pow(-3, 2), 0.5) is 3; pow(-3, 2 * 0.5) would be -3. Only a whole outer exponent keeps the inner's sign.
TEST_F(CseTest, APowerOfAPowerFoldsOnlyUnderAWholeExponent) {
  GLOB_fast_math = CSE_run.dag_substitution = true;
  builtin_table_init();
  for (VALUE* exponent : {CONST_Float(DTYPE_F64, 0.5), f("c")}) {
    make_graph({{}});
    put(0, OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(BFK_pow)), {f("x")},
                         {{f("a"), nullptr}, {f("b"), nullptr}}));
    put(0, OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(BFK_pow)), {f("y")},
                         {{f("x"), nullptr}, {exponent, nullptr}}));
    const std::string text = after({f("y")});
    EXPECT_EQ(text.find("GFMUL"), std::string::npos) << text;
  }
}

// The merged call takes the place of the earlier of the two, and its results those of both calls, sine first; a
// sine of another argument stays apart.
TEST_F(CseTest, ASineAndACosineOfOneArgumentBecomeOneCall) {
  GLOB_fast_math = CSE_run.intrinsic_merging = true;
  builtin_table_init();
  IL1_Set_Internal_Variable_Hooks(
      {nullptr, nullptr, [](DTYPE type) { return VAR_Create_Scalar("W", 4, 0, 4, 0, type); }, nullptr});
  make_graph({{}});
  auto call = [&](builtin_kind routine, const char* dest, const char* argument) {
    put(0, OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(routine)), {f(dest)},
                         {{f(argument), nullptr}}));
  };
  call(BFK_cos, "x", "a");
  sum(0, f("u"), {f("x"), f("x")});
  call(BFK_sin, "y", "b");
  call(BFK_sin, "z", "a");
  sum(0, f("v"), {f("z"), f("u")});
  EXPECT_EQ(after({f("v"), f("y")}), "TCALL(a,#) u=GADD(x,x) TCALL(b,#) v=GADD(u,z) LRET(v,y)");
  const OPER* both = b[0]->first_stat->oper;
  EXPECT_EQ(INTRIN_Kind(OPER_Get_Callee(both)), BFK_sincos);
  ASSERT_EQ(both->results().size(), 2);
  EXPECT_EQ(both->results()[0], f("z"));
  EXPECT_EQ(both->results()[1], f("x"));
}

// Row for row: the routine, its builtin's number, and the counts and sizes of its results and arguments.
TEST(CseIntrinTable, HoldsTheFastMathematicalRoutines) {
  struct row {
    const char* name;
    int number, results, result_bits, arguments, argument_bits;
  };
  const row expected[] = {
      {"__fast_sin", 918, 1, 64, 1, 64},       {"__fast_cos", 460, 1, 64, 1, 64},
      {"__fast_sincos", 919, 2, 64, 1, 64},    {"__fast_sinf", 922, 1, 32, 1, 32},
      {"__fast_cosf", 461, 1, 32, 1, 32},      {"__fast_sincosf", 920, 2, 32, 1, 32},
      {"__fast_sinl", 926, 1, 128, 1, 128},    {"__fast_cosl", 465, 1, 128, 1, 128},
      {"__fast_sincosl", 921, 2, 128, 1, 128}, {"__fast_pow", 838, 1, 64, 2, 64},
      {"__fast_powf", 842, 1, 32, 2, 32},      {"__fast_powl", 846, 1, 128, 2, 128},
      {"__fast_powi", 843, 1, 64, 2, 64},      {"__fast_powif", 844, 1, 32, 2, 32},
      {"__fast_powil", 845, 1, 128, 2, 128},   {"__fast_powi8", 1389, 1, 64, 2, 64},
      {"__fast_powi8f", 1390, 1, 32, 2, 32},   {"__fast_powi8l", 1391, 1, 128, 2, 128},
      {"__fast_iipow", 1368, 1, 32, 2, 32},    {"__fast_llpow", 1369, 1, 64, 2, 64},
  };
  const Span<const CSE_INTRIN_entry> table = CSE_INTRIN_Table();
  ASSERT_EQ(table.size(), std::size(expected));
  for (int i = 0; i < table.size(); ++i) {
    const CSE_INTRIN_entry& entry = table[i];
    const row& want = expected[i];
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(entry.name, want.name);
    EXPECT_EQ(entry.index, i);
    EXPECT_EQ(int(entry.builtin), want.number);
    EXPECT_EQ(std::make_tuple(entry.results, entry.result_bits, entry.arguments, entry.argument_bits),
              std::make_tuple(want.results, want.result_bits, want.arguments, want.argument_bits));
  }
}

TEST_F(CseTest, OnlyAWidenedFloatNarrowsToItself) {
  make_graph({{}});
  for (auto [from, wide, to] :
       {std::tuple{t("s", DTYPE_F32), f("w"), t("x", DTYPE_F32)}, {t("q", DTYPE_F128), f("v"), t("y", DTYPE_F32)}}) {
    put(0, OPER_New_Conversion(OP_FCNV, wide, from));
    put(0, OPER_New_Conversion(OP_FCNV, to, wide));
  }
  EXPECT_EQ(after({t("x"), t("y")}), "v=FCNV(q) y=FCNV(v) LRET(s,y)");
}

TEST_F(CseTest, FoldsBooleansAndConstantData) {
  make_graph({{}});
  put(0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_EQ}, t("e", DTYPE_I32), t("a"), t("b")));
  put(0, OPER_New_Binary({OP_REL, TC_I32, CMP_LT}, t("r", DTYPE_I32), number(0, DTYPE_I32), t("e")));

  VAR* table = VAR_Create_Scalar("table", 32, 0, 8, 1, DTYPE_SI64);
  VAR_Set_Pack(PACK_Create("table", 8, 32, ALLOC_KSTATIC, LINFO_INTERN, 2), table);
  table->pack->init_items[0] = {0, 1, number(7)};
  table->pack->init_items[1] = {8, 2, number(9)};
  for (auto [dest, offset] : {std::pair{t("x"), 16}, {t("y"), 24}, {t("z"), 4}})
    put(0, OPER_New_Load({OP_LD, TC_SI64}, dest,
                         memory_address(table, LTCONST_Var_Address(DTYPE_P64, table), number(offset))));
  EXPECT_EQ(after({t("r"), t("x"), t("y"), t("z")}), "r=EQT(a,b) z=LD(#,4) LRET(r,9,0,z)");
}

// After p = q + 4, [p + 8] is [q + 12] and p - 8 is q - 4, kept as a subtraction in an unsigned sum; not where the
// sum has more terms or q has been assigned since.
TEST_F(CseTest, AConstantAddendMovesIntoTheAddressOrSum) {
  struct Case {
    DTYPE dtype;
    bool third_term, q_assigned;
    const char* expected;
  };
  const Case cases[] = {
      {DTYPE_SI64, false, false, "p=GADD(q,4) x=LD(q,12) u=GADD(q,-4) LRET(p,x,u)"},
      {DTYPE_I64, false, false, "p=GADD(q,4) x=LD(q,12) u=GADD(q,-4) LRET(p,x,u)"},
      {DTYPE_SI64, true, false, "p=GADD(q,r,4) x=LD(p,8) u=GADD(p,-8) LRET(p,x,u)"},
      {DTYPE_SI64, false, true, "p=GADD(q,4) x=LD(p,8) u=GADD(p,-8) LRET(p,x,u)"},
  };
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    std::vector<VALUE*> terms = {t("q", c.dtype), number(4, c.dtype)};
    if (c.third_term) terms.insert(terms.begin() + 1, t("r", c.dtype));
    sum(0, t("p", c.dtype), terms);
    if (c.q_assigned) copy(0, t("q", c.dtype), number(0, c.dtype));
    VAR* place = variable(DTYPE_SI64, ALLOC_TEMPLATE);
    put(0, OPER_New_Load({OP_LD, TC_SI64}, t("x"), memory_address(place, t("p", c.dtype), number(8))));
    sum(0, t("u", c.dtype), {t("p", c.dtype), number(8, c.dtype)}, {0, 1});
    EXPECT_EQ(after({t("p", c.dtype), t("x"), t("u", c.dtype)}), c.expected) << c.dtype << c.third_term;
    const OPER* difference = b[0]->last_stat->prev->oper;
    ASSERT_TRUE(difference->is(OP_GADD));
    const int moved = c.third_term || c.q_assigned ? 8 : 4;
    EXPECT_EQ(CONST_Int_Value(difference->operands()[1]), difference->inverted()[1] ? moved : -moved);
    if (c.dtype == DTYPE_I64) EXPECT_TRUE(difference->inverted()[1]);
  }
}

// 0 < x is x where x is 0 or 1: a comparison, or the exclusive or of two such values as they were when it was made.
TEST_F(CseTest, OnlyKnownBooleansStandForTheirTest) {
  make_graph({{}});
  auto compare = [&](const char* dest, VALUE* x) {
    put(0, OPER_New_Binary({OP_REL, TC_I32, CMP_LT}, t(dest, DTYPE_I32), number(0, DTYPE_I32), x));
  };
  auto combine = [&](const char* dest, operation_word word, VALUE* x, VALUE* y) {
    put(0, OPER_New_Binary(word, t(dest, DTYPE_I32), x, y));
  };
  const operation_word exclusive = operation_word(OP_BEQVOP, TC_I32).with_equivalence(LOGIC_NEQV);
  put(0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_EQ}, t("e", DTYPE_I32), t("a"), t("b")));
  put(0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_NE}, t("f", DTYPE_I32), t("a"), t("c")));
  combine("x", exclusive, t("e", DTYPE_I32), number(1, DTYPE_I32)), compare("p", t("x", DTYPE_I32));
  combine("y", operation_word(OP_BANDOR, TC_I32), t("e", DTYPE_I32), t("f", DTYPE_I32)), compare("q", t("y"));
  copy(0, t("k", DTYPE_I32), t("n", DTYPE_I32));
  combine("z", exclusive, t("k", DTYPE_I32), t("f", DTYPE_I32));
  put(0, OPER_New_Binary({OP_EQT, TC_SI64, CMP_EQ}, t("k", DTYPE_I32), t("b"), t("c")));
  compare("r", t("z", DTYPE_I32)), compare("s", number(5, DTYPE_I32));
  EXPECT_EQ(after({t("p"), t("q"), t("r"), t("s")}),
            "e=EQT(a,b) f=EQT(a,c) p=BEQVOP(e,1) y=BANDOR(e,f) q=REL(0,y) z=BEQVOP(n,f) r=REL(0,z) LRET(p,q,r,1)");
}

// A scatter writes only the lanes of its mask, and of two lanes to one place the last: a gather reads memory again.
TEST_F(CseTest, AGatherAfterAScatterToTheSamePlacesIsKept) {
  make_graph({{}});
  const memory_address places(variable(DTYPE_SI64, ALLOC_TEMPLATE), t("P", DTYPE_P64));
  VALUE* length = t("n", DTYPE_SI32);
  put(0, OPER_New_Store({OP_VSC, TC_SI64}, t("X"), places, {nullptr, length}));
  put(0, OPER_New_Load({OP_VGT, TC_SI64}, t("Y"), places, {nullptr, length}));
  EXPECT_EQ(after({t("Y")}), "VSC(X,P,0,n) Y=VGT(P,0,n) LRET(Y)");
}

TEST_F(CseTest, ValuesAreInheritedUpToTheChainLimit) {
  CSE_run.chain_limit = 2;
  make_graph({{1}, {2}, {3}, {}});
  for (auto [block, dest] : {std::pair{0, "w"}, {1, "x"}, {2, "y"}, {3, "z"}}) sum(block, t(dest), {t("a"), t("b")});
  after({t("w"), t("x"), t("y"), t("z")});
  EXPECT_EQ(listing(b[1]) + listing(b[2]) + listing(b[3]), "x=ASSIGN(w)y=GADD(a,b)LRET(w,x,y,y)");
}

// Of two successors that may inherit, the first goes on with the block's values, or the second behind an unlikely
// branch (a NaN is not unlikely); the other starts from empty tables. An empty block still passes the values on, and a
// block that no entry reaches keeps its statements.
TEST_F(CseTest, TheContinuationIsTheLikelierSuccessor) {
  struct Case {
    float probability;
    const char* expected;
  };
  const Case cases[] = {
      {0.5f, "x=ASSIGN(w) | y=GADD(a,b) LRET(y) | LRET(w,w,w)"},
      {0.25f, "x=GADD(a,b) | LRET(w) | LRET(w,x,x)"},
      {NAN, "x=ASSIGN(w) | y=GADD(a,b) LRET(y) | LRET(w,w,w)"},
  };
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    make_graph({{1, 2}, {3}, {}, {4}, {}, {}});
    b[0]->last_stat->oper->probability() = c.probability;
    for (auto [block, dest] : {std::pair{0, "w"}, {1, "x"}, {2, "y"}, {4, "z"}}) sum(block, t(dest), {t("a"), t("b")});
    append(b[2], OPER_New_Return(OP_LRET, {t("y")}));
    append(b[4], OPER_New_Return(OP_LRET, {t("w"), t("x"), t("z")}));
    for (const char* dest : {"u", "v"}) sum(5, t(dest), {t("a"), t("b")});
    after({});
    EXPECT_EQ(listing(b[1]) + " | " + listing(b[2]) + " | " + listing(b[4]), c.expected) << c.probability;
    EXPECT_EQ(listing(b[5]), "u=GADD(a,b) v=GADD(a,b) LRET()");
  }
}

TEST_F(CseTest, VectorsKeepTheirNamesAndLengthsTheirTemps) {
  make_graph({{}});
  copy(0, t("l"), number(256));
  vector_sum(t("X"), t("A"), t("B"), {nullptr, t("l")});
  copy(0, t("k"), number(256));
  vector_sum(t("Y"), t("B"), t("A"), {nullptr, t("k")});
  vector_sum(t("Z"), t("Y"), t("A"), {nullptr, t("k")});
  vector_sum(t("W"), t("Y"), t("A"), {nullptr, t("n")});
  EXPECT_EQ(after({}),
            "l=ASSIGN(256) X=VGADD(X,A,B,0,l) k=ASSIGN(256) Y=VGADD(Y,A,B,0,k) Z=VGADD(Z,A,Y,0,k) "
            "W=VGADD(W,A,Y,0,n) LRET()");
}

// A lone constant of a product is folded where it stands, so that the terms are rounded in the same order; several
// become one at the end. (The graph orders the terms afterwards: the fold is looked at alone.)
TEST_F(CseTest, AFoldedConstantKeepsItsPlace) {
  const char* const expected[] = {"p=GFMUL(x,#,y)", "p=GFMUL(x,y,#)", "u=GBANDOR(a,-13,c)", "u=GBANDOR(a,c,4)"};
  for (int i = 0; i < 4; ++i) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    VALUE *two = CONST_Make(DTYPE_F64, 2), *three = CONST_Make(DTYPE_F64, 3);
    OPER* const ops[] = {
        OPER_New_Nary({OP_GFMUL, TC_F64}, f("p"), {f("x"), two, f("y")}, {0, 1, 0}),
        OPER_New_Nary({OP_GFMUL, TC_F64}, f("p"), {f("x"), two, f("y"), three}),
        OPER_New_Nary(OP_GBANDOR, t("u"), {t("a"), number(12), t("c")}, {0, 1, 0}),
        OPER_New_Nary(OP_GBANDOR, t("u"), {t("a"), number(12), t("c"), number(6)}),
    };
    STAT* stat = put(0, ops[i]);
    for (int other = 0; other < 4; ++other)
      if (other != i) OPER_Delete(ops[other]);
    stat->oper = CSE_Fold(stat->oper);
    EXPECT_EQ(listing(b[0]), expected[i]);
  }
}

// Constants of a sum or product fold into one, or into a shift where that is the same; a signed quotient does not
// become a shift, which would round towards minus infinity, and float constants stay apart without reciprocal math.
TEST_F(CseTest, ConstantsFoldIntoOneOrIntoAShift) {
  struct Case {
    const char* expected;
    bool reciprocal_math;
  };
  const Case cases[] = {
      {"p=ASSIGN(x)", true}, {"p=GADD(x,-6)", true}, {"p=SHIFT(x,3)", true}, {"p=ASSIGN(0)", true},
      {"p=ASSIGN(x)", true}, {"q=SHIFT(u,3)", true}, {"p=DIV(x,8)", true},   {"d=GFMUL(#,g,#)", false},
  };
  const shift_kind kinds[] = {SHIFT_ASHL, SHIFT_LSR};
  int shifts = 0;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    TearDown(), b.clear(), SetUp();
    P2OPT_reciprocal_math = cases[i].reciprocal_math;
    make_graph({{}});
    VALUE *x = t("x", DTYPE_SI32), *p = t("p", DTYPE_SI32), *u = t("u", DTYPE_I32);
    auto n = [&](int64_t value) { return number(value, DTYPE_SI32); };
    auto ops = [&](int which) -> OPER* {
      switch (which) {
        case 0: return OPER_New_Nary({OP_GADD, TC_SI32}, p, {x, n(3), n(3)}, {0, 0, 1});
        case 1: return OPER_New_Nary({OP_GADD, TC_SI32}, p, {x, n(3), n(3)}, {0, 1, 1});
        case 2: return OPER_New_Nary({OP_GIMUL, TC_SI32}, p, {x, n(8)});
        case 3: return OPER_New_Nary({OP_GIMUL, TC_SI32}, p, {x, n(0)});
        case 4: return OPER_New_Nary({OP_GIMUL, TC_SI32}, p, {x, n(1)});
        case 5: return OPER_New_Binary({OP_DIV, TC_I32}, t("q", DTYPE_I32), u, number(8, DTYPE_I32));
        case 6: return OPER_New_Binary({OP_DIV, TC_SI32}, p, x, n(8));
        default:
          return OPER_New_Nary({OP_GFMUL, TC_F64}, f("d"),
                               {CONST_Make(DTYPE_F64, 2), f("g"), CONST_Make(DTYPE_F64, 3)});
      }
    };
    STAT* stat = put(0, ops(i));
    stat->oper = CSE_Fold(stat->oper);
    EXPECT_EQ(listing(b[0]), cases[i].expected) << i;
    const OPER* op = stat->oper;
    if (op->is(OP_SHIFT)) EXPECT_EQ(op->shift(), kinds[shifts++]) << i;
    if (i == 1) EXPECT_TRUE(op->inverted()[1] && CONST_Is_Int(op->operands()[1], 6));
  }
  EXPECT_EQ(shifts, int(std::size(kinds)));
}

// A NaN compares true only under the codes that hold for unordered operands; a branch on two constants becomes a
// branch on 0 whose outcome is fixed, and stays for dead-code removal.
TEST_F(CseTest, ComparisonsOfConstantsFold) {
  for (int code = CMP_EQ; code <= CMP_CNUM; ++code) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    const bool unordered_holds = code >= CMP_EQNAN && code != CMP_CNUM;
    STAT* stat = put(0, OPER_New_Binary({OP_REL, TC_F64, comparison_code(code)}, t("r", DTYPE_I32),
                                        CONST_Float(DTYPE_F64, NAN), CONST_Float(DTYPE_F64, 1)));
    stat->oper = CSE_Fold(stat->oper);
    EXPECT_EQ(listing(b[0]), unordered_holds ? "r=ASSIGN(1)" : "r=ASSIGN(0)") << code;
  }
  for (auto [code, taken] : {std::pair{CMP_LT, true}, {CMP_GE, false}}) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    STAT* stat =
        put(0, OPER_New_Branch({OP_IF_REL, TC_SI32, code}, number(2, DTYPE_SI32), number(3, DTYPE_SI32), 0.5f));
    stat->oper = CSE_Fold(stat->oper);
    const OPER* branch = stat->oper;
    ASSERT_TRUE(branch->is(OP_IF_EQT));
    EXPECT_EQ(OPER_Comp_Holds(branch->comparison(), CONST_Compare(branch->src1(), branch->src2())), taken) << code;
  }
}

// A packed load is never replaced by an earlier equal one; a vector load is.
TEST_F(CseTest, PackedLoadsAreNotShared) {
  make_graph({{}});
  const vector_lanes lanes = {nullptr, t("n", DTYPE_SI32)};
  const memory_address place(variable(DTYPE_F64, ALLOC_TEMPLATE), t("p", DTYPE_P64));
  for (auto [group, dest] : {std::pair{OP_PVLOAD, "X"}, {OP_PVLOAD, "Y"}, {OP_VLOAD, "Z"}, {OP_VLOAD, "W"}})
    put(0, OPER_New_Load({group, TC_F64}, t(dest, DTYPE_F64), place, lanes));
  EXPECT_EQ(after({t("X"), t("Y"), t("Z"), t("W")}),
            "X=PVLOAD(p,n) Y=PVLOAD(p,n) Z=VLOAD(p,n) W=VASSIGN(Z,n) LRET(X,Y,Z,W)");
}

// An operation that merges into its destination is keyed by what that destination held: a constant zero mask, which
// stands for all lanes, is what the key leaves out.
TEST_F(CseTest, AMergingVectorOperationIsKeyedByItsDestination) {
  make_graph({{}});
  const vector_lanes lanes = {nullptr, t("l")};
  put(0, OPER_New_Binary({OP_VMAX, TC_SI64}, t("X"), t("A"), t("B"), lanes));
  put(0, OPER_New_Binary({OP_VMAX, TC_SI64}, t("Y"), t("A"), t("B"), lanes));
  EXPECT_EQ(after({}), "X=VMAX(X,A,B,0,l) Y=VMAX(Y,A,B,0,l) LRET()");
}

// A vector term that is subtracted or divides is keyed by a negation or by a division of 1.0 by it, which nothing
// reads and which is therefore not written; a negation that the sum adds over its own lanes stands for the same term.
TEST_F(CseTest, AVectorTermIsKeyedByAnUnwrittenInverse) {
  struct Case {
    operation_group group;
    bool through_negation;
    const char* expected;
  };
  const Case cases[] = {
      {OP_VGADD, false, "X=VGADD(X,A,-B,0,l) Y=VASSIGN(X,l) LRET()"},
      {OP_VGADD, true, "X=VGADD(X,A,-B,0,l) N=VNEG(N,B,0,l) Y=VASSIGN(X,l) LRET()"},
      {OP_VGFMUL, false, "X=VGFMUL(X,A,-B,0,l) Y=VASSIGN(X,l) LRET()"},
  };
  for (const Case& c : cases) {
    TearDown(), b.clear(), SetUp();
    make_graph({{}});
    const vector_lanes lanes = {nullptr, t("l")};
    nary(0, {c.group, TC_F64}, t("X", DTYPE_F64), {t("A", DTYPE_F64), t("B", DTYPE_F64)}, {0, 1}, lanes);
    if (c.through_negation) {
      put(0, OPER_New_Unary({OP_VNEG, TC_F64}, t("N", DTYPE_F64), t("B", DTYPE_F64), lanes));
      nary(0, {c.group, TC_F64}, t("Y", DTYPE_F64), {t("A", DTYPE_F64), t("N", DTYPE_F64)}, {}, lanes);
    } else {
      nary(0, {c.group, TC_F64}, t("Y", DTYPE_F64), {t("A", DTYPE_F64), t("B", DTYPE_F64)}, {0, 1}, lanes);
    }
    EXPECT_EQ(after({}), c.expected) << c.group << c.through_negation;
  }
}

// A length that is a copy of another temp is read from that temp only while it still holds the value copied.
TEST_F(CseTest, ALengthCopiedFromATempKeepsTheOldValue) {
  make_graph({{1}, {}});
  copy(0, t("l", DTYPE_SI32), t("k", DTYPE_SI32));
  copy(0, t("k", DTYPE_SI32), number(5, DTYPE_SI32));
  vector_sum(t("X"), t("A"), t("B"), {nullptr, t("l", DTYPE_SI32)});
  after({t("k", DTYPE_SI32)});
  EXPECT_EQ(listing(b[0]), "X=VGADD(X,A,B,0,k) k=ASSIGN(5)");
}

// A length constant whose temp cannot be written yet, as a later reader still wants the temp's old value, goes to a
// new temp, and the vector operations read that one rather than the temp that their length slot named.
TEST_F(CseTest, ALengthThatCannotOverwriteItsTempIsReadFromItsName) {
  make_graph({{}});
  copy(0, t("k"), t("l"));
  copy(0, t("l"), number(256));
  vector_sum(t("Y"), t("C"), t("D"), {nullptr, t("l")});
  vector_sum(t("Z"), t("Y"), t("A"), {nullptr, t("k")});
  EXPECT_EQ(after({}), "new=ASSIGN(256) Y=VGADD(Y,C,D,0,new) Z=VGADD(Z,Y,A,0,l) LRET()");
}

// A length that an earlier block of the chain left in its temp is read from there, unless the block passes its own
// temp on or has a select, which reads its destination as it stands.
TEST_F(CseTest, EqualLengthConstantsOfAChainShareOneTemp) {
  struct Case {
    bool passed_on, select;
    const char* second;
  };
  for (auto [passed_on, select, second] :
       {Case{false, false, "Y=VGADD(Y,C,D,0,l)"}, Case{true, false, "k=ASSIGN(256) Y=VGADD(Y,C,D,0,k)"},
        Case{false, true, "k=ASSIGN(256) Y=VGADD(Y,C,D,0,k) c=ASSIGN(c) c=CMOV(c,p,q)"}}) {
    TearDown(), b.clear(), SetUp();
    make_graph({{1}, {2}, {}});
    copy(0, t("l"), number(256));
    vector_sum(t("X"), t("A"), t("B"), {nullptr, t("l")});
    copy(1, t("k"), number(256));
    vector_sum(t("Y"), t("C"), t("D"), {nullptr, t("k")}, 1);
    if (select) put(1, OPER_New_Cmov({OP_CMOV, TC_SI64}, t("c"), t("p"), t("q")));
    after(passed_on ? std::vector<VALUE*>{t("k"), t("c")} : std::vector<VALUE*>{t("c")});
    EXPECT_EQ(listing(b[0]), "l=ASSIGN(256) X=VGADD(X,A,B,0,l)");
    EXPECT_EQ(listing(b[1]), second) << passed_on << select;
  }
}

// Each statement goes to its builder by its group, as the rows say; the groups of level 1 and of level 3 have none.
TEST_F(CseTest, StatementsGoToTheirBuildersByGroup) {
  const std::pair<cse_handling, const char*> rows[] = {
      {CSE_HANDLE_ADDRESSED_LOAD, "ALD ALD2 LD"},
      {CSE_HANDLE_LOAD, "VLOAD VLD VGT PVLOAD PVLD PVGT"},
      {CSE_HANDLE_ADDRESSED_STORE, "AST AST2 ST"},
      {CSE_HANDLE_STORE, "VSTORE VST VSC PVSTORE PVST PVSC"},
      {CSE_HANDLE_ADDRESSED_SUM, "GADD"},
      {CSE_HANDLE_NARY,
       "GIMUL GANDOR GBANDOR GBXOROP VGADD VGIMUL VGANDOR VGBANDOR VGBXOROP VGFMUL PVGADD PVGIMUL "
       "PVGANDOR PVGBANDOR PVGBXOROP PVGFMUL"},
      {CSE_HANDLE_PRODUCT, "GFMUL"},
      {CSE_HANDLE_RECIPROCAL, "RECIP VFRECIP PVFRECIP"},
      {CSE_HANDLE_CONVERSION, "FCNV VCNV VFCNV PVCNV"},
      {CSE_HANDLE_COMPARISON, "REL"},
      {CSE_HANDLE_ASSIGN, "ASSIGN VASSIGN PVASSIGN"},
      {CSE_HANDLE_MASKED_ASSIGN, "VASSIGN_M"},
      {CSE_HANDLE_MERGING, "CMOV DERIV_FENCE DERIV_ASSIGN"},
      {CSE_HANDLE_ENTRY, "LENTRY_XA"},
      {CSE_HANDLE_CALL, "TCALL TCALL_V LCALL_XA LCALL_XA_V"},
      {CSE_HANDLE_SIDE_EFFECT,
       "LRET IF_EQT IF_REL ASM EASM ASSERT_EQT ASSERT_REL ASSERT_EQT_MOD VSLOAD VSTLOAD VSSTORE "
       "VSTSTORE VPFCH LVL SVOB"},
      {CSE_HANDLE_MARKER, "LOOP_BEGIN QLOOP_ENTRANCE QLOOP_BACK_EDGE QLOOP_EXIT"},
      {CSE_HANDLE_DROP, "NOP"},
      {CSE_HANDLE_NOT_IL2, "VFADD VFSUB VFMUL VFDIV VFCMP VFMAX VFMIN VFSUM VFMAXIMUM VFMINIMUM"},
      {CSE_HANDLE_MISSING,
       "LD2 ST2 LI ENTRY TENTRY_XA LENTRY_AU CALL PCALL CALL_V LCALL_AU LCALL_AU_V RET TRET "
       "LRET_AU IF_CMPZ SEXT ZEXT FADD FSUB FCMP LDZ PCNT BRV BSWP FCMOV VLD2D VST2D PVFDIV"},
  };
  std::vector<cse_handling> expected(operation_group_count, CSE_HANDLE_GENERIC);
  for (int group = 0; group < operation_group_count; ++group)
    if (group < OP_ALD || group > OP_PSE) expected[group] = CSE_HANDLE_MISSING;
  for (auto [handling, names] : rows) {
    std::istringstream words(names);
    for (std::string name; words >> name;) {
      const auto* found = std::find(std::begin(operation_group_names), std::end(operation_group_names), name);
      ASSERT_NE(found, std::end(operation_group_names)) << name;
      expected[found - std::begin(operation_group_names)] = handling;
    }
  }
  for (int group = 0; group < operation_group_count; ++group)
    EXPECT_EQ(CSE_Build_Handling(operation_group(group)), expected[group]) << operation_group_names[group];

  make_graph({{}});
  put(0, OPER_New_Binary({OP_VFADD, TC_F64}, t("X"), t("A"), t("B"), {nullptr, t("n")}));
  EXPECT_DEATH(after({}), "Unexpected group, not an IL-2 group \\(outscope to CSE\\)!");
}

TEST_F(CseTest, TablesCanBePrinted) {
  make_graph({{}});
  put(0,
      OPER_New_Load({OP_LD, TC_SI64}, t("x"), memory_address(variable(DTYPE_SI64, ALLOC_TEMPLATE), t("p"), number(8))));
  after({t("x")});
  cse_scratch scratch;
  build_again(scratch);
  const std::string text = printed_by([] {
    CSE_EXPR_Dump(), CSE_PACK_Dump(), CSE_NAME_Dump(), CSE_INTRIN_Dump();
    CSE_NAME_Initial_Hash_Map_Dump(), CSE_NAME_Interior_Ptr_Map_Dump();
  });
  const std::string level = std::to_string(CSE_guard_level);
  CSE_Names_New_Level();
  for (const std::string& part : std::vector<std::string>{
           "CSE_EXPR = {\n\t[ [ LD.NV.ND.SI64 [ 0, 1 ] ], 2 ]", "[ <template>, { 2 } ]",
           "CSE_NAME interior ptr map = {\n", "\t__fast_llpow\n",
           "CSE_NAME Initial Hash Map Dump\n\t(guard level =  " + level + ")\n",
           "CSE_NAME Interior Ptr Map Dump\n\t(guard level =  " + level + ")\nValue\t  ->\tcse_node\tguard level\n",
           "\t  ->\t2\t" + level + "\n"})
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
}

// Only a loop marker's node is marked miscellaneous, and the dump says so.
TEST_F(CseTest, OnlyALoopMarkerIsMiscellaneous) {
  make_graph({{}});
  put(0, OPER_New_Loop_Marker(OP_QLOOP_EXIT, 1));
  sum(0, t("s"), {t("a"), t("b")});
  after({t("s")});
  cse_scratch scratch;
  build_again(scratch);
  std::vector<bool> marks;
  for (const CSE_NODE* node : CSE_block.interior) marks.push_back(node->miscellaneous);
  EXPECT_EQ(marks, (std::vector<bool>{true, false, false}));
  const std::string text = printed_by(CSE_Dump_Nodes);
  EXPECT_NE(text.find("dead: 0  killed: 0  miscellaneous: 1  written-def: 0"), std::string::npos) << text;
  CSE_Names_New_Level();
}

// A node's labels print into a buffer of 1000 characters.
TEST_F(CseTest, ALongLabelListIsCut) {
  make_graph({{}});
  after({});
  cse_scratch scratch;
  build_again(scratch);
  CSE_NODE* leaf = CSE_Node_Of_Value(t("a"));
  for (int i = 0; i < 120; ++i)
    leaf->labels.push_back(VALUE_As_Temp(t(("copy" + std::to_string(i)).c_str())), CSE_node_pool);
  const std::string text = printed_by(CSE_Dump_Nodes);
  const size_t start = text.find("labels: ") + strlen("labels: ");
  const std::string labels = text.substr(start, text.find('\n', start) - start);
  EXPECT_EQ(labels.size(), 1000u);
  EXPECT_EQ(labels.substr(0, 3) + labels.substr(labels.size() - 3), "{ t...") << labels;
  CSE_Names_New_Level();
}

// The type of the temp that holds a part of an n-ary expression comes from the operation's type field: sums of
// addresses, words and floats, products of addresses and words, or products of floats. A bitwise part is as wide as
// its expression, which may be 64 bits.
TEST_F(CseTest, APartIsHeldInTheTypeOfItsWord) {
  struct Row {
    std::vector<operation_group> groups;
    std::vector<operand_type_code> types;
  };
  const Row rows[] = {
      {{OP_GADD, OP_VGADD, OP_PVGADD}, {TC_P64, TC_I32, TC_SI32, TC_I64, TC_SI64, TC_F32, TC_F64, TC_F128}},
      {{OP_GIMUL, OP_VGIMUL, OP_PVGIMUL}, {TC_P64, TC_I32, TC_SI32, TC_I64, TC_SI64}},
      {{OP_GFMUL, OP_VGFMUL, OP_PVGFMUL}, {TC_F32, TC_F64, TC_F128}},
  };
  const DTYPE expected[] = {DTYPE_P64, DTYPE_I32, DTYPE_SI32, DTYPE_I64, DTYPE_SI64, DTYPE_F32, DTYPE_F64, DTYPE_F128};
  const operand_type_code in_order[] = {TC_P64, TC_I32, TC_SI32, TC_I64, TC_SI64, TC_F32, TC_F64, TC_F128};
  for (const Row& row : rows)
    for (operation_group group : row.groups)
      for (int code = 0; code <= TC_J128; ++code) {
        const operand_type_code type = operand_type_code(code);
        const auto legal = std::find(row.types.begin(), row.types.end(), type);
        const operation_word word{group, type};
        if (legal == row.types.end()) {
          EXPECT_DEATH(CSE_New_Reassoc_Temp(word, t("m")), "Illegal ARITH op field") << group << type;
          continue;
        }
        const int index = std::find(std::begin(in_order), std::end(in_order), type) - std::begin(in_order);
        TEMP* temp = CSE_New_Reassoc_Temp(word, t("m"));
        EXPECT_EQ(temp->dtype, expected[index]) << group << type;
        EXPECT_NE(strstr(temp->name, "cse_rl"), nullptr) << temp->name;
      }
  for (operation_group group : {OP_GANDOR, OP_GBANDOR, OP_GBXOROP, OP_VGANDOR, OP_VGBANDOR, OP_VGBXOROP, OP_PVGANDOR,
                                OP_PVGBANDOR, OP_PVGBXOROP})
    EXPECT_EQ(CSE_New_Reassoc_Temp(operation_word(group), t("w", DTYPE_I64))->dtype, DTYPE_I64) << group;
  EXPECT_DEATH(CSE_New_Reassoc_Temp({OP_NEG, TC_SI64}, t("m")), "Invalid GROUP op field");
}

// A constant is found again by its value, and a load-time constant by its shape: an address plus 8 written once is
// not the same key as the address plus 4 plus 4. Every packet address is one key, a negation is only ever itself, and
// 0.0 is not -0.0.
TEST_F(CseTest, ConstantsAreKeyedByValueAndAddressesByShape) {
  cse_scratch scratch;
  start_empty_block(scratch);
  VAR* var = variable(DTYPE_SI64);
  VAR* other = variable(DTYPE_SI64, ALLOC_AUTO, "w");
  LTCONST* address = LTCONST_Var_Address(DTYPE_P64, var);
  auto plus = [](LTCONST* base, int64_t n) {
    return LTCONST_Create_Binary(DTYPE_P64, LTCONST_plus, base, CONST_New_Int(DTYPE_SI64, n));
  };
  auto leaf = [](VALUE* value) { return CSE_Node_Of_Value(value); };
  LTCONST negation;
  negation.VALUE_type = VALUE_LTCONST;
  negation.dtype = DTYPE_P64;
  negation.lttype = LTCONST_neg;
  LTCONST second_negation = negation;

  EXPECT_EQ(leaf(CONST_New_Int(DTYPE_SI64, 5)), leaf(CONST_New_Int(DTYPE_SI64, 5)));
  EXPECT_NE(leaf(CONST_New_Int(DTYPE_SI64, 5)), leaf(CONST_New_Int(DTYPE_I64, 5)));
  EXPECT_NE(leaf(CONST_Float(DTYPE_F64, 0.0)), leaf(CONST_Float(DTYPE_F64, -0.0)));
  EXPECT_NE(leaf(CONST_Float(DTYPE_F64, 1.0)), leaf(CONST_Float(DTYPE_F32, 1.0)));
  EXPECT_EQ(leaf(plus(address, 8)), leaf(plus(address, 8)));
  EXPECT_NE(leaf(plus(address, 8)), leaf(plus(plus(address, 4), 4)));
  EXPECT_EQ(leaf(plus(plus(address, 4), 4)), leaf(plus(plus(address, 4), 4)));
  EXPECT_NE(leaf(plus(address, 8)), leaf(plus(LTCONST_Var_Address(DTYPE_P64, other), 8)));
  EXPECT_EQ(leaf(LTCONST_New_Pack_Address(DTYPE_P64)), leaf(LTCONST_New_Pack_Address(DTYPE_P64)));
  EXPECT_EQ(leaf(&negation), leaf(&negation));
  EXPECT_NE(leaf(&negation), leaf(&second_negation));
  CSE_Names_New_Level();
}

// A temp keeps its place among its node's labels from the time that it came to the node, so the first of them names
// the node when the block assigns it again later, and the other is its copy.
TEST_F(CseTest, LabelsKeepTheOrderInWhichTheyCame) {
  make_graph({{1}, {}});
  sum(0, t("x"), {t("a"), t("b")});
  copy(0, t("y"), t("x"));
  copy(0, t("x"), t("y"));
  EXPECT_EQ(after({t("x"), t("y")}), "x=GADD(a,b) y=ASSIGN(x)");
}

// A node whose name cannot hold its value gets a temp of its own: its operation writes that, a statement already
// written reads it, and the old name, which the block leaves to its successors, is given the value after it.
TEST_F(CseTest, ATempIsMadeAvailableForAValueTooWideForItsName) {
  cse_scratch scratch;
  start_empty_block(scratch);
  VALUE* x = t("x", DTYPE_SI32);
  OPER* sum_op = OPER_New_Nary({OP_GADD, TC_SI32}, x, {t("a", DTYPE_SI32), t("b", DTYPE_SI32)}, {});
  CSE_NODE* sum_node = CSE_New_Node(sum_op, *cse_operand_nodes(sum_op, scratch));
  CSE_Node_Add_Label(sum_node, x, nullptr);
  sum_node->name = x;
  CSE_Node_Add_Label(sum_node, t("w", DTYPE_SI64), nullptr);
  EXPECT_EQ(sum_node->required_dtype, DTYPE_SI64);
  sum_node->stat = BBLOCK_Append_Stat(b[0], new_stat(sum_op));
  OPER* use = OPER_New_Assign(t("u", DTYPE_SI32), x);
  CSE_NODE* reader = CSE_New_Node(use, {sum_node});
  reader->stat = BBLOCK_Append_Stat(b[0], new_stat(use));
  b[0]->live_temps_out = TEMP_Set_New_Empty(CSE_node_pool);
  TEMP_Set_Add(b[0]->live_temps_out, VALUE_As_Temp(x));

  const std::string dump = printed_by(CSE_Dump_Nodes);
  EXPECT_NE(dump.find(" (requires (SI64))"), std::string::npos) << dump;
  TEMP* made = CSE_Make_Temp_Available(sum_node);
  EXPECT_EQ(made->dtype, DTYPE_SI64);
  EXPECT_EQ(sum_node->name, made);
  EXPECT_EQ(CSE_Interior_Node(made), sum_node);
  for (TEMP* temp : temp_table)
    if (strchr(temp->name, '?')) temp->name = "new";
  EXPECT_EQ(listing(b[0]), "new=GADD(a,b) x=ASSIGN(new) u=ASSIGN(new)");

  OPER* branch = OPER_New_Return(OP_LRET, {});
  CSE_NODE* no_result = CSE_New_Node(branch, {});
  EXPECT_DEATH(CSE_Make_Temp_Available(no_result), "Cannot make temp available.");
  CSE_Names_New_Level();
}

// A node follows another once: not again as a constraint where it reads it, nor twice as one, even when newer edges
// lie between.
TEST_F(CseTest, AnOrderingEdgeIsMadeOnce) {
  cse_scratch scratch;
  start_empty_block(scratch);
  auto node = [&](const char* dest, Span<CSE_NODE* const> operands) {
    OPER* op = OPER_New_Nary({OP_GADD, TC_SI64}, t(dest), {t("a"), t("b")}, {});
    return CSE_New_Node(op, operands);
  };
  auto listed = [](const pool_array<CSE_NODE*>& nodes) { return cse_nodes(nodes.begin(), nodes.end()); };
  CSE_NODE* first = node("x", {});
  CSE_NODE* reader = node("y", {first});
  CSE_NODE* other = node("z", {first});
  CSE_NODE* last = node("w", {});
  CSE_Node_Add_Dependence(reader, first);
  CSE_Node_Add_Dependence(last, reader);
  CSE_Node_Add_Dependence(other, reader);
  CSE_Node_Add_Dependence(last, reader);
  EXPECT_TRUE(reader->constraining.empty());
  EXPECT_EQ(listed(last->constraining), cse_nodes{reader});
  EXPECT_EQ(first->successors.size(), 2);
  EXPECT_EQ(reader->successors.size(), 2);
  CSE_Names_New_Level();
}

// A vector that a reader needs after it is overwritten is copied over the reader's lanes, and the copy reads the
// reader's vector length.
TEST_F(CseTest, AVectorIsCopiedOverItsReadersLength) {
  cse_scratch scratch;
  start_empty_block(scratch);
  OPER* op = OPER_New_Nary({OP_VGADD, TC_SI64}, t("Y"), {t("X"), t("Z")}, {}, {nullptr, t("n")});
  cse_operand_nodes operands(op, scratch);
  CSE_NODE* reader = CSE_New_Node(op, *operands);
  CSE_NODE* old_value = CSE_Node_Of_Value(t("X"));
  CSE_NODE* copy = CSE_Copy_Before_Clobber(reader, old_value, 0);
  EXPECT_TRUE(copy->oper->is(OP_VASSIGN));
  EXPECT_EQ(copy->oper->value_in(SLOT_vector_length), t("n"));
  EXPECT_EQ(copy->operands.size(), 2);
  EXPECT_EQ(copy->operands[1], CSE_Node_Of_Value(t("n")));
  EXPECT_TRUE(VALUE_Is_Vector_Temp(copy->name));
  EXPECT_EQ(std::count(reader->operands.begin(), reader->operands.end(), copy), 1);
  EXPECT_EQ(std::count(reader->operands.begin(), reader->operands.end(), old_value), 0);
  CSE_Names_New_Level();
}

}  // namespace
