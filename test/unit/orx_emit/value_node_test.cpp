// Where value nodes and their lists live, how they are numbered, and how their lists grow.

#include <gtest/gtest.h>

#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/vn.h"

namespace {

class ValueNode : public ::testing::Test {
 protected:
  void SetUp() override {
    VN_Routine_Init();
    VN_Trace_Init();
  }
  void TearDown() override { VN_Routine_Fini(); }

  static size_t node_bytes(int operands) { return (sizeof(VN) + 8 * operands + 7) / 8 * 8; }
  static ptrdiff_t gap(const VN* first, const VN* second) {
    return reinterpret_cast<const char*>(second) - reinterpret_cast<const char*>(first);
  }
};

TEST_F(ValueNode, NodesFollowEachOtherInBlocksThatOutliveASmallTrace) {
  VN* first = VN_Allocate(VN_OPERATION, 0);
  VN* second = VN_Allocate(VN_OPERATION, 3);
  VN* third = VN_Allocate(VN_DEF, 0);
  EXPECT_EQ(gap(first, second), ptrdiff_t(node_bytes(0)));
  EXPECT_EQ(gap(second, third), ptrdiff_t(node_bytes(3)));
  EXPECT_EQ(second->operands.capacity, 3);
  EXPECT_EQ(VN_Store().VN_block_count, 1);
  // 8160 bytes rounded up to 128.
  EXPECT_EQ(VN_Store().VN_block_left, 8192 - 2 * node_bytes(0) - node_bytes(3));

  // A fresh node has the initial values whatever the block held before.
  VN_Trace_Init();
  VN* next = VN_Allocate(VN_USE, 1);
  EXPECT_EQ(gap(third, next), ptrdiff_t(node_bytes(0)));
  EXPECT_EQ(next->number, 0);
  EXPECT_EQ(next->depth, -1);
  EXPECT_EQ(next->height, -1);
  EXPECT_EQ(next->rd_number, -1);
  EXPECT_EQ(next->dest_me, ME_NONE);
  EXPECT_FALSE(next->scheduled || next->open || next->spill);
  EXPECT_TRUE(next->reading.empty() && next->constrained.empty() && next->off_live.empty());

  // A node larger than a block takes one of its own size, rounded up to 128; the trace after it starts afresh.
  const int huge = 1100;
  VN* large = VN_Allocate(VN_CALL, huge);
  EXPECT_EQ(VN_Store().VN_block_count, 2);
  EXPECT_EQ(VN_Store().VN_block_left, (node_bytes(huge) + 127) / 128 * 128 - node_bytes(huge));
  for (int i = 0; i < huge; i++) EXPECT_EQ(large->operands.items[i], nullptr);
  VN_Trace_Init();
  VN_Allocate(VN_DEF, 0);
  EXPECT_EQ(VN_Store().VN_block_count, 1);
  EXPECT_EQ(VN_Store().VN_block_left, 8192 - node_bytes(0));
}

TEST_F(ValueNode, TheTableGrowsByHalfAndGivesTheLastFreedNumberFirst) {
  EXPECT_EQ(VN_Table_Size(), 0);
  EXPECT_EQ(VN_Store().VN_table.capacity, 500);
  std::vector<VN*> nodes;
  for (int i = 0; i < 500; i++) nodes.push_back(VN_Allocate(VN_OPERATION, 0));
  EXPECT_EQ(VN_Store().VN_table.capacity, 500);
  nodes.push_back(VN_Allocate(VN_OPERATION, 0));
  EXPECT_EQ(VN_Store().VN_table.capacity, 750);
  while (nodes.size() < 751) nodes.push_back(VN_Allocate(VN_OPERATION, 0));
  EXPECT_EQ(VN_Store().VN_table.capacity, 1125);
  EXPECT_EQ(nodes[750]->number, 750);

  VN_Table_Free(nodes[7]);
  VN_Table_Free(nodes[3]);
  EXPECT_EQ(VN_Table_Entry(7), nullptr);
  EXPECT_EQ(VN_Allocate(VN_DEF, 0)->number, 3);
  EXPECT_EQ(VN_Allocate(VN_DEF, 0)->number, 7);
  EXPECT_EQ(VN_Allocate(VN_DEF, 0)->number, 751);
  EXPECT_EQ(VN_Table_Count(), 752);
  EXPECT_EQ(VN_Table_Entry(-1), nullptr);
  EXPECT_EQ(VN_Table_Entry(1125), nullptr);
  EXPECT_EQ(VN_Table_Entry(1000), nullptr);

  // Every trace starts with the table of 500.
  VN_Trace_Init();
  EXPECT_EQ(VN_Table_Size(), 0);
  EXPECT_EQ(VN_Store().VN_table.capacity, 500);
  EXPECT_EQ(VN_Allocate(VN_DEF, 0)->number, 0);
}

TEST_F(ValueNode, ListsGrowToTwiceWhatTheyNeedAndCountedListsToTheirCount) {
  VN* value = VN_Allocate(VN_DEF, 0);
  VN* branch = VN_Allocate(VN_OPERATION, 0);
  std::vector<VN*> readers;
  for (int i = 0; i < 5; i++) readers.push_back(VN_Allocate(VN_OPERATION, 1));

  // While the DAG is built, the far end of an edge is only counted.
  for (int i = 0; i < 3; i++) VN_Add_Operand(readers[i], value);
  VN_Add_Constraint_Counted(readers[0], value, STRICTLY_AFTER);
  EXPECT_EQ(value->reading.items, nullptr);
  EXPECT_EQ(value->reading.capacity, 3);
  EXPECT_EQ(value->constrained.capacity, 1);
  VN_Link_Dag_Lists();
  EXPECT_EQ(value->reading.size(), 3);
  EXPECT_EQ(value->reading.capacity, 3);
  EXPECT_EQ(value->constrained.capacity, 1);
  EXPECT_EQ(value->constrained[0].vn, readers[0]);
  EXPECT_EQ(VN_Edge_Kind(value->constrained[0]), STRICTLY_AFTER);

  // Afterwards a list grows to twice the entries it needs, at least 4 for readers and 8 for the others.
  VN_Add_Reader(value, readers[3]);
  EXPECT_EQ(value->reading.capacity, 8);
  VN* other = VN_Allocate(VN_DEF, 0);
  VN_Add_Reader(other, readers[4]);
  EXPECT_EQ(other->reading.capacity, 4);
  VN_Grow_Reading(other, 5);
  EXPECT_EQ(other->reading.capacity, 10);
  EXPECT_EQ(other->reading[0], readers[4]);
  VN_Grow_Off_Live(branch, 1);
  EXPECT_EQ(branch->off_live.capacity, 8);
  VN_Grow_Off_Live_Reading(value, 9);
  EXPECT_EQ(value->off_live_reading.capacity, 18);
  EXPECT_EQ(value->off_live_reading_position.capacity, 18);
}

}  // namespace
