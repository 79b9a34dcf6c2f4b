// Where value nodes and their lists live, how they are numbered, and how their lists grow.

#include <gtest/gtest.h>

#include "../opcode_bases.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/classify.h"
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
  VN_Move_Off_Live_Readings(from, to);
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

// Every name that a node stores by number, in the order of its numbers; a number beyond them has the fallback name.
TEST_F(ValueNode, TheNamesOfKindsCreatorsPlacesAndReasonsAreTheirTables) {
  const std::vector<std::string> kinds = {"VN_DEF",    "VN_DEF1",    "VN_OPERATION", "VN_USE",          "VN_USE1",
                                          "VN_COPY",   "VN_CALL",    "VN_CALL_ARG",  "VN_CALL_RV",      "VN_ENTRY",
                                          "VN_RETURN", "VN_IGOTO",   "VN_PSEUDO_OP", "VN_WIND_DOWN_PS", "VN_WIND_UP_PS",
                                          "VN_ASM",    "VN_ASM_ARG", "VN_ASM_RV",    "UNKNOWN"};
  const std::vector<std::string> born = {"unknown",
                                         "splice_new_reading_vn",
                                         "DT_SpliceDuplicateVn",
                                         "DT_SpliceReIssuedVn",
                                         "DT_CreateWindDownPsVn",
                                         "DT_CreateWindUpPsVn",
                                         "DC_CreateVn",
                                         "unsetting"};
  const std::vector<std::string> placed = {"unknown",
                                           "bug_FixDef1LocToUse1PreservedReg",
                                           "bug_ProcessDelayedBindings_def1",
                                           "bug_ProcessDelayedBindings_use1",
                                           "bug_ProcessDelayedBindings_def1_1",
                                           "bug_ProcessDelayedBindings_def1_2",
                                           "bug_ProcessDelayedBindings_def1_3",
                                           "bug_ProcessDelayedBindings_def1_4",
                                           "bug_ProcessDelayedBindings_def1_5",
                                           "bug_ProcessDelayedBindings_def1_6",
                                           "make_close_use1",
                                           "make_del_bind_def1",
                                           "bug_SpliceNewReadingDef1_first",
                                           "bug_SpliceNewReadingDef1_vreg",
                                           "bug_SpliceNewReadingDef1_no_mem_to_var",
                                           "bug_SpliceNewReadingDef1_1",
                                           "bug_SpliceNewReadingDef1_2",
                                           "bug_SpliceNewReadingDef1_3",
                                           "bug_MatchOpenDef1Use1_has_location",
                                           "bug_MatchOpenDef1Use1_has_no_location",
                                           "dag_CreateOperationVn_tls",
                                           "dag_CreateEasmVn",
                                           "dag_CreateCallVn_arg",
                                           "dag_CreateCallVn_rv",
                                           "dag_SetVnOperands_EASM",
                                           "dag_SetVnOperands_EASM_1",
                                           "dag_SetVnReadings_EASM",
                                           "dag_SetVnReadings_EASM_1",
                                           "del_bind_Loc_Bind_operand",
                                           "del_bind_Loc_Bind_reading",
                                           "del_bind_Loc_Bind",
                                           "SCH_NS_CreateMemDef1ForOpenLoopInvariant",
                                           "sch_CloseInductionTempUse1",
                                           "schedule_use1",
                                           "assign_vn_location",
                                           "unsetting"};
  const std::vector<std::string> reasons = {"unknown",
                                            "bug_SpliceNewReadingDef1",
                                            "bug_MatchOpenDef1Use1",
                                            "spill_free_register",
                                            "call_restore",
                                            "splice_copy_SpliceSpillCopy",
                                            "splice_copy_SpliceSpillCopy_DEF1_USE1",
                                            "splice_copy_SpliceSpillCopy_DEF1_Location",
                                            "splice_copy_SpliceSpillCopy_USE1_MEM_LOC",
                                            "splice_copy_SpliceSpillCopy_CALL",
                                            "bug_SpliceNewReadingDef1_3",
                                            "operand_is_def1_memloc",
                                            "unsetting"};
  VN* vn = VN_Allocate(VN_DEF, 0);
  auto member = [&](const char* key) {
    const std::string text = VN_Dump_Json(vn), start = format_text("\"%s\"", key);
    const size_t at = text.find(start);
    const size_t quote = text.find('"', text.find(':', at));
    return text.substr(quote + 1, text.find('"', quote + 1) - quote - 1);
  };
  for (size_t value = 0; value < kinds.size(); value++) {
    vn->type = VN_TYPE(value);
    EXPECT_EQ(VN_Type_Name(vn), kinds[value]);
  }
  vn->type = VN_DEF;
  for (size_t value = 0; value < born.size(); value++) {
    vn->where_to_born = WHERE_TO_BORN_TYPE(value);
    EXPECT_EQ(member("where_to_born"), born[value]);
  }
  for (size_t value = 0; value < placed.size(); value++) {
    vn->where_to_location = WHERE_TO_LOCATION_TYPE(value);
    EXPECT_EQ(member("where_to_location"), placed[value]);
  }
  for (size_t value = 0; value < reasons.size(); value++)
    EXPECT_EQ(VN_Reason_Name(REASON_SPILL_RESTORE_TYPE(value)), reasons[value]);
}

// The members of a node with every field set, in the order in which the dump writes them.
TEST_F(ValueNode, TheDumpWritesItsMembersInTheirOrder) {
  VN* vn = VN_Allocate(VN_OPERATION, 2);
  VN *other = VN_Allocate(VN_OPERATION, 1), *branch = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Operand(vn, other);
  VN_Add_Operand(other, vn);
  VN_Add_Constraint_Counted(vn, other, STRICTLY_AFTER);
  VN_Add_Constraint_Counted(branch, vn, NOT_BEFORE);
  VN_Add_Off_Live(vn, other);
  VN_Add_Off_Live(branch, vn);
  VN_Link_Dag_Lists();
  vn->opcode = OC(VADD_SI64);
  vn->me = ME_NOP;
  VN* constraining[2] = {other, nullptr};
  vn->operand_constraining = constraining;
  for (VN** link :
       {&vn->preceding_branch, &vn->following_branch, &vn->preceding_call, &vn->following_call, &vn->previous_leaf,
        &vn->next_leaf, &vn->delay_slot, &vn->rd_next_vn, &vn->dest_vn, &vn->vl_define_vn, &vn->vl_containing_vn})
    *link = other;
  for (int* number : {&vn->predecessors_left, &vn->successor_count, &vn->successors_left, &vn->depth, &vn->height,
                      &vn->bug_cycle, &vn->cycle, &vn->scheduled_cycle, &vn->register_cycle, &vn->final_register_cycle,
                      &vn->final_cycle, &vn->rd_number, &vn->sch_priority, &vn->search_mark})
    *number = 3;
  for (bool* flag : {&vn->need_preserved_loc, &vn->enqueued, &vn->scheduled, &vn->constant, &vn->spill, &vn->restore,
                     &vn->call_restore, &vn->vacate, &vn->dead, &vn->constrains_mem_ref, &vn->open, &vn->pseudo_vmad,
                     &vn->need_mvmc, &vn->need_lvl, &vn->need_maxvl})
    *flag = true;

  const std::string text = VN_Dump_Json(vn);
  std::vector<std::string> keys;
  for (size_t at = text.find("\n  \""); at != std::string::npos; at = text.find("\n  \"", at + 1))
    keys.push_back(text.substr(at + 4, text.find('"', at + 4) - at - 4));
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "number",
                      "trace",
                      "type",
                      "opcode",
                      "me",
                      "operand",
                      "reading",
                      "constraining",
                      "constrained",
                      "off_live",
                      "off_live_reading",
                      "operand_constraining",
                      "preceding_branch",
                      "following_branch",
                      "preceding_call",
                      "following_call",
                      "previous_leaf",
                      "next_leaf",
                      "delay_slot",
                      "need_preserved_loc",
                      "readers_left",
                      "predecessors_left",
                      "successor_count",
                      "successors_left",
                      "depth",
                      "height",
                      "bug_cycle",
                      "cycle",
                      "scheduled_cycle",
                      "register_cycle",
                      "final_register_cycle",
                      "final_cycle",
                      "enqueued",
                      "scheduled",
                      "constant",
                      "spill",
                      "restore",
                      "call_restore",
                      "vacate",
                      "dead",
                      "constrains_mem_ref",
                      "open",
                      "pseudo_vmad",
                      "need_mvmc",
                      "need_lvl",
                      "need_maxvl",
                      "rd_number",
                      "rd_next_vn",
                      "sch_priority",
                      "search_mark",
                      "dest_vn",
                      "vl_define_vn",
                      "vl_containing_vn",
                      "reason_spill_restore",
                      "where_to_location",
                      "where_to_born",
                  }))
      << text;
  EXPECT_EQ(text.rfind("{\n  \"number\"  : ", 0), 0u) << text;
  EXPECT_NE(text.find(format_text("\n  \"operand_constraining\": \" %d ---\",\n", other->number)), std::string::npos)
      << text;
  EXPECT_NE(text.find("\n  \"opcode\"  : \"OC_VADD_SI64(874)\",\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  \"me\"      : \"nop\",\n"), std::string::npos) << text;
  EXPECT_NE(
      text.find(format_text("\n  \"constraining\":{\"list\":[(%d 1)], \"count\": 1,\"alloc\": 8},\n", other->number)),
      std::string::npos)
      << text;
}

// A duplicate and a re-issued copy have the room, the value, the unit and the neighbours of their original and read its
// operands; only the duplicate waits as the original does and is followed by what follows it. Each counts as one more
// node before the original's branch, which the scheduler counts down for every node that names it, statement or not.
TEST_F(ValueNode, SplicedCopiesTakeTheRoomAndTheFollowersOfTheirOriginal) {
  VN *a = VN_Allocate(VN_DEF, 0), *b = VN_Allocate(VN_DEF, 0), *branch = VN_Allocate(VN_OPERATION, 0);
  VN* original = VN_Allocate(VN_DEF1, 3);
  VN* follower = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Operand(original, a);
  VN_Add_Operand(original, b);
  VN_Add_Constraint_Counted(follower, original, STRICTLY_AFTER);
  VN_Link_Dag_Lists();
  original->following_branch = branch;
  original->opcode = OC(VADD_SI64);
  original->me = ME_NOP;

  VN* duplicate = DT_SpliceDuplicateVn(original);
  EXPECT_EQ(duplicate->type, VN_DEF1);
  EXPECT_TRUE(duplicate->open);
  EXPECT_EQ(duplicate->where_to_born, BORN_DT_SpliceDuplicateVn);
  EXPECT_EQ(duplicate->operands.capacity, 3);
  EXPECT_EQ(std::vector<VN*>(duplicate->operands.begin(), duplicate->operands.end()), (std::vector<VN*>{a, b}));
  EXPECT_EQ(duplicate->predecessors_left, original->predecessors_left);
  EXPECT_TRUE(duplicate->opcode == original->opcode && duplicate->me == ME_NOP);
  EXPECT_EQ(duplicate->following_branch, branch);
  EXPECT_EQ(VN_Constraint_Kind(duplicate, follower), STRICTLY_AFTER);
  EXPECT_EQ(a->reading.back(), duplicate);
  EXPECT_EQ(a->readers_left, 2);
  EXPECT_EQ(branch->branch_predecessors_left, 1);

  original->type = VN_OPERATION;
  VN* again = DT_SpliceReIssuedVn(original);
  EXPECT_FALSE(again->open);
  EXPECT_EQ(again->where_to_born, BORN_DT_SpliceReIssuedVn);
  EXPECT_EQ(again->predecessors_left, 0);
  EXPECT_TRUE(again->constrained.empty());
  EXPECT_EQ(b->readers_left, 3);
  EXPECT_EQ(branch->branch_predecessors_left, 2);
}

// The result of a merging operation keeps what it does not write of the register of one operand: operand 2 of a
// conditional move or an element insert, else the operand two after the one that follows the sources of its form.
TEST_F(ValueNode, AMergingOperationKeepsTheOperandOfItsForm) {
  const struct {
    OPCODE opcode;
    int operands;
    int merge;  // -1 for none
  } cases[] = {
      {OC(CMOV_EQ_SI32), 3, 2}, {OC(FCMOV_LENAN_F64), 3, 2}, {OC(LSV), 3, 2},
      {OC(VSEQUENCE), 3, 2},    {OC(VFSUM_F32), 4, 3},       {OC(VADD_SI32), 5, 4},
      {OC(VADD_SI32), 4, -1},   {OC(PVMRG_PN), 5, 4},        {OC(VFMADD_F64), 6, 5},
      {OC(VSRD), 6, 5},         {OC(VLD_C_F64), 6, -1},      {OC_NULL, 6, -1},
  };
  for (const auto& each : cases) {
    VN* vn = VN_Allocate(VN_OPERATION, each.operands);
    vn->opcode = each.opcode;
    for (int slot = 0; slot < each.operands; slot++) {
      VN* operand = VN_Allocate(VN_DEF, 0);
      operand->location = LOC_Scalar(20 + slot);
      VN_Add_Operand(vn, operand);
    }
    const bool in_family = each.opcode != OC(VLD_C_F64) && each.opcode != OC_NULL;
    EXPECT_EQ(VN_Is_Merging_Op(vn), in_family) << OC_Name(each.opcode);
    EXPECT_EQ(VN_Merge_Operand_Location(vn), each.merge < 0 ? LOC_NULL : LOC_Scalar(20 + each.merge))
        << OC_Name(each.opcode) << " " << each.operands;
  }
}

// A node taken out of the DAG makes its followers wait for its operands that are still to issue, since the order
// leaves out an edge that a path through the node implies; an operand that has issued adds nothing, as nothing would
// count the follower's wait for it down again.
TEST_F(ValueNode, ARemovedNodesFollowersWaitForItsUnissuedOperandsOnly) {
  trace_stat statement{};
  VN *issued = VN_Allocate(VN_OPERATION, 0), *pending = VN_Allocate(VN_OPERATION, 0);
  VN* removed = VN_Allocate(VN_OPERATION, 2);
  VN* follower = VN_Allocate(VN_OPERATION, 0);
  issued->trace_stat = pending->trace_stat = &statement;
  VN_Add_Operand(removed, issued);
  VN_Add_Operand(removed, pending);
  VN_Add_Constraint_Counted(follower, removed, NOT_BEFORE);
  VN_Link_Dag_Lists();
  issued->scheduled = true;
  VN_Remove_From_Dag(removed);
  EXPECT_EQ(follower->predecessors_left, 1);
  ASSERT_EQ(follower->constraining.size(), 1);
  EXPECT_EQ(VN_Untag(follower->constraining[0]), pending);
  EXPECT_EQ(VN_Constraint_Kind(pending, follower), STRICTLY_AFTER);
  EXPECT_TRUE(issued->reading.empty() && pending->reading.empty());
  EXPECT_EQ(VN_Table_Entry(removed->number), nullptr);
}

// A branch that keeps a value live twice has both of its entries moved to the new node, each by its own position.
TEST_F(ValueNode, ABranchThatKeepsAValueLiveTwiceHasBothEntriesMoved) {
  VN *from = VN_Allocate(VN_OPERATION, 0), *to = VN_Allocate(VN_OPERATION, 0), *other = VN_Allocate(VN_OPERATION, 0);
  VN* branch = VN_Allocate(VN_OPERATION, 0);
  VN_Add_Off_Live(branch, from);
  VN_Add_Off_Live(branch, other);
  VN_Add_Off_Live(branch, from);
  VN_Link_Dag_Lists();
  VN_Move_Off_Live_Readings(from, to);
  EXPECT_EQ(std::vector<VN*>(branch->off_live.begin(), branch->off_live.end()), (std::vector<VN*>{to, other, to}));
  EXPECT_TRUE(from->off_live_reading.empty());
  EXPECT_EQ(from->readers_left, 0);
  EXPECT_EQ(to->readers_left, 2);
}

}  // namespace
