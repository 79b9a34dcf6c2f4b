// Where value nodes and their lists live, how they are numbered, and how their lists grow.

#include <gtest/gtest.h>

#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/vn.h"
#include "util/text.h"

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
  EXPECT_EQ(VN_Untag(value->constrained[0]), readers[0]);
  EXPECT_EQ(VN_Edge_Kind(value->constrained[0]), STRICTLY_AFTER);
  // An edge is one word: the node's address with the kind in its low bits.
  EXPECT_EQ(value->constrained[0].word(), reinterpret_cast<uintptr_t>(readers[0]) | STRICTLY_AFTER);
  EXPECT_EQ(readers[0]->constraining[0].word(), reinterpret_cast<uintptr_t>(value) | STRICTLY_AFTER);
  EXPECT_EQ(VN_Edge_Make(readers[1], NOT_BEFORE).word(), reinterpret_cast<uintptr_t>(readers[1]));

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

// Made by hand: while the DAG is built only the edges towards earlier nodes exist.
TEST_F(ValueNode, ReachabilityAndEdgeQueriesSeeOnlyWhatTheyShould) {
  VN* a = VN_Allocate(VN_OPERATION, 0);
  VN* b = VN_Allocate(VN_OPERATION, 1);
  VN* c = VN_Allocate(VN_OPERATION, 1);
  VN* d = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Operand(b, a);
  VN_Add_Constraint_Counted(c, b, NOT_BEFORE);
  EXPECT_FALSE(VN_Depends_On(b, c, NOT_BEFORE));  // only counted so far
  VN_Link_Dag_Lists();
  EXPECT_TRUE(VN_Depends_On(b, c, NOT_BEFORE));
  VN_Add_Constraint(d, a, STRICTLY_AFTER);

  EXPECT_TRUE(VN_Is_Reachable(a, c));
  EXPECT_FALSE(VN_Is_Reachable(c, a));
  EXPECT_FALSE(VN_Is_Reachable(a, a));
  b->scheduled = true;  // a path through an issued node does not count
  EXPECT_FALSE(VN_Is_Reachable(a, c));
  b->scheduled = false;

  EXPECT_EQ(VN_Constraint_Kind(b, d), NO_CONSTRAINT);
  VN_Add_Constraint(c, b, STRICTLY_AFTER);
  EXPECT_EQ(VN_Constraint_Kind(b, c), STRICTLY_AFTER);
  EXPECT_TRUE(VN_Depends_On(b, c, STRICTLY_AFTER));
  const int waiting = c->predecessors_left;
  VN_Remove_Constraint(b, c);
  EXPECT_EQ(c->predecessors_left, waiting - 2);
  EXPECT_TRUE(c->constraining.empty() && b->constrained.empty());

  VN* value = VN_Allocate(VN_DEF, 0);
  VN* thrice = VN_Allocate(VN_OPERATION, 3);
  VN* once = VN_Allocate(VN_OPERATION, 1);
  for (int i = 0; i < 3; i++) VN_Add_Reader(value, thrice);
  VN_Add_Reader(value, once);
  EXPECT_TRUE(VN_Readers_Distinct(value, 2));
  EXPECT_FALSE(VN_Readers_Distinct(value, 4));
  std::vector<VN*> copy = {a};
  VN_Copy_Readers(copy, value);
  EXPECT_EQ(copy, (std::vector<VN*>{once, thrice, thrice, thrice}));
  VN_Copy_Constrained(copy, a);
  EXPECT_EQ(copy, (std::vector<VN*>{d}));
  EXPECT_EQ(VN_Find_Operand(once, value), 0);
  EXPECT_EQ(VN_Find_Reader(value, thrice), 2);
  EXPECT_TRUE(VN_Reads(thrice, value) && !VN_Reads(value, thrice));
  // The shorter of the reader's operands and the value's readers is searched; either gives the same answer.
  EXPECT_TRUE(VN_Reads(b, a) && VN_Reads(once, value));
  EXPECT_FALSE(VN_Reads(thrice, a) || VN_Reads(a, nullptr));

  ME bank{};
  bank.bank_number = 1;
  EXPECT_FALSE(VN_Bank_Marked(value, &bank));
  CG_Next_Mark();
  VN_Bank_Mark(value, &bank, once);
  EXPECT_TRUE(VN_Bank_Marked(value, &bank));
  EXPECT_EQ(VN_Bank_Entry(value, &bank), once);
  CG_Next_Mark();
  EXPECT_FALSE(VN_Bank_Marked(value, &bank));

  LIST<VN*> list;
  CG_List_Push(list, a);
  CG_List_Push(list, b);
  EXPECT_TRUE(CG_List_Member(list, a) && !CG_List_Member(list, c));
  EXPECT_EQ(list.front(), b);
  CG_List_Free(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(ValueNode, MovingReadersKeepsBothEndsAndTheCounts) {
  VN* from = VN_Allocate(VN_OPERATION, 0);
  VN* to = VN_Allocate(VN_COPY, 1);
  VN* twice = VN_Allocate(VN_OPERATION, 2);
  VN* done = VN_Allocate(VN_OPERATION, 1);
  VN* other = VN_Allocate(VN_OPERATION, 0);
  // Three branches: the first keeps both nodes live, the others only `from`.
  std::vector<VN*> branches;
  for (int i = 0; i < 3; i++) branches.push_back(VN_Allocate(VN_OPERATION, 0));
  VN_Add_Operand(twice, from);
  VN_Add_Operand(twice, from);
  VN_Add_Operand(done, from);
  VN_Add_Off_Live(branches[0], other);
  VN_Add_Off_Live(branches[0], to);
  VN_Add_Off_Live(branches[0], from);
  VN_Add_Off_Live(branches[1], from);
  VN_Add_Off_Live(branches[2], other);
  VN_Add_Off_Live(branches[2], from);
  VN_Link_Dag_Lists();
  for (VN* vn : {from, to, other}) EXPECT_EQ(vn->readers_left, vn->reading.size() + vn->off_live_reading.size());

  VN_Move_Reader(from, to, twice, 1);
  EXPECT_EQ(from->reading.size(), 2);
  EXPECT_EQ(to->reading.size(), 1);
  EXPECT_EQ(twice->operands[0], from);
  EXPECT_EQ(twice->operands[1], to);

  // Readers that had counted an issued producer as done wait for the new one; an issued reader stays.
  from->scheduled = done->scheduled = true;
  const int waiting = twice->predecessors_left;
  VN_Move_Unscheduled_Readers(from, to, nullptr);
  EXPECT_EQ(twice->predecessors_left, waiting + 1);
  EXPECT_EQ(twice->operands[0], to);
  EXPECT_TRUE(from->reading.size() == 1 && from->reading[0] == done);

  // Not yet issued branches keep `to` live instead; the first merges its two entries.
  VN_Move_Off_Live_Readings(from, to, 0);
  EXPECT_TRUE(from->off_live_reading.empty());
  EXPECT_EQ(branches[0]->off_live.size(), 2);
  EXPECT_EQ(to->off_live_reading.size(), 3);
  EXPECT_EQ(to->readers_left, 3 + 2);
  EXPECT_EQ(from->readers_left, 1);
  for (VN* vn : {to, other})
    for (int i = 0; i < vn->off_live_reading.size(); i++)
      EXPECT_EQ(vn->off_live_reading[i]->off_live[vn->off_live_reading_position[i]], vn);
}

// One branch moved onto a node that it keeps live already loses its entry for the old node. When that entry was the
// branch's last, nothing moves into its place and no position elsewhere changes.
TEST_F(ValueNode, MovingOneOffLiveReaderOntoANodeItKeepsLiveMergesItsEntries) {
  VN *from = VN_Allocate(VN_OPERATION, 0), *to = VN_Allocate(VN_OPERATION, 0), *other = VN_Allocate(VN_OPERATION, 0);
  VN *last = VN_Allocate(VN_OPERATION, 0), *middle = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Off_Live(last, to);
  VN_Add_Off_Live(last, other);
  VN_Add_Off_Live(last, from);
  VN_Add_Off_Live(middle, to);
  VN_Add_Off_Live(middle, from);
  VN_Add_Off_Live(middle, other);
  VN_Link_Dag_Lists();

  VN_Move_Off_Live_Reading(from, to, last);
  EXPECT_EQ(std::vector<VN*>(last->off_live.begin(), last->off_live.end()), (std::vector<VN*>{to, other}));
  VN_Move_Off_Live_Reading(from, to, middle);
  EXPECT_EQ(std::vector<VN*>(middle->off_live.begin(), middle->off_live.end()), (std::vector<VN*>{to, other}));
  EXPECT_TRUE(from->off_live_reading.empty());
  EXPECT_EQ(from->readers_left, 0);
  EXPECT_EQ(to->readers_left, 2);
  for (VN* vn : {to, other})
    for (int i = 0; i < vn->off_live_reading.size(); i++)
      EXPECT_EQ(vn->off_live_reading[i]->off_live[vn->off_live_reading_position[i]], vn);
}

// A node taken out of the DAG hands its ordering on to its followers, once for each pair: where the edges of a chain
// of removed nodes come in pairs, handing on every edge would double the edges with every removal.
TEST_F(ValueNode, RemovingAChainOfNodesHandsOnOneEdgePerPair) {
  constexpr int LENGTH = 24;
  std::vector<VN*> chain;
  for (int i = 0; i < LENGTH; i++) chain.push_back(VN_Allocate(VN_OPERATION, 0));
  for (int i = 1; i < LENGTH; i++)
    for (int kind : {NOT_BEFORE, STRICTLY_AFTER}) VN_Add_Constraint_Counted(chain[i], chain[i - 1], kind);
  VN_Link_Dag_Lists();
  for (int i = LENGTH - 2; i > 0; i--) VN_Remove_From_Dag(chain[i]);
  VN *first = chain.front(), *last = chain.back();
  EXPECT_EQ(last->constraining.size(), 1);
  EXPECT_EQ(VN_Constraint_Kind(first, last), STRICTLY_AFTER);
  EXPECT_EQ(last->predecessors_left, 1);
  EXPECT_EQ(first->constrained.size(), 1);
}

// The members between the kind and the three names, for the cases of the path lengths and the issue order.
TEST_F(ValueNode, TheDumpShowsWhatIsSetAndOnlyThat) {
  struct {
    int depth, height, rd_number;
    bool linked;
    const char* lines;
  } cases[] = {
      {-1, -1, -1, false, ""},
      {-1, 5, -1, false, "  \"depth\"                : -1,\n  \"height\"               : 5,\n"},
      {3, 0, -1, false, "  \"depth\"                : 3,\n"},
      {-1, -1, -1, true, ""},
      {-1, -1, 4, true, "  \"rd_number\"            : 4,\n  \"rd_next_vn\"           : 0,\n"},
  };
  VN* first = VN_Allocate(VN_DEF, 0);
  for (const auto& each : cases) {
    VN* vn = VN_Allocate(VN_DEF, 0);
    vn->depth = each.depth, vn->height = each.height, vn->rd_number = each.rd_number;
    if (each.linked) vn->rd_next_vn = first;
    const std::string head =
        format_text("{\n  \"number\"  : %d,\n  \"trace\"   : 0,\n  \"type\"    : \"VN_DEF\",\n", vn->number);
    EXPECT_EQ(VN_Dump_Json(vn), head + each.lines +
                                    "  \"reason_spill_restore\" : \"unknown\",\n"
                                    "  \"where_to_location\"    : \"unknown\",\n"
                                    "  \"where_to_born\"        : \"unknown\",\n"
                                    "},\n");
  }

  // A copy has the wider keys and always names its source; an unknown kind ends after the kind.
  VN* copy = VN_Allocate(VN_COPY, 1);
  VN_Add_Operand(copy, first);
  const std::string text = VN_Dump_Json(copy);
  EXPECT_NE(text.find("\n  \"type\"            : \"VN_COPY\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"source_location\" : \""), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"operand\"         :{\"list\":[0], \"count\": 1,\"alloc\": 1},\n"), std::string::npos)
      << text;
  copy->type = VN_TYPE(18);
  EXPECT_EQ(VN_Dump_Json(copy), format_text("{\n  \"number\"  : %d,\n  \"trace\"   : 0,\n"
                                            "  \"type\"    : \"UNKNOWN\",\n(ERROR:  Unknown VN type)\n",
                                            copy->number));
  EXPECT_EQ(VN_List_Numbers_Text({}), "");
  VN* pair[] = {first, copy};
  EXPECT_EQ(VN_List_Numbers_Text(Span<VN* const>(pair, 2)), format_text("0 %d", copy->number));
}

// Only issued, live readers and the branches that keep the value live hold its register beyond its arrival.
TEST_F(ValueNode, ARegisterIsReleasedAfterItsIssuedReadersAndItsBranches) {
  VN* value = VN_Allocate(VN_OPERATION, 0);
  VN* dead = VN_Allocate(VN_OPERATION, 1);
  VN* waiting = VN_Allocate(VN_OPERATION, 1);
  VN* branch = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Operand(dead, value);
  VN_Add_Operand(waiting, value);
  VN_Link_Dag_Lists();
  value->scheduled = true;
  value->register_cycle = 7;
  dead->dead = dead->scheduled = true;
  dead->scheduled_cycle = 30;
  waiting->scheduled_cycle = 40;
  sch_cycle_state clock;
  const sch_clock_scope in_hand(clock);
  clock.SCH_current_cycle = 5;
  EXPECT_EQ(VN_Register_Release_Cycle(value), 7);
  clock.SCH_current_cycle = 9;
  EXPECT_EQ(VN_Register_Release_Cycle(value), 9);
  waiting->scheduled = true;
  EXPECT_EQ(VN_Register_Release_Cycle(value), 40);
  VN_Add_Off_Live(branch, value);
  VN_Grow_Off_Live_Reading(value, 1);
  value->off_live_reading.append(branch);
  branch->register_cycle = 50;
  EXPECT_EQ(VN_Register_Release_Cycle(value), 50);
  value->me = ME_NOP;
  EXPECT_EQ(VN_Register_Release_Cycle(value), 9);
}

// Only the operations that write a pair by two instructions read an operand too late where the pair covers it.
TEST_F(ValueNode, APairOperationReadsTheOperandsThatItsPairCovers) {
  const LOC pair = LOC_Register_Pair(LOC_Scalar(40));
  VN *low = VN_Allocate(VN_DEF, 0), *high = VN_Allocate(VN_DEF, 0), *apart = VN_Allocate(VN_DEF, 0);
  low->location = LOC_Scalar(40), high->location = LOC_Scalar(41), apart->location = LOC_Scalar(42);
  const struct {
    OPCODE opcode;
    VN *first, *second;
    bool read;
  } cases[] = {
      {OC(LD2_ND_F128), high, apart, true},   {OC(LD2_DISM_F128), low, apart, true},
      {OC(LD2_ND_F128), apart, high, false},  {OC_COMB, apart, high, true},
      {OC_COMB, low, apart, true},            {OC_COMB, apart, apart, false},
      {OC_MCOMB, low, high, false},           {OC(LD2_ND_I64), low, apart, false},
  };
  for (const auto& each : cases) {
    VN* vn = VN_Allocate(VN_OPERATION, 2);
    vn->opcode = each.opcode;
    VN_Add_Operand(vn, each.first);
    VN_Add_Operand(vn, each.second);
    EXPECT_EQ(VN_Location_Read_By_Pair_Op(vn, pair), each.read) << OC_Name(each.opcode);
  }
}

// The grades of taking a register away, cheapest first: their numbers are written in the register dump.
TEST_F(ValueNode, SpillKindsAreNumberedInOrderOfCost) {
  const struct {
    int value;
    SPILL_TYPE kind;
    const char* name;
  } rows[] = {
      {0, spill_MINIMUM, "spill_MINIMUM"},
      {1, spill_PRE_ALLOCATED_REGISTER, "spill_PRE_ALLOCATED_REGISTER"},
      {2, spill_DEAD_READ_ONLY, "spill_DEAD_READ_ONLY"},
      {3, spill_SCHEDULED_OFF_LIVE_READ_ONLY, "spill_SCHEDULED_OFF_LIVE_READ_ONLY"},
      {4, spill_DATA_READY_STORE_READ_ONLY, "spill_DATA_READY_STORE_READ_ONLY"},
      {5, spill_SPILL_READ_ONLY, "spill_SPILL_READ_ONLY"},
      {6, spill_CONSTANT, "spill_CONSTANT"},
      {7, spill_SPLITABLE, "spill_SPLITABLE"},
      {8, spill_OFF_LIVE_READ_ONLY, "spill_OFF_LIVE_READ_ONLY"},
      {9, spill_OPEN_USE_READ_ONLY, "spill_OPEN_USE_READ_ONLY"},
      {10, spill_ANYTHING, "spill_ANYTHING"},
      {11, spill_REQUESTOR, "spill_REQUESTOR"},
      {12, spill_MAXIMUM, "spill_MAXIMUM"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(int(row.kind), row.value) << row.name;
    EXPECT_STREQ(SPILL_Type_Name(SPILL_TYPE(row.value)), row.name);
  }
  // No kind lies beyond the search's start value.
  EXPECT_STREQ(SPILL_Type_Name(SPILL_TYPE(spill_MAXIMUM + 1)), "UNKNOWN");
}

}  // namespace
