// The scheduler moves operations past the branches that leave a trace and the joins that enter it. A path that leaves
// then gets copies of what has sunk below its branch, and a path that enters gets copies of what has risen above the
// cycle at which it does:
//
//   branch's cycle -> split reach -> split copies -> old target       old source -> rejoin copies -> join reach ->
//   cycle
//
// While the edges are rebuilt, a dummy on each of them keeps the trace apart from its neighbours, which may be itself.

#include "codegen/traces/compensation.h"

#include <algorithm>

#include "codegen/state.h"
#include "codegen/traces/expect.h"
#include "codegen/traces/picker.h"
#include "const/const.h"

namespace {

// The most empty cycles that are folded into the mi before them.
constexpr int MULTIBEAT_NOP_LIMIT = 8;

// Where a rejoin dummy enters: the trace position of its target, and the cycle of the schedule.
struct rejoin {
  mi* dummy;
  int position;
  int cycle;
};

// The initial room of the trace's mi lists.
constexpr int PARTIALS_CAPACITY = 62, COPIES_CAPACITY = 254, REJOIN_DUMMIES_CAPACITY = 30, SPLIT_DUMMIES_CAPACITY = 30,
              DUMMIES_CAPACITY = 62, PENDING_CAPACITY = 62;

struct compensation_state {
  SCHEDULE_RECORD* schedule = nullptr;
  mi_vector trace_order;    // the trace, each mi followed by those reissued from it
  mi_vector compact_chain;  // a compact mi for each cycle, then the empty tail
  // In the trace pool.
  mi_list *partials, *copies, *rejoin_dummies, *split_dummies, *dummies;
  // The mis above the splits met so far that were issued after the cycle in hand, in trace order, and the position of
  // the last of those splits.
  mi_list* pending;
  int cursor;
  bool has_join = false;  // below the trace's head
  bool loop_with_branches = false;
  // The rejoin dummy in front of a tagged first mi that is no join, and the partial schedule made for it: a jump to the
  // trace's head lands there.
  mi *head_dummy = nullptr, *head_partial = nullptr;
  int join_limit = 0;  // the latest cycle at which a way enters
  // Scratch lists, each for one use, kept for their capacity.
  mi_vector postponed, missed, kept, splits;
  // By trace position: the first cycle from which every later cycle holds only operations from there on; for the
  // target of a join, raised to the cycle at which the join enters.
  std::vector<int> all_done_above;
} state;

int schedule_length() { return state.compact_chain.size() - 1; }
bool is_scheduled(const mi* m) { return MI_Is_Uncompact(m) && m->first_cycle != NO_CYCLE; }
// A reissued mi right after the copy of its origin, or of another mi reissued from that, is not copied again.
bool repeats_copy(const mi* m, const mi* copied) {
  return m->reissued && copied &&
         (m->reissue_id == copied->number || (copied->reissued && copied->reissue_id == m->reissue_id));
}

// The operations between two positions that `wanted` picks; of one that was issued several times, only the first.
template <class Predicate>
const mi_vector& operations_between(mi_vector& found, int first, int end, Predicate wanted) {
  found.clear();
  for (int position = first; position < end; position++) {
    mi* m = state.trace_order[position];
    if (is_scheduled(m) && wanted(m) && !repeats_copy(m, found.empty() ? nullptr : found.back())) found.push_back(m);
  }
  return found;
}

mi* MI_New_Compact() {
  mi* m = MI_New(MI_COMPACT);
  m->schedule_number = TSCG_Trace().TSCG_trace_number;
  MI_Set_Edge_Probs(m, {1});
  return m;
}

mi* MI_Make_Dummy() {
  mi* dummy = MI_New_Compact();
  dummy->dummy = true;
  state.dummies = MILIST_Append_Trace(state.dummies, dummy);
  return dummy;
}

mi* MI_Make_Copy(mi* source, MI_COPY_KIND kind) {
  mi* copy = MI_New(MI_UNCOMPACT);
  copy->copy_kind = kind;
  copy->stale_live_info = true;
  copy->moved = source->moved;
  copy->is_call = source->is_call;
  copy->is_return = source->is_return;
  copy->schedule_number = TSCG_Trace().TSCG_trace_number;
  copy->stat = source->stat;
  MI_Set_Back_Edge(copy, source->is_back_edge);
  copy->loop_mark = source->loop_mark;
  copy->copy_source_number = source->number;
  MI_Copy_Edge_Probs(copy, source);
  if (kind == MI_SPLIT_COPY) source->compensated = true;
  MI_Routine_Graph().ops_left++;
  MI_Routine_Graph().copy_count++;
  state.copies = MILIST_Append_Trace(state.copies, copy);
  return copy;
}

mi* new_reach(location_reach* reach, int cycle) {
  mi* partial = REACH_Make_Partial_Mi(reach, cycle);
  state.partials = MILIST_Append_Trace(state.partials, partial);
  return partial;
}

template <class List>
void insert_copies(mi* from, const List& sources, MI_COPY_KIND kind, mi* to) {
  for (mi* source : sources) {
    mi* copy = MI_Make_Copy(source, kind);
    MI_Insert_On_Edge(std::exchange(from, copy), copy, to);
  }
}

// ---- The trace and its schedule side by side

// Batcher's merge exchange: a fixed network of compare-exchange steps, each pair d apart, that sorts any n items.
// It starts from the smallest power of two above n.
void sort_by_trace_position(mi** items, int n) {
  int first = 1;
  while (first <= n) first *= 2;
  for (int p = first; p > 0; p /= 2) {
    for (int q = first, r = 0, d = p;; d = q - p, q /= 2, r = p) {
      for (int i = 0; i < n - d; i++)
        if ((i & p) == r && items[i]->trace_position > items[i + d]->trace_position) std::swap(items[i], items[i + d]);
      if (q == p) break;
    }
  }
}

// Each mi issued again follows the one that it was issued from, on the trace and in the flow graph.
void COMP_Build_Trace_Order() {
  mi_vector& order = state.trace_order;
  mi_list* reissued = TS_Current_Trace().reissued;
  const int count = MILIST_Get_Count(reissued);
  if (count == 0) {
    TS_Trace_Mis(order);
  } else {
    static mi_vector picked;  // kept for its capacity
    sort_by_trace_position(reissued->begin(), count);
    order.clear();
    int next = 0;
    for (mi* m : TS_Trace_Mis(picked)) {
      order.push_back(m);
      for (; next < count && MILIST_Get(reissued, next)->reissue_id == m->number; next++)
        order.push_back(MILIST_Get(reissued, next));
    }
    require(next == count, "An mi issued again has lost the mi that it was issued from.");
  }
  for (size_t i = 0; i < order.size(); i++) {
    mi* m = order[i];
    m->trace_position = i;
    if (i == 0 || !m->reissued) continue;
    mi* pred = order[i - 1];
    m->trace_succ = pred->trace_succ;
    if (m->trace_succ) m->trace_succ->trace_pred = m;
    pred->trace_succ = m;
    m->trace_pred = pred;
    MI_Insert_On_Edge(pred, m, pred->succs.front());
  }
}

mi* new_rejoin_dummy() {
  mi* dummy = MI_Make_Dummy();
  state.rejoin_dummies = MILIST_Append_Trace(state.rejoin_dummies, dummy);
  return dummy;
}

// All the ways into the target but the trace's own go through one dummy.
void COMP_Insert_Single_Rejoin_Dummy(const mi_vector& entering, mi* target) {
  MI_Insert_Above(entering, new_rejoin_dummy(), target);
}

void COMP_Insert_Rejoin_Dummy(mi* pred, mi* target) { MI_Insert_On_Edge(pred, new_rejoin_dummy(), target); }

void COMP_Insert_Split_Dummy(mi* split, mi* succ) {
  mi* dummy = MI_Make_Dummy();
  state.split_dummies = MILIST_Append_Trace(state.split_dummies, dummy);
  MI_Insert_On_Edge(split, dummy, succ);
}

bool suppression_is_active() {
  return P3OPT_suppress_rejoin_compensation ||
         (P3OPT_suppress_rejoin_comp_loops_with_branches && state.loop_with_branches);
}

// The edges change under the walk below, so it walks a copy of them, kept from mi to mi for its capacity.
void insert_rejoin_dummies(mi* target) {
  static mi_vector entering;
  entering.clear();
  EDGELIST_Append(entering, target->preds);
  entering.erase(std::remove(entering.begin(), entering.end(), target->trace_pred), entering.end());
  if (entering.empty()) return;
  if (P3OPT_single_rejoin_dummy) return COMP_Insert_Single_Rejoin_Dummy(entering, target);
  for (mi* pred : entering) COMP_Insert_Rejoin_Dummy(pred, target);
}

void insert_split_dummies(mi* split, const mi* onward) {
  static mi_vector succs;
  succs.clear();
  EDGELIST_Append(succs, split->succs);
  for (mi* succ : succs) {
    if (succ == onward) continue;
    state.loop_with_branches |= TSCG_Trace().TSCG_loop_trace && !MI_Is_Loop_Exit(succ);
    COMP_Insert_Split_Dummy(split, succ);
  }
}

// Below the first join, the definers of each temp are noted for the suppression of rejoin copies.
void COMP_Insert_Dummies() {
  mi_vector& order = state.trace_order;
  mi *first = order.front(), *last = order.back();
  first->trace_pred = nullptr;
  const bool entered_from_unscheduled = !first->preds.empty() && MI_Is_Uncompact(first->preds.front());
  for (size_t i = 0; i < order.size(); i++) {
    mi* m = order[i];
    if (i == 0 || MI_Is_Join(m)) {
      state.has_join = i > 0;
      insert_rejoin_dummies(m);
    }
    if (MI_Is_Split(m)) insert_split_dummies(m, m == last ? MI_Last_Successor(m) : m->trace_succ);
    if (suppression_is_active() && state.has_join && MI_Is_Uncompact(m)) COMP_Note_Definers(m);
  }
  // A trace goes on where its last mi falls through, and a branch falls through to its last successor edge: the
  // emitter and the Aregion chains read it so. Taken from the first edge, the tail would follow the branch's taken
  // edge while the branch still jumps there, and the exit would be left to a split reach with nowhere to go.
  last->trace_succ = MI_Last_Successor(last);
  if (MI_Has_Tags(first) && !MI_Is_Join(first) && entered_from_unscheduled) state.head_dummy = first->preds.front();
}

// From the last cycle up, the smallest position among the operations seen so far: each cycle that lowers it from a to
// b is the last to hold an operation from above positions b + 1 .. a. A split reach stands for no operation. Without
// a join below the trace's head, every path enters at cycle 0.
void COMP_Join_Cycle_Table() {
  std::vector<int>& table = state.all_done_above;
  const int length = state.trace_order.size();
  table.assign(length, 0);
  if (!state.has_join) return;
  int smallest = length - 1;
  for (int cycle = state.schedule->length - 1; cycle >= 0; cycle--) {
    for (const mi* m : state.schedule->cycles[cycle].mis) {
      if (!m || MI_Is_Split_Reach(m) || m->trace_position >= smallest) continue;
      std::fill(table.begin() + m->trace_position + 1, table.begin() + smallest + 1, cycle + 1);
      smallest = m->trace_position;
    }
  }
}

// As often as the most frequent of the operations that it holds.
void CYCLE_Refresh_Compact_Mi(mi* m, const cycle& each) {
  MI_Set_Mops(m, {each.mops.begin(), size_t(each.mops.size())}, {each.mis.begin(), size_t(each.mis.size())});
  double expect = 0;
  for (const mi* constituent : each.mis)
    if (constituent) expect = std::max<double>(expect, constituent->expect);
  MI_Set_Expect_Clamped(m, expect);
}

mi* CYCLE_Make_Compact_Mi(const cycle& each) {
  mi* m = MI_New_Compact();
  CYCLE_Refresh_Compact_Mi(m, each);
  return m;
}

void COMP_Build_Compact_Mis() {
  int& largest = MI_Routine_Graph().largest_schedule_length;
  largest = std::max(largest, state.schedule->length);
  for (int i = 0; i < state.schedule->length; i++) {
    const cycle& each = state.schedule->cycles[i];
    state.compact_chain.push_back(CYCLE_Make_Compact_Mi(each));
    for (mi* m : each.mis) {
      if (!m) continue;
      if (m->first_cycle == NO_CYCLE) m->first_cycle = i;
      m->last_cycle = i;
    }
  }
  state.compact_chain.push_back(MI_New_Compact());
  MI_Mark_Empty(state.compact_chain.back());
}

// The chain ends at `length` cycles: the compact mis past it are freed, those that it gains are made, and the tail
// follows.
void move_tail(int length) {
  mi* tail = state.compact_chain.back();
  state.compact_chain.pop_back();
  for (int i = length; i < int(state.compact_chain.size()); i++) MI_Delete(state.compact_chain[i]);
  if (length < int(state.compact_chain.size())) state.compact_chain.resize(length);
  for (int i = state.compact_chain.size(); i < length; i++)
    state.compact_chain.push_back(CYCLE_Make_Compact_Mi(state.schedule->cycles[i]));
  state.compact_chain.push_back(tail);
}

// The trace runs into the entry of scheduled code, whose cycles the schedule takes in from cycle c on, after the
// vector-length loads of the cycles before. Those cycles change, and the schedule may grow. Even where the target
// begins only after the trace's last cycle, the cycles that it brings are the trace's to run.
void join_the_target(mi* last) {
  const int length = schedule_length();
  const int c = SCHED_Join_Traces(state.schedule, state.join_limit, last);
  const int joined = state.schedule->length;
  if (c == length && joined == length) return;
  for (int i = std::max(0, c - 2); i < std::min(joined, length); i++)
    CYCLE_Refresh_Compact_Mi(state.compact_chain[i], state.schedule->cycles[i]);
  if (c < joined) last->first_cycle = c, last->last_cycle = joined - 1;
  move_tail(joined);
}

// A path can enter once everything above its join has completed, at a cycle where it may.
void COMP_Place_Joins() {
  COMP_Join_Cycle_Table();
  const int length = schedule_length();
  state.join_limit = 0;
  for (const mi* dummy : *state.rejoin_dummies) {
    int& cycle = state.all_done_above[dummy->succs.front()->trace_position];
    while (cycle <= length - 1 && !SCHED_Cycle_Can_Merge(state.schedule, cycle)) cycle++;
    state.join_limit = std::max(state.join_limit, cycle);
  }
  if (mi* last = state.trace_order.back(); MI_Is_Join_Reach(last)) join_the_target(last);
}

rejoin rejoin_of(mi* dummy) {
  const int position = dummy->succs.front()->trace_position;
  return {dummy, position, state.all_done_above[position]};
}

// ---- Leaving

// `from` takes over the edge of `old_source`.
void take_over_edge(mi* from, mi* old_source, mi* to) {
  LIST_Append(from->succs, to, P3MEM_List_Cell_Pool);
  LIST_Substitute(to->preds, old_source, from);
}

// The reach stands at `reach_cycle`: the cycle of the branch, or for the way out of the trace's end, the tail's.
mi* insert_split_reach(mi* from, mi* to, int cycle, int split_number, int reach_cycle) {
  mi* reach = new_reach(SCHED_Make_Wind_Down(state.schedule, cycle, split_number), reach_cycle);
  MI_Insert_On_Edge(from, reach, to);
  return reach;
}

// The branches that complete in the cycle, in the order of its slots.
const mi_vector& COMP_Cycle_Splits(int cycle) {
  mi_vector& splits = state.splits;
  splits.clear();
  for (mi* m : state.schedule->cycles[cycle].mis)
    if (m && MI_Is_Split(m) && m->last_cycle == cycle) splits.push_back(m);
  return splits;
}

// One edge for each way off the trace, each as likely as its branch is taken once the earlier ones were not; the
// next cycle takes the rest, so that the edges add up to one.
void COMP_Split_Edge_Probs(mi* compact, const mi_vector& splits) {
  static std::vector<float> probabilities;  // kept for its capacity: this runs for every cycle
  probabilities.clear();
  float staying = 1, leaving = 0;
  for (const mi* split : splits) {
    for (const mi* target : split->succs) {
      if (target == split->trace_succ) continue;
      probabilities.push_back(staying * MI_Edge_Prob_To(split, target));
      leaving += probabilities.back();
    }
    staying *= MI_Edge_Prob_To(split, split->trace_succ);
  }
  probabilities.push_back(1 - leaving);
  MI_Set_Edge_Probs(compact, probabilities);
}

// The pending list keeps what was issued after the cycle, and takes in what stands above the split since the last.
void note_pending(int cycle, const mi* split) {
  mi_list* pending = state.pending;
  int kept = 0;
  for (mi* m : *pending)
    if (m->first_cycle > cycle) MILIST_Set(pending, kept++, m);
  MILIST_Set_Count(pending, cycle < schedule_length() - 1 ? kept : 0);
  if (!split || cycle >= schedule_length() - 1) return;
  for (int position = state.cursor + 1; position < split->trace_position; position++)
    if (mi* m = state.trace_order[position]; !MI_Is_Partial(m) && m->first_cycle > cycle)
      pending = MILIST_Append_Trace(pending, m);
  state.pending = pending;
  state.cursor = std::max(state.cursor, split->trace_position);
}

// Onto a way off the trace, what has sunk below its branch. Only what stood above it: should two branches complete
// in one cycle out of their order, the later one's operations stay off the earlier one's exit.
void insert_split_copies(mi* from, const mi* split, mi* to) {
  const mi* copied = nullptr;
  for (mi* m : *state.pending) {
    if (m->trace_position >= split->trace_position || repeats_copy(m, copied)) continue;
    mi* copy = MI_Make_Copy(m, MI_SPLIT_COPY);
    MI_Insert_On_Edge(std::exchange(from, copy), copy, to);
    copied = m;
  }
}

// The successors of a compact mi are the targets of its branches, in their order, and then the next cycle.
void COMP_Split_Copies(int cycle) {
  mi* compact = state.compact_chain[cycle];
  const mi_vector& splits = COMP_Cycle_Splits(cycle);
  note_pending(cycle, nullptr);
  // The exits of a cycle are numbered by their branch, in the order of its slots.
  int split_number = 0;
  for (mi* split : splits) {
    state.compact_chain[split->first_cycle]->split_target = compact;
    note_pending(cycle, split);
    for (mi* target : split->succs) {
      if (target == split->trace_succ) continue;
      take_over_edge(compact, split, target);
      mi* reach = insert_split_reach(compact, target, cycle, split_number, cycle);
      if (suppression_is_active()) COMP_Note_Exit(reach, split->trace_position);
      insert_split_copies(reach, split, target);
    }
    split_number++;
  }
  COMP_Split_Edge_Probs(compact, splits);
  MI_Link(compact, state.compact_chain[cycle + 1]);
}

void COMP_Split_Compensation() {
  mi* last = state.trace_order.back();
  // Without a target to run into, the empty cycles at the end are left to the code that follows.
  if (P3OPT_generate_partial_schedule_for_fall_through_split && !MI_Is_Join_Reach(last)) {
    const int b = SCHED_Last_Nonempty_Cycle(state.schedule, state.join_limit);
    if (0 <= b - 1 && b - 1 < schedule_length() - 1) move_tail(b);
  }
  for (int cycle = 0; cycle < schedule_length(); cycle++) COMP_Split_Copies(cycle);
  mi* tail = state.compact_chain.back();
  take_over_edge(tail, last, last->trace_succ);
  if (!MI_Is_Join_Reach(last) && last->trace_succ != MI_Routine_Graph().exit_dummy)
    insert_split_reach(tail, last->trace_succ, std::max(schedule_length() - 1, 0), 0, schedule_length());
}

// ---- Entering

// The copy of a branch leads to the same targets. On the way it runs what the trace has left for after the join.
void link_branch_copy(mi* copy, const mi* branch, const rejoin& join) {
  mi* onward = LIST_Pop(copy->succs, &P3MEM_List_Cell_Pool);
  const mi_vector& postponed = operations_between(state.postponed, join.position, branch->trace_position,
                                                  [&](const mi* m) { return m->last_cycle >= join.cycle; });
  for (mi* target : branch->succs) {
    if (target == branch->trace_succ) {
      LIST_Append(copy->succs, onward, P3MEM_List_Cell_Pool);
    } else {
      MI_Link(copy, target);
      insert_copies(copy, postponed, MI_REJOIN_CJ_COPY, target);
    }
  }
}

// Returns the last copy, or the dummy when there is none.
mi* COMP_Copy_Onto_Join_Path(const rejoin& join, const mi_vector& missed, mi* entry) {
  const auto first_later_split =
      std::find_if(state.trace_order.begin() + join.position, state.trace_order.end(),
                   [&](const mi* m) { return MI_Is_Split(m) && m->last_cycle >= join.cycle; });
  mi* end = join.dummy;
  for (mi* m : missed) {
    mi* copy = MI_Make_Copy(m, MI_REJOIN_COPY);
    copy->moved = first_later_split - state.trace_order.begin() < m->trace_position;
    MI_Insert_On_Edge(std::exchange(end, copy), copy, entry);
    if (MI_Is_Split(m)) link_branch_copy(copy, m, join);
  }
  return end;
}

// What the way into the join has missed, but what it can be shown to have run already, in the trace before it left.
mi* suppress_and_copy(const rejoin& join, mi* partial, mi* entry) {
  mi* target = state.trace_order[join.position];
  comp_record* record = COMP_New_Record(partial, join.dummy);
  const join_marks marks = COMP_Mark_Join_Candidates(record, target, join.cycle);
  mi* end = join.dummy;
  if (marks.candidates > 0) {
    end = COMP_Copy_Onto_Join_Path(join,
                                   operations_between(state.missed, join.position, state.trace_order.size(),
                                                      [](const mi* m) { return m->placement == MI_PLACED_COPY; }),
                                   entry);
    for (size_t position = join.position; position < state.trace_order.size(); position++)
      state.trace_order[position]->placement = MI_NOT_PLACED;
  }
  COMP_Finish_Join(record, marks, end);
  return end;
}

// The first operation from cycle `from` up to `end` that works under a vector length and that `wanted` picks.
template <class Predicate>
const OPER* first_vector_operation(int from, int end, Predicate wanted) {
  for (int i = from; i < end; i++)
    for (const MOP* mop : state.schedule->cycles[i].mops)
      if (const STAT* stat = MOP_Is_Nop(mop) ? nullptr : MOP_Get_Stat(mop);
          stat && stat->oper->has(OPER_PROP_VECTOR) && stat->oper->has(SLOT_vector_length) && wanted(stat->oper))
        return stat->oper;
  return nullptr;
}

bool is_same_constant(const VALUE* a, const VALUE* b) {
  return VALUE_Is_Const(a) && VALUE_Is_Const(b) && a->dtype == b->dtype && CONST_Int_Value(a) == CONST_Int_Value(b);
}

// The vector length and the mask that the code from cycle b on finds in force, for the code that enters there to set
// again after a later trace has run into it. The length is that of the first vector operation from b on, but only
// where it is a constant that the wind-up loads too. A temp names its latest value, where the length was loaded from
// an earlier one, which a loop may since have counted down; and vector copies before that operation move as many
// elements as were in force, which the wind-up alone knows.
void COMP_Join_Vector_State(int b, location_reach* reach) {
  if (b == 0) return;
  const int length = schedule_length();
  const OPER* lengthy = first_vector_operation(b, length - 1, [](const OPER*) { return true; });
  VALUE* vl_value = lengthy ? lengthy->value_in(SLOT_vector_length) : nullptr;
  if (VALUE_Is_Vector_Temp(vl_value) || !is_same_constant(vl_value, SCHED_Wind_Up_Vector_Length(state.schedule, b)))
    vl_value = nullptr;
  const OPER* masking = first_vector_operation(b, length, [](const OPER* op) { return op->has(OPER_PROP_MASK); });
  REACH_Set_Vl_Value(reach, vl_value);
  REACH_Set_Mask_Value(reach, masking ? masking->value_in(SLOT_mask) : nullptr);
}

// off-trace predecessor -> dummy -> copies in trace order -> partial schedule -> the compact mi of the join's cycle
void COMP_Join_Compensation(const rejoin& join) {
  mi *dummy = join.dummy, *entry = state.compact_chain[join.cycle];
  LIST_Pop(dummy->succs, &P3MEM_List_Cell_Pool);
  MI_Link(dummy, entry);
  location_reach* reach = SCHED_Make_Wind_Up(state.schedule, join.cycle);
  COMP_Join_Vector_State(join.cycle, reach);
  mi* partial = new_reach(reach, join.cycle);
  if (join.cycle == 0 && dummy == state.head_dummy) state.head_partial = partial;
  mi* end = dummy;
  if (join.cycle > 0 && suppression_is_active()) {
    end = suppress_and_copy(join, partial, entry);
  } else if (join.cycle > 0) {
    end = COMP_Copy_Onto_Join_Path(join,
                                   operations_between(state.missed, join.position, state.trace_order.size(),
                                                      [&](const mi* m) { return m->last_cycle < join.cycle; }),
                                   entry);
  }
  MI_Insert_On_Edge(end, partial, entry);
}

// Each cycle was linked to the next as its successor was; the paths that enter follow.
void COMP_Join_Compensation_All() {
  for (mi* dummy : *state.rejoin_dummies) COMP_Join_Compensation(rejoin_of(dummy));
}

// ---- Finishing

// A jump can name only the start of scheduled code, or the reach through which that is entered.
// `target` takes over the tags of the first mi with tags on the way down from `from`, through what this trace has
// made: the jump's target is where its label now has to stand.
void COMP_Move_Target_Tags(mi* target, mi* from) {
  mi* tagged = from;
  while (!MI_Has_Tags(tagged) && tagged->schedule_number == TSCG_Trace().TSCG_trace_number && !tagged->succs.empty())
    tagged = tagged->succs.front();
  if (tagged != target) MI_Move_Tags(target, tagged);
}

void COMP_Move_Igoto_Tags() {
  for (mi* m : state.trace_order) {
    if (!m->is_igoto || !is_scheduled(m)) continue;
    mi* jump = state.compact_chain[std::min(m->last_cycle, schedule_length() - 1)];
    jump->is_igoto = true;
    // The code below the jump in the trace first: a label that both ways lead to stands where the trace goes on.
    mi* below = MI_Last_Successor(jump);
    COMP_Move_Target_Tags(below, m->trace_succ);
    for (mi* succ : jump->succs)
      if (succ != below) COMP_Move_Target_Tags(succ, succ);
  }
  // A way into position 0 always enters at cycle 0.
  mi* first = state.trace_order.front();
  if (MI_Has_Tags(first)) MI_Move_Tags(state.head_partial ? state.head_partial : state.compact_chain.front(), first);
}

// A partial schedule without a cycle tells a later trace nothing where it enters from scheduled code alone, or
// leaves for nowhere or for the routine's end.
bool is_needless_partial(const mi* partial) {
  if (CYCLESEQ_Get_Count(REACH_Get_Schedule(partial->reach)) > 0) return false;
  if (MI_Is_Join_Reach(partial)) return std::all_of(partial->preds.begin(), partial->preds.end(), MI_Is_Compact);
  return partial->succs.empty() || partial->succs.front() == MI_Routine_Graph().exit_dummy;
}

void COMP_Remove_Empty_Partials() {
  int kept = 0;
  for (mi* partial : *state.partials) {
    if (!is_needless_partial(partial)) {
      MILIST_Set(state.partials, kept++, partial);
      continue;
    }
    if (partial == state.head_partial) state.head_partial = nullptr;
    MI_Bypass(partial);
    MI_Delete(partial);
    MI_Routine_Graph().ops_left--;
  }
  MILIST_Set_Count(state.partials, kept);
}

void COMP_Remove_Dummies() {
  for (mi* dummy : *state.dummies) {
    MI_Bypass(dummy);
    MI_Delete(dummy);
  }
  COMP_Remove_Empty_Partials();
}

// A run of empty cycles is carried by the mi before it, which waits as long with one instruction. Only an mi that the
// trace may be entered at, and whose next cycle is empty, starts a run.
void COMP_Merge_Empty_Cycles() {
  const int length = schedule_length();
  mi* carrier = nullptr;
  int run = 0;
  for (int i = 0; i < length; i++) {
    mi*& m = state.compact_chain[i];
    if (carrier && !MI_Is_Join(m) && !MI_Has_Tags(m) && SCHED_Cycle_Is_Empty(state.schedule, i) &&
        run < MULTIBEAT_NOP_LIMIT) {
      MI_Bypass(m);
      MI_Delete(std::exchange(m, nullptr));
      run++;
      continue;
    }
    if (carrier) carrier->nop_count = std::exchange(run, 0);
    const bool starts_run = i < length - 1 && !MI_Is_Split(m) && SCHED_Cycle_Is_Empty(state.schedule, i + 1) &&
                            SCHED_Entry_Fits(state.schedule, i);
    carrier = starts_run ? m : nullptr;
  }
  if (carrier) carrier->nop_count = run - (SCHED_Cycle_Is_Empty(state.schedule, length - 1) ? 1 : 0);
}

void mark_calls_and_returns() {
  for (const mi* m : state.trace_order) {
    if (!is_scheduled(m) || !(m->is_call || m->is_return)) continue;
    // A folded cycle is run by the mi that carries its run.
    int cycle = std::max(0, std::min(m->last_cycle, schedule_length() - 1));
    while (cycle > 0 && !state.compact_chain[cycle]) cycle--;
    // A cycle may both call and return; each mark stays once given.
    mi* compact = state.compact_chain[cycle];
    compact->is_call |= m->is_call;
    compact->is_return |= m->is_return;
    compact->stat = m->stat;
  }
}

// A trace without an instruction is no region: its mis are dropped, so that nothing jumps to a mere jump. The chain
// has a hole where an empty cycle was folded into the mi before it.
void mark_aregion() {
  const mi_vector& chain = state.compact_chain;
  const bool has_code = std::any_of(chain.begin(), chain.end(), [](const mi* m) {
    return m && !std::all_of(m->mops.begin(), m->mops.end(), MOP_Is_Nop);
  });
  const bool may_be_cut = P3OPT_cross_jump || P3OPT_use_short_branches_for_loop_exits;
  int last = std::max(schedule_length() - 1, 0);
  while (last > 0 && !chain[last]) last--;
  for (size_t i = 0; i < chain.size(); i++) {
    mi* m = chain[i];
    if (!m) continue;
    if (!has_code) MI_Mark_Empty(m);
    m->aregion_begin = i == 0 || m->empty;
    m->aregion_end = i == last || m->empty;
    m->loop_trace = TSCG_Trace().TSCG_loop_trace && (i == 0 || may_be_cut);
    m->goto_compatible = (i == last || may_be_cut) && SCHED_Exit_Fits(state.schedule, std::min<int>(i, last));
  }
}

// In the order in which they were made, copies and partial compact mis alike: each may be weighed by the ones before.
void COMP_Finish_Trace() {
  const mi *const *copy = state.copies->begin(), *const *partial = state.partials->begin();
  while (copy != state.copies->end() || partial != state.partials->end()) {
    const bool copy_first =
        partial == state.partials->end() || (copy != state.copies->end() && (*copy)->number < (*partial)->number);
    mi* m = const_cast<mi*>(*(copy_first ? copy++ : partial++));
    EXPECT_Of_New_Mi(m);
    EXPECT_BUCKET_Insert(m);
  }
  if (P3OPT_generate_multibeat_nops) COMP_Merge_Empty_Cycles();
  mark_calls_and_returns();
  mark_aregion();
  for (mi* m : state.compact_chain)
    if (m) MI_Drop_Constituents(m);
}

}  // namespace

namespace {

// The lists of the trace pool are made anew; the others keep their capacity from trace to trace.
void COMP_Trace_Lists_Init(SCHEDULE_RECORD* schedule) {
  state.partials = MILIST_New_Trace(PARTIALS_CAPACITY);
  state.copies = MILIST_New_Trace(COPIES_CAPACITY);
  state.rejoin_dummies = MILIST_New_Trace(REJOIN_DUMMIES_CAPACITY);
  state.split_dummies = MILIST_New_Trace(SPLIT_DUMMIES_CAPACITY);
  state.dummies = MILIST_New_Trace(DUMMIES_CAPACITY);
  state.pending = MILIST_New_Trace(PENDING_CAPACITY);
  state.cursor = -1;
  for (mi_vector* list : {&state.trace_order, &state.compact_chain}) list->clear();
  state.has_join = state.loop_with_branches = false;
  state.head_dummy = state.head_partial = nullptr;
  state.join_limit = 0;
  state.schedule = schedule;
}

}  // namespace

void COMP_Place_Trace_Compensation(SCHEDULE_RECORD* schedule) {
  COMP_Trace_Lists_Init(schedule);
  COMP_Build_Trace_Order();
  COMP_Insert_Dummies();
  COMP_Build_Compact_Mis();
  COMP_Place_Joins();
  const comp_schedule trace = {state.schedule, state.compact_chain, state.trace_order};
  if (suppression_is_active()) COMP_Suppression_Trace_Init(trace);
  COMP_Split_Compensation();
  COMP_Join_Compensation_All();
  COMP_Remove_Dummies();
  COMP_Move_Igoto_Tags();
  COMP_Finish_Trace();
}
