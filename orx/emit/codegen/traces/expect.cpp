#include "codegen/traces/expect.h"

#include <algorithm>
#include <map>

#include "codegen/traces/picker.h"
#include "option/settings.h"

namespace {

constexpr int NO_LOOP = -1;
constexpr double DEFAULT_TRIPS = 100;
constexpr float ALMOST_NEVER = 1e-37f;
constexpr int COUNTDOWN_STEP = 10;

// Gives `start` the expect that `formula` finds, after those of the mis that `inputs(m, list)` puts on the list. A
// cycle sees 1 where it closes. This runs for every mi, so its lists keep their capacity from one call to the next.
template <class Inputs, class Formula, class Done>
void evaluate(mi* start, Inputs inputs, Formula formula, Done done) {
  if (start->expect != 0) return;
  static std::vector<std::pair<mi*, bool>> stack;  // empty between calls
  static mi_vector needed;
  for (stack.emplace_back(start, false); !stack.empty();) {
    auto [m, has_inputs] = stack.back();
    stack.pop_back();
    if (has_inputs) {
      MI_Set_Expect_Clamped(m, formula(m));
      done(m);
    } else if (m->expect == 0) {
      m->expect = 1;
      stack.emplace_back(m, true);
      needed.clear();
      inputs(m, needed);
      for (auto input = needed.rbegin(); input != needed.rend(); ++input) stack.emplace_back(*input, false);
    }
  }
}

void add_preds(const mi* m, mi_vector& list) { EDGELIST_Append(list, m->preds); }

template <class Mis>
double inflow(const mi* m, const Mis& preds) {
  double sum = 0;
  for (const mi* pred : preds) sum += double(pred->expect) * MI_Edge_Prob_To(pred, m);
  return sum;
}

// ---- By probabilities and trip counts

struct loop_row {
  double trips = DEFAULT_TRIPS;
  mi_vector entrances, exits;
};

using loop_table = std::map<int, loop_row>;

int loop_of(const mi* marker) { return marker->stat->oper->loop_number(); }

// The first predecessor of `m` that is a back edge, or null.
const mi* back_edge_into(const mi* m) {
  const auto back_edge = std::find_if(m->preds.begin(), m->preds.end(), MI_Is_Back_Edge);
  return back_edge == m->preds.end() ? nullptr : *back_edge;
}

int MI_Back_Edge_Loop(const mi* m) {
  const mi* back_edge = back_edge_into(m);
  return back_edge ? loop_of(back_edge) : NO_LOOP;
}

double estimated_trips(const mi* head) {
  for (const mi* m = head; !MI_Is_Back_Edge(m) && !MI_Is_Split(m) && !m->succs.empty(); m = m->succs.front())
    if (MI_Is_Group(m, OP_LOOP_BEGIN)) return std::max<double>(m->stat->oper->trip_estimate(), 0);
  return DEFAULT_TRIPS;
}

// What the estimate asks of every mi that it reaches, found in one walk: on a long routine each answer reads the
// statement and operation of every predecessor or successor, which are waits on memory.
struct loop_facts {
  loop_table loops;
  std::vector<int> back_edge_loops;  // by mi number: the loop whose back edge enters it
  mi_vector exit_branches;           // the branches, calls and returns that have an edge out of a loop, to be weighed
};

loop_facts LOOPTAB_New() {
  loop_facts facts;
  loop_table& loops = facts.loops;
  facts.back_edge_loops.assign(MI_Routine_Graph().made, NO_LOOP);
  for (mi* m : routine_mis()) {
    if (MI_Is_Loop_Entrance(m)) loops[loop_of(m)].entrances.push_back(m);
    if (MI_Is_Loop_Exit(m)) loops[loop_of(m)].exits.push_back(m);
    if (MI_Has_Property(m, OPER_PROP_TRANSFER) && std::any_of(m->succs.begin(), m->succs.end(), MI_Is_Loop_Exit))
      facts.exit_branches.push_back(m);
    if (!back_edge_into(m)) continue;
    const int loop = facts.back_edge_loops[m->number] = MI_Back_Edge_Loop(m);
    if (loop != NO_LOOP) loops[loop].trips = estimated_trips(m);
  }
  return facts;
}

// The first successor of `m` that leaves a loop, or null.
const mi* next_exit(const mi* m) {
  const auto exit = std::find_if(m->succs.begin(), m->succs.end(), MI_Is_Loop_Exit);
  return exit == m->succs.end() ? nullptr : *exit;
}

// An edge that leaves several loops at once is the rarer for each of them. One that comes to nothing is still taken
// now and then, so that what lies behind it keeps an expect.
float exit_probability(const mi* exit, const loop_table& loops) {
  double probability = 1;
  for (; exit; exit = next_exit(exit)) {
    const loop_row& loop = loops.at(loop_of(exit));
    probability /= loop.exits.size() * (loop.trips + 1);
  }
  return probability <= 0 ? ALMOST_NEVER : float(probability);
}

void weigh_exits(mi* branch, const loop_table& loops) {
  const mi_vector succs = EDGELIST_Mis(branch->succs);
  float leaving = 0;
  int staying_edges = 0;
  for (size_t i = 0; i < succs.size(); i++)
    if (MI_Is_Loop_Exit(succs[i]))
      leaving += branch->edge_probs[i] = exit_probability(succs[i], loops);
    else
      staying_edges++;
  for (size_t i = 0; i < succs.size(); i++)
    if (!MI_Is_Loop_Exit(succs[i])) branch->edge_probs[i] = (1 - leaving) / staying_edges;
}

void EXPECT_Loop_Probabilities() {
  const loop_facts facts = LOOPTAB_New();
  const loop_table& loops = facts.loops;
  const std::vector<int>& back_edge_loops = facts.back_edge_loops;
  // Each branch's weights depend on the whole table and on nothing that another branch's weighing changes.
  for (mi* branch : facts.exit_branches) weigh_exits(branch, loops);
  for (mi* entry : MI_Routine_Graph().entry_dummies) entry->expect = 1.0f / MI_Routine_Graph().entry_dummies.size();

  // What enters a loop is counted at its head, by the trips, and nowhere else.
  auto sources = [&](const mi* m, mi_vector& list) {
    const int loop = back_edge_loops[m->number];
    if (loop == NO_LOOP) {
      for (mi* pred : m->preds)
        if (!MI_Is_Loop_Entrance(pred)) list.push_back(pred);
      return;
    }
    const mi_vector& entrances = loops.at(loop).entrances;
    list.insert(list.end(), entrances.begin(), entrances.end());
  };
  auto EXPECT_Flow = [&](const mi* m) {
    const int loop = back_edge_loops[m->number];
    if (loop == NO_LOOP) {
      static mi_vector preds;
      preds.clear();
      sources(m, preds);
      return inflow(m, preds);
    }
    double entries = 0;
    for (const mi* entrance : loops.at(loop).entrances) entries += entrance->expect;
    return (loops.at(loop).trips + 1) * entries;
  };
  auto wait = [](mi* m) { EXPECT_BUCKET_Insert(m); };
  for (mi* m : routine_mis())
    if (!MI_Is_Compact(m)) evaluate(m, sources, EXPECT_Flow, wait);
}

// ---- By position alone

// Numbers the mis that `entry` reaches, and no other walk has, in depth-first preorder, counting `count` down.
void EXPECT_Countdown_Walk(mi* entry, int& count) {
  for (mi_vector stack = {entry}; !stack.empty();) {
    mi* m = stack.back();
    stack.pop_back();
    if (m->expect != 0) continue;
    MI_Set_Expect_Clamped(m, COUNTDOWN_STEP * count--);
    if (!MI_Is_Compact(m)) EXPECT_BUCKET_Insert(m);
    const size_t first = stack.size();
    EDGELIST_Append(stack, m->succs);
    std::reverse(stack.begin() + first, stack.end());
  }
}

void EXPECT_Countdown() {
  const mi_vector& entries = MI_Routine_Graph().entry_dummies;
  int count = MI_Routine_Graph().ops_left + entries.size() + (MI_Routine_Graph().exit_dummy != nullptr);
  for (mi* entry : entries) EXPECT_Countdown_Walk(entry, count);
}

constexpr float NEVER_MORE = 1e37f;
// A join reach whose predecessors count down past this lies just below the least of them.
constexpr float JOIN_REACH_FLOOR = COUNTDOWN_STEP + 2;

bool holds_no_mi(const mi* m) {
  for (int i = 0; i < m->mops.size(); i++)
    if (m->constituents && m->constituents[i] != NO_CONSTITUENT) return false;
  return true;
}

// The inputs that the structural estimate reads: the first predecessor of a split reach, else all of them.
void structural_inputs(const mi* m, mi_vector& list) {
  if (MI_Is_Split_Reach(m)) {
    if (!m->preds.empty()) list.push_back(m->preds.front());
    return;
  }
  add_preds(m, list);
}

float least_pred_expect(const mi* m) {
  float least = NEVER_MORE;
  for (const mi* pred : m->preds) least = std::min(least, pred->expect);
  return least;
}

// A join reach comes just after the statement that follows its predecessors, a copy as often as the rarest of them and
// a compact mi made of no mi as the likeliest; anything else is taken as run once.
double EXPECT_Structural(const mi* m) {
  if (MI_Is_Split_Reach(m)) return m->preds.empty() ? 1 : m->preds.front()->expect;
  if (MI_Is_Join_Reach(m)) {
    const float least = least_pred_expect(m);
    return least > JOIN_REACH_FLOOR ? least - (COUNTDOWN_STEP + 1) : 1;
  }
  if (MI_Is_Uncompact(m) && MI_Is_Copy(m)) return std::max(least_pred_expect(m), 1.0f);
  if (MI_Is_Compact(m) && holds_no_mi(m)) {
    float most = ALMOST_NEVER;
    for (const mi* pred : m->preds) most = std::max(most, pred->expect);
    return most;
  }
  return 1;
}

}  // namespace

// A heuristic other than the loop-based flow counts down, whatever its value. The trace picker takes its seeds from the
// expect buckets alone: a routine whose mis had no expect would give it none, no trace would be picked, and the routine
// would be left without code.
void EXPECT_Compute_Routine() {
  if (P3OPT_strength_expect && P3OPT_expect_heuristic == TS_TRUE_EXPECT)
    EXPECT_Loop_Probabilities();
  else
    EXPECT_Countdown();
}

// What flows in from its predecessors, found first.
void EXPECT_Flow_New(mi* start) {
  evaluate(start, add_preds, [](const mi* m) { return inflow(m, m->preds); }, [](const mi*) {});
}

// A heuristic without a name leaves a new mi without an expect: it waits for a trace behind every other.
void EXPECT_Of_New_Mi(mi* start) {
  if (P3OPT_expect_heuristic == TS_TRUE_EXPECT) return EXPECT_Flow_New(start);
  if (P3OPT_expect_heuristic == TS_SEQUENTIAL_EXPECT)
    evaluate(start, structural_inputs, EXPECT_Structural, [](const mi*) {});
}
