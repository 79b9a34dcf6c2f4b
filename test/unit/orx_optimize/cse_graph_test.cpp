// The containers of the common-subexpression graph, and its descendant sets against a walk of the edges.

#include <random>
#include <set>

#include "graph_fixture.h"
#include "p2cse/graph.h"

namespace {

class CseGraphTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    CSE_Nodes_Init();
    CSE_work_stacks.init(CSE_work_stack_pool, CSE_work_scratch_pool);
  }
  void TearDown() override {
    for (pool_record* pool : {&CSE_node_array_pool, &CSE_work_stack_pool, &CSE_work_scratch_pool, &CSE_node_pool})
      pool_release(*pool);
    GraphTest::TearDown();
  }
};

TEST_F(CseGraphTest, ArraysGrowFromTheirRoomAndCloseGapsInOrder) {
  int values[6] = {};
  cse_array<int*> array;
  array.create(CSE_node_array_pool, 0);
  EXPECT_EQ(array.room(), cse_array<int*>::LEAST_ROOM);
  for (int i : {0, 1, 0, 2, 3, 0}) array.push_back(&values[i]);
  EXPECT_EQ(array.room(), 2 * cse_array<int*>::LEAST_ROOM);

  EXPECT_EQ(array.remove_all(&values[0]), 3);
  EXPECT_EQ(std::vector<int*>(array.begin(), array.end()), (std::vector<int*>{&values[1], &values[2], &values[3]}));
  EXPECT_EQ(array.remove_first(&values[2]), 1);
  EXPECT_EQ(array.remove_first(&values[5]), 0);
  EXPECT_EQ(std::vector<int*>(array.begin(), array.end()), (std::vector<int*>{&values[1], &values[3]}));

  array.create(CSE_node_array_pool);
  EXPECT_EQ(array.room(), cse_array<int*>::DEFAULT_ROOM);
  EXPECT_TRUE(array.empty());
}

TEST_F(CseGraphTest, QueueKeepsItsOrderWhenItGrowsAroundTheEnd) {
  cse_queue<int> queue;
  queue.open(CSE_work_scratch_pool, 4);
  for (int i = 0; i < 3; ++i) queue.push(i);
  EXPECT_EQ(queue.pop(), 0);
  EXPECT_EQ(queue.pop(), 1);
  for (int i = 3; i < 9; ++i) queue.push(i);  // fills with the head at 2, then doubles
  EXPECT_EQ(queue.room(), 8);
  std::vector<int> order;
  while (!queue.empty()) order.push_back(queue.pop());
  EXPECT_EQ(order, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(CseGraphTest, WorkStacksReuseTwoLevelsAndGiveDeeperOnesBack) {
  cse_work_stacks<CSE_NODE*>& stacks = CSE_work_stacks;
  CSE_NODE a, b;
  const CSE_NODE* const* outer = stacks.cached(0);
  stacks.open();
  stacks.push(&a);
  stacks.open();
  stacks.push(&b);
  EXPECT_TRUE(stacks.contains(&b));
  EXPECT_FALSE(stacks.contains(&a));

  pool_mark_record before, after;
  pool_save_mark(CSE_work_scratch_pool, &before);
  stacks.open(5);
  EXPECT_EQ(stacks.room(), 5);
  for (int i = 0; i < 6; ++i) stacks.push(&a);  // a full stack grows fourfold
  EXPECT_EQ(stacks.room(), 20);
  stacks.close();
  pool_save_mark(CSE_work_scratch_pool, &after);
  EXPECT_EQ(before.top, after.top);

  EXPECT_EQ(stacks.pop(), &b);
  EXPECT_TRUE(stacks.empty());
  stacks.close();
  EXPECT_EQ(stacks.pop(), &a);
  stacks.close();
  EXPECT_EQ(stacks.cached(0), outer);

  // A larger request at the outer level takes a new array, and the second level's is given up.
  stacks.open(cse_work_stacks<CSE_NODE*>::DEFAULT_ROOM + 1);
  EXPECT_EQ(stacks.cached(1), nullptr);
  stacks.open();
  EXPECT_EQ(stacks.room(), cse_work_stacks<CSE_NODE*>::DEFAULT_ROOM);
  stacks.close();
  stacks.close();
  EXPECT_NE(stacks.cached(0), outer);
}

// Random graphs in block order, with pending and finished nodes: each set is what a walk back over the edges finds,
// the leaf list holds what nothing follows yet, an edge added later reaches every node that depends on its end, and
// the bounded search of naming finds the nodes that the sets name, also when a later edge leads to an earlier place.
TEST_F(CseGraphTest, DescendantsAreWhatTheEdgesReach) {
  std::mt19937 random(7);
  make_graph({{}});
  STAT* finished = new_stat(OPER_New_Assign(temp(DTYPE_SI64), number(0)));
  for (int round = 0; round < 20; ++round) {
    CSE_Nodes_Init();
    CSE_block.start(b[0]);
    std::vector<CSE_NODE*> nodes;
    for (int i = 0; i < 4; ++i) nodes.push_back(CSE_New_Leaf(number(i)));
    for (int i = 0; i < 40; ++i) {
      std::vector<CSE_NODE*> operands;
      for (int k = random() % 3; k > 0; --k) operands.push_back(nodes[random() % nodes.size()]);
      CSE_NODE* node = CSE_New_Node(OPER_New_Assign(temp(DTYPE_SI64), number(0)), operands, random() % 40);
      if (random() % 3 == 0) CSE_Node_Add_Dependence(node, nodes[random() % nodes.size()]);
      // Written in an earlier block, after what it reads: read like a leaf.
      auto is_earlier = [](const CSE_NODE* pred) { return !CSE_Node_Is_Pending(pred); };
      if (random() % 4 == 0 && std::all_of(node->operands.begin(), node->operands.end(), is_earlier) &&
          std::all_of(node->constraining.begin(), node->constraining.end(), is_earlier))
        node->stat = finished;
      CSE_Leaf_List_Push(node);
      nodes.push_back(node);
    }

    auto reached = [](const CSE_NODE* node) {
      std::set<int> found;
      for (std::vector<const CSE_NODE*> work = {node}; !work.empty();) {
        const CSE_NODE* from = work.back();
        work.pop_back();
        for (const auto* preds : {&from->operands, &from->constraining})
          for (const CSE_NODE* pred : *preds)
            if (found.insert(pred->number).second && CSE_Node_Is_Pending(pred)) work.push_back(pred);
      }
      return found;
    };
    auto check_all = [&] {
      cse_nodes pending;
      for (CSE_NODE* node : nodes) {
        if (!CSE_Node_Is_Pending(node)) continue;
        pending.push_back(node);
        for (const CSE_NODE* other : nodes)
          ASSERT_EQ(CSE_Node_Depends_On(node, other), reached(node).count(other->number) > 0)
              << node->number << " on " << other->number;
      }
      // Naming asks about a few readers at a time, which bounds the search by their places.
      for (CSE_NODE* node : pending) {
        cse_nodes candidates, dependents;
        for (int k = 0; k < 3; ++k) candidates.push_back(pending[random() % pending.size()]);
        for (CSE_NODE* other : candidates)
          if (other != node && CSE_Node_Depends_On(other, node)) dependents.push_back(other);
        ASSERT_EQ(CSE_Dependents_Among(node, candidates), dependents) << node->number;
      }
    };
    CSE_Compute_Descendants();
    check_all();
    for (const CSE_NODE* node = CSE_block.leaf_list; node; node = node->next_leaf) EXPECT_TRUE(node->successors.empty());

    // Later edges, from an earlier node to a later one, as naming adds them.
    for (int i = 0; i < 10; ++i) {
      CSE_NODE *x = nodes[4 + random() % 40], *y = nodes[4 + random() % 40];
      if (x->number > y->number) std::swap(x, y);
      if (x != y && CSE_Node_Is_Pending(x) && CSE_Node_Is_Pending(y)) CSE_Node_Add_Dependence(y, x);
    }
    check_all();

    CSE_NODE* gone = nodes[10];
    CSE_Node_Remove(gone);
    EXPECT_EQ(std::count(CSE_block.interior.begin(), CSE_block.interior.end(), gone), 0);
    for (const CSE_NODE* node : nodes) {
      EXPECT_EQ(std::count(node->successors.begin(), node->successors.end(), gone), 0);
      EXPECT_EQ(std::count(node->operands.begin(), node->operands.end(), gone), 0);
    }
    for (CSE_NODE* node : nodes)
      if (CSE_Node_Is_Pending(node) && node != gone) CSE_Node_Refresh_Descendants(node);
    nodes.erase(nodes.begin() + 10);
    check_all();
  }
}

TEST(CseIntrinsicTable, HasItsRowsInOrder) {
  struct Row {
    const char* name;
    int number, results, arguments, bits;
  };
  const Row rows[] = {
      {"__fast_sin", 918, 1, 1, 64},     {"__fast_cos", 460, 1, 1, 64},      {"__fast_sincos", 919, 2, 1, 64},
      {"__fast_sinf", 922, 1, 1, 32},    {"__fast_cosf", 461, 1, 1, 32},     {"__fast_sincosf", 920, 2, 1, 32},
      {"__fast_sinl", 926, 1, 1, 128},   {"__fast_cosl", 465, 1, 1, 128},    {"__fast_sincosl", 921, 2, 1, 128},
      {"__fast_pow", 838, 1, 2, 64},     {"__fast_powf", 842, 1, 2, 32},     {"__fast_powl", 846, 1, 2, 128},
      {"__fast_powi", 843, 1, 2, 64},    {"__fast_powif", 844, 1, 2, 32},    {"__fast_powil", 845, 1, 2, 128},
      {"__fast_powi8", 1389, 1, 2, 64},  {"__fast_powi8f", 1390, 1, 2, 32},  {"__fast_powi8l", 1391, 1, 2, 128},
      {"__fast_iipow", 1368, 1, 2, 32},  {"__fast_llpow", 1369, 1, 2, 64},
  };
  const Span<const CSE_INTRIN_entry> table = CSE_INTRIN_Table();
  ASSERT_EQ(table.size(), int(std::size(rows)));
  for (int i = 0; i < table.size(); ++i) {
    const CSE_INTRIN_entry& entry = table[i];
    EXPECT_STREQ(entry.name, rows[i].name);
    EXPECT_EQ(entry.index, i);
    EXPECT_EQ(int(entry.builtin), rows[i].number) << rows[i].name;
    EXPECT_EQ(entry.results, rows[i].results) << rows[i].name;
    EXPECT_EQ(entry.arguments, rows[i].arguments) << rows[i].name;
    EXPECT_EQ(entry.result_bits, rows[i].bits) << rows[i].name;
    EXPECT_EQ(entry.argument_bits, rows[i].bits) << rows[i].name;
  }
}

}  // namespace
