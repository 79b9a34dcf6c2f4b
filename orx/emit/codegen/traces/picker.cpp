#include "codegen/traces/picker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "il/dominators.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

picked_trace current_trace;  // the trace in hand

// Which of the mis of one expect is taken first; among equals, the one that has waited longest.
enum seed_rank : int64_t { SEED_PARTIAL, SEED_LOOP_HEAD, SEED_PLAIN, SEED_JOIN };

// The low bits of a seed order number the insertions, so that no two entries share a key.
constexpr int ARRIVAL_BITS = 32;
constexpr int64_t ARRIVAL_MASK = (int64_t(1) << ARRIVAL_BITS) - 1;

using waiting_key_type = std::pair<float, int64_t>;

struct waiting_entry {
  waiting_key_type key;
  mi* m;
  bool operator>(const waiting_entry& other) const { return key > other.key; }
};

// The mis that wait, least key first. Those that arrive before the first trace, nearly all of them, are sorted once
// and taken from the back of an array, which reads it in the order it lies in memory; those that arrive later go on a
// heap, whose pops on a long routine would each wait on memory at every level. An mi that is removed stays inside
// until it comes to the front, only marked as gone: a search tree would allocate a node for each insertion.
struct {
  std::vector<waiting_entry> first;  // before the first pick in arrival order, then sorted with the least key last
  bool sorted = false;
  std::vector<waiting_entry> heap;  // the later arrivals
  std::vector<bool> waits;          // by arrival
  std::vector<float> expects;       // by arrival, as they were inserted
  int count = 0;                    // of the arrivals that still wait
  int arrivals = 0;
} waiting;

waiting_key_type waiting_key(const mi* m) { return {-m->expect, m->seed_order}; }

int arrival_of(int64_t seed_order) { return int(seed_order & ARRIVAL_MASK); }

bool is_gone(const waiting_entry& entry) { return !waiting.waits[arrival_of(entry.key.second)]; }

// The keys are unique, so taking the lesser front of the two gives the order that one heap of all would.
mi* first_waiting() {
  if (!std::exchange(waiting.sorted, true)) std::sort(waiting.first.begin(), waiting.first.end(), std::greater<>());
  while (!waiting.first.empty() && is_gone(waiting.first.back())) waiting.first.pop_back();
  while (!waiting.heap.empty() && is_gone(waiting.heap.front())) {
    std::pop_heap(waiting.heap.begin(), waiting.heap.end(), std::greater<>());
    waiting.heap.pop_back();
  }
  if (waiting.heap.empty()) return waiting.first.back().m;
  if (waiting.first.empty() || waiting.first.back() > waiting.heap.front()) return waiting.heap.front().m;
  return waiting.first.back().m;
}

int trace_length() { return current_trace.mis.size(); }
mi* trace_end(trace_direction direction) {
  return direction == TRACE_DOWN ? current_trace.mis.back() : current_trace.mis.front();
}

template <class Predicate>
mi* first_of(LIST<mi*> edges, Predicate wanted) {
  const auto found = std::find_if(edges.begin(), edges.end(), wanted);
  return found == edges.end() ? nullptr : *found;
}

// ---- The heuristics

template <class Measure>
bool is_greatest(const mi* m, LIST<mi*> rivals, Measure measure) {
  return !first_of(rivals, [&, own = measure(m)](const mi* rival) { return measure(rival) > own; });
}

bool is_likeliest_successor(const mi* from, const mi* to) {
  return is_greatest(to, from->succs, [&](const mi* succ) { return MI_Edge_Prob_To(from, succ); });
}

bool is_heaviest_predecessor(const mi* from, const mi* to) {
  return is_greatest(from, to->preds, [&](const mi* pred) { return MI_Edge_Prob_To(pred, to) * pred->expect; });
}

bool runs_most_often(const mi* m, LIST<mi*> rivals) {
  return is_greatest(m, rivals, [](const mi* each) { return each->expect; });
}

// The way round a loop goes before any probability.
bool is_mutually_most_likely(const mi* from, const mi* to, bool down) {
  if (down ? MI_Is_Split(from) : MI_Is_Join(to)) {
    if ((down ? to : from)->back_edge_path) return true;
    if (first_of(down ? from->succs : to->preds, [](const mi* rival) { return rival->back_edge_path; })) return false;
  }
  return is_likeliest_successor(from, to) && is_heaviest_predecessor(from, to);
}

bool heuristic_accepts(const mi* from, const mi* to, bool down) {
  switch (CG_Routine().TS_heuristic) {
    case TS_MUTUAL_MOST_LIKELY: return is_mutually_most_likely(from, to, down);
    case TS_SIMPLE_MOST_LIKELY: return down ? is_likeliest_successor(from, to) : is_heaviest_predecessor(from, to);
    case TS_MUTUAL_MAX_EXPECT: return runs_most_often(to, from->succs) && runs_most_often(from, to->preds);
    case TS_SIMPLE_MAX_EXPECT: return down ? runs_most_often(to, from->succs) : runs_most_often(from, to->preds);
    case TS_SIMPLE_MAX_PROB_MAX_EXPECT:
      return down ? is_likeliest_successor(from, to) : runs_most_often(from, to->preds);
    case TS_SINGLE_STAT: return false;
    case TS_NO_COMPENSATION: return !MI_Is_Join(to) && !MI_Is_Split(to);
    case TS_SPLIT_COMPENSATION: return !MI_Is_Join(to);
    case TS_JOIN_COMPENSATION: return !MI_Is_Split(to);
    case TS_ANY_COMPENSATION: return true;
    case TS_BASIC_BLOCK: return !MI_Is_Join(to) && !MI_Is_Split(from);
  }
  return false;
}

const mi* TS_Best_Edge_Mi(LIST<mi*> edges) {
  const mi* best = nullptr;
  for (const mi* m : edges) {
    if (MI_Is_Compact(m)) continue;
    if (!best || m->expect > best->expect ||
        (m->expect == best->expect && MI_Is_Loop_Head(m) && !MI_Is_Loop_Head(best)))
      best = m;
  }
  return best;
}

bool TS_Can_Extend(const mi* from, const mi* to, trace_direction direction) {
  const bool down = direction == TRACE_DOWN;
  if (MI_Is_Compact(from) || MI_Is_Compact(to) || (down ? to : from)->on_trace) return false;
  if (MI_Is_Split_Reach(from)) return down || from == TS_Best_Edge_Mi(to->preds);
  if (MI_Is_Join_Reach(to)) return down ? to == TS_Best_Edge_Mi(from->succs) : from == TS_Best_Edge_Mi(to->preds);
  if (MI_Is_Back_Edge(from)) return false;
  if (!P3OPT_single_rejoin_dummy && LIST_Length(to->preds) > P3OPT_rejoin_count_trace_fence) return false;
  return heuristic_accepts(from, to, down);
}

// ---- An `if` without an `else` can take its clause along, unless that is the rarer way.

bool is_two_way_branch(const mi* m) {
  return MI_Is_Uncompact(m) && LIST_Length(m->succs) == 2 && !m->is_igoto && !m->is_unstructured_igoto;
}

bool are_nested(LIST<BBLOCK*> blocks, bool (*encloses)(const BBLOCK*, const BBLOCK*)) {
  if (LIST_Length(blocks) != 2) return false;
  return encloses(blocks.front(), LIST_Last(blocks)) || encloses(LIST_Last(blocks), blocks.front());
}

mi* TS_Then_Clause_Successor(const mi* m) {
  if (!is_two_way_branch(m) || !are_nested(m->stat->bblock->succs, DOM_Post_Dominates)) return nullptr;
  mi *first = m->succs.front(), *last = MI_Last_Successor(m);
  if (!MI_Is_Uncompact(first) || !MI_Is_Uncompact(last)) return nullptr;
  for (auto [join, clause] : {std::pair(first, last), std::pair(last, first)})
    if (MI_Is_Join(join) && !clause->on_trace && MI_Edge_Prob_To(m, clause) >= MI_Edge_Prob_To(m, join)) return clause;
  return nullptr;
}

mi* TS_Then_Clause_Predecessor(const mi* m) {
  if (!MI_Is_Join(m) || !are_nested(m->stat->bblock->preds, DOM_Dominates)) return nullptr;
  mi *first = m->preds.front(), *last = LIST_Last(m->preds);
  if (!MI_Is_Uncompact(first) || !MI_Is_Uncompact(last)) return nullptr;
  for (auto [branch, clause] : {std::pair(first, last), std::pair(last, first)}) {
    if (!is_two_way_branch(branch) || clause->on_trace) continue;
    const mi* other = branch->succs.front() == m ? MI_Last_Successor(branch) : branch->succs.front();
    return MI_Edge_Prob_To(branch, other) >= MI_Edge_Prob_To(branch, m) ? clause : nullptr;
  }
  return nullptr;
}

// ---- Growth

bool has_room_for_call(const mi* m) { return !m->is_call || current_trace.calls < P3OPT_max_calls_per_trace; }

void grow_to_length_limit() {
  for (trace_direction direction : {TRACE_DOWN, TRACE_UP})
    for (mi* m; (m = TS_Next(direction)) && trace_length() < P3OPT_max_trace_length && has_room_for_call(m);)
      TS_Add_To_Trace(m, direction);
}

// Past the length limit, a run of one expect is cut only outside loops and only where paths part or meet.
bool TS_Equal_Expect_Test(const mi* end, const mi* next) {
  if (end->expect != next->expect || !has_room_for_call(next)) return false;
  if (current_trace.vector_accesses >= P3OPT_max_vlds_or_vsts_per_trace) return false;
  if (P3OPT_trace_length_more_extension || trace_length() < P3OPT_max_trace_length) return true;
  if (!MI_Is_Uncompact(next) || next->stat->bblock->qloop) return true;
  return !MI_Is_Split(end) && !MI_Is_Join(end) && !MI_Is_Split(next) && !MI_Is_Join(next);
}

bool TS_Loop_Tail_Test(const mi*, const mi* next) { return next->back_edge_path; }

// Takes one mi, and then those that pass the test.
void TS_Extend(trace_direction direction, bool (*test)(const mi* end, const mi* next) = TS_Equal_Expect_Test) {
  for (mi* m = TS_Next(direction); m;) {
    TS_Add_To_Trace(m, direction);
    m = TS_Next(direction);
    if (m && !test(trace_end(direction), m)) return;
  }
}

void grow_by_equal_expects(const mi* seed) {
  const mi *below = TS_Next(TRACE_DOWN), *above = TS_Next(TRACE_UP);
  if (below && above && MI_Is_Join(seed) && MI_Is_Split(seed) && below->expect == above->expect) {
    TS_Extend(TRACE_DOWN);
    TS_Extend(TRACE_UP);
  }
  while (trace_length() <= P3OPT_max_trace_length) {
    below = TS_Next(TRACE_DOWN);
    above = TS_Next(TRACE_UP);
    if (!below && !above) break;
    TS_Extend(below && (!above || below->expect >= above->expect) ? TRACE_DOWN : TRACE_UP);
  }
  for (trace_direction direction : {TRACE_DOWN, TRACE_UP})
    if (const mi* next = TS_Next(direction); next && next->expect == seed->expect) TS_Extend(direction);
  if (const mi* next = TS_Next(TRACE_DOWN); next && next->back_edge_path) TS_Extend(TRACE_DOWN, TS_Loop_Tail_Test);
}

void grow_from_seed() {
  mi* seed = TS_Choose_Seed();
  TS_Add_To_Trace(seed, TRACE_DOWN);
  if (P3OPT_trace_length_extension)
    grow_by_equal_expects(seed);
  else
    grow_to_length_limit();
}

// Scheduled by itself, a reach would only leave another one in its place, for ever.
void accompany_lone_reach() {
  if (trace_length() > 1 || !MI_Is_Partial(current_trace.mis.front())) return;
  const trace_direction direction = MI_Is_Split_Reach(current_trace.mis.front()) ? TRACE_DOWN : TRACE_UP;
  mi* next = TS_Next(direction);
  require(next, "A partial schedule has no neighbour to be scheduled with.");
  TS_Add_To_Trace(next, direction);
  TS_Forget_Simulation();
}

void number_trace() {
  TSCG_Trace().TSCG_trace_length = trace_length();
  MI_Routine_Graph().ops_left -= TSCG_Trace().TSCG_trace_length;
  TSCG_Trace().TSCG_trace_number++;
  mi* previous = nullptr;
  for (mi* m : current_trace.mis) {
    m->trace_number = TSCG_Trace().TSCG_trace_number;
    m->trace_position = previous ? previous->trace_position + 1 : 0;
    m->trace_pred = previous;
    if (previous) previous->trace_succ = m;
    previous = m;
  }
}

// Every field of the trace back to its start; the lists keep their memory, as a new deque takes two allocations.
void forget_trace() {
  current_trace.mis.clear();
  current_trace.reissued.clear();
  current_trace.calls = current_trace.vector_accesses = 0;
}

}  // namespace

picked_trace& TS_Current_Trace() { return current_trace; }

void TS_Routine_Begin() {
  TSCG_Trace().TSCG_trace_number = 0;
  CG_Routine().TS_heuristic = P3OPT_enable_scheduling_level_switching ? P3OPT_trace_picker_heuristic : TS_BASIC_BLOCK;
  waiting = {};
  TS_Forget_Simulation();
}

void EXPECT_BUCKET_Insert(mi* m) { EXPECT_BUCKET_Insert(m, !MI_Is_Partial(m) && MI_Is_Loop_Head(m)); }

void EXPECT_BUCKET_Insert(mi* m, bool loop_head) {
  const seed_rank rank = MI_Is_Partial(m) ? SEED_PARTIAL
                         : loop_head      ? SEED_LOOP_HEAD
                         : MI_Is_Join(m)  ? SEED_JOIN
                                          : SEED_PLAIN;
  m->seed_order = int64_t(rank) << ARRIVAL_BITS | waiting.arrivals++;
  if (waiting.sorted) {
    waiting.heap.push_back({waiting_key(m), m});
    std::push_heap(waiting.heap.begin(), waiting.heap.end(), std::greater<>());
  } else {
    waiting.first.push_back({waiting_key(m), m});
  }
  waiting.waits.push_back(true);
  waiting.expects.push_back(m->expect);
  waiting.count++;
}

void EXPECT_BUCKET_Remove(mi* m) {
  const int arrival = arrival_of(m->seed_order);
  const bool waits = m->seed_order >= 0 && arrival < waiting.arrivals && waiting.waits[arrival] &&
                     waiting.expects[arrival] == m->expect;
  require(waits, "An mi is put on a second trace.");
  waiting.waits[arrival] = false;
  waiting.count--;
}

mi* TS_Choose_Seed() {
  mi* seed = first_waiting();
  if (!P3OPT_ts_pick_trace_simulate_dag) return seed;
  if (!MI_Is_Join(seed))
    if (mi* split = first_of(seed->preds, [](const mi* m) { return MI_Is_Uncompact(m) && MI_Is_Split(m); }))
      seed = split;
  if (!MI_Is_Split(seed))
    if (mi* join = first_of(seed->succs, [](const mi* m) { return MI_Is_Uncompact(m) && MI_Is_Join(m); })) seed = join;
  return seed;
}

void TS_Add_To_Trace(mi* m, trace_direction direction) {
  EXPECT_BUCKET_Remove(m);
  m->on_trace = true;
  current_trace.mis.insert(direction == TRACE_DOWN ? current_trace.mis.end() : current_trace.mis.begin(), m);
  current_trace.calls += m->is_call;
  current_trace.vector_accesses += MI_Has_Property(m, OPER_PROP_MEMREF) && MI_Has_Property(m, OPER_PROP_VECTOR);
}

mi* TS_Next(trace_direction direction, float least_probability) {
  const bool down = direction == TRACE_DOWN;
  const mi* end = trace_end(direction);
  if (P3OPT_ts_pick_then_clause_for_trace && CG_Routine().TS_heuristic == TS_MUTUAL_MAX_EXPECT && MI_Is_Uncompact(end))
    if (mi* clause = down ? TS_Then_Clause_Successor(end) : TS_Then_Clause_Predecessor(end)) return clause;
  return first_of(down ? end->succs : end->preds, [&](const mi* next) {
    const mi *from = down ? end : next, *to = down ? next : end;
    return TS_Can_Extend(from, to, direction) && MI_Edge_Prob_To(from, to) > least_probability;
  });
}

bool TS_Pick_Trace() {
  if (MI_Routine_Graph().copy_count > MI_Routine_Graph().copy_limit) CG_Routine().TS_heuristic = TS_NO_COMPENSATION;
  forget_trace();
  if (waiting.count == 0) return false;
  if (P3OPT_ts_pick_trace_simulate_dag)
    TS_Pick_Simulated();
  else
    grow_from_seed();
  accompany_lone_reach();
  number_trace();
  return true;
}

void TS_Release_Trace_Mis() {
  for (mi* m : current_trace.mis) MI_Delete(m);
  for (mi* m : current_trace.reissued) MI_Delete(m);
  forget_trace();
}

std::string TS_Trace_Mi_Format(const mi* m) {
  static const char* const copy_marks[] = {"    ", "sc  ", "rc  ", "rcj "};
  const std::string head = format_text("mi(%d) (%.0f) ", m->number, std::trunc(m->expect));
  if (MI_Is_Partial(m)) return head + REACH_Format(m->reach) + '\n';
  if (MI_Is_Compact(m)) return head + "ERROR: compact mi\n";
  return head + copy_marks[m->copy_kind] + STAT_Format_Numbered(m->stat) + '\n';
}

std::string TS_Trace_Format() {
  std::string text = std::string(55, '=') + format_text("\nTrace(%d)\n", TSCG_Trace().TSCG_trace_number);
  for (const mi* m : current_trace.mis) text += TS_Trace_Mi_Format(m);
  return text;
}

std::string TS_Trace_Stats_Format() {
  std::string text = format_text("Trace_length: %d\tOps_left: %d\n", trace_length(), MI_Routine_Graph().ops_left);
  for (const mi* m : current_trace.mis) text += MI_Format(m) + '\n';
  return text;
}
