#include "codegen/traces/picker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "codegen/state.h"
#include "codegen/text_forms.h"
#include "codegen/traces/boundary.h"
#include "il/dominators.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

picked_trace current_trace;  // the trace in hand

// Buckets are carved ten at a time and never given back one by one: the routine pool holds them all.
constexpr int BUCKETS_PER_REFILL = 10;
constexpr float FREE_BUCKET_EXPECT = -1;

// The index finds a bucket by its expect, and knows whether it holds a partial schedule, without a walk: on a long
// routine, many mis share the least expect, and a walk of their bucket at each choice of a seed would cost as much as
// the whole routine each time.
struct bucket_entry {
  expect_bucket* bucket = nullptr;
  std::map<int64_t, mi*> partials;  // by arrival
};
struct {
  expect_bucket* list = nullptr;  // newest first
  expect_bucket* free = nullptr;
  std::map<float, bucket_entry> by_expect;
  int64_t arrivals = 0;
} buckets;

// A later line number only stands in while the trace has none.
int seed_line = 0;

int trace_length() { return TS_Trace_Length(); }
mi* trace_end(trace_direction direction) {
  return direction == TRACE_DOWN ? TS_Last_Trace_Mi() : TS_First_Trace_Mi();
}

// Calls `visit` with each mi of the trace in trace order.
template <class Visit>
void for_each_trace_mi(Visit visit) {
  for (int i = MILIST_Get_Count(current_trace.backward) - 1; i >= 0; i--) visit(MILIST_Get(current_trace.backward, i));
  for (mi* m : *current_trace.forward) visit(m);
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
  if (P3OPT_single_line_traces && seed_line != 0 && MI_Line_Number(down ? to : from) != seed_line) return false;
  return heuristic_accepts(from, to, down);
}

// ---- An `if` without an `else` can take its clause along, unless that is the rarer way.

bool is_two_way_branch(const mi* m) {
  return MI_Is_Uncompact(m) && LIST_Length(m->succs) == 2 && !m->is_igoto && !m->is_unstructured_igoto;
}

bool are_nested(LIST<BBLOCK*> blocks, bool (*encloses)(const BBLOCK*, const BBLOCK*)) {
  if (LIST_Length(blocks) != 2) return false;
  return encloses(blocks.front(), LIST_Last(blocks)->value) || encloses(LIST_Last(blocks)->value, blocks.front());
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
  mi *first = m->preds.front(), *last = LIST_Last(m->preds)->value;
  if (!MI_Is_Uncompact(first) || !MI_Is_Uncompact(last)) return nullptr;
  for (auto [branch, clause] : {std::pair(first, last), std::pair(last, first)}) {
    if (!is_two_way_branch(branch) || clause->on_trace) continue;
    const mi* other = branch->succs.front() == m ? MI_Last_Successor(branch) : branch->succs.front();
    return MI_Edge_Prob_To(branch, other) >= MI_Edge_Prob_To(branch, m) ? clause : nullptr;
  }
  return nullptr;
}

// The then clause where the setting asks for it; else the first neighbour over an edge that may join the trace.
mi* next_of(const mi* m, trace_direction direction, float least_probability = -1) {
  const bool down = direction == TRACE_DOWN;
  if (P3OPT_ts_pick_then_clause_for_trace && CG_Routine().TS_heuristic == TS_MUTUAL_MAX_EXPECT && MI_Is_Uncompact(m) &&
      (down ? OPER_Is_Branch(m->stat->oper) : MI_Is_Join(m)))
    if (mi* clause = down ? TS_Then_Clause_Successor(m) : TS_Then_Clause_Predecessor(m)) return clause;
  return first_of(down ? m->succs : m->preds, [&](const mi* next) {
    const mi *from = down ? m : next, *to = down ? next : m;
    return TS_Can_Extend(from, to, direction) && MI_Edge_Prob_To(from, to) > least_probability;
  });
}

// ---- Growth

bool has_room_for_call(const mi* m) { return !m->is_call || current_trace.calls < P3OPT_max_calls_per_trace; }

void note_line(const mi* m) {
  if (seed_line == 0) seed_line = MI_Line_Number(m);
}

void grow_to_length_limit() {
  for (trace_direction direction : {TRACE_DOWN, TRACE_UP})
    for (mi* m; (m = TS_Next(direction)) && trace_length() < P3OPT_max_trace_length && has_room_for_call(m);) {
      TS_Add_To_Trace(m, direction);
      note_line(m);
    }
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

// Only an extension counts the vector accesses, since only its test reads the count.
void add_extending(mi* m, trace_direction direction) {
  TS_Add_To_Trace(m, direction);
  current_trace.vector_accesses += MI_Has_Property(m, OPER_PROP_MEMREF) && MI_Has_Property(m, OPER_PROP_VECTOR);
}

mi* extend(mi* m, extension_test test, trace_direction direction) {
  add_extending(m, direction);
  mi* next = next_of(m, direction);
  for (mi* end = m; next && test(end, next); end = next, next = next_of(next, direction)) {
    add_extending(next, direction);
    note_line(next);
  }
  return next;
}

// A candidate kept from one side may have been taken meanwhile by the other, round a loop; the one that follows the
// trace's end then is its successor, as nothing else that the other side took changes the choice.
mi* refreshed(mi* candidate, trace_direction direction) {
  return candidate && candidate->on_trace ? TS_Next(direction) : candidate;
}

void grow_by_equal_expects(const mi* seed) {
  mi *below = TS_Forward_Next(seed), *above = TS_Backward_Next(seed);
  if (below && above && MI_Is_Join(seed) && MI_Is_Split(seed) && below->expect == above->expect) {
    below = TS_Extend_Forward(below, TS_Equal_Expect_Test);
    above = refreshed(above, TRACE_UP);
    if (above) above = TS_Extend_Backward(above, TS_Equal_Expect_Test);
    below = refreshed(below, TRACE_DOWN);
  }
  while (trace_length() <= P3OPT_max_trace_length && (below || above)) {
    if (below && (!above || below->expect >= above->expect))
      below = TS_Extend_Forward(below, TS_Equal_Expect_Test);
    else
      above = TS_Extend_Backward(above, TS_Equal_Expect_Test);
    below = refreshed(below, TRACE_DOWN);
    above = refreshed(above, TRACE_UP);
  }
  if (below && below->expect == seed->expect) below = refreshed(TS_Extend_Forward(below, TS_Equal_Expect_Test), TRACE_DOWN);
  above = refreshed(above, TRACE_UP);
  if (above && above->expect == seed->expect) TS_Extend_Backward(above, TS_Equal_Expect_Test);
  below = refreshed(below, TRACE_DOWN);
  if (below && below->back_edge_path) TS_Extend_Forward(below, TS_Loop_Tail_Test);
}

void grow_from_seed() {
  mi* seed = TS_Choose_Seed();
  TS_Add_To_Trace(seed, TRACE_DOWN);
  seed_line = MI_Line_Number(seed);
  if (P3OPT_trace_length_extension)
    grow_by_equal_expects(seed);
  else
    grow_to_length_limit();
}

// Scheduled by itself, a reach would only leave another one in its place, for ever.
void accompany_lone_reach() {
  mi* only = TS_First_Trace_Mi();
  if (trace_length() > 1 || !MI_Is_Partial(only)) return;
  const trace_direction direction = MI_Is_Split_Reach(only) ? TRACE_DOWN : TRACE_UP;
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
  for_each_trace_mi([&](mi* m) {
    m->trace_number = TSCG_Trace().TSCG_trace_number;
    m->trace_position = previous ? previous->trace_position + 1 : 0;
    m->trace_pred = previous;
    if (previous) previous->trace_succ = m;
    previous = m;
  });
  if (previous) previous->trace_succ = nullptr;
}

// The lists' first room, by the length that a trace may reach: a quarter of it for each way from the seed, and a
// sixteenth for the mis issued twice. A length below 0, which the option allows, gives the least room.
constexpr int MAX_TRACE_LIST_ROOM = 4094, MAX_COPY_LIST_ROOM = 1022;

void new_trace_lists() {
  const int way = std::clamp(P3OPT_max_trace_length / 4, 0, MAX_TRACE_LIST_ROOM) + 2;
  current_trace.forward = MILIST_New_Trace(way);
  current_trace.backward = MILIST_New_Trace(way);
  current_trace.reissued = MILIST_New_Trace(std::clamp(P3OPT_max_trace_length / 16, 0, MAX_COPY_LIST_ROOM) + 2);
  current_trace.calls = current_trace.vector_accesses = 0;
}

// The lists go with the trace pool.
void forget_trace() { current_trace = {}; }

}  // namespace

picked_trace& TS_Current_Trace() { return current_trace; }

int TS_Trace_Length() {
  if (!current_trace.forward) return 0;
  return MILIST_Get_Count(current_trace.forward) + MILIST_Get_Count(current_trace.backward);
}

mi* TS_First_Trace_Mi() {
  const int above = MILIST_Get_Count(current_trace.backward);
  return above ? MILIST_Get(current_trace.backward, above - 1) : MILIST_Get(current_trace.forward, 0);
}

mi* TS_Last_Trace_Mi() { return MILIST_Get(current_trace.forward, MILIST_Get_Count(current_trace.forward) - 1); }

mi_vector& TS_Trace_Mis(mi_vector& order) {
  order.clear();
  if (current_trace.forward) for_each_trace_mi([&](mi* m) { order.push_back(m); });
  return order;
}

void TS_Choose_Heuristic() {
  CG_Routine().TS_heuristic = P3OPT_enable_scheduling_level_switching ? P3OPT_trace_picker_heuristic : TS_BASIC_BLOCK;
}

// The heuristic is chosen again: the routine was opened before its size was known, and one too large for the
// optimiser has since been lowered to blocks.
void TS_Routine_Begin() {
  TSCG_Trace().TSCG_trace_number = 0;
  TS_Choose_Heuristic();
  buckets.list = buckets.free = nullptr;
  buckets.by_expect.clear();
  buckets.arrivals = 0;
  pool_init(P3MEM_Routine_Pool);
  EXPECT_BUCKET_Refill();
  TS_Forget_Simulation();
}

void TS_Routine_End() {
  buckets.list = buckets.free = nullptr;
  buckets.by_expect.clear();
  pool_release(P3MEM_Routine_Pool);
}

void EXPECT_BUCKET_Refill() {
  if (buckets.free) return;
  auto* carved = static_cast<expect_bucket*>(pool_alloc_nofree(P3MEM_Routine_Pool, sizeof(expect_bucket) * BUCKETS_PER_REFILL));
  for (int i = BUCKETS_PER_REFILL - 1; i >= 0; i--) {
    expect_bucket* bucket = new (&carved[i]) expect_bucket{};
    bucket->free_link = std::exchange(buckets.free, bucket);
  }
}

void EXPECT_BUCKET_Insert(mi* m) {
  require(!m->bucket, "An mi waits twice for a trace.");
  EXPECT_BUCKET_Refill();
  auto [place, is_new] = buckets.by_expect.try_emplace(m->expect);
  expect_bucket*& bucket = place->second.bucket;
  m->bucket_arrival = buckets.arrivals++;
  if (MI_Is_Partial(m)) place->second.partials.emplace(m->bucket_arrival, m);
  if (!is_new) {
    m->bucket_previous = std::exchange(bucket->last, m);
    m->bucket_previous->bucket_next = m;
  } else {
    bucket = std::exchange(buckets.free, buckets.free->free_link);
    *bucket = {};
    bucket->first = bucket->last = m;
    bucket->expect = m->expect;
    bucket->next = std::exchange(buckets.list, bucket);
    if (bucket->next) bucket->next->previous = bucket;
  }
  bucket->count++;
  m->bucket = bucket;
}

void EXPECT_BUCKET_Remove(mi* m) {
  expect_bucket* bucket = m->bucket;
  require(bucket, "An mi is put on a second trace.");
  (m->bucket_previous ? m->bucket_previous->bucket_next : bucket->first) = m->bucket_next;
  (m->bucket_next ? m->bucket_next->bucket_previous : bucket->last) = m->bucket_previous;
  m->bucket = nullptr;
  m->bucket_previous = m->bucket_next = nullptr;
  buckets.by_expect.at(bucket->expect).partials.erase(m->bucket_arrival);
  if (--bucket->count > 0) return;
  buckets.by_expect.erase(bucket->expect);
  (bucket->previous ? bucket->previous->next : buckets.list) = bucket->next;
  if (bucket->next) bucket->next->previous = bucket->previous;
  *bucket = {};
  bucket->expect = FREE_BUCKET_EXPECT;
  bucket->free_link = std::exchange(buckets.free, bucket);
}

// In the bucket of the largest expect: a partial schedule first, then a loop head, then an mi that is no join, each
// the first that entered.
mi* TS_Choose_Seed() {
  require(buckets.list, "No mi waits for a trace.");
  const bucket_entry& entry = buckets.by_expect.rbegin()->second;
  const expect_bucket* best = entry.bucket;
  mi* seed = entry.partials.empty() ? nullptr : entry.partials.begin()->second;
  // A loop head is a successor of a back edge.
  for (const mi* back_edge : MI_Routine_Graph().back_edge_mis)
    for (mi* head : back_edge->succs)
      if (head->bucket == best && (!seed || (!MI_Is_Partial(seed) && head->bucket_arrival < seed->bucket_arrival)))
        seed = head;
  for (mi* m = best->first; !seed && m; m = m->bucket_next)
    if (!MI_Is_Join(m)) seed = m;
  if (!seed) seed = best->first;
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
  mi_list*& list = direction == TRACE_DOWN ? current_trace.forward : current_trace.backward;
  list = MILIST_Append_Trace(list, m);
  current_trace.calls += m->is_call;
}

mi* TS_Next(trace_direction direction, float least_probability) {
  return next_of(trace_end(direction), direction, least_probability);
}

mi* TS_Forward_Next(const mi* m) { return next_of(m, TRACE_DOWN); }
mi* TS_Backward_Next(const mi* m) { return next_of(m, TRACE_UP); }

mi* TS_Extend_Forward(mi* m, extension_test test) { return extend(m, test, TRACE_DOWN); }
mi* TS_Extend_Backward(mi* m, extension_test test) { return extend(m, test, TRACE_UP); }

int TS_Pick_Trace() {
  if (CG_Routine().TS_heuristic != TS_NO_COMPENSATION && MI_Routine_Graph().copy_count > MI_Routine_Graph().copy_limit)
    CG_Routine().TS_heuristic = TS_NO_COMPENSATION;
  new_trace_lists();
  if (!buckets.list) return 0;
  if (P3OPT_ts_pick_trace_simulate_dag)
    TS_Pick_Simulated();
  else
    grow_from_seed();
  accompany_lone_reach();
  number_trace();
  return trace_length();
}

void TS_Release_Trace_Mis() {
  for (mi_list* list : {current_trace.forward, current_trace.backward, current_trace.reissued})
    if (list)
      for (mi* m : *list) MI_Delete(m);
  forget_trace();
}

std::string TS_Trace_Mi_Format(const mi* m) {
  static const char* const copy_marks[] = {"    ", "sc  ", "rc  ", "rcj "};
  std::string text = format_text("mi(%d) (%.0f) ", m->number, std::trunc(m->expect));
  switch (m->form) {
    case MI_PARTIAL_COMPACT: text += REACH_Format(m->reach); break;
    case MI_COMPACT: text += "ERROR: compact mi"; break;
    case MI_UNCOMPACT: {
      const bool is_marked = m->copy_kind >= 0 && m->copy_kind < int(std::size(copy_marks));
      text += is_marked ? copy_marks[m->copy_kind] : copy_marks[MI_NO_COPY];
      text +=
          m->stat ? format_text("STAT(%d)      ", m->stat->number) + Format_IL_Operation(m->stat->oper) : "(STAT(nil)";
      break;
    }
    default: text += "ERROR: unknown mi type";
  }
  return text + '\n';
}

std::string TS_Trace_Format(int trace_number) {
  std::string text = std::string(55, '=') + format_text("\nTrace(%d)\n", trace_number);
  if (current_trace.forward) for_each_trace_mi([&](const mi* m) { text += TS_Trace_Mi_Format(m); });
  return text;
}

std::string TS_Trace_Stats_Format() {
  std::string text = format_text("Trace_length: %d\tOps_left: %d\n", trace_length(), MI_Routine_Graph().ops_left);
  if (current_trace.forward) for_each_trace_mi([&](const mi* m) { text += MI_Format(m) + '\n'; });
  return text;
}
