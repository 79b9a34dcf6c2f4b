// The routine's statements gathered block by block are kept from one walk to the next, and mended after edits: each
// gathering must be what following the links now gives.
#include <functional>

#include "graph_fixture.h"
#include "tdu/block_order.h"

namespace {

class GatheredStats : public GraphTest, public testing::WithParamInterface<int> {
 protected:
  // A chain of blocks with `GetParam()` statements each. Enough statements in all have the links followed several
  // blocks at once, as for a long routine.
  void SetUp() override {
    GraphTest::SetUp();
    std::vector<std::vector<int>> succs(blocks);
    for (int block = 0; block + 1 < blocks; block++) succs[block] = {block + 1};
    make_graph(succs);
    for (BBLOCK* block : b)
      for (int stat = 0; stat < GetParam(); stat++) append(block, OPER_New_Assign(temp(), number(stat)));
  }

  // Each block with its statements.
  using Walk = std::vector<std::pair<BBLOCK*, std::vector<STAT*>>>;

  // The walk that the gathering stands for.
  static Walk by_links() {
    Walk walk;
    for (BBLOCK* block : BBLOCK_table) {
      walk.push_back({block, {}});
      for (STAT* stat : block->stats()) walk.back().second.push_back(stat);
    }
    return walk;
  }

  static Walk gathered(const BlockOrder& order) {
    Walk walk;
    for (int index = 0; index < order.blocks(); index++) {
      walk.push_back({order.block(index), {}});
      for (int at = order.begin(index); at < order.end(index); at++) walk.back().second.push_back(order.stat(at));
    }
    EXPECT_EQ(order.stats(), order.blocks() ? order.end(order.blocks() - 1) : 0);
    return walk;
  }

  static constexpr int blocks = 40;
};

TEST_P(GatheredStats, FollowsEveryEditOfStatementsAndBlocks) {
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"nothing", [] {}},
      {"insert before", [&] { STAT_Insert_Before(b[3]->last_stat, new_stat(OPER_New_Assign(temp(), number(7)))); }},
      {"insert after", [&] { STAT_Insert_After(b[5]->first_stat, new_stat(OPER_New_Assign(temp(), number(7)))); }},
      {"prepend", [&] { BBLOCK_Prepend_Stat(b[0], new_stat(OPER_New_Assign(temp(), number(7)))); }},
      {"remove", [&] { STAT_Remove(b[7]->first_stat); }},
      {"remove the last", [&] { STAT_Remove(b[8]->last_stat); }},
      {"move to another block",
       [&] {
         STAT* moved = b[9]->first_stat;
         STAT_Unlink(moved);
         BBLOCK_Append_Stat(b[30], moved);
       }},
      {"split", [&] { STAT_Always_Split_Bblock_After(b[11]->first_stat); }},
      {"empty a block",
       [&] {
         while (b[13]->first_stat) STAT_Remove(b[13]->first_stat);
       }},
      {"remove empty blocks", [] { BBLOCK_Remove_Empty(); }},
      {"add a block",
       [&] {
         BBLOCK* block = BBLOCK_Split_Edge(b[20], b[21]);
         append(block, OPER_New_Assign(temp(), number(7)));
       }},
      {"delete a block and add one in its place",
       [&] {
         // The new block takes the number given back, so only the edit tells it from the old one.
         BBLOCK* gone = b[25];
         BBLOCK* pred = BBLOCK_Only_Pred(gone);
         BBLOCK* succ = BBLOCK_Only_Succ(gone);
         delete_bblock(gone);
         BBLOCK* block = new_bblock();
         add_flow_edge(pred, block);
         add_flow_edge(block, succ);
         append(block, OPER_New_Assign(temp(), number(7)));
       }},
      // The chain becomes one block.
      {"merge", [] { BBLOCK_Merge_All(); }},
      {"renumber", [] { BBLOCK_Renumber(); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    edit();
    EXPECT_EQ(gathered(BlockOrder()), by_links());
  }
}

// Dead-code removal walks a gathering while it removes statements: its own stays as it was.
TEST_P(GatheredStats, AWalkKeepsItsGatheringThroughEdits) {
  const BlockOrder order;
  const Walk before = gathered(order);
  STAT* moved = b[2]->first_stat;
  STAT_Unlink(moved);
  BBLOCK_Append_Stat(b[4], moved);
  EXPECT_EQ(gathered(order), before);
  EXPECT_EQ(gathered(BlockOrder()), by_links());
  EXPECT_NE(by_links(), before);
}

// Under the check of kept analyses, a kept gathering that an edit behind the flow graph's back made stale is found.
TEST_P(GatheredStats, TheCheckFindsAStaleGathering) {
  const scoped_value check(P2OPT_verify_kept_analyses, true);
  EXPECT_EQ(gathered(BlockOrder()), by_links());
  EXPECT_DEATH(
      {
        b[6]->last_stat = b[6]->first_stat;
        b[6]->first_stat->next = nullptr;
        BlockOrder();
      },
      "gathered block by block and kept differ");
}

// Two statements a block for the plain walk; enough for the links of several blocks to be followed at once.
INSTANTIATE_TEST_SUITE_P(ShortAndLong, GatheredStats, testing::Values(2, 250));

}  // namespace
