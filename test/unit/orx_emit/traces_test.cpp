// The trace scheduler on hand-built IL: estimates, the order of the traces and tags, which no program has, and the
// records of a schedule, which only a debugger reads.

#include "../routine_fixture.h"
#include "codegen/machine/mop.h"
#include "codegen/stat_queries.h"
#include "codegen/state.h"
#include "codegen/text_forms.h"
#include "codegen/traces/aregion.h"
#include "codegen/traces/boundary.h"
#include "codegen/traces/compensation.h"
#include "codegen/traces/expect.h"
#include "codegen/traces/list_bindings.h"
#include "codegen/traces/picker.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/traces/trace_stat.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/vn.h"
#include "const/ltconst.h"
#include "const/temp_set.h"
#include "const/value_text.h"
#include "optimize_phases.h"
#include "p2mem/p2mem.h"
#include "p3mem/p3mem.h"
#include "source_info/position.h"
#include "util/scoped_value.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

class Traces : public RoutineTest {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    p2mem_begin_analysis_pools(100, 10, 100);
    x = temp();
    entry = block({OPER_New_Entry(OP_LENTRY_AU, RDECL_Create("f"), {{x, nullptr}}, {})});
    BBLOCK_Add_Entry(entry);
  }

  void TearDown() override {
    p2mem_end_analysis_pools();
    RoutineTest::TearDown();
  }

  static BBLOCK* block(std::initializer_list<OPER*> ops) {
    BBLOCK* made = new_bblock();
    for (OPER* op : ops) append(made, op);
    return made;
  }
  OPER* step() { return OPER_New_Binary({OP_ADD, TC_SI64}, x, x, number(1)); }
  BBLOCK* leaving() { return block({step(), OPER_New_Return(OP_LRET_AU, {})}); }

  void branch(BBLOCK* from, float probability, BBLOCK* taken, BBLOCK* otherwise) {
    append(from, OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, x, number(0), probability));
    add_flow_edge(from, otherwise);
    add_flow_edge(from, taken);
  }

  static void build() {
    run_phase(PHASE_QLOOPOP_Insert);
    require_phase_info(INFO_LT_Compute);
    TS_Routine_Begin();
    TSCG_Build_Routine_Mis();
    EXPECT_Compute_Routine();
  }

  // Every mi gets an estimate, and the traces take them all.
  void schedule_cycle_with_two_entries() {
    BBLOCK *one = block({step()}), *other = block({step()});
    branch(entry, 0.5f, one, other);
    add_flow_edge(one, other);
    branch(other, 0.5f, one, leaving());
    build();

    for (const mi* m : routine_mis()) EXPECT_TRUE(MI_Is_Compact(m) || m->expect > 0);
    while (TS_Pick_Trace()) continue;
    EXPECT_EQ(MI_Routine_Graph().ops_left, 0);
  }

  // An uncompact mi with no statement that runs so often.
  static mi* waiting(float expect) {
    mi* m = MI_New(MI_UNCOMPACT);
    m->expect = expect;
    return m;
  }

  static mi* first_mi(const BBLOCK* of) {
    for (mi* m : routine_mis())
      if (MI_Is_Uncompact(m) && m->stat == of->first_stat) return m;
    return nullptr;
  }

  TEMP* x;
  BBLOCK* entry;
};

TEST_F(Traces, TheLikelyPathOfALoopIsPickedFirst) {
  BBLOCK *head = block({step()}), *usual = block({step()}), *rare = block({step()}), *foot = block({step()});
  BBLOCK* after = leaving();
  add_flow_edge(entry, head);
  branch(head, 0.25f, rare, usual);
  add_flow_edge(rare, foot);
  add_flow_edge(usual, foot);
  branch(foot, 0.5f, head, after);
  build();

  EXPECT_EQ(MI_Check_Edge_Probs(), nullptr);
  EXPECT_FLOAT_EQ(first_mi(head)->expect, 101);
  EXPECT_FLOAT_EQ(first_mi(rare)->expect, 101 / 4.0f);
  EXPECT_FLOAT_EQ(first_mi(after)->expect, 1);

  ASSERT_TRUE(TS_Pick_Trace());
  EXPECT_EQ(TS_First_Trace_Mi(), first_mi(head));
  EXPECT_TRUE(MI_Is_Back_Edge(TS_Last_Trace_Mi()));
  EXPECT_TRUE(first_mi(usual)->on_trace);
  EXPECT_FALSE(first_mi(rare)->on_trace);
}

// Each edge out of a loop is as rare as the loop's trips and its number of exits make it; the other edges of its
// branch share the rest.
TEST_F(Traces, EdgesOutOfALoopAreWeighedByItsTripsAndExits) {
  BBLOCK *head = block({step()}), *rare = block({step()}), *foot = block({step()}), *after = leaving();
  add_flow_edge(entry, head);
  branch(head, 0.25f, rare, foot);
  add_flow_edge(rare, after);
  branch(foot, 0.5f, head, after);
  build();

  const float leaving = 1 / 101.0f / 2;
  for (const BBLOCK* from : {head, foot}) {
    const mi* exit_branch = nullptr;
    for (const mi* m : routine_mis())
      if (MI_Is_Uncompact(m) && m->stat == from->last_stat) exit_branch = m;
    ASSERT_TRUE(exit_branch && MI_Is_Split(exit_branch));
    const mi_vector targets = EDGELIST_Mis(exit_branch->succs);
    ASSERT_EQ(std::count_if(targets.begin(), targets.end(), MI_Is_Loop_Exit), 1);
    for (size_t i = 0; i < targets.size(); i++)
      EXPECT_FLOAT_EQ(exit_branch->edge_probs[i], MI_Is_Loop_Exit(targets[i]) ? leaving : 1 - leaving);
  }
}

TEST_F(Traces, ACycleWithTwoEntriesGetsEstimates) { schedule_cycle_with_two_entries(); }

// A heuristic without a name of its own still gives every mi an estimate, so that the traces take the whole routine.
TEST_F(Traces, AnUnnamedExpectHeuristicStillSchedulesEveryMi) {
  scoped_value heuristic(P3OPT_expect_heuristic, static_cast<TS_EXPECT>(TS_SEQUENTIAL_EXPECT + 1));
  schedule_cycle_with_two_entries();
}

// Under the countdown a new mi takes its estimate from its neighbours by its kind; a heuristic without a name leaves
// it none.
TEST_F(Traces, NewMisTakeTheStructuralEstimateOfTheirKind) {
  build();
  auto reach = [](location_reach* record) {
    mi* m = MI_New(MI_PARTIAL_COMPACT);
    m->reach = record;
    return m;
  };
  auto copy = [] {
    mi* m = MI_New(MI_UNCOMPACT);
    m->copy_kind = MI_REJOIN_COPY;
    return m;
  };
  const struct {
    mi* m;
    std::vector<float> preds;
    float expect;
  } rows[] = {
      {reach(REACH_New_Def(nullptr, nullptr, DEFUSE_New_Def(0, 1, 0, 0))), {50, 30}, 50},
      {reach(REACH_New_Use(nullptr, nullptr, DEFUSE_New_Use(0, 1, 0))), {50, 30}, 19},
      {reach(REACH_New_Use(nullptr, nullptr, DEFUSE_New_Use(0, 1, 0))), {12, 40}, 1},
      {copy(), {50, 30}, 30},
      {copy(), {0.5f, 30}, 1},
      {MI_New(MI_COMPACT), {50, 30}, 50},
      {MI_New(MI_UNCOMPACT), {50, 30}, 1},
  };
  scoped_value heuristic(P3OPT_expect_heuristic, TS_SEQUENTIAL_EXPECT);
  for (const auto& row : rows) {
    // A predecessor that is linked comes first.
    for (auto expect = row.preds.rbegin(); expect != row.preds.rend(); ++expect) MI_Link(waiting(*expect), row.m);
    EXPECT_Of_New_Mi(row.m);
    EXPECT_FLOAT_EQ(row.m->expect, row.expect) << MI_Format(row.m);
  }
  mi* unnamed = copy();
  MI_Link(waiting(50), unnamed);
  scoped_value other(P3OPT_expect_heuristic, static_cast<TS_EXPECT>(TS_SEQUENTIAL_EXPECT + 1));
  EXPECT_Of_New_Mi(unnamed);
  EXPECT_EQ(unnamed->expect, 0);
}

// Growth by equal expects round a cycle: the candidate that one side keeps can be taken by the other side meanwhile,
// and the trace must not take it twice. Here the seed S (a join and a split) runs into F, and back from B, which are
// equally likely; both sides stop at R, and the forward side then takes it.
TEST_F(Traces, GrowthByEqualExpectsTakesEachMiOnce) {
  scoped_value extension(P3OPT_trace_length_extension, true);
  build();
  CG_Routine().TS_heuristic = TS_ANY_COMPENSATION;
  auto waiting_mi = [&](float expect) {
    mi* m = MI_New(MI_UNCOMPACT);
    m->stat = entry->first_stat;
    m->expect = expect;
    EXPECT_BUCKET_Insert(m);
    return m;
  };
  mi *seed = waiting_mi(1e6f), *f = waiting_mi(5e5f), *r = waiting_mi(6e5f), *b = waiting_mi(5e5f);
  MI_Link(MI_New(MI_COMPACT), seed);
  for (auto [from, to] : {std::pair(seed, f), std::pair(f, r), std::pair(r, b), std::pair(b, seed)}) MI_Link(from, to);
  MI_Link(seed, MI_New(MI_COMPACT));
  MI_Set_Edge_Probs(seed, {0.5f, 0.5f});
  for (mi* m : {f, r, b}) MI_Set_Edge_Probs(m, {1});

  ASSERT_TRUE(TS_Pick_Trace());
  const mi_vector expected = {b, seed, f, r};
  mi_vector order;
  EXPECT_EQ(TS_Trace_Mis(order), expected);
  // The seed and what grew below it, and above it the nearest first.
  const picked_trace& trace = TS_Current_Trace();
  EXPECT_EQ(mi_vector(trace.forward->begin(), trace.forward->end()), mi_vector({seed, f, r}));
  EXPECT_EQ(mi_vector(trace.backward->begin(), trace.backward->end()), mi_vector({b}));
  EXPECT_EQ(TS_First_Trace_Mi(), b);
  EXPECT_EQ(TS_Last_Trace_Mi(), r);
}

// Each heuristic's answer for the edge a -> b, taken from either end, on two shapes. In the first, a is a branch whose
// other edge is the likelier and leads to the likelier mi, and b is a join whose other way in is the lighter. In the
// second, a's edge to b is the likelier and b is a branch of its own, with no other way in.
TEST_F(Traces, EachHeuristicAcceptsTheEdgesOfItsRule) {
  build();
  struct edge {
    mi *a, *b, *other_way_in;
  };
  auto rarer_way_into_join = [&] {
    mi *a = waiting(10), *b = waiting(5), *c = waiting(20), *d = waiting(1);
    MI_Link(a, b);
    MI_Link(a, c);
    MI_Set_Edge_Probs(a, {0.3f, 0.7f});
    MI_Link(d, b);
    MI_Set_Edge_Probs(d, {1});
    return edge{a, b, d};
  };
  auto likelier_way_into_branch = [&] {
    mi *a = waiting(10), *b = waiting(20), *c = waiting(5);
    MI_Link(a, b);
    MI_Link(a, c);
    MI_Set_Edge_Probs(a, {0.7f, 0.3f});
    for (float expect : {3.0f, 4.0f}) MI_Link(b, waiting(expect));
    MI_Set_Edge_Probs(b, {0.5f, 0.5f});
    return edge{a, b, nullptr};
  };
  const struct {
    TS_PICKER heuristic;
    bool join_down, join_up, branch_down, branch_up;
  } rows[] = {
      {TS_MUTUAL_MOST_LIKELY, false, false, true, true},
      {TS_SIMPLE_MOST_LIKELY, false, true, true, true},
      {TS_MUTUAL_MAX_EXPECT, false, false, true, true},
      {TS_SIMPLE_MAX_EXPECT, false, true, true, true},
      {TS_SIMPLE_MAX_PROB_MAX_EXPECT, false, true, true, true},
      {TS_SINGLE_STAT, false, false, false, false},
      {TS_NO_COMPENSATION, false, false, false, false},
      {TS_SPLIT_COMPENSATION, false, false, true, true},
      {TS_JOIN_COMPENSATION, true, true, false, false},
      {TS_ANY_COMPENSATION, true, true, true, true},
      {TS_BASIC_BLOCK, false, false, false, false},
  };
  ASSERT_EQ(std::size(rows), size_t(TS_BASIC_BLOCK + 1));
  for (const auto& row : rows) {
    CG_Routine().TS_heuristic = row.heuristic;
    const std::pair<edge, std::pair<bool, bool>> shapes[] = {
        {rarer_way_into_join(), {row.join_down, row.join_up}},
        {likelier_way_into_branch(), {row.branch_down, row.branch_up}}};
    for (const auto& [shape, accepted] : shapes) {
      EXPECT_EQ(TS_Forward_Next(shape.a) == shape.b, accepted.first) << row.heuristic;
      // The other way in is taken already, so that only the edge from a is asked about.
      if (shape.other_way_in) shape.other_way_in->on_trace = true;
      EXPECT_EQ(TS_Backward_Next(shape.b) == shape.a, accepted.second) << row.heuristic;
    }
  }
}

// Standard growth stops at the length limit exactly, before a call past the calls' limit and before an mi with more
// ways in than the fence; the mis of a trace are numbered in trace order. Once the routine has made more copies than
// its limit, the picker makes no more.
TEST_F(Traces, StandardGrowthStopsAtItsLimits) {
  scoped_value extension(P3OPT_trace_length_extension, false);
  build();
  CG_Routine().TS_heuristic = TS_ANY_COMPENSATION;
  // Each chain runs more often than what the traces before left over, its first mi the most.
  float base = 0;
  auto chain = [&](int length) {
    mi_vector mis;
    base += 100;
    for (int i = 0; i < length; i++) {
      mi* m = waiting(base - i);
      EXPECT_BUCKET_Insert(m);
      if (!mis.empty()) {
        MI_Link(mis.back(), m);
        MI_Set_Edge_Probs(mis.back(), {1});
      }
      mis.push_back(m);
    }
    return mis;
  };
  auto picked = [] {
    mi_vector order;
    const int length = TS_Pick_Trace();
    EXPECT_EQ(length, int(TS_Trace_Mis(order).size()));
    return order;
  };
  {
    scoped_value length(P3OPT_max_trace_length, 3);
    const mi_vector mis = chain(5);
    EXPECT_EQ(picked(), mi_vector(mis.begin(), mis.begin() + 3));
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(std::tuple(mis[i]->trace_position, mis[i]->trace_pred, mis[i]->trace_succ),
                std::tuple(i, i ? mis[i - 1] : nullptr, i < 2 ? mis[i + 1] : nullptr));
    EXPECT_EQ(mis[0]->trace_number, 1);
  }
  {
    scoped_value calls(P3OPT_max_calls_per_trace, 1);
    const mi_vector mis = chain(4);
    mis[0]->is_call = mis[2]->is_call = true;
    EXPECT_EQ(picked(), mi_vector(mis.begin(), mis.begin() + 2));
  }
  {
    const mi_vector mis = chain(3);
    for (int i = 0; i < P3OPT_rejoin_count_trace_fence; i++) MI_Link(MI_New(MI_COMPACT), mis[1]);
    EXPECT_EQ(picked(), mi_vector{mis[0]});
  }
  MI_Routine_Graph().copy_count = MI_Routine_Graph().copy_limit + 1;
  chain(1);
  picked();
  EXPECT_EQ(CG_Routine().TS_heuristic, TS_NO_COMPENSATION);
}

// The mis of one expect share a bucket; the seed is the first partial schedule among them, else the first loop head,
// else the first that is no join, else the first, each as the graph stands when the seed is chosen.
TEST_F(Traces, TheSeedIsChosenFromTheBucketOfTheLargestExpect) {
  build();
  auto waiting_mi = [](MI_FORM form) {
    mi* m = MI_New(form);
    m->expect = 1e6f;
    return m;
  };
  auto make_join = [](mi* m) {
    MI_Link(MI_New(MI_COMPACT), m);
    MI_Link(MI_New(MI_COMPACT), m);
  };
  mi *join = waiting_mi(MI_UNCOMPACT), *plain = waiting_mi(MI_UNCOMPACT);
  make_join(join);
  EXPECT_BUCKET_Insert(join);
  EXPECT_BUCKET_Insert(plain);
  ASSERT_EQ(join->bucket, plain->bucket);
  EXPECT_EQ(join->bucket->count, 2);
  EXPECT_EQ(TS_Choose_Seed(), plain);

  mi* head = waiting_mi(MI_UNCOMPACT);
  mi* latch = MI_New(MI_UNCOMPACT);
  MI_Set_Back_Edge(latch, true);
  MI_Link(latch, head);
  EXPECT_BUCKET_Insert(head);
  EXPECT_EQ(TS_Choose_Seed(), head);
  mi* partial = waiting_mi(MI_PARTIAL_COMPACT);
  EXPECT_BUCKET_Insert(partial);
  EXPECT_EQ(TS_Choose_Seed(), partial);

  EXPECT_BUCKET_Remove(partial);
  EXPECT_BUCKET_Remove(head);
  make_join(plain);
  EXPECT_EQ(TS_Choose_Seed(), join);

  // The emptied bucket is free again, and the largest expect is one of the routine's own.
  const expect_bucket* bucket = join->bucket;
  EXPECT_BUCKET_Remove(join);
  EXPECT_BUCKET_Remove(plain);
  EXPECT_EQ(bucket->count, 0);
  EXPECT_EQ(bucket->expect, -1);
  EXPECT_LT(TS_Choose_Seed()->expect, 1e6f);
  EXPECT_EQ(plain->bucket, nullptr);
}

// An empty mi that is bypassed leaves its neighbours' lists in the order that the picker then meets: the edges into the
// join lose every one from the mi, parallel ones too, keep their order, and are followed by the mi's own. Going up,
// the same holds of the edges out of the branch above.
TEST_F(Traces, BypassingAnEmptyMiKeepsTheOrderOfTheEdges) {
  append(entry, OPER_New_Return(OP_LRET_AU, {}));
  build();
  auto made = [] { return MI_New(MI_UNCOMPACT); };
  auto link = [](std::initializer_list<std::pair<mi*, mi*>> edges) {
    for (auto [from, to] : edges) MI_Link(from, to);
  };
  mi *first = made(), *second = made(), *empty = made(), *join = made(), *early = made(), *late = made();
  link({{late, join}, {empty, join}, {empty, join}, {early, join}, {first, empty}, {second, empty}});
  MI_Bypass(empty);
  EXPECT_EQ(EDGELIST_Mis(join->preds), (mi_vector{early, late, second, first}));
  EXPECT_EQ(EDGELIST_Mis(first->succs), mi_vector{join});
  EXPECT_EQ(EDGELIST_Mis(second->succs), mi_vector{join});

  mi *branch = made(), *above = made(), *left = made(), *right = made(), *other = made();
  link({{branch, other}, {branch, above}, {branch, other}, {above, left}, {above, right}});
  MI_Bypass_Up(above);
  EXPECT_EQ(EDGELIST_Mis(branch->succs), (mi_vector{other, other, left, right}));
  EXPECT_EQ(EDGELIST_Mis(left->preds), mi_vector{branch});
  EXPECT_EQ(EDGELIST_Mis(right->preds), mi_vector{branch});

  // An mi that leads nowhere takes the edges into it away, with their probabilities.
  mi *split = made(), *stays = made(), *nowhere = made();
  link({{split, nowhere}, {split, stays}});
  MI_Set_Edge_Probs(split, {0.25f, 0.75f});
  MI_Bypass(nowhere);
  EXPECT_EQ(EDGELIST_Mis(split->succs), mi_vector{stays});
  ASSERT_EQ(split->edge_probs.size(), 1);
  EXPECT_FLOAT_EQ(split->edge_probs[0], 0.75f);
  EXPECT_TRUE(nowhere->preds.empty());

  // Put below an mi, another takes over only the successors that it is given, in their order.
  mi *top = made(), *below = made(), *kept = made(), *a = made(), *b = made();
  link({{top, a}, {top, kept}, {top, b}});
  MI_Insert_Below(top, below, {b, a});
  EXPECT_EQ(EDGELIST_Mis(top->succs), (mi_vector{kept, below}));
  EXPECT_EQ(EDGELIST_Mis(below->succs), (mi_vector{b, a}));
  EXPECT_EQ(EDGELIST_Mis(below->preds), mi_vector{top});
  EXPECT_EQ(EDGELIST_Mis(a->preds), mi_vector{below});
  EXPECT_EQ(EDGELIST_Mis(kept->preds), mi_vector{top});
}

TEST_F(Traces, TheWaysIntoATaggedJoinShareTheirBindings) {
  BBLOCK *left = block({step()}), *right = block({step()}), *join = leaving();
  branch(entry, 0.5f, left, right);
  add_flow_edge(left, join);
  add_flow_edge(right, join);
  build();
  MI_Add_Tag(first_mi(join), "there");
  const int ops = MI_Routine_Graph().ops_left;
  TS_Hoist_Tags();
  TS_Prepare_Tagged_Joins();

  EXPECT_EQ(MI_Routine_Graph().ops_left, ops + 3);
  EXPECT_EQ(MI_Check_Edge_Probs(), nullptr);
  const mi* target = first_mi(join)->preds.front();
  ASSERT_TRUE(MI_Is_Split_Reach(target));
  EXPECT_STREQ(target->tags[0], "there");
  for (const BBLOCK* source : {left, right}) {
    const mi* reach = first_mi(source)->succs.front();
    ASSERT_TRUE(MI_Is_Join_Reach(reach));
    EXPECT_TRUE(reach->succs.front()->is_igoto);
    EXPECT_EQ(LOC_Resolve(reach->reach->def_use->entries[0].loc), LOC_Resolve(target->reach->def_use->entries[0].loc));
  }
}

// The loop markers above a tagged loop head go before its ways in are split: each way then leaves from the code
// above the markers, and a tag that a marker carried stays on the head.
TEST_F(Traces, TheLoopMarkersAboveATaggedJoinGoFirst) {
  BBLOCK *head = block({step()}), *foot = block({step()});
  add_flow_edge(entry, head);
  add_flow_edge(head, foot);
  branch(foot, 0.5f, head, leaving());
  build();
  mi* target = first_mi(head);
  ASSERT_TRUE(MI_Is_Join(target));
  for (mi* pred : target->preds) {
    ASSERT_TRUE(MI_Has_Property(pred, OPER_PROP_QLOOP));
    MI_Add_Tag(pred, "marked");
  }
  MI_Add_Tag(target, "head");
  TS_Prepare_Tagged_Joins();

  const mi* reach = target->preds.front();
  ASSERT_TRUE(MI_Is_Split_Reach(reach));
  EXPECT_EQ(LIST_Length(reach->preds), 2);
  for (const mi* jump : reach->preds) {
    ASSERT_TRUE(jump->is_igoto);
    const mi* source = jump->preds.front()->preds.front();
    EXPECT_FALSE(MI_Has_Property(source, OPER_PROP_QLOOP));
    EXPECT_TRUE(source->is_unstructured_igoto);
  }
  EXPECT_EQ(reach->tags.size(), 3);
  EXPECT_EQ(MI_Check_Edge_Probs(), nullptr);
}

// The debugger's view of a trace and of the cycles that it is scheduled in.
TEST_F(Traces, TracesAndCyclesReadAsTheDumpsShowThem) {
  BBLOCK* after = leaving();
  add_flow_edge(entry, after);
  build();
  ASSERT_TRUE(TS_Pick_Trace());
  const std::string trace = TS_Trace_Format(TSCG_Trace().TSCG_trace_number);
  EXPECT_EQ(trace.rfind(std::string(55, '=') + "\nTrace(1)\n", 0), 0u) << trace;
  EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 2 + TS_Trace_Length());
  EXPECT_EQ(
      TS_Trace_Stats_Format().rfind(format_text("Trace_length: %d\tOps_left: ", TS_Trace_Length()), 0),
      0u);
  // A line of the trace dump: the mi, its expect cut to an integer, the mark of its copy and its statement.
  mi* line = MI_New(MI_UNCOMPACT);
  line->expect = 12.75f;
  const std::string head = format_text("mi(%d) (12) ", line->number);
  EXPECT_EQ(TS_Trace_Mi_Format(line), head + "    (STAT(nil)\n");
  line->stat = after->first_stat;
  const std::string stat = format_text("STAT(%d)      ", line->stat->number) + Format_IL_Operation(line->stat->oper);
  for (auto [kind, mark] : {std::pair(MI_SPLIT_COPY, "sc  "), std::pair(MI_REJOIN_COPY, "rc  "),
                            std::pair(MI_REJOIN_CJ_COPY, "rcj "), std::pair(MI_NO_COPY, "    ")}) {
    line->copy_kind = kind;
    EXPECT_EQ(TS_Trace_Mi_Format(line), head + mark + stat + "\n");
  }
  line->form = MI_COMPACT;
  EXPECT_EQ(TS_Trace_Mi_Format(line), head + "ERROR: compact mi\n");
  line->form = MI_UNCOMPACT;

  MOP_Module_Begin();
  mi* origin = first_mi(after);
  cycle two;
  CYCLE_Append(&two, MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tnop\n"), origin);
  CYCLE_Append(&two, nop_mop, nullptr);
  const std::string named = format_text("mi(%d) ", origin->number);
  EXPECT_EQ(CYCLE_Format(&two), "\t" + named + "\t\tnop\n\n\tmi(NIL)\tnop");
  EXPECT_EQ(CYCLE_Format_Compact(&two), "  " + named + "\tnop\n");
  EXPECT_EQ(CYCLE_Format(nullptr), "\tcycle(nil)");
  EXPECT_EQ(CYCLESEQ_Format(nullptr), "cycle_sequence(nil)\n");

  const std::string join = REACH_Format(REACH_New_Use(nullptr, nullptr, DEFUSE_New_Use(0, 1, 0)));
  EXPECT_EQ(join, "EDGE_JOIN use:\nUSE(1:0)  length:0\n\nPartial schedule(nil)\nvl_value(nil)\nmask_value(nil)\n");
  MOP_Module_End();
}

// A list made with entries is filled by position; one made empty has no room until its first entry brings 8, and a
// full list doubles, keeping what it held.
TEST_F(Traces, BoundaryListsGrowFromEightByDoubling) {
  def_use_list* uses = DEFUSE_New_Use(2, 3, 7);
  uses->entries[1] = {x, LOC()};
  EXPECT_EQ(DEFUSE_Format(uses), "USE(3:7)  length:2\n" + format_text("%-15s%-15s", "UD(NIL)", VALUE_Text(x).c_str()));

  def_use_list* defs = DEFUSE_New_Def(0, 1, 2, 3);
  EXPECT_EQ(defs->entries.items, nullptr);
  DEFUSE_Add(defs, x, LOC());
  EXPECT_EQ(defs->entries.capacity, 8);
  for (int i = 1; i < 9; i++) DEFUSE_Add(defs, i == 8 ? nullptr : x, LOC());
  EXPECT_EQ(defs->entries.capacity, 16);
  ASSERT_EQ(defs->entries.size(), 9);
  EXPECT_EQ(defs->entries[7].value, x);
  EXPECT_EQ(defs->entries[8].value, nullptr);
  std::vector<def_use_entry*> addresses;
  EXPECT_EQ(DEFUSE_Entries_Vector(addresses, defs).size(), 9u);
  EXPECT_EQ(addresses[8], &defs->entries[8]);

  // A list of neither kind says so, and still lists what it holds.
  uses->kind = DEF_USE_KIND(2);
  EXPECT_EQ(DEFUSE_Format(uses).rfind("USE_DEF(Error: neither use or def)  length:2\nUD(NIL)", 0), 0u);
}

// Resizing keeps what the slots held; a cycle without arrays gets both, and a given array is taken as it is.
TEST_F(Traces, CyclesAndTheirRecordsKeepWhatTheyAreGiven) {
  MOP_Module_Begin();
  MOP_Routine_Begin();
  MOP* add = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tadd\n");
  cycle* none = CYCLE_New(0);
  EXPECT_EQ(CYCLE_Get_Count(none), 0);
  EXPECT_EQ(CYCLE_Get_Mops(none), nullptr);
  EXPECT_EQ(CYCLE_Get_Count(CYCLE_New_Empty()), 0);
  CYCLE_Reset_Slots(none, 2);
  EXPECT_EQ(CYCLE_Get_Count(none), 2);
  CYCLE_Set_Mop(none, add, 0);
  CYCLE_Set_Mop(none, nop_mop, 1);
  CYCLE_Set_Mi(none, nullptr, 0);
  CYCLE_Set_Mi(none, nullptr, 1);
  CYCLE_Reset_Slots(none, 5);
  EXPECT_EQ(CYCLE_Get_Count(none), 5);
  EXPECT_EQ(CYCLE_Get_Mops(none)[0], add);
  EXPECT_EQ(CYCLE_Get_Mops(none)[1], nop_mop);
  CYCLE_Set_Count(none, 2);
  EXPECT_EQ(CYCLE_Format(none), "\tmi(NIL)\t\tadd\n\n\tmi(NIL)\tnop");

  // A cycle of nops that shares the scheduler's array gets one of its own before it grows, and never gives the shared
  // one back.
  cycle* nops = CYCLE_New_Empty();
  CYCLE_Init(nops, 2, MOP_NOP_ARRAY);
  CYCLE_Reset_Slots(nops, 3);
  CYCLE_Set_Mop(nops, add, 2);
  EXPECT_NE(CYCLE_Get_Mops(nops), MOP_NOP_ARRAY);
  EXPECT_EQ(std::vector<MOP*>(CYCLE_Get_Mops(nops), CYCLE_Get_Mops(nops) + 3), std::vector<MOP*>({nop_mop, nop_mop, add}));
  EXPECT_EQ(MOP_NOP_ARRAY[2], nop_mop);
  cycle_sequence* shared = CYCLESEQ_New(1);
  CYCLE_Init(CYCLESEQ_Get_Cycles(shared)[0], 1, MOP_NOP_ARRAY);
  CYCLESEQ_Free(shared);
  cycle* after = CYCLE_New(1);
  CYCLE_Set_Mop(after, add, 0);
  EXPECT_EQ(MOP_NOP_ARRAY[0], nop_mop);

  cycle* sized = CYCLE_New(3);
  EXPECT_EQ(CYCLE_Get_Count(sized), 3);
  EXPECT_NE(CYCLE_Get_Mis(sized), nullptr);
  MOP** given = pool_new_array<MOP*>(P3MEM_Work_Pool, 1);
  given[0] = add;
  cycle* taken = CYCLE_New_Empty();
  CYCLE_Init(taken, 1, given);
  EXPECT_EQ(CYCLE_Get_Mops(taken), given);
  CYCLE_Set_Mi(taken, nullptr, 0);
  EXPECT_EQ(CYCLE_Format_Compact(taken), "  mi(NIL)\tadd\n");

  cycle_sequence* sequence = CYCLESEQ_New(2);
  EXPECT_EQ(CYCLESEQ_Get_Count(sequence), 2);
  CYCLESEQ_Get_Cycles(sequence)[1] = taken;
  CYCLESEQ_Set_Count(sequence, 1);
  EXPECT_EQ(CYCLESEQ_Format(sequence), "\tcycle(nil)\n");
  CYCLESEQ_Set_Count(sequence, 2);

  wind_list_state* wind = WIND_New_Counted(nullptr, {}, nullptr, 4);
  EXPECT_EQ(WIND_Get_Count(wind), 4);
  EXPECT_TRUE(WIND_Get_Free_Registers(wind).empty());
  location_reach* reach = REACH_New_Use(sequence, wind, DEFUSE_New_Use(0, 2, 1));
  EXPECT_EQ(REACH_Get_Edge_Type(reach), EDGE_JOIN);
  EXPECT_EQ(REACH_Get_Locations_Reached(reach), REACHED_NONE);
  EXPECT_EQ(REACH_Get_Schedule(reach), sequence);
  EXPECT_EQ(REACH_Get_Wind_State(reach), wind);
  EXPECT_EQ(REACH_Get_Vl_Value(reach), nullptr);
  VALUE* length = number(16, DTYPE_SI32);
  REACH_Set_Vl_Value(reach, length);
  EXPECT_EQ(REACH_Get_Vl_Value(reach), length);
  EXPECT_EQ(REACH_Get_Mask_Value(reach), nullptr);
  EXPECT_EQ(REACH_Get_Locations_Reached(REACH_New_Def(nullptr, nullptr, DEFUSE_New_Def(0, 1, 0, 0), REACHED_TOP)),
            REACHED_TOP);
  REACH_Free(reach);
  MOP_Module_End();
}

// A new trace_stat has no flag set; live temps go seven to a line, and those off a branch ten.
TEST_F(Traces, TraceStatsAndLiveSetsReadAsTheDumpsShowThem) {
  EXPECT_EQ(TSTAT_Format(TSTAT_New(nullptr, nullptr))
                .rfind("STAT(nil)\n(MI(nil)" + std::string(15, ' ') +
                           "moved(F) joined(F) exit(F) first(F) last(F) must_end(F) invert(F) scratch(-1) ",
                       0),
            0u);
  // The flags are one byte, bit 0 moved to bit 6 invert; each setter leaves the other bits as they were.
  trace_stat* flagged = TSTAT_New(nullptr, nullptr);
  TSTAT_Set_Joined(flagged, true);
  TSTAT_Set_Invert(flagged, true);
  TSTAT_Set_Moved(flagged, true);
  TSTAT_Set_Moved(flagged, false);
  EXPECT_EQ(flagged->flags, 0x42);
  EXPECT_TRUE(TSTAT_Is_Joined(flagged) && TSTAT_Is_Invert(flagged) && !TSTAT_Is_Moved(flagged));
  EXPECT_NE(TSTAT_Format(flagged).find("moved(F) joined(T) exit(F) first(F) last(F) must_end(F) invert(T) "),
            std::string::npos);
  bit_set* temps = TEMP_Set_New_Empty(P3MEM_Work_Pool);
  for (int i = 0; i < 25; i++) TEMP_Set_Add(temps, temp());
  const std::string live = LIVESET_Format(temps);
  EXPECT_EQ(std::count(live.begin(), live.end(), '\n'), 3) << live;
  EXPECT_EQ(live.substr(0, 11), format_text("%-11s", VALUE_Text(TEMP_Set_First(temps)).c_str()));

  BBLOCK *taken = leaving(), *other = leaving();
  branch(entry, 0.5f, taken, other);
  build();
  trace_stat* tstat = TSTAT_New(entry->last_stat, nullptr);
  tstat->off_live = temps;
  const std::string text = TSTAT_Format(tstat);
  const std::string off_live = text.substr(text.find("    off_live:\n"));
  EXPECT_EQ(std::count(off_live.begin(), off_live.end(), '\n'), 4) << off_live;
}

// A branch that ends its trace leaves it by both edges and is not turned round; one inside a trace is turned round
// when the trace goes on along its taken edge, and leaves it by the other.
TEST_F(Traces, ABranchLeavesItsTraceByTheEdgesThatTheTraceDoesNotTake) {
  BBLOCK *taken = leaving(), *other = leaving();
  branch(entry, 0.5f, taken, other);
  build();
  mi* split = nullptr;
  for (mi* m : routine_mis())
    if (MI_Is_Uncompact(m) && m->stat == entry->last_stat) split = m;
  ASSERT_TRUE(split && MI_Is_Split(split));

  const trace_stat* last = TSTAT_Of_Mi(split);
  EXPECT_FALSE(TSTAT_Is_Invert(last));
  ASSERT_NE(last->off_live, CG_Routine().CG_Empty_Temp_Set);
  EXPECT_TRUE(TEMP_Set_Member(last->off_live, x));

  split->trace_succ = split->succs.front();
  EXPECT_TRUE(TSTAT_Is_Invert(TSTAT_Of_Mi(split)));
  split->trace_succ = MI_Last_Successor(split);
  EXPECT_FALSE(TSTAT_Is_Invert(TSTAT_Of_Mi(split)));
  split->trace_succ = nullptr;
}

// Six mis to a line, after the first.
// A compact entry, call or return that lost its statement says so; a plain cycle names none.
TEST_F(Traces, ACompactMiNamesTheStatementOfItsKind) {
  build();
  mi *entry = MI_New(MI_COMPACT), *call = MI_New(MI_COMPACT), *ret = MI_New(MI_COMPACT), *cycle = MI_New(MI_COMPACT);
  entry->is_entry = call->is_call = ret->is_return = true;
  EXPECT_NE(MI_Format(entry).find("(no entry_stat)"), std::string::npos);
  EXPECT_NE(MI_Format(call).find("(no call_stat)"), std::string::npos);
  EXPECT_NE(MI_Format(ret).find("(no return_stat)"), std::string::npos);
  EXPECT_EQ(MI_Format(cycle).find("_stat)"), std::string::npos);
  // The cycle whose branches complete in another names that one last.
  ret->split_target = cycle;
  const std::string text = MI_Format(ret);
  EXPECT_NE(text.find(format_text("(no return_stat)mi(%d)\n", cycle->number)), std::string::npos) << text;
}

// A cycle's operations name the mis they came from, by the numbers those had: the mis themselves go with their trace.
TEST_F(Traces, ACompactMiNamesTheMisOfItsOperations) {
  build();
  MOP_Module_Begin();
  MOP_Routine_Begin();
  mi *cycle = MI_New(MI_COMPACT), *from = MI_New(MI_UNCOMPACT);
  MOP* const mops[] = {MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tadd\n"),
                       MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tnop\n")};
  MI_Set_Mops(cycle, {mops, 2});
  EXPECT_TRUE(MI_Has_No_Constituents(cycle));
  mi* const none[] = {nullptr, nullptr};
  MI_Set_Mops(cycle, {mops, 2}, {none, 2});
  EXPECT_TRUE(MI_Has_No_Constituents(cycle));
  mi* const origins[] = {from, nullptr};
  MI_Set_Mops(cycle, {mops, 2}, {origins, 2});
  EXPECT_FALSE(MI_Has_No_Constituents(cycle));
  EXPECT_FALSE(MI_Has_No_Constituents(from));
  const std::string named = format_text("mi(%d)", from->number);
  MI_Delete(from);
  const std::string text = MI_Format(cycle);
  EXPECT_NE(text.find("    " + named + MOP_Format(mops[0]) + "\n    mi(nil)" + MOP_Format(mops[1]) + "\n"),
            std::string::npos)
      << text;
  MOP_Module_End();
}

TEST_F(Traces, AregionsReadAsTheDumpShowsThem) {
  build();
  std::vector<mi*> chain;
  std::string expected = "AREGION(0)\n    ";
  for (int i = 0; i < 8; i++) {
    chain.push_back(MI_New(MI_COMPACT));
    if (i > 0) MI_Link(chain[i - 1], chain[i]);
    expected += format_text("mi(%d)", chain[i]->number) + (i % 6 ? "" : "\n    ");
  }
  chain.front()->aregion_begin = chain.back()->aregion_end = true;
  AREGION_Init_List();
  AREGION_Heads() = MILIST_Append(AREGION_Heads(), chain.front());
  EXPECT_EQ(AREGION_Format_All(), expected + "\n");
  AREGION_Routine_Fini();
}

// Under debug information the regions follow the entries in the order of the first line along their fall-through,
// and those without one come last, the last found first.
TEST_F(Traces, AregionsFollowTheirLinesUnderDebugInformation) {
  build();
  auto region = [](int line) {
    mi* m = MI_New(MI_COMPACT);
    m->aregion_begin = m->aregion_end = true;
    m->line_number = line;
    return m;
  };
  mi *dummy = region(0), *code = region(0), *late = region(20), *early = region(10), *none = region(0),
     *found_last = region(0), *unlined = MI_New(MI_COMPACT), *lined_below = MI_New(MI_COMPACT);
  unlined->aregion_begin = true;
  lined_below->aregion_end = true;
  lined_below->line_number = 15;
  MI_Link(unlined, lined_below);
  for (mi* target : {late, early, none, unlined, found_last}) MI_Link(code, target);
  MI_Link(dummy, code);
  MI_Routine_Graph().entry_dummies = {dummy};

  scoped_value debug(GLOB_emit_debug_info, true);
  AREGION_Init_List();
  AREGION_Build_All();
  EXPECT_EQ(std::vector<mi*>(AREGION_Heads()->begin(), AREGION_Heads()->end()),
            (std::vector<mi*>{dummy, code, early, unlined, late, found_last, none}));
  EXPECT_EQ(lined_below->aregion_number, 3);
  EXPECT_EQ(AREGION_Next(found_last), none);
  EXPECT_EQ(AREGION_Next(none), nullptr);
  AREGION_Routine_Fini();
}

// The routine's list numbers each mi it takes from the last reset on; a count of edges gives as many empty shares.
TEST_F(Traces, TheRoutineListNumbersItsMisAndEdgesGetTheirShares) {
  build();
  MI_List_Reset();
  mi *first = MI_New(MI_COMPACT), *second = MI_New(MI_UNCOMPACT);
  EXPECT_EQ(first->number, 0);
  EXPECT_EQ(second->number, 1);
  EXPECT_EQ(MI_Routine_Graph().newest, second);
  MI_List_Unlink(second);
  EXPECT_EQ(MI_Routine_Graph().newest, first);
  EXPECT_EQ(first->previous, nullptr);

  MI_Set_Edge_Count(first, 3);
  EXPECT_EQ(std::vector<float>(first->edge_probs.begin(), first->edge_probs.end()), (std::vector<float>{0, 0, 0}));
  MI_Set_Edge_Count(first, 0);
  EXPECT_TRUE(first->edge_probs.empty());
  MI_Set_Edge_Probs(first, {1});
  MI_Free_Edge_Probs(first);
  EXPECT_TRUE(first->edge_probs.empty());
}

// A live set shows its values in the order of their nodes, and an empty or absent one as NULL.
TEST_F(Traces, LiveValuesReadAsTheDumpShowsThem) {
  VN_Routine_Init();
  VN_Trace_Init();
  VN* first = VN_Allocate(VN_OPERATION, 1);
  VN* second = VN_Allocate(VN_OPERATION, 1);
  first->value = temp();
  second->value = temp();
  SCHEDULE_RECORD record;
  record.length = 2;
  bit_set* both = VN_Set_New_Empty();
  VN_Set_Add(both, second);
  VN_Set_Add(both, first);
  bit_set* sets[] = {VN_Set_New_Empty(), both, nullptr};
  const std::string values = VALUE_Text(first->value) + ", " + VALUE_Text(second->value);
  EXPECT_EQ(printed_by([&] {
              SCHED_Live_Set_Dump(&record, {sets, 3});
            }),
            "Cycle 0: \nCycle 1: " + values + "\nCycle 2: NULL\nCycle 3: NULL\n\n\n");
  VN_Routine_Fini();
}

// A slot starts with the room that the setting gives and doubles when full. Its operations are the shared no-op
// array while every item is nop_mop, whatever their count, and an array of its own from the first other operation,
// which keeps nop_mop for the items before; the record's cycle shows the slot's operations.
TEST_F(Traces, ASlotSharesTheNoOpArrayUntilAnItemHasAnOperation) {
  MOP* add = MOP_New(MOP_NORMAL, OC_NULL, nullptr, "\tadd\n");
  for (const int room : {1, 5}) {
    scoped_value setting(P3OPT_initial_instr_size, room);
    cycle cycles[2];
    SCHEDULE_RECORD record;
    record.cycles = {cycles, 2};
    record.slots = {SCHED_New_Slots(2), 2};
    EXPECT_EQ(record.slots[1].mops, nullptr);
    int expected = room;
    for (int added = 1; added <= 6; added++) {
      SCHED_Cycle_Append(&record, 1, nullptr, nop_mop, nullptr);
      if (added > expected) expected *= 2;
      EXPECT_EQ(record.slots[1].capacity, expected) << room;
      EXPECT_EQ(record.slots[1].mops, MOP_NOP_ARRAY) << room;
    }
    EXPECT_EQ(expected, room == 5 ? 10 : 8);
    EXPECT_TRUE(SCHED_Cycle_Is_Empty(&record, 1));
    SCHED_Cycle_Append(&record, 1, nullptr, add, nullptr);
    const SCHED_SLOT& slot = record.slots[1];
    ASSERT_NE(slot.mops, MOP_NOP_ARRAY);
    EXPECT_EQ(slot.count, 7);
    EXPECT_EQ(std::count(slot.mops, slot.mops + 6, nop_mop), 6);
    EXPECT_EQ(slot.mops[6], add);
    EXPECT_EQ(CYCLE_Get_Mops(&cycles[1]), slot.mops);
    EXPECT_EQ(CYCLE_Get_Count(&cycles[1]), 7);
    EXPECT_EQ(cycles[1].mis.size(), 7);
    EXPECT_FALSE(SCHED_Cycle_Is_Empty(&record, 1));
    EXPECT_EQ(record.slots[0].count, 0);
    EXPECT_EQ(CYCLE_Get_Count(&cycles[0]), 0);
    SCHED_Release_Cycles(&record);
    EXPECT_EQ(MOP_NOP_ARRAY[MOP_NOP_ARRAY_SIZE - 1], nop_mop);
  }
}

// The mi that the way into a join has surely run: of those that start in a cycle from the operation's on, before the
// join, or in the straight run above, the likeliest, then the first. Copies and mis with split copies do not count.
TEST_F(Traces, TheDominatingCandidateIsTheLikeliestMiOnTheWayToTheJoin) {
  build();
  MOP_Module_Begin();
  constexpr int LENGTH = 5;
  cycle cycles[LENGTH];
  SCHEDULE_RECORD record;
  record.length = LENGTH;
  record.cycles = {cycles, LENGTH};
  mi_vector chain, order;
  for (int i = 0; i <= LENGTH; i++) {
    chain.push_back(MI_New(MI_COMPACT));
    if (i > 0) MI_Link(chain[i - 1], chain[i]);
  }
  // One mi starts in each cycle, and one more in cycle 2; the position is the cycle's, but for the one more.
  const float expects[LENGTH] = {4, 2, 3, 3, 9};
  for (int i = 0; i < LENGTH; i++) {
    mi* m = order.emplace_back(MI_New(MI_UNCOMPACT));
    m->first_cycle = i, m->trace_position = i, m->expect = expects[i], m->stat = entry->first_stat;
    CYCLE_Append(&cycles[i], nop_mop, m);
  }
  mi* later = order.emplace_back(MI_New(MI_UNCOMPACT));
  later->first_cycle = 2, later->trace_position = LENGTH, later->expect = 3, later->stat = entry->first_stat;
  CYCLE_Append(&cycles[2], nop_mop, later);
  CYCLE_Append(&cycles[3], nop_mop, order[1]);  // it started earlier
  const comp_schedule trace = {&record, chain, order};
  auto found = [&](int first, int join) {
    COMP_Candidates_Init(LENGTH);
    const mi* m = COMP_Find_Dominating_Candidate(trace, first, join);
    return m ? m->trace_position : -1;
  };

  EXPECT_EQ(found(2, 4), 0);  // up to cycle 0, which is likelier than 2 and 3
  MI_Link(chain[4], chain[1]);  // cycle 1 is entered twice: the run above stops there
  EXPECT_EQ(found(2, 4), 2);  // cycles 1, 2 and 3; the first of the three of expect 3
  MI_Link(chain[2], chain[4]);  // cycle 2 ends in a branch: the way down stops after it
  EXPECT_EQ(found(2, 4), 2);
  EXPECT_EQ(found(3, 5), 4);
  order[2]->compensated = true;
  EXPECT_EQ(found(2, 4), LENGTH);
  later->copy_kind = MI_REJOIN_COPY;
  EXPECT_EQ(found(2, 3), 1);
  EXPECT_EQ(found(0, 0), -1);
  MOP_Module_End();
}

// The walk up from a join goes only as far as each question needs, keeps what it has found for the next, and stops
// at the exits of the trace; code that another trace has scheduled leaves nothing to be known.
TEST_F(Traces, TheWayIntoAJoinIsWalkedAsFarAsEachQuestionNeeds) {
  build();
  TSCG_Trace().TSCG_trace_number = 7;
  TEMP *t = temp(), *u = temp();
  const BBLOCK* ops = block({OPER_New_Binary({OP_ADD, TC_SI64}, u, x, number(1)),
                             OPER_New_Binary({OP_ADD, TC_SI64}, t, u, number(2)),
                             OPER_New_Binary({OP_ADD, TC_SI64}, x, x, number(3))});
  auto uncompact = [](STAT* stat) {
    mi* m = MI_New(MI_UNCOMPACT);
    m->stat = stat;
    return m;
  };
  mi *defines_u = uncompact(ops->first_stat), *reads_u = uncompact(ops->first_stat->next),
     *steps_x = uncompact(ops->last_stat);
  mi* compact = MI_New(MI_COMPACT);
  const mi_vector chain = {compact}, order;
  const comp_schedule trace = {nullptr, chain, order};
  COMP_Suppression_Trace_Init(trace);
  auto partial_of_trace = [](int number) {
    mi* partial = REACH_Make_Partial_Mi(REACH_New_Def(CYCLESEQ_New(0), nullptr, DEFUSE_New_Def(0, number, 0, 0)), 0);
    partial->schedule_number = number;
    return partial;
  };
  // exit -> u = x + 1 -> dummy, and from another way in, a partial schedule of another trace -> the same mi
  mi *exit = partial_of_trace(7), *dummy = MI_New(MI_COMPACT);
  dummy->dummy = true;
  COMP_Note_Exit(exit, 0);
  MI_Link(exit, defines_u);
  MI_Link(defines_u, dummy);
  comp_record* record = COMP_New_Record(nullptr, dummy);
  EXPECT_TRUE(COMP_Has_Conflict(reads_u, record, 5));
  EXPECT_EQ(MILIST_Get_Count(record->partials), 0);  // it stopped where the answer was found
  EXPECT_FALSE(COMP_Has_Conflict(steps_x, record, 5));
  ASSERT_EQ(MILIST_Get_Count(record->partials), 1);
  EXPECT_EQ(MILIST_Get(record->partials, 0), exit);
  EXPECT_EQ(record->cursor, nullptr);
  EXPECT_TRUE(COMP_Has_Conflict(reads_u, record, 5));  // from what the walk kept
  // An exit below the join target is no way to have run the operation once.
  EXPECT_TRUE(COMP_Has_Conflict(steps_x, COMP_New_Record(nullptr, dummy), 0));

  // The code on the way is marked as far as the trace's exit, through each way up.
  COMP_Finish_Join(record, {0, 1, 0}, dummy);
  EXPECT_TRUE(defines_u->stale_live_info);
  MI_Link(partial_of_trace(6), defines_u);
  comp_record* blocked = COMP_New_Record(nullptr, dummy);
  EXPECT_TRUE(COMP_Has_Conflict(steps_x, blocked, 5));
  EXPECT_TRUE(blocked->blocked);
}

// A stale mi works out what is live before it from the nearest mi below that knows, walking down by its trace or a
// one-way edge and back up by the statements between; only the mi asked about keeps the answer, and only off a trace.
TEST_F(Traces, StaleMisWorkOutTheirLiveTempsFromBelow) {
  build();
  TEMP *t = temp(), *u = temp(), *v = temp(), *w = temp();
  const BBLOCK* ops = block({OPER_New_Binary({OP_ADD, TC_SI64}, u, x, number(1)),
                             OPER_New_Binary({OP_ADD, TC_SI64}, t, u, number(2))});
  STAT *defines_u = ops->first_stat, *defines_t = ops->last_stat;
  auto live = [](std::initializer_list<const TEMP*> temps) {
    bit_set* set = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
    for (const TEMP* temp : temps) TEMP_Set_Add(set, temp);
    return set;
  };
  auto stale = [](STAT* stat) {
    mi* m = MI_New(MI_UNCOMPACT);
    m->stat = stat;
    m->stale_live_info = true;
    return m;
  };
  auto known = [&](std::initializer_list<const TEMP*> temps) {
    mi* m = MI_New(MI_UNCOMPACT);
    m->stat = defines_t;
    m->live_info = live(temps);
    return m;
  };
  auto live_before = [](mi* m) { return MI_Live_Before(m, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool)); };
  auto expect_live = [&](const bit_set* found, std::initializer_list<const TEMP*> temps) {
    EXPECT_TRUE(BITSET_Equal(found, live(temps))) << LIVESET_Format(found);
  };

  // Down a one-way chain: t = u + 2 -> u = x + 1 -> {t, w}.
  for (bool on_trace : {false, true}) {
    mi *top = stale(defines_t), *below = stale(defines_u);
    top->on_trace = on_trace;
    MI_Link(top, below);
    MI_Link(below, known({t, w}));
    expect_live(live_before(top), {u, w, x});
    EXPECT_EQ(top->stale_live_info, on_trace);
    EXPECT_EQ(top->live_info != nullptr, !on_trace);
    EXPECT_TRUE(below->stale_live_info);
  }

  // A one-way edge into a join ends the walk: the join answers for itself, and keeps its answer.
  mi *into = stale(defines_t), *join = stale(defines_u);
  MI_Link(into, join);
  MI_Link(known({}), join);
  MI_Link(join, known({t}));
  expect_live(live_before(into), {u, x});
  EXPECT_FALSE(join->stale_live_info);
  expect_live(join->live_info, {t, x});

  // A split off a trace ends the walk with what both ways need.
  mi* split = stale(defines_t);
  MI_Link(split, known({w}));
  MI_Link(split, known({v}));
  expect_live(live_before(split), {u, v, w});

  // Along a trace the walk goes on through a split, and on the way back up adds what its other way needs.
  mi *head = stale(defines_t), *next = stale(defines_u);
  head->on_trace = next->on_trace = true;
  head->trace_succ = next;
  next->trace_pred = head;
  MI_Link(head, next);
  MI_Link(head, known({v}));
  MI_Link(next, known({t}));
  expect_live(live_before(head), {u, v, x});
  EXPECT_TRUE(head->stale_live_info && next->stale_live_info);

  // A stale split whose trace successor answers at once still needs what its other way reads.
  mi *last = stale(defines_t), *on = known({t});
  last->on_trace = on->on_trace = true;
  last->trace_succ = on;
  on->trace_pred = last;
  MI_Link(last, on);
  MI_Link(last, known({v}));
  expect_live(live_before(last), {u, v});
}

// An mi that stands where its statement stood has its statement's live-after set; a copy has its successors'.
TEST_F(Traces, OnlyAnMiInItsStatementsPlaceHasItsStatementsLiveAfterSet) {
  BBLOCK* after = leaving();
  add_flow_edge(entry, after);
  build();
  mi *steps = first_mi(after), *returns = steps->succs.front();
  returns->live_info = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  TEMP_Set_Add(returns->live_info, VALUE_As_Temp(x));
  bit_set* live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  EXPECT_FALSE(TEMP_Set_Member(MI_Live_After(steps, live), VALUE_As_Temp(x)));
  steps->copy_kind = MI_SPLIT_COPY;
  EXPECT_TRUE(TEMP_Set_Member(MI_Live_After(steps, live), VALUE_As_Temp(x)));
}

// Each binding makes its cells in its own pool; the list-cell pool's dropped cells are the next ones it gives.
TEST_F(Traces, EachListBindingKeepsToItsPool) {
  LIST<int> list;
  TSCG_Cell_Lists.Push(list, 1);
  const list_cell<int>* first = list.head;
  EXPECT_EQ(TSCG_Cell_Lists.Pop_And_Free(list), 1);
  TSCG_Cell_Lists.Push(list, 1);
  EXPECT_EQ(list.head, first);
  TSCG_Cell_Lists.Pop_And_Free(list);
  for (const list_binding* binding : {&TSCG_Setup_Lists, &TSCG_Trace2_Lists}) {
    LIST<int> other = binding->Cons(3, binding->New(2));
    TSCG_Cell_Lists.Push(list, 4);
    LIST<int> both = binding->Union(other, list);
    EXPECT_EQ(LIST_Length(both), 3);
    TSCG_Cell_Lists.Remove_And_Free(list, 4);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(LIST_Length(binding->Alloc_Cells<int>(4)), 4);
    pool_release(*binding->pool);
  }
}

// A statement does not dominate itself; in one block each dominates those after it, and the entry every block.
TEST_F(Traces, StatementsDominateThoseThatTheyPrecedeOnEveryPath) {
  BBLOCK* after = leaving();
  add_flow_edge(entry, after);
  require_phase_info(INFO_DOM_Compute);
  const STAT *first = entry->first_stat, *later = after->first_stat, *last = after->last_stat;
  EXPECT_FALSE(STAT_Strictly_Dominates(first, first));
  EXPECT_TRUE(STAT_Strictly_Dominates(later, last));
  EXPECT_FALSE(STAT_Strictly_Dominates(last, later));
  EXPECT_TRUE(STAT_Strictly_Dominates(first, last));
  EXPECT_FALSE(STAT_Strictly_Dominates(last, first));
}

// x = x + 1; return: x is live before the step and dead after it, though live at the block's end when a successor
// reads it.
TEST_F(Traces, StatementsSeeTheTempsLiveAroundThem) {
  BBLOCK* after = leaving();
  add_flow_edge(entry, after);
  require_phase_info(INFO_LT_Compute);
  const STAT *steps = after->first_stat, *returns = after->last_stat;
  bit_set* live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  EXPECT_TRUE(TEMP_Set_Member(STAT_Live_Temps_Before(live, steps), VALUE_As_Temp(x)));
  EXPECT_FALSE(TEMP_Set_Member(STAT_Live_Temps_After(live, steps), VALUE_As_Temp(x)));
  EXPECT_FALSE(TEMP_Set_Member(STAT_Live_Temps_Before(live, returns), VALUE_As_Temp(x)));
  EXPECT_TRUE(TEMP_Set_Member(STAT_Live_Temps_After(live, entry->last_stat), VALUE_As_Temp(x)));
}

}  // namespace

namespace {

// The dumps' texts: long ones are cut where the dump's column ends, and the branch to a compact mi's label.
TEST_F(Traces, TextFormsAreCutAndBracketed) {
  const std::string long_name(100, 'n');
  VALUE* address = LTCONST_Var_Address(DTYPE_P64, variable(DTYPE_SI64, ALLOC_AUTO, long_name.c_str()));
  EXPECT_GT(VALUE_Text(address).size(), 63u);
  EXPECT_EQ(Format_IL_Value(address), VALUE_Text(address).substr(0, 63));
  EXPECT_EQ(Format_IL_Value(x), VALUE_Text(x));

  EXPECT_EQ(Position_File_Name(UNKNOWN_POSITION), "");
  EXPECT_EQ(Position_File_Name(nullptr), "");
  Machine_Model_Select(1, 1);
  EXPECT_EQ(LOC_Format_Bracketed(LOC_Scalar(3)), "[ $s0.0 r3 ]");
  EXPECT_EQ(LOC_Format_Bracketed(LOC_NULL), "[ LOC_NULL ]");

  std::string written;
  asm_capture_text = &written;
  TS_Emit_Long_Branch("L_7");
  asm_capture_text = nullptr;
  EXPECT_EQ(written, "\tbr.l\t.L_7\n");
}

}  // namespace

// A schedule of ten cycles whose last holds an instruction, joined to a target of two cycles that take two operations
// and one.
class Joins : public Traces {
 protected:
  static constexpr int END = 9;

  void SetUp() override {
    Traces::SetUp();
    build();
    MOP_Module_Begin();
    VN_Routine_Init();
    VN_Trace_Init();
    target = CYCLESEQ_New(2);
    for (int i = 0; i < 3; i++) target_mops.push_back(MOP_New(MOP_NORMAL, OC(LVL), nullptr, format_text("t%d\n", i)));
    CYCLE_Append(target->cycles[0], target_mops[0], nullptr);
    CYCLE_Append(target->cycles[0], target_mops[1], nullptr);
    CYCLE_Append(target->cycles[1], target_mops[2], nullptr);
    last = MOP_New(MOP_NORMAL, OC(LVL), nullptr, "own\n");
    wind.count = 100;
    join.reach = &reach;
  }

  void TearDown() override {
    MOP_Module_End();
    Traces::TearDown();
  }

  SCHEDULE_RECORD* record() {
    const size_t count = END + 1 + CYCLESEQ_Get_Count(target) + 5;
    auto* made = pool_new<SCHEDULE_RECORD>(P3MEM_Scheduler_Pool);
    made->clock.SCH_trace_end_cycle = made->clock.SCH_last_issue_cycle = END;
    made->cycles = {pool_new_array<cycle>(P3MEM_Scheduler_Pool, count), count};
    made->slots = {pool_new_array<SCHED_SLOT>(P3MEM_Scheduler_Pool, count), count};
    made->join_cycles = target;
    made->join_wind = &wind;
    made->length = count;
    for (int i = 0; i <= END; i++) SCHED_Cycle_Append(made, i, &quiet, i == END ? last : nop_mop, nullptr);
    return made;
  }

  // The operations of a cycle as their texts, "-" for an empty one.
  static std::string texts(const SCHEDULE_RECORD* schedule, int at) {
    std::string text;
    for (const MOP* mop : schedule->cycles[at].mops) text += MOP_Is_Nop(mop) ? "-\n" : std::string(MOP_Text(mop));
    return text;
  }

  cycle_sequence* target = nullptr;
  std::vector<MOP*> target_mops;
  MOP* last = nullptr;
  wind_list_state wind;
  location_reach reach;
  mi join;
  VN quiet;  // stands for an operation of the trace that nothing waits for
};

// The target begins as many cycles before the schedule's end as it has, after its own wind-up's reach, after the
// branches still running and never before the limit; its operations follow the trace's own in a cycle, a lane each.
TEST_F(Joins, TheTargetOverlapsTheEndOfTheScheduleWhereNothingStandsInTheWay) {
  quiet.me = ME_NOP;
  SCHEDULE_RECORD* plain = record();
  EXPECT_EQ(SCHED_Join_Traces(plain, 0, &join), END + 1 - 2);
  EXPECT_EQ(plain->length, END + 1);
  EXPECT_TRUE(plain->complete);
  EXPECT_EQ(texts(plain, 8), "-\nt0\nt1\n");
  EXPECT_EQ(texts(plain, 9), "own\nt2\n-\n");  // the second lane is empty there
  EXPECT_EQ(SCHED_Join_Traces(plain, 0, &join), plain->length);

  struct {
    int limit, wind_count;
    bool back_edge;
    int branch_cycle, branch_ready, expected;
  } cases[] = {
      {0, 100, true, -1, 0, END + 1},  // a loop's back edge runs into its head only after the trace
      {0, 1, false, -1, 0, END},       // the target's wind-up covers one cycle of overlap
      {9, 100, false, -1, 0, END},     // a way into the trace at cycle 9 must find all of the target after it
      {0, 100, false, 8, 9, 9},        // a branch in cycle 8 that completes at 9
      {0, 100, false, 8, 8, 8},        // one that completes where the target would begin
  };
  STAT* test = append(entry, OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, x, number(0), 0.5f));
  trace_stat branch_stat;
  branch_stat.stat = test;
  for (const auto& each : cases) {
    scoped_value back_edge(TSCG_Trace().TSCG_ends_in_back_edge, each.back_edge);
    wind.count = each.wind_count;
    SCHEDULE_RECORD* schedule = record();
    if (each.branch_cycle >= 0) {
      VN* branch = VN_Allocate(VN_OPERATION, 0);
      branch->me = ME_Bank(REG_BANK_SCALAR);
      branch->trace_stat = &branch_stat;
      branch->scheduled_cycle = each.branch_cycle, branch->register_cycle = each.branch_ready;
      SCHED_Cycle_Append(schedule, each.branch_cycle, branch, nop_mop, nullptr);
    }
    EXPECT_EQ(SCHED_Join_Traces(schedule, each.limit, &join), each.expected) << each.limit << each.wind_count;
    EXPECT_EQ(schedule->join_cycle, each.expected);
    EXPECT_EQ(schedule->length, each.expected + 2);
  }
}

// An empty target still takes a cycle's wind-up node; a constant length is loaded after the target, in the cycle kept
// for it, and a mask value keeps one more.
TEST_F(Joins, AnEmptyTargetAndTheLengthInForceAfterIt) {
  quiet.me = ME_NOP;
  target = CYCLESEQ_New(0);
  reach.vl_value = CONST_Int(DTYPE_SI32, 256);
  SCHEDULE_RECORD* schedule = record();
  EXPECT_EQ(SCHED_Join_Traces(schedule, 0, &join), END + 1);
  EXPECT_EQ(schedule->length, END + 2);
  EXPECT_EQ(texts(schedule, END + 1), "-\n\tlvl\t256\n");
  EXPECT_TRUE(schedule->slots[END + 1].items[0]->is(VN_WIND_UP_PS));

  reach.mask_value = x;
  schedule = record();
  SCHED_Join_Traces(schedule, 0, &join);
  EXPECT_EQ(schedule->length, END + 3);
  EXPECT_EQ(texts(schedule, END + 1), "-\n\tlvl\t256\n");
}

// The load names the register by its hardware number; a length that the instruction cannot take goes through the
// scratch register.
TEST_F(Joins, LengthLoadsReadAsTheMachineTakesThem) {
  EXPECT_EQ(LVL_Text_Of_Value(CONST_Int(DTYPE_I32, 256)), "\tlvl\t256\n");
  EXPECT_EQ(LVL_Text_Of_Value(CONST_Int(DTYPE_SI64, 3)), "\tlvl\t3\n");
  EXPECT_EQ(LVL_Text_Of_Value(x), "");
  const std::string far = LVL_Text_Of_Value(CONST_Int(DTYPE_SI64, 100000));
  EXPECT_NE(far.find("100000"), std::string::npos);
  EXPECT_NE(far.find("\tlvl\t%"), std::string::npos) << far;
  EXPECT_EQ(LVL_Text_Of_Location(LOC_Scalar(11)), "\tlvl\t%sp\n");
  EXPECT_EQ(LVL_Text_Of_Location(LOC_Scalar(3)), "\tlvl\t%s3\n");
  EXPECT_EQ(LVL_Text_Of_Location(LOC()), "");
}

// An operation issued at cycle 5 that runs until 8, beside the trace's instruction in cycle 9: a way in at 7 starts
// it again, and a way out at 7 leaves it a cycle to run.
TEST_F(Joins, ACutDescribesWhatRunsAcrossIt) {
  quiet.me = ME_NOP;
  wind.count = 0;
  SCHEDULE_RECORD* schedule = record();
  schedule->join_wind = nullptr, schedule->join_cycles = nullptr, schedule->complete = true;
  schedule->length = END + 1, schedule->join_cycle = END + 1;
  schedule->clock.SCH_last_issue_cycle = 10;
  VN* long_running = VN_Allocate(VN_OPERATION, 0);
  long_running->me = ME_Bank(REG_BANK_SCALAR);
  long_running->scheduled_cycle = 5, long_running->final_cycle = 8;
  MOP* started = MOP_New(MOP_NORMAL, OC(LVL), nullptr, "long\n");
  SCHED_Cycle_Append(schedule, 5, long_running, started, nullptr);
  for (int i = 6; i <= 8; i++) SCHED_Cycle_Append(schedule, i, long_running, nop_mop, nullptr);
  SCHED_Build_Live_Sets(schedule);

  location_reach* in = SCHED_Make_Wind_Up(schedule, 7);
  ASSERT_EQ(CYCLESEQ_Get_Count(in->schedule), 2);
  EXPECT_EQ(CYCLE_Get_Count(in->schedule->cycles[0]), 1);
  EXPECT_EQ(CYCLE_Get_Mops(in->schedule->cycles[0])[0], started);
  EXPECT_EQ(CYCLE_Get_Mops(in->schedule->cycles[1])[0], nop_mop);
  // From its start at 5 to the cut, then four cycles more: the trace's last issue at 10 leaves room for them.
  EXPECT_EQ(in->wind_state->count, (7 - 5) + 3);

  location_reach* out = SCHED_Make_Wind_Down(schedule, 7, 0);
  ASSERT_EQ(CYCLESEQ_Get_Count(out->schedule), 1);
  EXPECT_EQ(CYCLE_Get_Mops(out->schedule->cycles[0])[0], nop_mop);
  // The operation holds cycle 8 to itself. The cycle's operations are the shared no-op array, which stays as it is.
  MOP** held = pool_new_array<MOP*>(P3MEM_Scheduler_Pool, 2);
  held[0] = nop_mop, held[1] = hard_nop_mop;
  schedule->cycles[8].mops = {held, 2, 2};
  out = SCHED_Make_Wind_Down(schedule, 7, 0);
  EXPECT_EQ(CYCLE_Get_Mops(out->schedule->cycles[0])[0], hard_nop_mop);

  EXPECT_EQ(CYCLESEQ_Get_Count(SCHED_Make_Wind_Up(schedule, 0)->schedule), 0);
  location_reach* at_end = SCHED_Make_Wind_Down(schedule, schedule->length, 0);
  EXPECT_EQ(CYCLESEQ_Get_Count(at_end->schedule), 0);
  EXPECT_EQ(at_end->wind_state->resources, nullptr);
  EXPECT_EQ(at_end->wind_state->bank_disamb, nullptr);

  // Issued at the cut, with the trace's last issue at 10: four cycles unless a transfer comes first.
  EXPECT_EQ(SCHED_Make_Wind_Up(schedule, 3)->wind_state->count, 4);
  STAT* test = append(entry, OPER_New_Branch({OP_IF_REL, TC_SI64, CMP_LT}, x, number(0), 0.5f));
  trace_stat branch_stat;
  branch_stat.stat = test;
  VN* branch = VN_Allocate(VN_OPERATION, 0);
  branch->me = ME_Bank(REG_BANK_SCALAR);
  branch->trace_stat = &branch_stat;
  branch->scheduled_cycle = branch->final_cycle = 5;
  SCHED_Cycle_Append(schedule, 5, branch, nop_mop, nullptr);
  EXPECT_EQ(SCHED_Make_Wind_Up(schedule, 3)->wind_state->count, 2);
}

// A value made in cycle 1 and done in 3, read by an operation issued in 4 that completes in 5: counted from issues it is
// live in cycles 2 to 4, from completions in 4 and 5. A value that enters the trace is live from cycle 0.
TEST_F(Joins, LiveSetsCountFromIssueOrFromCompletion) {
  SCHEDULE_RECORD* schedule = record();
  const LOC in_register = LOC_Scalar(40);
  VN* made = VN_Allocate(VN_OPERATION, 0);
  made->me = ME_Bank(REG_BANK_SCALAR), made->location = in_register;
  made->scheduled_cycle = 1, made->final_cycle = 3;
  VN* entering = VN_Allocate(VN_DEF1, 0);
  entering->location = LOC_Scalar(41);
  VN* reader = VN_Allocate(VN_OPERATION, 0);
  reader->me = ME_Bank(REG_BANK_SCALAR);
  reader->scheduled_cycle = 4, reader->final_cycle = 5;
  VN_Add_Reader(made, reader);
  VN_Add_Reader(entering, reader);
  SCHED_Build_Live_Sets(schedule);
  ASSERT_EQ(schedule->issue_live_sets.size(), size_t(schedule->length + 2));
  for (int cycle = 0; cycle <= 6; cycle++) {
    SCOPED_TRACE(cycle);
    EXPECT_EQ(VN_Set_Member(schedule->issue_live_sets[cycle], made), cycle >= 2 && cycle <= 4);
    EXPECT_EQ(VN_Set_Member(schedule->final_live_sets[cycle], made), cycle >= 4 && cycle <= 5);
    EXPECT_EQ(VN_Set_Member(schedule->issue_live_sets[cycle], entering), cycle <= 4);
    EXPECT_EQ(VN_Set_Member(schedule->final_live_sets[cycle], entering), cycle <= 5);
  }
}

// A node that stands in exactly its cycles prints nothing; each cycle that it misses, or holds beyond them, prints
// its dump once.
TEST_F(Joins, ANodeOutsideItsCyclesIsReported) {
  SCHEDULE_RECORD* schedule = record();
  SCHED_slots = schedule->slots.data();
  SCHED_slot_count = schedule->slots.size();
  VN* vn = VN_Allocate(VN_OPERATION, 0);
  vn->me = ME_NOP;
  vn->scheduled_cycle = 2, vn->final_cycle = 4;
  const std::string dump = printed_by([&] { VN_Print_Json(vn); });
  ASSERT_NE(dump, "");
  SCHED_Cycle_Append(schedule, 2, vn, nop_mop, nullptr);
  EXPECT_TRUE(SCHED_Slot_Holds(vn, 2));
  EXPECT_FALSE(SCHED_Slot_Holds(vn, 3) || SCHED_Slot_Holds(vn, -1) || SCHED_Slot_Holds(vn, SCHED_slot_count));
  EXPECT_EQ(printed_by([&] { SCHED_Check_Vn_Cycles(vn); }), dump + dump);
  for (int cycle : {3, 4}) SCHED_Cycle_Append(schedule, cycle, vn, nop_mop, nullptr);
  EXPECT_EQ(printed_by([&] { SCHED_Check_Vn_Cycles(vn); }), "");
  SCHED_Cycle_Append(schedule, 5, vn, nop_mop, nullptr);
  EXPECT_EQ(printed_by([&] { SCHED_Check_Vn_Cycles(vn); }), dump);

  schedule->clock.SCH_trace_end_cycle = -1;
  EXPECT_EQ(SCHED_Last_Nonempty_Cycle(schedule, 3), 0);
}

// A range puts the operation in its first cycle and continues the node in each later one with the shared nop, so a
// cycle that only continues operations is empty. The trimmed length falls over empty cycles down to the last issue or
// the limit, and a transfer that runs in a cycle keeps it.
TEST_F(Joins, ARangeContinuesItsNodeAndEmptyCyclesFallFromTheEnd) {
  SCHEDULE_RECORD* schedule = record();
  SCHED_slots = schedule->slots.data();
  SCHED_slot_count = schedule->slots.size();
  VN* vn = VN_Allocate(VN_OPERATION, 0);
  SCHED_Add_Item_Range(vn, 4, last, 6);
  for (int cycle = 4; cycle <= 6; cycle++) {
    ASSERT_EQ(schedule->slots[cycle].count, 2) << cycle;
    EXPECT_EQ(schedule->slots[cycle].items[1], vn);
    schedule->cycles[cycle].mops = {schedule->slots[cycle].mops, 2, 2};
  }
  EXPECT_EQ(schedule->slots[4].mops[1], last);
  EXPECT_FALSE(SCHED_Cycle_Is_Empty(schedule, 4));
  EXPECT_EQ(schedule->slots[5].mops, MOP_NOP_ARRAY);
  EXPECT_TRUE(SCHED_Cycle_Is_Empty(schedule, 5) && SCHED_Cycle_Is_Empty(schedule, 6));
  EXPECT_FALSE(SCHED_Slot_Holds(vn, 7));
  EXPECT_DEATH(SCHED_Add_Item(vn, SCHED_slot_count, last), "outside the schedule");

  // Cycle 9 holds the trace's last operation; make it empty, and the trim reaches cycle 6, or the later limit.
  schedule->cycles[END].mops = {MOP_NOP_ARRAY, 1, 1};
  schedule->clock.SCH_last_issue_cycle = 5;
  const struct { int last_issue, limit, length; } cases[] = {{5, 0, 5}, {7, 0, 7}, {5, 8, 8}, {2, 2, 5}};
  for (const auto& [last_issue, limit, length] : cases) {
    schedule->clock.SCH_last_issue_cycle = last_issue;
    EXPECT_EQ(SCHED_Last_Nonempty_Cycle(schedule, limit), length) << last_issue << " " << limit;
  }
}

// Code may enter at the start and past the end of the schedule whether or not the trace is joined, and nowhere else
// in a trace that is not.
TEST_F(Joins, CodeEntersAnUnjoinedTraceOnlyAtItsEnds) {
  SCHEDULE_RECORD* schedule = record();
  scoped_value joined(TSCG_Trace().dag_trace_joined, false);
  EXPECT_TRUE(SCHED_Cycle_Can_Merge(schedule, 0));
  EXPECT_TRUE(SCHED_Cycle_Can_Merge(schedule, END + 1));
  EXPECT_FALSE(SCHED_Cycle_Can_Merge(schedule, 3));
  EXPECT_FALSE(SCHED_Cycle_Can_Merge(schedule, END + 2));
}

// In a joined trace, code may enter wherever the entering code can take over what is still running: a copy of a
// vector temp that still runs stops it, unless it only stands for its operand's issue; an operation that issues in
// the cycle, or that has completed after another began, does not.
TEST_F(Joins, CodeEntersAJoinedTraceWhereNoVectorCopyStillRuns) {
  SCHEDULE_RECORD* schedule = record();
  SCHED_slots = schedule->slots.data();
  SCHED_slot_count = schedule->slots.size();
  scoped_value joined(TSCG_Trace().dag_trace_joined, true);
  TEMP* vector = temp();
  vector->vector_reg = true;

  VN* copy = VN_Allocate(VN_COPY, 1);
  copy->value = vector;
  copy->scheduled_cycle = 2;
  SCHED_Add_Item_Range(copy, 2, last, 4);
  VN* early = VN_Allocate(VN_OPERATION, 0);
  early->scheduled_cycle = 5, early->final_cycle = 8;
  SCHED_Add_Item_Range(early, 5, last, 8);
  VN* brief = VN_Allocate(VN_OPERATION, 0);
  brief->scheduled_cycle = brief->final_cycle = 6;
  SCHED_Add_Item(brief, 6, last);

  const struct {
    int cycle;
    bool pseudo, can_merge;
  } cases[] = {{2, false, true}, {3, false, false}, {4, false, false}, {3, true, true}, {7, false, true}};
  for (const auto& [cycle, pseudo, can_merge] : cases) {
    copy->pseudo_vmad = pseudo;
    EXPECT_EQ(SCHED_Cycle_Can_Merge(schedule, cycle), can_merge) << cycle << " " << pseudo;
  }
}

// An mi list grows by moving to twice its room, keeping its mis in order; it is only ever cut short, and claims no
// room that its block lacks.
TEST(MiLists, AFullListMovesToTwiceItsRoom) {
  std::vector<mi> mis(9);
  using maker = mi_list* (*)(int);
  using appender = mi_list* (*)(mi_list*, mi*);
  for (auto [make, append] : {std::pair<maker, appender>{MILIST_New, MILIST_Append},
                              std::pair<maker, appender>{MILIST_New_Trace, MILIST_Append_Trace}}) {
    mi_list* list = make(4);
    EXPECT_EQ(MILIST_Get_Count(list), 0);
    for (int i = 0; i < 4; i++) EXPECT_EQ(append(list, &mis[i]), list);
    mi_list* grown = append(list, &mis[4]);
    EXPECT_EQ(MILIST_Get_Capacity(grown), 8);
    ASSERT_EQ(MILIST_Get_Count(grown), 5);
    for (int i = 0; i < 5; i++) EXPECT_EQ(MILIST_Get(grown, i), &mis[i]);
    for (int i = 5; i < 9; i++) grown = append(grown, &mis[i]);
    EXPECT_EQ(MILIST_Get_Capacity(grown), 16);
    MILIST_Set(grown, 1, &mis[8]);
    MILIST_Set_Count(grown, 2);
    EXPECT_EQ(std::vector<mi*>(grown->begin(), grown->end()), (std::vector<mi*>{&mis[0], &mis[8]}));
    EXPECT_DEATH(MILIST_Set_Count(grown, 3), "cut short");
    EXPECT_DEATH(MILIST_Set_Capacity(grown, 17), "room");
    EXPECT_DEATH(make(0), "without room");
  }
  pool_release(P3MEM_Routine_Pool);
  pool_release(P3MEM_Trace_Pool);
}
