// The scalar phases on shapes that C does not readily give them.

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "graph_fixture.h"
#include "const/temp_set.h"
#include "intrin/intrin.h"
#include "optimize_phases.h"
#include "p2dcr/dcr.h"
#include "il/directive_text.h"
#include "il/dominators.h"
#include "p2ivr/ivn.h"
#include "p2ivs/ivs.h"
#include "p2peephole/peephole.h"
#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"

namespace {

class ScalarPhaseTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    builtin_table_init();
    for (auto [slot, name] : {std::pair{&p, "p"}, {&t, "t"}, {&u, "u"}, {&x, "x"}, {&y, "y"}, {&z, "z"}})
      *slot = temp(slot == &p ? DTYPE_P64 : DTYPE_SI64, name);
    array = variable(DTYPE_SI64, ALLOC_STATIC);
  }

  void start(const std::vector<std::vector<int>>& succs = {{}}) {
    make_graph(succs);
    BBLOCK_Prepend_Stat(b[0], new_stat(OPER_New_Entry(OP_LENTRY_XA, RDECL_Create("f"), {}, {})));
  }

  // What the phase makes of the first block, after its entry.
  std::string after(const phase_record& phase) {
    run_phase(phase);
    return listing(b[0]).substr(strlen("LENTRY_XA() "));
  }

  STAT* nary(int block, operation_group group, VALUE* dest, Span<VALUE* const> terms, Span<const int32_t> signs = {}) {
    return put(block, OPER_New_Nary({group, VALUE_Type_Code(dest)}, dest, terms, signs));
  }
  STAT* binary(operation_group group, VALUE* dest, VALUE* left, VALUE* right) {
    return put(0, OPER_New_Binary({group, VALUE_Type_Code(dest)}, dest, left, right));
  }
  STAT* convert(int block, VALUE* dest, VALUE* source) {
    return put(block, OPER_New_Conversion(OP_CONV, dest, source));
  }
  void test(int block, operand_type_code type, comparison_code code, VALUE* left, VALUE* right) {
    STAT_Replace_Oper(b[block]->last_stat, OPER_New_Branch({OP_IF_REL, type, code}, left, right, 0.5f));
  }

  memory_address element(VALUE* offset) { return memory_address(array, p, offset).displaced(number(0)); }
  STAT* store(int block, VALUE* value, VALUE* offset, volatility_kind volatility = NV) {
    return put(block,
               OPER_New_Store(operation_word(OP_AST, TC_SI64).with_volatility(volatility), value, element(offset)));
  }
  STAT* load(int block, VALUE* dest, VALUE* offset) {
    return put(block, OPER_New_Load({OP_ALD, TC_SI64}, dest, element(offset)));
  }

  STAT* call(int block, const char* name, Span<VALUE* const> results, Span<const call_argument> arguments) {
    RDECL* routine = RDECL_Create(name);
    routine->ar = true;
    return put(block, OPER_New_Call(OP_TCALL, LTCONST_Rdecl_Address(DTYPE_P64, routine), results, arguments));
  }

  // A 4-byte scalar at `offset` in the packet of `var`.
  static VAR* member_of(const VAR* var, const char* name, int64_t offset, DTYPE dtype) {
    VAR* member = VAR_Create_Scalar(name, 4, offset, 4, 0, dtype);
    VAR_Set_Pack(var->pack, member);
    return member;
  }

  TEMP *p, *t, *u, *x, *y, *z;
  VAR* array;
};

TEST_F(ScalarPhaseTest, DefinitionsReachRoundLoopsUntilOverwritten) {
  start({{1}, {2, 3}, {1}, {}});
  const STAT* first = copy(0, x, number(0));
  const STAT* reader = copy(1, y, x);
  const STAT* overwritten = copy(2, x, z);
  const STAT* step = nary(2, OP_GADD, x, {x, x});
  require_def_use_chains();
  require_phase_info(INFO_TDU_Collect_Using_Tdefs);

  const Span<TDEF*> reaching = reader->tuses[0]->reaching_defs;
  EXPECT_EQ(std::vector(reaching.begin(), reaching.end()), (std::vector{step->tdefs[0], first->tdefs[0]}));
  EXPECT_EQ(TUSE_Only_Def(step->tuses[1]), overwritten->tdefs[0]);
  EXPECT_EQ(overwritten->tdefs[0]->reached_uses.size(), 2);
  EXPECT_TRUE(overwritten->tuses[0]->reaching_defs.empty());
  EXPECT_EQ(LIST_Length(x->using_tdefs), 2);
}

// The definitions that reach each use by the classic sets: each block's generated and killed definitions, passes in
// depth-first order until no block's in-set changes, then a walk down each block from its in-set. The walk over the
// temps must give the same answer, in the order of the temps' lists of definitions.
std::map<int, std::vector<int>> reaching_by_sets() {
  using Set = std::vector<bool>;
  auto apply = [](Set& set, const STAT* stat, Set* kill) {
    for (const TDEF* def : stat->tdefs)
      for (const TDEF* other : VALUE_As_Temp(def->value())->defining_tdefs) {
        set[other->number] = false;
        if (kill) (*kill)[other->number] = true;
      }
    for (const TDEF* def : stat->tdefs) set[def->number] = true;
  };
  struct Sets {
    Set gen, kill, in, out;
  };
  std::vector<Sets> sets(BBLOCK_Count());
  for (const BBLOCK* block : BBLOCK_table) {
    Sets& own = sets[block->number];
    own.gen = own.kill = own.in = Set(TDEF_Set_Size());
    for (const STAT* stat : block->stats()) apply(own.gen, stat, &own.kill);
    own.out = own.gen;
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (const BBLOCK* block : dfo_bblocks()) {
      Sets& own = sets[block->number];
      const Set saved = own.in;
      for (const BBLOCK* pred : block->preds)
        for (int at = 0; at < TDEF_Set_Size(); at++) own.in[at] = own.in[at] || sets[pred->number].out[at];
      if (own.in == saved) continue;
      for (int at = 0; at < TDEF_Set_Size(); at++) own.out[at] = (own.in[at] && !own.kill[at]) || own.gen[at];
      changed = true;
    }
  }
  std::map<int, std::vector<int>> reaching;
  for (const BBLOCK* block : BBLOCK_table) {
    Set current = sets[block->number].in;
    for (const STAT* stat : block->stats()) {
      for (const TUSE* use : stat->tuses) {
        std::vector<int>& defs = reaching[use->number];
        for (const TDEF* def : VALUE_As_Temp(use->value())->defining_tdefs)
          if (current[def->number]) defs.push_back(def->number);
      }
      apply(current, stat, nullptr);
    }
  }
  return reaching;
}

std::map<int, std::vector<int>> reaching_by_walks() {
  require_def_use_chains();
  std::map<int, std::vector<int>> reaching;
  for (const TUSE* use : TUSE_table) {
    std::vector<int>& defs = reaching[use->number];
    for (const TDEF* def : use->reaching_defs) defs.push_back(def->number);
  }
  return reaching;
}

// Random graphs, some with blocks that the entry does not reach, and statements that read and write a few temps.
class ReachingSetsTest : public ScalarPhaseTest, public testing::WithParamInterface<int> {};

TEST_P(ReachingSetsTest, DefinitionsReachUsesAsTheClassicSetsSay) {
  std::mt19937 random(GetParam());
  {
    const int blocks = 2 + random() % 7;
    std::vector<std::vector<int>> succs(blocks);
    for (int block = 0; block < blocks; block++)
      for (int count = random() % 3; count > 0; count--) succs[block].push_back(random() % blocks);
    start(succs);
    TEMP* const temps[] = {x, y, z};
    auto any = [&] { return temps[random() % 3]; };
    for (int block = 0; block < blocks; block++)
      for (int count = random() % 4; count > 0; count--) {
        if (random() % 2)
          copy(block, any(), random() % 3 ? any() : number(1));
        else
          nary(block, OP_GADD, any(), {any(), any()});
      }
    require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
    require_phase_info(INFO_DFO_Compute);
    const auto expected = reaching_by_sets();
    EXPECT_EQ(reaching_by_walks(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, ReachingSetsTest, testing::Range(0, 200));

// A use that every definition of its temp misses, as they lie on the other way, has none; a statement that reads
// what it writes sees what reaches it, not itself.
TEST_F(ScalarPhaseTest, ADefinitionOnTheOtherWayReachesNothing) {
  start({{1, 2}, {3}, {3}, {}});
  const STAT* left = nary(1, OP_GADD, x, {x, number(1)});
  const STAT* right = copy(2, y, x);
  const STAT* joined = copy(3, z, x);
  require_def_use_chains();
  EXPECT_TRUE(left->tuses[0]->reaching_defs.empty());
  EXPECT_TRUE(right->tuses[0]->reaching_defs.empty());
  EXPECT_EQ(TUSE_Only_Def(joined->tuses[0]), left->tdefs[0]);
  EXPECT_EQ(left->tdefs[0]->reached_uses.size(), 1);
}

TEST_F(ScalarPhaseTest, AStatementThatWritesATempTwiceStopsTheInductionVariables) {
  start({{1}, {1, 2}, {}});
  copy(0, x, number(0));
  call(1, "g", {t, t}, {});
  nary(1, OP_GADD, x, {x, number(1)});
  test(1, TC_SI64, CMP_LT, x, y);
  EXPECT_DEATH(run_phase(PHASE_IVS_Simplify_Induction_Variables), "Temp multiply defined by a stat\\.");
}

// The blocks that run in every iteration are found by walking each way of each branch from the header to the test.
// A way out of the loop before the test leaves the loop without a record.
struct ReachingCase {
  std::vector<std::vector<int>> succs;  // block 1 heads the loop, and the last but one closes it
  std::vector<int> reaching;            // empty when the loop gets no record
};

class ReachingBlocksTest : public ScalarPhaseTest, public testing::WithParamInterface<ReachingCase> {};

TEST_P(ReachingBlocksTest, ARecordedLoopRunsTheBlocksThatEveryWayThroughItMeets) {
  const ReachingCase& row = GetParam();
  start(row.succs);
  const int latch = int(row.succs.size()) - 2;
  put(1, OPER_New_Loop_Begin(get_default_loop_directives()));
  copy(0, x, number(0));
  nary(latch, OP_GADD, x, {x, number(1)});
  test(latch, TC_SI64, CMP_LT, x, y);
  const InductionVariables records;
  if (row.reaching.empty()) {
    EXPECT_TRUE(records.cloops.empty());
    return;
  }
  ASSERT_EQ(records.cloops.size(), 1u);
  std::vector<int> reaching;
  for (const BBLOCK* block : BBLOCK_table.members(records.cloops.front().reaching_bblocks))
    reaching.push_back(std::find(b.begin(), b.end(), block) - b.begin());
  EXPECT_EQ(reaching, row.reaching);
  EXPECT_EQ(records.cloops.front().has_if_stat, row.succs[1].size() == 2);
}

INSTANTIATE_TEST_SUITE_P(InductionVariables, ReachingBlocksTest,
                         testing::Values(ReachingCase{{{1}, {2}, {1, 3}, {}}, {1, 2}},
                                         ReachingCase{{{1}, {2, 3}, {4}, {4}, {1, 5}, {}}, {1, 4}},
                                         ReachingCase{{{1}, {2, 3}, {3}, {4}, {1, 5}, {}}, {1, 3, 4}},
                                         ReachingCase{{{1}, {2, 5}, {3, 4}, {5}, {5}, {1, 6}, {}}, {1, 5}},
                                         ReachingCase{{{1}, {2, 4}, {3, 5}, {4}, {1, 5}, {}}, {}}));

// A copy's one reader reads its source, defined once before it in its block; the copy stays for dead code removal.
// Round a loop, a reader above the copy would find the source of this trip, not that of the last: it keeps the copy.
TEST_F(ScalarPhaseTest, TheLoneReaderOfACopyReadsItsSourceUnlessItComesFirstRoundALoop) {
  start({{1}, {1, 2}, {}});
  nary(0, OP_GADD, u, {x, number(1)});
  copy(0, t, u);
  store(0, t, number(0));
  TEMP* carried = temp(DTYPE_SI64, "c");
  nary(1, OP_GADD, z, {y, number(2)});
  store(1, carried, number(8));
  copy(1, carried, z);
  test(1, TC_SI64, CMP_LT, z, y);
  run_phase(PHASE_IVR_Optimization3);
  EXPECT_EQ(listing(b[0]).substr(strlen("LENTRY_XA() ")), "u=GADD(x,1) t=ASSIGN(u) AST(u,p,0,0)");
  EXPECT_EQ(listing(b[1]), "z=GADD(y,2) AST(c,p,0,8) c=ASSIGN(z) IF_REL(z,y)");
}

// Each record with its statement, and the numbers of the records that it reaches or that reach it.
// Marking starts from the roots alone, so a chain of dead computations goes in one pass; a store, a volatile load
// and a call that may have effects stay. A branch whose two ways meet folds, and what computed its condition goes in
// the pass after. Every analysis is dropped.
TEST_F(ScalarPhaseTest, DeadChainsAndFoldedConditionsGoWhileRootsStay) {
  start({{1, 1}, {}});
  copy(0, z, t), nary(0, OP_GADD, y, {z, number(1)});
  nary(0, OP_GADD, u, {x, number(2)});
  test(0, TC_SI64, CMP_LT, u, number(3));
  put(1, OPER_New_Load(operation_word(OP_ALD, TC_SI64).with_volatility(MEM_VOL), y, element(number(0))));
  store(1, x, number(8));
  call(1, "g", {z}, {});
  require_phase_info(INFO_LT_Compute);
  run_phase(PHASE_DCR_Remove_Dead_Code);
  EXPECT_EQ(listing(b[0]), "LENTRY_XA() y=ALD(p,0,0) AST(x,p,0,8) TCALL(#)");
  EXPECT_EQ(BBLOCK_table.count, 1);
  for (const phase_info& info : {INFO_TDU_Create_Tdefs_And_Tuses, INFO_TDEF_Compute_Reaching_Tdefs, INFO_LT_Compute,
                             INFO_DFO_Compute})
    EXPECT_FALSE(phase_info_valid(info));
}

// A branch on two constants keeps only the edge that it always takes: the equality codes take the first successor
// when the constants are equal, their negations the second. The codes that ask only whether the operands are
// ordered hold or fail whatever the constants' values, so they are left alone.
struct ConstantBranch {
  comparison_code code;
  int left, right;
  const char* kept;  // the stores that stay
};
class ConstantBranchTest : public ScalarPhaseTest, public testing::WithParamInterface<ConstantBranch> {};

TEST_P(ConstantBranchTest, KeepsOnlyTheEdgeItTakes) {
  const ConstantBranch& row = GetParam();
  start({{1, 2}, {3}, {3}, {}});
  STAT_Replace_Oper(b[0]->last_stat,
                    OPER_New_Branch({OP_IF_EQT, TC_SI64, row.code}, number(row.left), number(row.right), 0.5f));
  store(1, x, number(1)), store(2, x, number(2));
  run_phase(PHASE_DCR_Remove_Dead_Code);
  std::string routine, kept;
  for (const BBLOCK* block : BBLOCK_table) routine += listing(block);
  for (const char* offset : {"1", "2"})
    if (routine.find(std::string("AST(x,p,0,") + offset + ")") != std::string::npos) kept += offset;
  EXPECT_EQ(kept, row.kept);
}

INSTANTIATE_TEST_SUITE_P(DeadCode, ConstantBranchTest,
                         testing::Values(ConstantBranch{CMP_EQ, 1, 1, "1"}, ConstantBranch{CMP_EQ, 1, 2, "2"},
                                         ConstantBranch{CMP_EQNAN, 2, 2, "1"}, ConstantBranch{CMP_NE, 1, 1, "2"},
                                         ConstantBranch{CMP_NENAN, 1, 2, "1"}, ConstantBranch{CMP_CNUM, 1, 1, "12"},
                                         ConstantBranch{CMP_CNAN, 1, 2, "12"}));

// An unused result lets a call go only when its routine promises a result from its arguments alone, no side effect
// and a return, and carries no attribute that keeps its calls.
TEST_F(ScalarPhaseTest, CallsGoOnlyOnTheRoutinesWholePromise) {
  struct Row {
    bool dr, nse, bit_2;
    bool kept;
  };
  for (const Row& row : {Row{true, true, false, false}, Row{true, true, true, true}, Row{false, true, false, true},
                         Row{true, false, false, true}}) {
    start();
    RDECL* routine = STAT_Callee(call(0, "f", {x}, {}));
    routine->dr = row.dr, routine->nse = row.nse, routine->attr_bit_2 = row.bit_2;
    put(0, OPER_New_Return(OP_TRET, {}));
    EXPECT_EQ(after(PHASE_DCR_Remove_Dead_Code) != "TRET()", row.kept) << row.dr << row.nse << row.bit_2;
  }
}

// A temp that the inner loop defines and that is live into both headers gets a fence in each, a header's later fences
// in front of its earlier ones; one that the loop defines before any read gets none. Taking the fences out leaves the
// statements as they were.
TEST_F(ScalarPhaseTest, FencesStandInTheHeadersOfTheLoopsThatCarryATemp) {
  start({{1}, {2}, {2, 3}, {1, 4}, {}});
  copy(0, x, number(0)), copy(0, y, number(0));
  nary(2, OP_GADD, x, {x, number(1)});
  test(2, TC_SI64, CMP_LT, x, t);
  copy(3, z, number(3)), nary(3, OP_GADD, y, {y, z});
  test(3, TC_SI64, CMP_LT, y, u);
  store(4, x, z);
  auto all = [&] {
    std::string text;
    for (const BBLOCK* block : b) text += listing(block) + "|";
    return text;
  };
  const std::string before = all();

  run_phase(PHASE_DERIVOP_Insert_Fences);
  EXPECT_EQ(listing(b[1]), "y=DERIV_FENCE(y) x=DERIV_FENCE(x)");
  EXPECT_EQ(listing(b[2]).substr(0, 17), "x=DERIV_FENCE(x) ");
  EXPECT_FALSE(phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses));
  EXPECT_TRUE(phase_info_valid(INFO_LT_Compute));
  require_def_use_chains();
  const STAT* step = b[2]->first_stat->next;
  ASSERT_EQ(step->tuses[0]->reaching_defs.size(), 1);
  EXPECT_EQ(step->tuses[0]->reaching_defs[0]->stat, b[2]->first_stat);

  run_phase(PHASE_DERIVOP_Remove_Fences);
  EXPECT_EQ(all(), before);
  EXPECT_FALSE(phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses));
}

// The temp table without gaps: every temp has the number of its place.
bool numbered_densely() {
  for (int number = 0; number < TEMP_Count(); number++)
    if (!TEMP_Get(number) || TEMP_Get(number)->number != number) return false;
  return TEMP_Count() == TEMP_Live_Count();
}

// A temp that only removed statements named is given back, also when a folded branch was the one: one a run, the
// first by number, and those past it move down by one. A temp with a fixed role is never given back.
TEST_F(ScalarPhaseTest, TempsNamedOnlyByRemovedStatementsGoFirstByNumber) {
  start({{1, 1}, {}});
  test(0, TC_SI64, CMP_LT, t, p);
  store(1, x, u), store(1, y, number(0));
  copy(1, z, y);
  TEMP* in_register = temp(DTYPE_SI64, "in_register");
  in_register->vector_reg = true;
  ASSERT_EQ(t->number, 1);
  const int temps = TEMP_Live_Count();
  const int u_number = u->number, y_number = y->number, z_number = z->number;

  run_phase(PHASE_DCR_Remove_Dead_Code);
  EXPECT_EQ(listing(b[0]), "LENTRY_XA() AST(x,p,0,u) AST(y,p,0,0)");
  EXPECT_EQ(TEMP_Live_Count(), temps - 1);
  EXPECT_TRUE(numbered_densely());
  EXPECT_EQ(u->number, u_number - 1);
  EXPECT_EQ(TEMP_Get(z_number - 1), z);
  run_phase(PHASE_DCR_Remove_Dead_Code);
  EXPECT_EQ(TEMP_Live_Count(), temps - 2);
  EXPECT_TRUE(numbered_densely());
  EXPECT_NE(TEMP_Get(z->number), z);
  EXPECT_EQ(y->number, y_number - 1 - (z_number < y_number));
  run_phase(PHASE_DCR_Remove_Dead_Code);
  EXPECT_EQ(TEMP_Live_Count(), temps - 2);
  EXPECT_EQ(TEMP_Get(in_register->number), in_register);
}

TEST_F(ScalarPhaseTest, RenamingKeepsAConditionalMoveWithItsOldValue) {
  start();
  copy(0, x, y), copy(0, z, x), copy(0, x, u);
  put(0, OPER_New_Cmov({OP_CMOV, TC_SI64, CMP_NE}, x, t, y));
  EXPECT_EQ(after(PHASE_TREN_Rename_Temps),
            "x=ASSIGN(y) z=ASSIGN(x) x?2tren.1=ASSIGN(u) x?2tren.1=CMOV(x?2tren.1,t,y)");
}

// Definitions that reach one use are one web, however many paths they take; an in-out operand of an asm statement
// joins the definitions reaching it to the uses of what it leaves.
TEST_F(ScalarPhaseTest, RenamingKeepsJoinedDefinitionsAndAsmInOutsTogether) {
  start({{1, 2}, {3}, {3}, {}});
  test(0, TC_SI64, CMP_LT, t, u);
  copy(1, x, y);
  copy(2, x, u);
  store(3, x, number(0));
  asm_operand_flags in_register = {};
  in_register.in_register = 1;
  const asm_operand inouts[] = {{x, in_register}};
  put(3, OPER_New_Extended_Asm("", {inouts, 1}, {}, {}, {}));
  store(3, x, number(1));
  copy(3, x, t), store(3, x, number(2));
  run_phase(PHASE_TREN_Rename_Temps);
  EXPECT_EQ(listing(b[1]), "x=ASSIGN(y)");
  EXPECT_EQ(listing(b[2]), "x=ASSIGN(u)");
  EXPECT_NE(listing(b[3]).find("AST(x,p,0,1) x?2tren.1=ASSIGN(t) AST(x?2tren.1,p,0,2)"), std::string::npos)
      << listing(b[3]);
}

// The web of the first definition keeps the temp; a temp that plays a fixed role keeps it in every web; a temp only
// read keeps its name; and the new names count on through the runs in one routine.
TEST_F(ScalarPhaseTest, RenamingSplitsWebsOfPlainTempsAndCountsOnAcrossRuns) {
  start();
  copy(0, x, y), store(0, x, number(0)), copy(0, x, u), store(0, x, number(1));
  copy(0, z, y), store(0, z, number(0)), copy(0, z, u), store(0, z, number(1));
  copy(0, t, y), store(0, t, number(2)), copy(0, t, x), store(0, t, number(3));
  z->parameter_reg = true;
  EXPECT_EQ(after(PHASE_TREN_Rename_Temps),
            "x=ASSIGN(y) AST(x,p,0,0) x?2tren.1=ASSIGN(u) AST(x?2tren.1,p,0,1) "
            "z=ASSIGN(y) AST(z,p,0,0) z=ASSIGN(u) AST(z,p,0,1) "
            "t=ASSIGN(y) AST(t,p,0,2) t?2tren.2=ASSIGN(x?2tren.1) AST(t?2tren.2,p,0,3)");

  copy(0, x, number(4)), store(0, x, number(4));
  invalidate_data_infos();
  EXPECT_EQ(after(PHASE_TREN_Rename_Temps).substr(strlen(
                "x=ASSIGN(y) AST(x,p,0,0) x?2tren.1=ASSIGN(u) AST(x?2tren.1,p,0,1) "
                "z=ASSIGN(y) AST(z,p,0,0) z=ASSIGN(u) AST(z,p,0,1) "
                "t=ASSIGN(y) AST(t,p,0,2) t?2tren.2=ASSIGN(x?2tren.1) AST(t?2tren.2,p,0,3) ")),
            "x?2tren.3=ASSIGN(4) AST(x?2tren.3,p,0,4)");
}

// A counter's start is the constant that the pre-header leaves in it: a sum after the copy of the constant leaves
// another value, which a copy holds for the assertion.
TEST_F(ScalarPhaseTest, ACounterIsAssertedFromWhatThePreHeaderLeavesInIt) {
  for (const bool stepped_back : {false, true}) {
    SCOPED_TRACE(stepped_back);
    TearDown(), SetUp(), b.clear();
    P2OPT_aag_require_known_init_for_iv = false;
    start({{1}, {1, 2}, {}});
    copy(0, x, number(0));
    if (stepped_back) nary(0, OP_GADD, x, {x, number(5)}, {0, 1});
    nary(1, OP_GADD, x, {x, number(1)});
    test(1, TC_SI64, CMP_LT, x, t);
    store(2, x, number(0));
    run_phase(PHASE_AAG_Generate_Assertions);
    const OPER* assertion = b[1]->first_stat->oper;
    ASSERT_TRUE(assertion->is(OP_ASSERT_REL));
    EXPECT_EQ(assertion->comparison(), CMP_GE);
    if (!stepped_back) {
      EXPECT_TRUE(CONST_Is_Int(assertion->src2(), 0));
      continue;
    }
    const OPER* start_copy = b[0]->last_stat->oper;
    EXPECT_TRUE(start_copy->is(OP_ASSIGN) && start_copy->src1() == x && start_copy->dest() == assertion->src2());
    // The counter of these names runs over the whole compilation.
    EXPECT_EQ(std::string(VALUE_As_Temp(assertion->src2())->name).find("?2aag_."), strlen("?2.0"));
  }
}

TEST_F(ScalarPhaseTest, RemovingAssertionsSparesOtherReadersOfTheirDestination) {
  start();
  put(0, OPER_New_Assertion(OP_ASSERT_EQT, x, y));
  put(0, OPER_New_Nullary(OP_DERIV_FENCE, x));
  put(0, OPER_New_Unary(OP_DERIV_ASSIGN, x, y));
  put(0, OPER_New_Cmov({OP_CMOV, TC_SI64, CMP_NE}, x, t, y));
  put(0, OPER_New_Binary({OP_VADD, TC_SI64}, z, x, y, {nullptr, t}));
  EXPECT_EQ(after(PHASE_DCR_Remove_Assertions_Not_Derivations), "x=DERIV_ASSIGN(x,y) x=CMOV(x,t,y) z=VADD(z,x,y,0,t)");
  EXPECT_EQ(after(PHASE_DCR_Remove_Assertions), "x=CMOV(x,t,y) z=VADD(z,x,y,0,t)");
}

// Where a copy is asked about at the start of a block: a use round the loop before the copy itself, and a copy that
// another copy links to, whose own use comes after it in its block.
TEST_F(ScalarPhaseTest, CopiesAreAskedAboutAtTheStartsOfLaterBlocksAndRoundLoops) {
  start({{1}, {1, 2}, {}});
  TEMP* w = temp(DTYPE_SI64, "w");
  store(1, z, number(1));
  copy(1, z, u), copy(1, x, y), copy(1, w, x);
  store(2, w, number(0));
  run_phase(PHASE_CPROP_Propagate_Copies);
  EXPECT_EQ(listing(b[1]), "AST(z,p,0,1) z=ASSIGN(u) x=ASSIGN(y) w=ASSIGN(y) IF_EQT(0,1)");
  EXPECT_EQ(listing(b[2]), "AST(y,p,0,0)");
}

TEST_F(ScalarPhaseTest, OffsetsOfCopiesGoIntoConstantsUnlessTheyOverflow) {
  start();
  nary(0, OP_GADD, x, {y, number(3)});
  nary(0, OP_GADD, t, {number(9), x}, {0, 1});
  nary(0, OP_GIMUL, t, {x, number(2)});
  put(0, OPER_New_Load({OP_LD, TC_SI64}, t, memory_address(array, number(16, DTYPE_P64), x)));
  nary(0, OP_GADD, z, {x, number(INT64_MAX)});
  nary(0, OP_GADD, t, {z, u, number(0)});
  copy(0, y, u);
  nary(0, OP_GADD, t, {x, number(1)});
  EXPECT_EQ(after(PHASE_CPROP_Propagate_Copies),
            "x=GADD(y,3) t=GADD(6,-y) t=GIMUL(x,2) t=LD(19,y) z=GADD(y,-9223372036854775806) "
            "t=GADD(x,u,9223372036854775807) y=ASSIGN(u) t=GADD(x,1)");
}

// After propagation a pointer sum with no pointer left takes its first term's kind, and an unsigned sum subtracts
// where it added a negative constant.
TEST_F(ScalarPhaseTest, SumsAreRetypedByTheirTerms) {
  start();
  TEMP *w = temp(DTYPE_I64, "w"), *v = temp(DTYPE_I32, "v"), *r = temp(DTYPE_I32, "r");
  const OPER* pointer = nary(0, OP_GADD, p, {w, number(8, DTYPE_SI64)})->oper;
  const OPER* unsigned_sum = nary(0, OP_GADD, r, {v, number(-1, DTYPE_SI32)})->oper;
  run_phase(PHASE_CPROP_Propagate_Copies);
  EXPECT_EQ(pointer->type(), TC_I64);
  EXPECT_EQ(p->dtype, DTYPE_I64);
  EXPECT_EQ(unsigned_sum->type(), TC_I32);
  EXPECT_TRUE(CONST_Is_Int(unsigned_sum->operands()[1], 1));
  EXPECT_EQ(unsigned_sum->operands()[1]->dtype, DTYPE_I32);
  EXPECT_EQ(unsigned_sum->inverted()[1], 1);
}

// Arms that only copy become selects driven by the branch's own comparison. Each case gives the arms on t < u, which
// join in a block that stores x, y, t and u; z is dead there.
struct SelectCase {
  const char* name;
  // (dest, source) by letter; a digit stands for that constant.
  std::vector<std::pair<char, char>> then_arm, else_arm;
  const char* expected;  // the routine's one block after the phase, up to its stores
};

TEST_F(ScalarPhaseTest, ArmsThatOnlyCopyBecomeSelects) {
  const SelectCase cases[] = {
      {"then-triangle", {{'x', 'y'}}, {}, "x=SLCT_REL(t,u,y,x)"},
      {"else-triangle", {}, {{'x', 'y'}}, "x=SLCT_REL(t,u,x,y)"},
      {"diamond", {{'x', '1'}}, {{'x', '2'}}, "x=SLCT_REL(t,u,1,2)"},
      // z is still assigned, after the select, and reads what x held in the arm.
      {"temp dead at the join", {{'x', 'y'}, {'z', 'x'}}, {}, "x=SLCT_REL(t,u,y,x) z=ASSIGN(y)"},
      {"temp dead at the join in both arms", {{'z', '1'}}, {{'z', '2'}}, "z=ASSIGN(1) z=ASSIGN(2)"},
      // The last select still reads u before its own write; t is written by the first.
      {"compared operands overwritten",
       {{'t', '0'}, {'u', '1'}},
       {},
       "new=ASSIGN(t) t=SLCT_REL(new,u,0,t) u=SLCT_REL(new,u,1,u)"},
      // The else-arm reads x before it writes it: its y takes the x of before the branch, though the partner
      // assignments of x become one select.
      {"diamond reading what its partner writes",
       {{'x', '2'}},
       {{'y', 'x'}, {'x', '1'}},
       "y?2sel.1=ASSIGN(x) x=SLCT_REL(t,u,2,1) y=SLCT_REL(t,u,y,y?2sel.1)"},
  };
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown(), SetUp(), b.clear();
    P2OPT_sel_cost_ceiling = 40;
    const bool has_then = !c.then_arm.empty(), has_else = !c.else_arm.empty();
    // The then-arm is block 1 and the else-arm block 2.
    const int join = has_then && has_else ? 3 : has_then ? 2 : 1;
    start(has_then && has_else ? std::vector<std::vector<int>>{{1, 2}, {3}, {3}, {}}
          : has_then           ? std::vector<std::vector<int>>{{1, 2}, {2}, {}}
                               : std::vector<std::vector<int>>{{1, 2}, {}, {1}});
    test(0, TC_SI64, CMP_LT, t, u);
    auto value = [&](char name) -> VALUE* {
      if (isdigit(name)) return number(name - '0');
      return name == 'x' ? x : name == 'y' ? y : name == 't' ? t : name == 'u' ? u : z;
    };
    for (auto [dest, source] : c.then_arm) copy(1, value(dest), value(source));
    for (auto [dest, source] : c.else_arm) copy(2, value(dest), value(source));
    store(join, x, number(0)), store(join, y, number(8)), store(join, t, number(16)), store(join, u, number(24));
    EXPECT_EQ(after(PHASE_SEL_Transform_Ifs_Into_Selects),
              std::string(c.expected) + " AST(x,p,0,0) AST(y,p,0,8) AST(t,p,0,16) AST(u,p,0,24)");
  }
}

// The ceiling counts the assignments of an arm; a branch on constants is left to dead-code removal.
TEST_F(ScalarPhaseTest, SelectsStayUnderTheCeiling) {
  for (auto [ceiling, assignments, converted] : {std::tuple{0, 1, false}, {40, 40, true}, {40, 41, false},
                                                 {-1, 41, true}}) {
    SCOPED_TRACE(std::to_string(ceiling) + " " + std::to_string(assignments));
    TearDown(), SetUp(), b.clear();
    P2OPT_sel_cost_ceiling = ceiling;
    start({{1, 2}, {2}, {}});
    test(0, TC_SI64, CMP_LT, t, u);
    std::vector<TEMP*> assigned;
    for (int i = 0; i < assignments; ++i) {
      assigned.push_back(temp(DTYPE_SI64, "a"));
      copy(1, assigned.back(), number(i));
      store(2, assigned.back(), number(8 * i));
    }
    run_phase(PHASE_SEL_Transform_Ifs_Into_Selects);
    EXPECT_EQ(BBLOCK_table.count, converted ? 1 : 3);
  }
  TearDown(), SetUp(), b.clear();
  P2OPT_sel_cost_ceiling = 40;
  start({{1, 2}, {2}, {}});
  copy(1, x, y), store(2, x, number(0));
  EXPECT_EQ(after(PHASE_SEL_Transform_Ifs_Into_Selects), "IF_EQT(0,1)");
}

// The whole is loaded once and gives each half its temp; a store to a half changes the half and the whole, not the
// other half.
TEST_F(ScalarPhaseTest, OverlappingMembersHaveATempForEachSlot) {
  start({{}});
  VAR* whole = variable(DTYPE_I64, ALLOC_STATIC, "whole");
  VAR* lower = member_of(whole, "lower", 0, DTYPE_SI32);
  VAR* upper = member_of(whole, "upper", 4, DTYPE_I32);
  put(0, OPER_New_Store({OP_SSTORE, TC_I32}, number(7, DTYPE_I32), memory_address(upper)));
  put(0, OPER_New_Load({OP_SLOAD, TC_I64}, temp(DTYPE_I64, "w"), memory_address(whole)));
  put(0, OPER_New_Load({OP_SLOAD, TC_SI32}, temp(DTYPE_SI32, "l"), memory_address(lower)));
  put(0, OPER_New_Return(OP_TRET, {}));
  EXPECT_EQ(after(PHASE_RVD_Find_Register_Variables),
            "whole?2rvd.3=SLOAD() new=FIELD_EXT(whole?2rvd.3) upper?2rvd.1=CONV(new) new=FIELD_EXT(whole?2rvd.3) "
            "lower?2rvd.2=CONV(new) upper?2rvd.1=ASSIGN(7) new=ASSIGN(whole?2rvd.3) new=ASSIGN(7) "
            "new=FIELD_MRG(new,new) whole?2rvd.3=ASSIGN(new) w=ASSIGN(whole?2rvd.3) l=ASSIGN(lower?2rvd.2) "
            "SSTORE(whole?2rvd.3) TRET()");
  std::vector<std::pair<int, int>> fields;
  for (const STAT* stat : b[0]->stats())
    if (stat->oper->is(OP_FIELD_EXT, OP_FIELD_MRG)) fields.push_back({stat->oper->field_offset(), stat->oper->field_width()});
  EXPECT_EQ(fields, (std::vector<std::pair<int, int>>{{32, 32}, {0, 32}, {32, 32}}));
}

// A member that one access refuses keeps every member that shares its bytes in memory, and nothing is gathered by it;
// a member elsewhere in the packet is kept in a temp all the same.
TEST_F(ScalarPhaseTest, ARefusedMemberKeepsThoseThatShareItsBytesInMemory) {
  start({{}});
  VAR* whole = variable(DTYPE_I64, ALLOC_STATIC, "whole");
  VAR* half = member_of(whole, "half", 4, DTYPE_I32);
  VAR* apart = member_of(whole, "apart", 8, DTYPE_I32);
  put(0, OPER_New_Load({OP_SLOAD, TC_I64}, temp(DTYPE_I64, "w"), memory_address(whole)));
  put(0, OPER_New_Store(operation_word(OP_SSTORE, TC_I32).with_volatility(MEM_VOL), number(7, DTYPE_I32),
                        memory_address(half)));
  put(0, OPER_New_Load({OP_SLOAD, TC_I32}, temp(DTYPE_I32, "a"), memory_address(apart)));
  put(0, OPER_New_Return(OP_TRET, {}));
  EXPECT_EQ(after(PHASE_RVD_Find_Register_Variables),
            "apart?2rvd.1=SLOAD() w=SLOAD() SSTORE(7) a=ASSIGN(apart?2rvd.1) TRET()");
}

TEST_F(ScalarPhaseTest, PointeesAreTouchedOnlyOnTheProducersPromise) {
  VAR *pointer = variable(DTYPE_P64), *pointee = variable(DTYPE_SI64, ALLOC_TEMPLATE, "v");
  pointee->pointed_to_by = pointee->address_taken = true;
  for (VAR* var : {pointer, pointee}) SYM_New_Internal_Scalar_Info(nullptr, var)->kind = SYM_SCALAR;
  SYM_Link_Infos(pointer, pointee);
  start();
  OPER_Set_Arguments(b[0]->first_stat->oper, {{p, pointer}});
  put(0, OPER_New_Load({OP_STLOAD, TC_SI64}, x, memory_address(pointee, p)));
  store(0, x, y)->oper->base() = u;
  P2OPT_rvd_use_var_info_base_pointer = true;
  EXPECT_EQ(after(PHASE_RVD_Find_Register_Variables), "x=STLOAD(p) AST(x,u,0,y)");

  pack_entry entry{p, true};
  pointee->pack->entry = &entry;
  EXPECT_EQ(after(PHASE_RVD_Find_Register_Variables), "v?2rvd.1=STLOAD(p) x=ASSIGN(v?2rvd.1) AST(x,u,0,y)");

  entry = {p, false, false, true};
  STAT_Remove(b[0]->last_stat->prev);
  b[0]->last_stat->prev->oper->dest() = x;
  put(0, OPER_New_Return(OP_TRET, {}));
  EXPECT_EQ(after(PHASE_RVD_Find_Register_Variables), "TRET()");
}

TEST_F(ScalarPhaseTest, RepeatedOperationsReuseOnlyAResultThatStillStands) {
  start();
  binary(OP_ADD, t, x, y), binary(OP_ADD, u, y, x), binary(OP_ADD, z, z, number(0));
  binary(OP_ADD, x, x, z), binary(OP_ADD, u, x, z);
  TEMP* real = temp(DTYPE_F64, "r");
  binary(OP_ADD, real, real, CONST_Float(DTYPE_F64, 0));
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization4), "t=ADD(x,y) u=ASSIGN(t) x=ADD(x,z) u=ADD(x,z) r=ADD(r,#)");

  // An addition of zero that is dropped writes nothing between two additions; a copy of a value to itself does.
  for (STAT* stat : stats_from(b[0]->first_stat->next)) STAT_Remove(stat);
  binary(OP_ADD, t, x, y), binary(OP_ADD, y, y, number(0)), binary(OP_ADD, u, x, y);
  copy(0, y, y), binary(OP_ADD, z, x, y);
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization4), "t=ADD(x,y) u=ASSIGN(t) z=ADD(x,y)");

  for (STAT* stat : stats_from(b[0]->first_stat->next)) STAT_Remove(stat);
  auto pack = [&](VALUE* dest) { put(0, OPER_New_Unary({OP_PSE, TC_SI32}, dest, x)); };
  pack(t), pack(u), copy(0, t, y), pack(z);
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization9), "t=PSE(x) u=ASSIGN(t) t=ASSIGN(y) z=PSE(x)");
}

TEST_F(ScalarPhaseTest, ChainsMergeWithTheirSignsWhileTheOperandsLast) {
  start();
  nary(0, OP_GADD, t, {x, y}, {0, 1});
  nary(0, OP_GADD, u, {z, t}, {0, 1});
  nary(0, OP_GADD, t, {x, z}), copy(0, x, y), nary(0, OP_GADD, y, {t, z});
  const std::string rest = " t=GADD(x,z) x=ASSIGN(y) y=GADD(t,z)";
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization5_1), "t=GADD(x,-y) u=GADD(z,-x,y)" + rest);

  nary(0, OP_GIMUL, t, {x, y}), nary(0, OP_GIMUL, t, {t, z}), nary(0, OP_GIMUL, u, {x, z}),
      nary(0, OP_GIMUL, u, {y, u});
  const std::string merged = "t=GADD(x,-y) u=GADD(z,-x,y)" + rest + " t=GIMUL(x,y,z) u=GIMUL(x,z,y)";
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization2), merged);

  // A producer of one operand would leave the count as it is: no merge.
  TEMP* v = temp(DTYPE_SI64, "v");
  nary(0, OP_GIMUL, v, {x}), nary(0, OP_GIMUL, u, {v, y});
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization2), merged + " v=GIMUL(x) u=GIMUL(v,y)");
}

// The single definition may lie in a block before the user's; a conjunction does not merge into a disjunction.
TEST_F(ScalarPhaseTest, ProducersMergeFromEarlierBlocksWhenTheirWordsAgree) {
  start({{1}, {}});
  nary(0, OP_GADD, t, {x, y}), nary(1, OP_GADD, u, {t, z});
  const operation_word conjunction = operation_word(OP_GANDOR).with_logic(LOGIC_AND);
  put(1, OPER_New_Nary(conjunction, x, {y, z}, {0, 0}));
  put(1, OPER_New_Nary(conjunction.with_logic(LOGIC_OR), y, {x, u}, {0, 0}));
  run_phase(PHASE_PEEPHOLE_Optimization2);
  EXPECT_EQ(listing(b[0]), "LENTRY_XA()");
  EXPECT_EQ(listing(b[1]), "u=GADD(x,y,z) x=GANDOR(y,z) y=GANDOR(x,u)");
}

TEST_F(ScalarPhaseTest, SumsShareTheirCommonPart) {
  start();
  copy(0, x, z), copy(0, y, z);
  // The first later sum fixes the place in which they differ: one that differs elsewhere stays as it is.
  TEMP* v = temp(DTYPE_SI64, "v");
  nary(0, OP_GADD, t, {x, y, number(1)}), nary(0, OP_GADD, u, {x, y, number(2)}, {0, 0, 1});
  nary(0, OP_GADD, v, {x, z, number(1)});
  copy(0, x, u), nary(0, OP_GADD, z, {x, y, number(4)});
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization5_2),
            "x=ASSIGN(z) y=ASSIGN(z) new=GADD(x,y) t=GADD(new,1) u=GADD(new,-2) v=GADD(x,z,1) x=ASSIGN(u) "
            "z=GADD(x,y,4)");
}

// The lowest-numbered later sum fixes the place before the shared part is checked: here its own shared part no longer
// holds, and the sum that differs elsewhere takes no part either.
TEST_F(ScalarPhaseTest, TheFirstLaterSumFixesThePlaceEvenWhenItCannotShare) {
  start();
  copy(0, x, z), copy(0, y, z);
  TEMP* v = temp(DTYPE_SI64, "v");
  nary(0, OP_GADD, t, {x, y, number(1)}), copy(0, x, u), nary(0, OP_GADD, v, {x, y, number(2)});
  nary(0, OP_GADD, z, {u, y, number(1)});
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization5_2),
            "x=ASSIGN(z) y=ASSIGN(z) t=GADD(x,y,1) x=ASSIGN(u) v=GADD(x,y,2) z=GADD(u,y,1)");
}

TEST_F(ScalarPhaseTest, ConstantsFoldInSumsAndProducts) {
  start();
  VALUE* three = number(3);
  nary(0, OP_GIMUL, t, {number(8), x}), nary(0, OP_GIMUL, t, {x, number(64)});
  nary(0, OP_GADD, t, {x, three, three}, {1, 0, 1}), nary(0, OP_GADD, t, {three, x, three, y});
  nary(0, OP_GADD, t, {x, number(INT64_MAX), three}), nary(0, OP_GADD, u, {x, x}, {0, 1});
  run_phase(PHASE_PEEPHOLE_Optimization17);
  nary(0, OP_GADD, p, {x, three, three}, {0, 0, 1}), nary(0, OP_GADD, t, {number(INT64_MIN), x, three}, {1, 0, 0});
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization6),
            "t=LSHIFT(x,3) t=GIMUL(x,64) t=NEG(x) t=GADD(x,y,6) t=GADD(x,9223372036854775807,3) u=ASSIGN(0) "
            "p=ASSIGN(x) t=GADD(--9223372036854775808,x,3)");
  // The copy that is left is a 64-bit signed one, whatever the sum's type; a first constant that cannot be negated
  // leaves its sum as it is.
  EXPECT_EQ(b[0]->last_stat->prev->oper->second_type(), TC_SI64);
}

TEST_F(ScalarPhaseTest, ConversionsMoveOnlyOverStatementsThatDoNotCare) {
  start();
  TEMP *byte = temp(DTYPE_I8, "b"), *word = temp(DTYPE_SI32, "w");
  auto load_long = [&] { put(0, OPER_New_Load({OP_LD, TC_SI64}, t, memory_address(array, p, number(0)))); };
  load_long(), copy(0, temp(DTYPE_I8, "old"), byte), convert(0, byte, t);
  load_long(), convert(0, word, t);
  convert(0, x, word), binary(OP_ADD, y, x, x), binary(OP_ADD, word, word, word), binary(OP_ADD, z, x, y);
  convert(0, byte, u), convert(0, u, byte);
  EXPECT_EQ(after(PHASE_ACE_Eliminate_Arithmetic_Conversion),
            "t=LD(p,0) old=ASSIGN(b) b=CONV(t) w=LD(p,0) x=CONV(w) y=ADD(w,w) w=ADD(w,w) z=ADD(x,y) u=BANDOR(u,255)");
}

// A narrowing of a loaded value becomes a narrower load, by the table of load types below; a dash leaves the pair. A
// load that may run speculatively is narrowed only to 32 bits or more, as the last column says.
TEST_F(ScalarPhaseTest, NarrowingsIntoLoadsFollowTheTable) {
  const operand_type_code codes[] = {TC_P64, TC_I8, TC_SI8, TC_I16, TC_SI16, TC_I32, TC_SI32, TC_I64, TC_SI64};
  const char* const names[] = {"P64", "I8", "SI8", "I16", "SI16", "I32", "SI32", "I64", "SI64"};
  const char* const table[] = {
      // result: load types P64 I8 SI8 I16 SI16 I32 SI32 I64 SI64, and whether bit 11 must be clear
      "P64 I8 SI8 I16 SI16 I32 SI32 I64 SI64 no",      // P64
      "I8 I8 I8 I8 I8 I8 I8 I8 I8 yes",                // I8
      "SI8 SI8 SI8 SI8 SI8 SI8 SI8 SI8 SI8 yes",       // SI8
      "I16 I8 - I16 I16 I16 I16 I16 I16 yes",          // I16
      "SI16 I8 SI8 SI16 SI16 SI16 SI16 SI16 SI16 yes", // SI16
      "I32 I8 - I16 - I32 I32 I32 I32 no",             // I32
      "SI32 I8 SI8 I16 SI16 SI32 SI32 SI32 SI32 no",   // SI32
      "P64 I8 - I16 - I32 - I64 SI64 no",              // I64
      "P64 I8 SI8 I16 SI16 I32 SI32 I64 SI64 no",      // SI64
  };
  start();
  for (const bool speculative : {false, true}) {
    std::vector<std::pair<TEMP*, std::string>> expected;
    for (size_t row = 0; row < std::size(codes); ++row) {
      std::istringstream loads(table[row]);
      std::vector<std::string> cells(std::size(codes) + 1);
      for (std::string& cell : cells) loads >> cell;
      for (size_t column = 0; column < std::size(codes); ++column) {
        const operand_type_code loaded = codes[column];
        TEMP *value = temp(TC_Dtype(loaded), "v"), *result = temp(TC_Dtype(codes[row]), "r");
        put(0, OPER_New_Load(operation_word(OP_LD, loaded).with_dismissable(speculative), value,
                             memory_address(array, p, number(0))));
        convert(0, result, value);
        expected.emplace_back(result, speculative && cells.back() == "yes" ? "-" : cells[column]);
      }
    }
    invalidate_all_infos();
    run_phase(PHASE_ACE_Eliminate_Arithmetic_Conversion);
    for (size_t i = 0; i < expected.size(); ++i) {
      const auto& [result, load] = expected[i];
      std::string found = "-";
      for (const STAT* stat : b[0]->stats())
        if (stat->oper->is(OP_LD) && stat->oper->dest() == result)
          found = names[std::find(std::begin(codes), std::end(codes), stat->oper->type()) - std::begin(codes)];
      EXPECT_EQ(found, load) << "to " << names[i / std::size(codes)] << " from " << names[i % std::size(codes)]
                             << (speculative ? ", speculative" : "");
    }
  }
}

// Calls of one routine, and LEAs of its address, where the first dominates load the address once; a variable's
// address is shared the same way, and never between two blocks that do not dominate one another.
TEST_F(ScalarPhaseTest, AddressesAreLoadedOnceWhereTheFirstUserDominates) {
  start({{1, 2}, {3}, {3}, {}});
  IL1_Set_Internal_Variable_Hooks({nullptr, nullptr, [](DTYPE dtype) { return variable(dtype, ALLOC_TEMPLATE); }, nullptr});
  RDECL* routine = RDECL_Create("g");
  auto call_g = [&](int block) {
    put(block, OPER_New_Call(OP_LCALL_AU, LTCONST_Rdecl_Address(DTYPE_P64, routine), {}, {}));
  };
  auto address_of_array = [&](int block, TEMP* dest) {
    put(block, OPER_New_Address(OP_LEA, dest, memory_address(array, LTCONST_Var_Address(DTYPE_P64, array))));
  };
  call_g(0);
  call_g(1);
  call_g(2);
  address_of_array(1, x);
  address_of_array(2, y);
  run_phase(PHASE_CLE_Eliminate_Common_Ltconst);

  int address_loads = 0, calls_through_temps = 0, variable_addresses = 0;
  for (BBLOCK* block : BBLOCK_table)
    for (const STAT* stat : block->stats()) {
      const OPER* op = stat->oper;
      if (op->is(OP_LEA) && VALUE_As_Ltconst(op->base()) && VALUE_As_Ltconst(op->base())->lttype == LTCONST_RDECL)
        ++address_loads;
      if (op->is(OP_LEA) && VALUE_As_Ltconst(op->base()) && VALUE_As_Ltconst(op->base())->lttype == LTCONST_var)
        ++variable_addresses;
      if (op->is(OP_LCALL_AU) && VALUE_Is_Temp(op->callee())) ++calls_through_temps;
    }
  EXPECT_EQ(address_loads, 1);
  EXPECT_EQ(calls_through_temps, 3);
  EXPECT_EQ(variable_addresses, 2);
}

class LoopPeepholeTest : public ScalarPhaseTest {
 protected:
  void start_loop() { start({{1}, {1, 2}, {}}); }
  std::string body_after(const phase_record& phase) { return run_phase(phase), listing(b[1]); }
};

TEST_F(LoopPeepholeTest, ExitTestComesToReadTheVariable) {
  start_loop();
  nary(1, OP_GADD, t, {x, number(1)}), copy(1, x, t), test(1, TC_SI64, CMP_LT, t, y);
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization1), "x=GADD(x,1) t=ASSIGN(x) IF_REL(x,y)");
}

// The loops go outer first, and the outer one's walk takes the inner update too: only the outer test is rewritten.
TEST_F(LoopPeepholeTest, AnUpdateIsReversedOnceByTheFirstLoopThatHoldsIt) {
  start({{1}, {2}, {2, 3}, {1, 4}, {}});
  nary(2, OP_GADD, t, {x, number(1)}), copy(2, x, t), test(2, TC_SI64, CMP_LT, t, y);
  nary(3, OP_GADD, u, {z, number(1)}), copy(3, z, u), test(3, TC_SI64, CMP_LT, u, y);
  run_phase(PHASE_PEEPHOLE_Optimization1);
  EXPECT_EQ(listing(b[2]), "x=GADD(x,1) t=ASSIGN(x) IF_REL(t,y)");
  EXPECT_EQ(listing(b[3]), "z=GADD(z,1) u=ASSIGN(z) IF_REL(z,y)");
}

TEST_F(LoopPeepholeTest, WorkRisesAboveTheTestUnlessTheOtherPathNeedsItsDestination) {
  start({{1}, {2, 4}, {3}, {3, 4}, {1, 5}, {}});
  test(1, TC_SI64, CMP_LE, number(0), y);
  nary(2, OP_GADD, t, {x, y}), copy(2, u, t), copy(4, z, u);
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization13), "t=GADD(x,y) IF_REL(0,y)");
}

TEST_F(LoopPeepholeTest, StoredValuesAreForwardedButVolatileStoresStay) {
  start_loop();
  store(1, x, y), copy(1, x, z), load(1, t, y), store(1, u, y), store(1, t, z, MEM_VOL), store(1, u, z, MEM_VOL);
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization14),
            "new=ASSIGN(x) x=ASSIGN(z) t=ASSIGN(new) AST(u,p,0,y) AST(t,p,0,z) AST(u,p,0,z) IF_EQT(0,1)");
}

TEST_F(LoopPeepholeTest, OnlyAnInvariantStoreThatNothingSeesFirstLeavesTheLoop) {
  start_loop();
  store(1, x, number(0)), load(1, t, number(0));
  load(1, t, number(12)), store(1, x, number(16));
  store(1, t, number(32)), store(1, x, number(48), MEM_VOL);
  EXPECT_EQ(after(PHASE_PEEPHOLE_Optimization16), "AST(x,p,0,0)");
}

TEST_F(LoopPeepholeTest, SmallWorkAreasAreAllocatedOnce) {
  start_loop();
  for (auto [area, size] : {std::pair{p, 256}, {temp(DTYPE_P64, "q"), 257}}) {
    call(1, "__ORXf2003_Alloc_var", {area}, {{number(size), nullptr}});
    call(1, "__ORXf2003_DeAlloc_o", {}, {{area, nullptr}, {y, nullptr}});
  }
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization15), "TCALL(257,#) TCALL(q,y,#) IF_EQT(0,1)");
  EXPECT_EQ(listing(BBLOCK_Only_Succ(b[0])), "TCALL(256,#)");
  EXPECT_EQ(listing(BBLOCK_Only_Pred(b[2])), "TCALL(p,256,#)");
}

TEST_F(LoopPeepholeTest, ConversionsOfTheCounterAreRepeatedAndShortened) {
  start_loop();
  TEMP *c = temp(DTYPE_SI32, "c"), *d = temp(DTYPE_I32, "d"), *e = temp(DTYPE_I32, "e");
  copy(0, c, number(0, DTYPE_SI32)), copy(0, d, number(0, DTYPE_I32));
  convert(1, e, c), convert(1, x, e), nary(1, OP_GADD, d, {d, number(1, DTYPE_I32)}), convert(1, c, d);
  test(1, TC_SI32, CMP_LT, c, number(9, DTYPE_SI32));
  const std::string rest = " d=GADD(d,1) c=CONV(d) IF_REL(c,9)";
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization19), "e=CONV(c) x=CONV(e)" + rest);
  P2OPT_ignore_integer_overflow = true;
  run_phase(PHASE_PEEPHOLE_Optimization19);
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization20), "c=CONV(d) e=CONV(c) x=CONV(c)" + rest);
}

// A sum read only round the loop, above it, does not take the sum's operands: on the first trip it reads what came
// before the loop.
TEST_F(LoopPeepholeTest, ASumIsMergedOnlyIntoAUserBelowIt) {
  start_loop();
  copy(0, t, x);
  nary(1, OP_GADD, u, {t, z}), nary(1, OP_GADD, t, {x, y});
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization5_1), "u=GADD(t,z) t=GADD(x,y) IF_EQT(0,1)");
}

// The conversion for the exit test is computed again at the top of the loop only where nothing changes the counter
// between that test and the back edge: there the copy would read the next trip's counter.
TEST_F(LoopPeepholeTest, AnExitConversionIsSuppliedAgainOnlyWhileTheCounterHolds) {
  start({{1}, {2, 3}, {1}, {}});
  TEMP *c = temp(DTYPE_SI32, "c"), *d = temp(DTYPE_I32, "d"), *e = temp(DTYPE_I32, "e");
  copy(0, c, number(0, DTYPE_SI32)), copy(0, d, number(0, DTYPE_I32));
  convert(1, e, c), convert(1, c, d);
  test(1, TC_SI32, CMP_LT, c, number(9, DTYPE_SI32));
  STAT* step = nary(2, OP_GADD, d, {d, number(1, DTYPE_I32)});
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization20), "e=CONV(c) c=CONV(d) IF_REL(c,9)");
  STAT_Remove(step);
  invalidate_all_infos();
  EXPECT_EQ(body_after(PHASE_PEEPHOLE_Optimization20), "c=CONV(d) e=CONV(c) c=CONV(d) IF_REL(c,9)");
}

}  // namespace

class InvariantMotionTest : public ScalarPhaseTest {
 protected:
  // t = x + y in the loop's block `body`, read after the loop in `after`.
  void move_sum(const std::vector<std::vector<int>>& succs, int body, int after) {
    start(succs);
    nary(body, OP_GADD, t, {x, y});
    copy(after, z, t);
    LIM_Reset();
    run_phase(PHASE_LIM_Move_Loop_Invariants);
  }
  std::string pre_header() { return listing(b[0]).substr(strlen("LENTRY_XA() ")); }
};

TEST_F(InvariantMotionTest, ASumThatEveryExitFollowsLeavesTheLoop) {
  move_sum({{1}, {1, 2}, {}}, 1, 2);
  EXPECT_EQ(pre_header(), "t=GADD(x,y)");
  EXPECT_EQ(listing(b[1]), "IF_EQT(0,1)");
}

// f = q stays in the loop, which sets f again: a call through f calls q instead, while a sum that reads f still reads
// the copy, and so stays in the loop too.
TEST_F(InvariantMotionTest, ACopyThatStaysIsBypassedOnlyByACallThroughIt) {
  start({{1}, {2, 3}, {1}, {}});
  TEMP *q = temp(DTYPE_P64, "q"), *f = temp(DTYPE_P64, "f"), *s = temp(DTYPE_P64, "s");
  copy(1, f, q);
  put(1, OPER_New_Call(OP_TCALL, f, {}, {}));
  nary(1, OP_GADD, s, {f, number(8, DTYPE_P64)});
  copy(2, f, p);
  copy(3, z, s);
  LIM_Reset();
  run_phase(PHASE_LIM_Move_Loop_Invariants);
  EXPECT_EQ(listing(b[1]), "f=ASSIGN(q) TCALL(q) s=GADD(f,8) IF_EQT(0,1)");
}

// Copied from a routine's address, f = &g makes the call through f a call of g.
TEST_F(InvariantMotionTest, ACopyOfARoutinesAddressMakesTheCallDirect) {
  start({{1}, {2, 3}, {1}, {}});
  TEMP* f = temp(DTYPE_P64, "f");
  VALUE* address = LTCONST_Rdecl_Address(DTYPE_P64, RDECL_Create("g"));
  copy(1, f, address);
  const STAT* call = put(1, OPER_New_Call(OP_TCALL, f, {}, {}));
  copy(2, f, p);
  LIM_Reset();
  run_phase(PHASE_LIM_Move_Loop_Invariants);
  EXPECT_EQ(call->oper->slot<VALUE*>(SLOT_callee), address);
  for (const TUSE* use : call->tuses) EXPECT_NE(use->value(), f);
}

// The exit at the test keeps the temp's earlier value, so the pre-header computes a new temp, which the loop copies.
TEST_F(InvariantMotionTest, ASumThatAnExitBypassesLeavesUnderANewName) {
  move_sum({{1}, {2, 3}, {1}, {}}, 2, 3);
  EXPECT_EQ(pre_header(), "t?2lim_f.1=GADD(x,y)");
  EXPECT_EQ(listing(b[2]), "t=ASSIGN(t?2lim_f.1)");
}

// A call whose routine promises a result from nothing but its arguments, no side effect and a return is computed once
// in front of the loop, unless the routine asks that each of its calls be made.
TEST_F(InvariantMotionTest, APureCallLeavesTheLoopUnlessEachCallMustBeMade) {
  for (const bool each_call : {false, true}) {
    start({{1}, {1, 2}, {}});
    RDECL* routine = STAT_Callee(call(1, "f", {t}, {}));
    routine->dr = routine->nse = true;
    routine->attr_bit_2 = each_call;
    copy(2, z, t);
    LIM_Reset();
    run_phase(PHASE_LIM_Move_Loop_Invariants);
    EXPECT_EQ(listing(b[1]).find("TCALL") != std::string::npos, each_call) << listing(b[1]);
  }
}

// x / y * w, with y alone fixed, takes the reciprocal of y in front of the loop and multiplies by it where y stood.
TEST_F(InvariantMotionTest, ALoneFixedDivisorBecomesAReciprocalInItsPlace) {
  scoped_value to_multiply(P2OPT_divide_to_multiply, true);
  start({{1}, {1, 2}, {}});
  TEMP *a = temp(DTYPE_F64, "a"), *d = temp(DTYPE_F64, "d"), *w = temp(DTYPE_F64, "w"), *q = temp(DTYPE_F64, "q");
  copy(1, a, q), copy(1, w, q);
  const STAT* product = nary(1, OP_GFMUL, q, {a, d, w}, {0, 1, 0});
  copy(2, z, q);
  LIM_Reset();
  run_phase(PHASE_LIM_Move_Loop_Invariants);
  const std::string pre = pre_header();
  ASSERT_NE(pre.find("=RECIP(d)"), std::string::npos) << pre;
  const OPER* op = product->oper;
  ASSERT_EQ(op->operands().size(), 3) << listing(b[1]);
  EXPECT_EQ(op->operands()[0], a);
  EXPECT_EQ(op->operands()[1], b[0]->last_stat->oper->dest());
  EXPECT_EQ(op->operands()[2], w);
  EXPECT_EQ(op->inverted()[1], 0);
}

namespace {

// In the loop, t = x + y + u with x and y fixed and u doubled at each turn; after it, z = t.
class PartialInvariantTest : public InvariantMotionTest {
 protected:
  void split(operation_word word, DTYPE dtype) {
    start({{1}, {1, 2}, {}});
    TEMP *a = temp(dtype, "a"), *c = temp(dtype, "c"), *counter = temp(dtype, "i"), *sum = temp(dtype, "s");
    nary(1, OP_GADD, counter, {counter, counter});
    put(1, OPER_New_Nary(word, sum, {a, c, counter}));
    copy(2, temp(dtype, "w"), sum);
    LIM_Reset();
    run_phase(PHASE_LIM_Move_Loop_Invariants);
  }
};

struct PartialCase {
  operation_group group;
  operand_type_code type;
  DTYPE dtype;
  const char* combined;
};

class PartialTypeTest : public PartialInvariantTest, public testing::WithParamInterface<PartialCase> {};

// The combined part takes the type of the operation, as its table gives it.
TEST_P(PartialTypeTest, InvariantOperandsCombineInThePreHeaderInTheOperationsType) {
  const PartialCase& c = GetParam();
  // Floating sums regroup only where the program allows it.
  scoped_value regroup(P2OPT_associative_transformation, true);
  split({c.group, c.type}, c.dtype);
  const STAT* part = b[0]->last_stat;
  ASSERT_TRUE(part->oper->has(SLOT_dest)) << listing(b[0]);
  EXPECT_EQ(listing(b[0]).substr(listing(b[0]).rfind(' ') + 1), std::string("new=") + c.combined);
  EXPECT_EQ(part->oper->dest()->dtype, c.dtype);
  EXPECT_NE(std::string(VALUE_As_Temp(part->oper->dest())->name).find("lim_p"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Types, PartialTypeTest,
                         testing::Values(PartialCase{OP_GADD, TC_SI64, DTYPE_SI64, "GADD(a,c)"},
                                         PartialCase{OP_GADD, TC_P64, DTYPE_P64, "GADD(a,c)"},
                                         PartialCase{OP_GIMUL, TC_I32, DTYPE_I32, "GIMUL(a,c)"},
                                         PartialCase{OP_GANDOR, TC_SI32, DTYPE_SI32, "GANDOR(a,c)"},
                                         PartialCase{OP_GADD, TC_F64, DTYPE_F64, "GADD(a,c)"}));

// Another type is refused.
TEST_F(PartialInvariantTest, APartInATypeOutsideTheTableIsAnInternalError) {
  EXPECT_DEATH(split({OP_GIMUL, TC_P64}, DTYPE_P64), "Illegal arith op part\\.");
  EXPECT_DEATH(split({OP_GADD, TC_SI16}, DTYPE_SI16), "Illegal arith op part\\.");
}

class PartTableTest : public PartialInvariantTest,
                      public testing::WithParamInterface<std::tuple<operation_group, int>> {};

// Every group that splits, over every scalar type: the types in which the combined part may be computed, and the
// internal error for the others.
TEST_P(PartTableTest, ThePartsTypeFollowsTheTableRowForRow) {
  const std::set<operand_type_code> integers = {TC_I32, TC_SI32, TC_I64, TC_SI64}, floats = {TC_F32, TC_F64, TC_F128};
  std::set<operand_type_code> sums = {TC_P64};
  sums.insert(integers.begin(), integers.end()), sums.insert(floats.begin(), floats.end());
  const std::map<operation_group, std::set<operand_type_code>> table = {
      {OP_GADD, sums},       {OP_GIMUL, integers},   {OP_GFMUL, floats},
      {OP_GANDOR, integers}, {OP_GBANDOR, integers}, {OP_GBXOROP, integers},
  };
  const auto [group, code] = GetParam();
  const operand_type_code type = operand_type_code(code);
  scoped_value regroup(P2OPT_associative_transformation, true);
  if (!table.at(group).count(type)) {
    EXPECT_DEATH(split({group, type}, TC_Dtype(type)), "Illegal arith op part\\.");
    return;
  }
  split({group, type}, TC_Dtype(type));
  const OPER* part = b[0]->last_stat->oper;
  ASSERT_TRUE(part->is(group) && part->has(SLOT_dest)) << listing(b[0]);
  EXPECT_EQ(part->dest()->dtype, TC_Dtype(type));
}

// Every scalar type but the 128-bit integer, which an operation on temps never has.
INSTANTIATE_TEST_SUITE_P(Rows, PartTableTest,
                         testing::Combine(testing::Values(OP_GADD, OP_GIMUL, OP_GFMUL, OP_GANDOR, OP_GBANDOR,
                                                          OP_GBXOROP),
                                          testing::Values(TC_P64, TC_I8, TC_SI8, TC_I16, TC_SI16, TC_I32, TC_SI32,
                                                          TC_I64, TC_SI64, TC_F32, TC_F64, TC_F128)));

struct ShiftCase {
  int amount;
  bool followed;
  const char* warning;
};

class InductionShiftTest : public ScalarPhaseTest, public testing::WithParamInterface<ShiftCase> {};

// t = i << amount in a loop over i, stored in every iteration. A shift by up to 31 scales the counter; by more, the
// shift stays and the compiler says why.
TEST_P(InductionShiftTest, OnlyShiftsOfUpTo31BitsAreFollowed) {
  start({{1}, {1, 2}, {}});
  copy(0, x, number(0));
  const STAT* shift = put(
      1, OPER_New_Binary(operation_word(OP_SHIFT, TC_SI64).with_shift(SHIFT_LSL), t, x, number(GetParam().amount)));
  store(1, t, number(0));
  nary(1, OP_GADD, x, {x, number(1)});
  test(1, TC_SI64, CMP_LT, x, y);
  testing::internal::CaptureStderr();
  run_phase(PHASE_IVS_Simplify_Induction_Variables);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().warning);
  EXPECT_EQ(!shift->oper->is(OP_SHIFT), GetParam().followed);
}

INSTANTIATE_TEST_SUITE_P(Amounts, InductionShiftTest,
                         testing::Values(ShiftCase{31, true, ""},
                                         ShiftCase{40, false, "Phase 2 warning:  Illegal left shift amount 40.\n"}));

// The element sizes by memory part, over every part there is.
TEST(InductionMemoryTest, ElementSizesFollowTheMemoryPart) {
  const std::map<operand_type_code, int64_t> sizes = {
      {TC_P64, 8}, {TC_I8, 1},  {TC_SI8, 1}, {TC_I16, 2}, {TC_SI16, 2}, {TC_I32, 4},
      {TC_SI32, 4}, {TC_I64, 8}, {TC_SI64, 8}, {TC_F32, 4}, {TC_F64, 8},  {TC_F128, 16},
  };
  for (int part = 0; part <= TC_REC; ++part) {
    const operand_type_code code = operand_type_code(part);
    if (sizes.count(code))
      EXPECT_EQ(IVS_Element_Size(code), sizes.at(code)) << part;
    else
      EXPECT_DEATH(IVS_Element_Size(code), "Illegal mem op part for LD or ST\\.") << part;
  }
}

}  // namespace
