#include <random>
#include <regex>

#include "../routine_fixture.h"
#include "dump_graph/dump_graph.h"
#include "il/def_use.h"
#include "il/dominators.h"

namespace {

class FlowGraph : public RoutineTest {
 protected:
  // Block 0 is the entry. Each list is in the order of the successors; two of them make a branch.
  void build(const std::vector<std::vector<int>>& succs) {
    for (size_t i = 0; i < succs.size(); ++i) b.push_back(new_bblock());
    append(b[0], OPER_New_Entry(OP_ENTRY, RDECL_Create("f"), {}, {}));
    BBLOCK_Add_Entry(b[0]);
    for (size_t i = 0; i < succs.size(); ++i) {
      for (auto succ = succs[i].rbegin(); succ != succs[i].rend(); ++succ) add_flow_edge(b[i], b[*succ]);
      if (succs[i].size() == 2) append(b[i], OPER_New_Branch({OP_IF_EQT, TC_SI64}, number(0), number(1), 0.5f));
    }
  }

  // As in "0>1 1>2,3 2 3". Checks on the way that each edge has both of its sides.
  static std::string shape() {
    std::string text;
    for (BBLOCK* block : BBLOCK_table) {
      text += (text.empty() ? "" : " ") + std::to_string(block->number);
      char separator = '>';
      for (BBLOCK* succ : block->succs) text += std::exchange(separator, ',') + std::to_string(succ->number);
      for (BBLOCK* other : BBLOCK_table)
        EXPECT_EQ(std::count(block->succs.begin(), block->succs.end(), other),
                  std::count(other->preds.begin(), other->preds.end(), block));
    }
    return text;
  }

  static bool reaches_avoiding(BBLOCK* from, BBLOCK* to, BBLOCK* avoided, bool forward_only = false) {
    std::vector<bool> seen(BBLOCK_Count());
    std::function<bool(BBLOCK*)> search = [&](BBLOCK* block) {
      if (block == avoided || seen[block->number]) return false;
      seen[block->number] = true;
      auto goes_on = [&](BBLOCK* succ) {
        return (!forward_only || succ->dfo_number > block->dfo_number) && search(succ);
      };
      return block == to || std::any_of(block->succs.begin(), block->succs.end(), goes_on);
    };
    return search(from);
  }

  // Reaching an exit, which is a block without forward edges and goes no further, counts.
  static bool reaches_exit_avoiding(BBLOCK* from, BBLOCK* avoided) {
    std::vector<bool> seen(BBLOCK_Count());
    std::function<bool(BBLOCK*)> search = [&](BBLOCK* block) {
      if (block == avoided || seen[block->number]) return false;
      seen[block->number] = true;
      auto forward = [&](const BBLOCK* succ) { return succ->dfo_number > block->dfo_number; };
      if (std::none_of(block->succs.begin(), block->succs.end(), forward)) return true;
      return std::any_of(block->succs.begin(), block->succs.end(), search);
    };
    return search(from);
  }

  std::vector<BBLOCK*> b;
};

TEST_F(FlowGraph, SplittingKeepsTheOrderOfSuccessors) {
  build({{1}, {1, 2}, {}});
  STAT* nop = BBLOCK_Prepend_Stat(b[1], new_stat(OPER_Create(OP_NOP)));
  BBLOCK* rest = STAT_Split_Bblock_After(nop);
  EXPECT_EQ(shape(), "0>1 1>3 2 3>1,2");
  EXPECT_EQ(rest->first_stat->bblock, rest);
  EXPECT_EQ(b[1]->last_stat, nop);

  EXPECT_EQ(STAT_Split_Bblock_After(nop), rest);
  STAT_Always_Split_Bblock_After(nop);
  BBLOCK_Split_Edge(rest, b[2]);
  EXPECT_EQ(shape(), "0>1 1>4 2 3>1,5 4>3 5>2");
}

// The numbers come free as they would one statement at a time; the memory so that the new statements lie in the old
// ones' order.
TEST_F(FlowGraph, ABlockWrittenAgainTakesTheOldStatementsMemoryInOrder) {
  build({{}});
  std::vector<STAT*> old_stats;
  std::vector<int> old_numbers;
  for (int i = 0; i < 3; ++i) {
    old_stats.push_back(BBLOCK_Append_Stat(b[0], new_stat(OPER_Create(OP_NOP))));
    old_numbers.push_back(old_stats.back()->number);
  }
  std::vector<STAT*> cells;
  for (STAT* stat : b[0]->stats())
    if (!OPER_Is_Entry(stat->oper)) STAT_Unlink_Free_Later(stat, cells);
  EXPECT_EQ(STAT_Get(old_numbers[0]), nullptr);
  STAT_Free_Cells(cells);
  EXPECT_TRUE(cells.empty());

  for (int i = 0; i < 3; ++i) {
    STAT* stat = BBLOCK_Append_Stat(b[0], new_stat(OPER_Create(OP_NOP)));
    EXPECT_EQ(stat, old_stats[i]);
    EXPECT_EQ(stat->number, old_numbers[2 - i]);
  }
}

TEST_F(FlowGraph, AWalkMeetsEachOldStatementOnce) {
  build({{1}, {2}, {}});
  delete_bblock(b[1]);  // its number is the next to be used
  for (int i = 0; i < 3; ++i) append(b[0], OPER_Create(OP_NOP));
  std::vector<int> met;
  for (STAT* stat : routine_stats()) {
    met.push_back(stat->number);
    STAT_Insert_After(stat, new_stat(OPER_Create(OP_NOP)));
    STAT_Split_Bblock_After(stat);
  }
  EXPECT_EQ(met, (std::vector{0, 1, 2, 3}));
}

TEST_F(FlowGraph, CleaningUp) {
  // 1 and 2 are empty, 4 is an empty loop, and 6 stands behind a call that never returns.
  build({{1}, {2}, {3}, {4, 5}, {4}, {6}, {}});
  RDECL* abort = RDECL_Create("abort");
  abort->nr = true;
  append(b[5], OPER_New_Call(OP_CALL, abort, {}, {}));
  append(b[6], OPER_New_Return(OP_RET, {}));

  BBLOCK_Remove_Empty();
  EXPECT_EQ(shape(), "0>3 3>4,5 4>4 5>6 6");
  BBLOCK_Merge_All();
  EXPECT_EQ(shape(), "0>4,5 4>4 5>6 6");
  BBLOCK_Remove_Unreachable();
  BBLOCK_Renumber();
  EXPECT_EQ(shape(), "0>1,2 1>1 2");

  new_stat(OPER_Create(OP_NOP));
  STAT_Renumber();
  EXPECT_EQ(STAT_Count(), 3);
  for (STAT* stat : routine_stats()) EXPECT_EQ(STAT_Get(stat->number), stat);
}

// A block takes in its successor only where control can do nothing but fall from one into the other. 1 ends in a
// call through a temp, which may not return; 3 has two predecessors; 4 is entered from outside too; 6 returns; 2 leads
// to 5 and 3 with no branch, where taking in 5 would drop the edge to 3.
TEST_F(FlowGraph, MergingOnlyWhereControlFallsThrough) {
  build({{1}, {2}, {5, 3}, {4}, {}, {3}, {7}, {}, {}, {}});
  append(b[1], OPER_New_Call(OP_PCALL, temp(DTYPE_P64), {}, {}));
  append(b[4], OPER_New_Entry(OP_ENTRY, RDECL_Create("g"), {}, {}));
  BBLOCK_Add_Entry(b[4]);
  append(b[6], OPER_New_Return(OP_RET, {}));
  append(b[8], OPER_New_Entry(OP_ENTRY, RDECL_Create("h"), {}, {}));
  EXPECT_FALSE(BBLOCK_Remove_If_Empty(b[7]));
  EXPECT_TRUE(BBLOCK_Merge_All());
  EXPECT_EQ(shape(), "0>2 2>5,3 3>4 4 5>3 6>7 7 8 9");
  EXPECT_EQ(b[0]->last_stat->oper->group(), OP_PCALL);

  // An isolated block stays only if it is an entry; statements that are all linked keep their numbers.
  BBLOCK_Renumber();
  EXPECT_EQ(shape(), "0>1 1>4,2 2>3 3 4>2 5>6 6 7");
  auto numbers = [] {
    std::vector<int> numbers;
    for (STAT* stat : routine_stats()) numbers.push_back(stat->number);
    return numbers;
  };
  const std::vector<int> before = numbers();
  STAT_Renumber();
  EXPECT_EQ(numbers(), before);

  // Outside a routine a statement's number stays taken.
  STAT* outside = new_stat(OPER_Create(OP_NOP));
  const int number = outside->number;
  {
    scoped_value stage(PHASE2_compilation_stage, STAGE_IN_MODULE);
    STAT_Free(outside);
  }
  EXPECT_EQ(STAT_Get(number), outside);
}

// 1 and 2 are reached only from 3, after their numbers: 2 ends in a call that never returns, so 4 goes, and 5 is never
// reached.
TEST_F(FlowGraph, BlocksReachedFromHigherNumbersStay) {
  build({{3}, {2}, {4}, {1}, {}, {1}});
  RDECL* abort = RDECL_Create("abort");
  abort->nr = true;
  append(b[2], OPER_New_Call(OP_CALL, abort, {}, {}));
  EXPECT_TRUE(BBLOCK_Remove_Unreachable());
  EXPECT_EQ(shape(), "0>3 1>2 2 3>1");
  EXPECT_FALSE(BBLOCK_Remove_Unreachable());
}

TEST_F(FlowGraph, LoopsGetOneEnteringBlockThatFallsThrough) {
  build({{1}, {1, 2}, {2, 3}, {}, {3}});
  require_phase_info(INFO_DOM_Compute_Immediates);
  EXPECT_EQ(shape(), "0>1 1>1,5 2>2,3 3 4>3 5>2");
  EXPECT_TRUE(DFO_has_loop);
  EXPECT_EQ(b[2]->dom_parent->number, 5);
  EXPECT_EQ(b[4]->dfo_number, -1);
}

TEST_F(FlowGraph, PostDominatorsAndForwardReachability) {
  build({{1}, {2, 3}, {4}, {4}, {5, 6}, {1}, {}});
  require_phase_info(INFO_DOM_Compute_Reverse_Dominate_Immediates);
  EXPECT_EQ(b[1]->rev_dom_immd, b[4]);
  EXPECT_EQ(b[4]->rev_dom_immd, nullptr);  // the block with only a back edge is an exit too

  require_phase_info(INFO_DOM_All_Reachable_Compute);
  EXPECT_TRUE(DOM_Reaches(b[2], b[3]));
  require_phase_info(INFO_DOM_Reachable_Compute);
  EXPECT_FALSE(DOM_Reaches(b[2], b[3]));
  require_phase_info(INFO_DOM_All_Reachable_Compute);
  EXPECT_TRUE(DOM_Reaches(b[2], b[3]));

  // The answers are those of the graph as it was: the vectoriser links generated code in while it asks.
  require_phase_info(INFO_DOM_Reachable_Compute);
  add_flow_edge(b[2], b[3]);
  redirect_flow_edge(b[1], b[3], b[6]);
  EXPECT_FALSE(DOM_Reaches(b[2], b[3]));
  EXPECT_TRUE(DOM_Reaches(b[1], b[3]));
  EXPECT_FALSE(DOM_Reaches(b[1], new_bblock()));
}

TEST_F(FlowGraph, SetsAgreeWithPathsOnRandomGraphs) {
  std::mt19937 random(1);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::vector<int>> succs(2 + random() % 10);
    for (auto& list : succs)
      for (int n = random() % 5; n > 0; n -= 2) list.push_back(1 + random() % (succs.size() - 1));
    b.clear();
    BBLOCK_Table_Setup();
    build(succs);
    invalidate_all_infos();
    require_phase_info(INFO_DOM_Compute_Immediates);
    require_phase_info(INFO_DOM_Compute_Reverse_Dominate_Immediates);
    require_phase_info(INFO_DOM_All_Reachable_Compute);

    SCOPED_TRACE(shape());
    for (BBLOCK* x : dfo_bblocks())
      for (BBLOCK* y : dfo_bblocks()) {
        ASSERT_EQ(DOM_Dominates(x, y), !reaches_avoiding(b[0], y, x));
        ASSERT_EQ(DOM_Post_Dominates(x, y), !reaches_exit_avoiding(y, x));
        ASSERT_EQ(DOM_Reaches(x, y), reaches_avoiding(x, y, nullptr));
        ASSERT_EQ(DOM_Strictly_Dominates(x, y), y->dom_parent && DOM_Dominates(x, y->dom_parent));
      }
    require_phase_info(INFO_DOM_Reachable_Compute);
    for (BBLOCK* x : dfo_bblocks())
      for (BBLOCK* y : dfo_bblocks()) ASSERT_EQ(DOM_Reaches(x, y), reaches_avoiding(x, y, nullptr, true));
    for (BBLOCK* y : dfo_bblocks()) {
      BBLOCK* nearest = nullptr;  // the first strict post-dominator in depth-first order
      for (BBLOCK* x : dfo_bblocks())
        if (!nearest && DOM_Strictly_Post_Dominates(x, y)) nearest = x;
      ASSERT_EQ(y->rev_dom_immd, nearest);
    }
    // A block that cannot be reached has every block as a dominator, and dominates no block that can. Its
    // post-dominators are itself when it has no successor, else every block.
    for (BBLOCK* x : BBLOCK_table)
      for (BBLOCK* y : BBLOCK_table) {
        if (x->dfo_number >= 0 && y->dfo_number >= 0) continue;
        ASSERT_EQ(DOM_Dominates(x, y), y->dfo_number < 0);
        const bool exit = y->dfo_number < 0 && std::none_of(y->succs.begin(), y->succs.end(), [&](const BBLOCK* succ) {
                            return succ->dfo_number > y->dfo_number;
                          });
        ASSERT_EQ(DOM_Post_Dominates(x, y), y->dfo_number < 0 && (!exit || x == y));
        // Such a block reaches nothing, but itself when it has no successor, and no block reaches it.
        ASSERT_EQ(DOM_Reaches(x, y), x == y && x->succs.empty());
      }
  }
}

// Where two entries meet, neither dominates: a block's dominators are those on every path from any entry.
TEST_F(FlowGraph, DominatorsBelowTwoEntries) {
  build({{2}, {2, 4}, {3}, {2}, {3}});
  BBLOCK_Add_Entry(b[1]);
  require_phase_info(INFO_DOM_Compute);
  auto dominators = [](const BBLOCK* block) {
    std::string text;
    for (const BBLOCK* other : BBLOCK_table)
      if (DOM_Dominates(other, block)) text += std::to_string(other->number);
    return text;
  };
  EXPECT_EQ(dominators(b[1]), "1");
  EXPECT_EQ(dominators(b[2]), "2");
  EXPECT_EQ(dominators(b[4]), "14");
  EXPECT_EQ(dominators(b[3]), "3");
}

// The sets are stored on the blocks as they stood: a block made since dominates only itself and reaches nothing, and
// one that takes the number of a removed block does not take its place in the sets.
TEST_F(FlowGraph, SetsStayWithTheBlocksTheyWereComputedFor) {
  build({{}, {0, 2}, {}});
  BBLOCK_Add_Entry(b[1]);  // searched first: it reaches 0, whose search is not started again
  require_phase_info(INFO_DOM_Compute_Immediates);
  require_phase_info(INFO_DOM_Reverse_Dominate_Compute);
  require_phase_info(INFO_DOM_Reachable_Compute);
  EXPECT_EQ(b[0]->dfo_parent, b[1]);
  EXPECT_EQ(BBLOCK_Set_Count(b[0]->dominators), 1);  // an entry dominates itself alone
  EXPECT_EQ(BBLOCK_Set_Count(b[2]->dominators), 2);
  EXPECT_EQ(b[2]->dom_parent, b[1]);
  EXPECT_EQ(BBLOCK_Set_Count(b[1]->reachable), 3);

  remove_flow_edge(b[1], b[2]);
  delete_bblock(b[2]);
  BBLOCK* made = new_bblock();
  ASSERT_EQ(made->number, 2);
  EXPECT_TRUE(DOM_Dominates(made, made));
  EXPECT_TRUE(DOM_Post_Dominates(made, made));
  EXPECT_FALSE(DOM_Dominates(made, b[1]) || DOM_Dominates(b[1], made) || DOM_Post_Dominates(made, b[1]));
  EXPECT_FALSE(DOM_Reaches(b[1], made) || DOM_Reaches(made, made));
}

// Without an entry the order is empty and no block is numbered.
TEST_F(FlowGraph, NoEntryGivesNoOrder) {
  new_bblock();
  add_flow_edge(BBLOCK_table[0], new_bblock());
  require_phase_info(INFO_DFO_Compute);
  EXPECT_EQ(DFO_first, nullptr);
  EXPECT_EQ(DFO_last, nullptr);
  for (const BBLOCK* block : BBLOCK_table) EXPECT_EQ(block->dfo_number, -1);
}

TEST_F(FlowGraph, LongChainsDoNotExhaustTheStack) {
  std::vector<std::vector<int>> succs(500000);
  for (size_t i = 0; i + 1 < succs.size(); ++i) succs[i] = {int(i) + 1};
  build(succs);
  BBLOCK_Remove_Unreachable();
  require_phase_info(INFO_DFO_Compute);
  EXPECT_EQ(DFO_last, b.back());
}

TEST_F(FlowGraph, ManagerComputesOnceAndTraces) {
  static constexpr phase_info loops{
      info_id::QLOOP_Compute, "loops", [] { require_phase_info(INFO_DFO_Compute); }, RESET_none, {"forget", [] {}}};
  static constexpr phase_record phase{
      "phase", [] { require_phase_info(loops); }, {reset_id::LIM_Reset, "ready", [] {}}};
  build({{}});
  P2OPT_show_dependent_invocations = true;
  const std::string trace = printed_by([] {
    run_phase(phase);
    run_phase(phase);
    invalidate_data_infos();
    invalidate_flow_infos();
  });
  const std::regex measurements(R"(\[\d\d:\d\d\] | +<Max RSS: [\d.]+ GB, STAT: 1, BBLOCK: 1, TEMP: 0>\n)");
  EXPECT_EQ(std::regex_replace(trace, measurements, ""),
            "    Invoking ready (reset).\n"
            "Invoking phase (opt/expand).\n"
            "    Invoking loops (info).\n"
            "        Invoking DFO_Compute (info).\n"
            "Invoking phase (opt/expand).\n"
            "[Lost DFO_Compute.]\n"
            "    Invoking forget (destroy).\n"
            "[Lost loops.]\n");
}

TEST_F(FlowGraph, Dumps) {
  build({{1}, {}});
  append(b[1], OPER_New_Return(OP_RET, {}))->bblock = b[0];
  DGOPT_show_dominators = P2OPT_show_graph_lineno = true;
  require_phase_info(INFO_DOM_Compute);
  EXPECT_EQ(printed_by(dump_flow_graph),
            "Entry bblocks: 0(f)\n\n"
            "BBLOCK 0:\n(an entry bblock)\npreds:\nsuccs: 1\ndominators: 0\nstats:\n"
            " NULL 0 ENTRY.NV.ARGS_REGS.ENT_LOCAL  0 [] 0 [] [] [] f\n\n"
            "BBLOCK 1:\npreds: 0\nsuccs:\ndominators: 0 1\nstats:\n"
            "    ERROR:  following stat has bad bblock.\n"
            " NULL 1 RET.NV  0 []\n");
  EXPECT_EQ(printed_by([] { dump_flow_graph_dot("g"); }), "digraph g{\n  0 -> 1\n  1\n}\n");

  variable(DTYPE_SI32)->has_const = true;
  temp()->frame_ptr = true;
  const std::string symbols = printed_by(dump_symbol_record);
  for (const char* part : {"Packet:\n    name: v\n    align: 0 MOD 4\n    size: 4\n    alloc: ALLOC_AUTO\n",
                           "    level: 1\n    address_taken: FALSE\n", "        has_const: TRUE\n",
                           "\n\nTemps:\n\n    t\n        0 SI64 frame_ptr\n\nLtconsts:\n\n\nRdecls:\n\n    f\n"})
    EXPECT_NE(symbols.find(part), std::string::npos) << part << "\nis not in\n" << symbols;
}

// A long set of blocks goes on under its first number, ten numbers a line; a block without statements has no error.
TEST_F(FlowGraph, DumpsOfLongSetsAndEmptyBlocks) {
  constexpr int blocks = 26;
  std::vector<std::vector<int>> chain(blocks);
  for (int i = 0; i + 1 < blocks; ++i) chain[i] = {i + 1};
  build(chain);
  DGOPT_show_reachables = true;
  DGOPT_show_entry_list = false;
  require_phase_info(INFO_DOM_Reachable_Compute);

  std::string expected = "reachables:  ";
  int count = 0;
  for (BBLOCK* block : BBLOCK_table)
    if (DOM_Reaches(b[1], block))
      expected += (count++ && count % 10 == 1 ? "\n           " : "") + (" " + std::to_string(block->number));
  ASSERT_EQ(count, blocks - 1);
  const std::string dump = printed_by(dump_flow_graph);
  EXPECT_NE(dump.find("BBLOCK 1:\npreds: 0\nsuccs: 2\n" + expected + "\nstats:\n\nBBLOCK 2:"), std::string::npos)
      << dump;

  // A definition numbered past the table is not followed to its statement.
  VALUE* value = temp(DTYPE_SI64, "t");
  TDEF tdef{};
  tdef.number = 1;
  tdef.stat = b[0]->first_stat;
  tdef.slot = &value;
  EXPECT_EQ(printed_by([&] { dump_tdef(&tdef); }).rfind("D1{S0,", 0), 0u);
  tdef.number = TDEF_table.size() + 2;
  EXPECT_EQ(printed_by([&] { dump_tdef(&tdef); }), "*Illegal Tdef*");
}

// A text that fills the 1000-byte buffer of the printers is cut to 999 characters and marked; one that fits is whole.
TEST_F(FlowGraph, LongOperationTextsAreCut) {
  constexpr size_t longest = 999;
  build({{}});
  const std::string named_f = OPER_Text(b[0]->first_stat->oper);
  const std::string prefix = named_f.substr(0, named_f.size() - 1);
  static std::string names[2];
  for (size_t extra : {0, 1}) {
    names[extra] = std::string(longest - prefix.size() + extra, 'n');
    const OPER* op = OPER_New_Entry(OP_ENTRY, RDECL_Create(names[extra].c_str()), {}, {});
    const std::string text = prefix + names[extra];
    const std::string printed = printed_by([&] { dump_oper_line(op); });
    EXPECT_EQ(printed, extra ? text.substr(0, longest) + "...\n" : text + "\n") << text.size();
  }
}

// A derivation that is not one an access can have is named as such, and an address that is not known prints as NULL.
TEST_F(FlowGraph, DumpsOfDerivations) {
  build({{}});
  VAR* var = variable(DTYPE_SI64);
  OPER* op =
      OPER_New_Store({OP_AST, TC_SI64}, temp(), memory_address(var, temp(DTYPE_P64), temp()).displaced(number(0)));
  const STAT* stat = append(b[0], op);
  DGOPT_show_derivations = true;
  auto derivation_of = [&] {
    const std::string text = printed_by([&] { dump_stat(stat); });
    return text.substr(text.find('\n') + 1);
  };
  EXPECT_EQ(derivation_of(), "        derivation:\n            *not set*\n");

  derivation derived{};
  op->derivation() = &derived;
  const std::pair<int64_t, const char*> cases[] = {
      {derivation::removed, "        derivation:\n            *removed*\n"},
      {3, "        derivation:\n            *illegal size = 3*\n"},
      {8,
       "        derivation:\n            size: 8\n            align: 8\n            best_align:  undetermined\n"
       "            address: NULL\n            assrt_info:\n            niinfo_node_cnt: 0\n"},
  };
  for (const auto& [size, text] : cases) {
    derived.size = derived.align = size;
    EXPECT_EQ(derivation_of(), text);
  }
}

}  // namespace
