// Leaves a rejoin copy out when the way into the join has already run the operation, on this very trace before it
// left, and has changed nothing that it depends on. Its result is then carried along from the exits by which the way
// left. What the way runs is found by a walk up from the join, as far as a question needs it, and kept in the join's
// record for the next question.

#include <algorithm>
#include <set>

#include "codegen/stat_queries.h"
#include "codegen/traces/compensation.h"
#include "const/temp_set.h"
#include "disamb/disamb.h"
#include "symtab/rdecl.h"

namespace {

// The room of a record's lists.
constexpr int RECORD_LIST_CAPACITY = 6;

// The mis of the trace in hand that define a temp, the latest in trace order first.
struct temp_definer_entry {
  int trace_number = -1;
  std::vector<mi*> definers;
};

struct {
  // For the routine, and only while suppression may be asked for.
  std::vector<temp_definer_entry> temp_definers;
  int compensation_serial = -1;

  // For the trace in hand.
  const comp_schedule* trace = nullptr;
  comp_record* records = nullptr;  // the latest first
  std::vector<const mi*> candidates_of_cycles;
  std::vector<bool> candidate_known;
  // The exits of the trace's splits, with the position of each branch.
  std::vector<trace_exit> exits;
  // The temps that this trace's questions have added to the list of a cut.
  std::set<std::pair<const def_use_list*, const VALUE*>> carried;
  // How often the trace defines each temp.
  std::vector<int> definitions;
} suppression;

int current_trace_number() { return TSCG_Trace().TSCG_trace_number; }

temp_definer_entry* definers_of(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp || temp->number >= int(suppression.temp_definers.size())) return nullptr;
  return &suppression.temp_definers[temp->number];
}

bool is_unknown_call(const mi* m) {
  if (!m->is_call) return false;
  const RDECL* callee = OPER_Get_Callee(m->stat->oper);
  return !callee || !callee->nse;
}

bool has_temp_operand(const mi* m, const VALUE* temp) {
  for (const VALUE* value : m->stat->oper->values())
    if (value == temp) return true;
  return false;
}

bool may_read_what_is_stored(const mi* load, const mi* store) {
  return OPER_Is_Load(load->stat->oper) && DIS_Stat_LocCon_Ref_Ref(store->stat, load->stat) != DIS_NO_CONFLICT;
}

bool is_exit_above(const mi* partial, int join_position) {
  return std::any_of(suppression.exits.begin(), suppression.exits.end(), [&](const trace_exit& exit) {
    return exit.reach == partial && exit.position < join_position;
  });
}

// ---- The region off the trace

// Each mi that the way into the join runs, for a question about `q`. A partial schedule of another trace, a loop's
// entrance or exit, or a call that may do anything, stand for code whose effects are not known: the record is
// blocked. So are assembly statements, which may write anything, and scheduled code other than this trace's dummies,
// whose operations are no longer statements.
bool COMP_Check_Off_Trace_Mi(mi* o, const mi* q, comp_record* record) {
  if (MI_Is_Compact(o)) {
    if (o->dummy) return false;
    record->blocked = true;
    return true;
  }
  if (MI_Is_Uncompact(o)) o->compensation_stamp = suppression.compensation_serial;
  const OPER* op = MI_Is_Uncompact(o) ? o->stat->oper : nullptr;
  if (MI_Is_Partial(o) || MI_Is_Loop_Entrance(o) || MI_Is_Loop_Exit(o) || is_unknown_call(o) ||
      op->is(OP_ASM, OP_EASM, OP_QLOOP_ENTRANCE, OP_QLOOP_EXIT)) {
    record->blocked = true;
    return true;
  }
  bool conflict = false;
  for (const VALUE* value : op->defs()) {
    if (!VALUE_Is_Temp(value)) continue;
    TEMP_Set_Add(record->written, VALUE_As_Temp(value));
    conflict |= has_temp_operand(q, value);
  }
  if (OPER_Is_Store(op)) {
    record->stores = MILIST_Append_Trace(record->stores, o);
    conflict |= may_read_what_is_stored(q, o);
  }
  return conflict;
}

// The walk stops at the exits of this trace, which it lists: the way into the join has left the trace there. An exit
// of a branch below the join target leaves after the target has run again, so it is no way to have run it once.
bool is_walk_end(mi* m, comp_record* record, int join_position) {
  if (MI_Is_Partial(m) && m->schedule_number == current_trace_number()) {
    if (std::find(record->partials->begin(), record->partials->end(), m) == record->partials->end())
      record->partials = MILIST_Append_Trace(record->partials, m);
    if (!is_exit_above(m, join_position)) record->blocked = true;
    return true;
  }
  return MI_Is_Uncompact(m) && m->compensation_stamp == suppression.compensation_serial;
}

mi* pop_cursor(comp_record* record) {
  const int count = MILIST_Get_Count(record->stack);
  if (count == 0) return nullptr;
  mi* m = MILIST_Get(record->stack, count - 1);
  MILIST_Set_Count(record->stack, count - 1);
  return m;
}

// ---- Which candidate the way has surely run

bool is_better(const mi* m, const mi* best, int trace_length) {
  const float best_expect = best ? best->expect : 0;
  const int best_position = best ? best->trace_position : trace_length;
  return m->expect > best_expect || (m->expect == best_expect && m->trace_position < best_position);
}

// Of the mis that start in the cycle, one of which the trace has made no copy that might run in its place.
const mi* candidate_of_cycle(const comp_schedule& trace, int cycle) {
  if (suppression.candidate_known[cycle]) return suppression.candidates_of_cycles[cycle];
  const mi* best = nullptr;
  for (const mi* m : trace.schedule->cycles[cycle].mis)
    if (m && MI_Is_Uncompact(m) && m->first_cycle == cycle && !MI_Is_Copy(m) && !m->compensated &&
        is_better(m, best, trace.trace_order.size()))
      best = m;
  suppression.candidate_known[cycle] = true;
  return suppression.candidates_of_cycles[cycle] = best;
}

bool has_single_predecessor(const mi* m) { return !m->preds.empty() && m->preds.rest().empty(); }

VALUE* result_of(const mi* m) { return m->stat->oper->value_in(SLOT_dest); }

// A cut names one value for each temp, so a temp that the trace defines twice cannot be carried; and a store, a call
// or a volatile access is done again, as the way may change what it reads or writes. Only an operation issued before
// every exit that the way comes from has run on it, and a way that has not come from this trace has run nothing.
bool can_carry(const mi* q, const comp_record* record) {
  const VALUE* result = result_of(q);
  if (q->is_call || !VALUE_Is_Temp(result) || OPER_Is_Store(q->stat->oper) || OPER_Is_Volatile(q->stat->oper))
    return false;
  const int number = VALUE_As_Temp(result)->number;
  if (number >= int(suppression.definitions.size()) || suppression.definitions[number] > 1) return false;
  return MILIST_Get_Count(record->partials) > 0 && std::all_of(record->partials->begin(), record->partials->end(),
                     [&](const mi* exit) { return q->first_cycle <= exit->reach_cycle; });
}

// A branch that was run on the way decides nothing for it: it is copied. Otherwise something issued with or after the
// operation, before the join, must stand above the join target in the routine, and the way must have changed nothing
// that the operation reads or writes.
bool COMP_Can_Suppress(const mi* q, const mi* target, int join_cycle, comp_record* record) {
  if (q->stat->oper->has(OPER_PROP_CBRANCH)) return false;
  const mi* dominating = COMP_Find_Dominating_Candidate(*suppression.trace, q->first_cycle, join_cycle);
  return dominating && STAT_Strictly_Dominates(dominating->stat, target->stat) &&
         !COMP_Has_Conflict(q, record, target->trace_position) && can_carry(q, record);
}

// ---- Taking a suppression back

void COMP_Note_Copied_Mi(comp_record* record, mi* q) {
  if (is_unknown_call(q)) {
    record->blocked = true;
    return;
  }
  for (const VALUE* value : q->stat->oper->defs())
    if (VALUE_Is_Temp(value)) TEMP_Set_Add(record->written, VALUE_As_Temp(value));
  if (OPER_Is_Store(q->stat->oper)) record->stores = MILIST_Append_Trace(record->stores, q);
}

// A cut whose list holds the temp already, with a place that no question of this trace put there, holds another
// value of it: the code that reads the list could take either.
using carry_query = bool (*)(location_reach*, const trace_stat*, const VALUE*);
bool carries(mi* partial, const mi* definer, const VALUE* temp, carry_query query) {
  const def_use_list* list = partial->reach->def_use;
  const bool listed = std::any_of(list->entries.begin(), list->entries.end(),
                                  [&](const def_use_entry& entry) { return entry.value == temp; });
  if (listed && !suppression.carried.count({list, temp})) return false;
  if (!query(partial->reach, definer->trace_stat, temp)) return false;
  suppression.carried.insert({list, temp});
  return true;
}

bool all_carry(const mi_list* partials, const mi* definer, const VALUE* temp, carry_query query) {
  return std::all_of(partials->begin(), partials->end(),
                     [&](mi* partial) { return carries(partial, definer, temp, query); });
}

// The mi whose result a reissued definer stands for: the last suppressed one on the way up to its origin, none if a
// copied one comes first.
mi* resolve_suppressed(mi* definer) {
  if (!definer->reissued) return definer->placement == MI_PLACED_SUPPRESSED ? definer : nullptr;
  mi* suppressed = nullptr;
  for (mi* m = definer; m; m = m->trace_pred) {
    if (m->placement == MI_PLACED_COPY) return nullptr;
    if (m->placement == MI_PLACED_SUPPRESSED) suppressed = m;
    if (m->number == definer->reissue_id) break;
  }
  return suppressed;
}

mi* suppressed_definer(const std::vector<mi*>& definers, const mi* q, int join_position) {
  if (q) {
    auto above = std::find_if(definers.begin(), definers.end(),
                              [&](const mi* d) { return d->trace_position < q->trace_position; });
    if (above == definers.end() || (*above)->trace_position < join_position) return nullptr;
    return resolve_suppressed(*above);
  }
  for (mi* d : definers) {
    if (d->trace_position < join_position || d->placement == MI_PLACED_COPY) return nullptr;
    if (mi* s = resolve_suppressed(d)) return s;
  }
  return nullptr;
}

// Where a way entered the trace after `q` was issued and then left before this join, the value came with it.
bool earlier_joins_agree(const mi* s, const VALUE* temp, const mi* q, const comp_record* record) {
  for (const comp_record* earlier = record->previous; earlier; earlier = earlier->previous) {
    const int g = earlier->partial->reach_cycle;
    if (g <= q->first_cycle) break;
    if (std::none_of(record->partials->begin(), record->partials->end(),
                     [&](const mi* exit) { return exit->reach_cycle >= g; }))
      continue;
    if (!TEMP_Set_Member(earlier->written, VALUE_As_Temp(temp)) &&
        !all_carry(earlier->partials, s, temp, SCHED_Note_Value_Locations_Before))
      return false;
    if (!carries(earlier->partial, s, temp, SCHED_Note_Value_Locations_Before)) return false;
  }
  return true;
}

}  // namespace

bool COMP_Has_Conflict(const mi* q, comp_record* record, int join_position) {
  if (record->blocked) return true;
  for (const VALUE* value : q->stat->oper->values())
    if (VALUE_Is_Temp(value) && TEMP_Set_Member(record->written, VALUE_As_Temp(value))) return true;
  for (const mi* store : *record->stores)
    if (may_read_what_is_stored(q, store)) return true;
  bool conflict = false;
  while (!conflict && record->cursor) {
    mi* m = record->cursor;
    if (is_walk_end(m, record, join_position)) {
      record->cursor = pop_cursor(record);
      conflict = record->blocked;
      continue;
    }
    conflict = COMP_Check_Off_Trace_Mi(m, q, record);
    if (m->preds.empty()) {
      record->cursor = pop_cursor(record);
      continue;
    }
    record->cursor = m->preds.front();
    for (mi* pred : m->preds.rest()) record->stack = MILIST_Append_Trace(record->stack, pred);
  }
  return conflict;
}

int COMP_Unsuppress_Operands(mi* q, int join_position, int budget, comp_record* record) {
  int unsuppressed = 0;
  for (VALUE* value : q->stat->oper->uses()) {
    if (budget <= 0) break;
    if (!VALUE_Is_Temp(value)) continue;
    const int u = COMP_Unsuppress_Definer(value, q, join_position, budget, record);
    budget -= u;
    unsuppressed += u;
  }
  return unsuppressed;
}

int COMP_Unsuppress_Definer(const VALUE* temp, const mi* q, int join_position, int budget, comp_record* record) {
  const temp_definer_entry* entry = definers_of(temp);
  if (!entry || entry->trace_number != current_trace_number() || entry->definers.empty()) return 0;
  mi* s = suppressed_definer(entry->definers, q, join_position);
  if (!s) return 0;
  if (all_carry(record->partials, s, temp, SCHED_Note_Value_Locations) &&
      (!q || earlier_joins_agree(s, temp, q, record)))
    return 0;
  s->placement = MI_PLACED_COPY;
  const int u = COMP_Unsuppress_Operands(s, join_position, budget - 1, record);
  COMP_Note_Copied_Mi(record, s);
  return 1 + u;
}

void COMP_Mark_Off_Trace_Region(mi* m) {
  for (mi_vector work = {m}; !work.empty();) {
    mi* at = work.back();
    work.pop_back();
    while (at && !(MI_Is_Partial(at) && at->schedule_number == current_trace_number())) {
      if (MI_Is_Uncompact(at)) {
        if (at->compensation_stamp == suppression.compensation_serial) break;
        at->compensation_stamp = suppression.compensation_serial;
        at->stale_live_info = true;
      }
      if (at->preds.empty() || !at->preds.rest().empty()) {
        EDGELIST_Append(work, at->preds);
        break;
      }
      at = at->preds.front();
    }
  }
}

void COMP_Routine_Init() {
  suppression.temp_definers.clear();
  suppression.compensation_serial = -1;
  if (P3OPT_suppress_rejoin_compensation || P3OPT_suppress_rejoin_comp_loops_with_branches)
    suppression.temp_definers.resize(TEMP_Count());
}

void COMP_Routine_Fini() {}

void COMP_Suppression_Trace_Init(const comp_schedule& trace) {
  suppression.trace = &trace;
  suppression.records = nullptr;
  COMP_Candidates_Init(trace.compact_chain.size() - 1);
  suppression.exits.clear();
  suppression.carried.clear();
  suppression.definitions.assign(TEMP_Count(), 0);
  for (const mi* m : trace.trace_order)
    if (MI_Is_Uncompact(m))
      for (const VALUE* value : m->stat->oper->defs())
        if (VALUE_Is_Temp(value) && VALUE_As_Temp(value)->number < int(suppression.definitions.size()))
          suppression.definitions[VALUE_As_Temp(value)->number]++;
}

void COMP_Note_Definers(mi* m) {
  for (const VALUE* value : m->stat->oper->defs()) {
    if (!VALUE_Is_Temp(value)) continue;
    if (VALUE_As_Temp(value)->number >= int(suppression.temp_definers.size()))
      suppression.temp_definers.resize(VALUE_As_Temp(value)->number + 1);
    temp_definer_entry* entry = definers_of(value);
    if (entry->trace_number != m->trace_number) {
      entry->trace_number = m->trace_number;
      entry->definers.clear();
    }
    entry->definers.insert(entry->definers.begin(), m);
  }
}

void COMP_Note_Exit(mi* reach, int position) { suppression.exits.push_back({reach, position}); }

void COMP_Candidates_Init(int length) {
  suppression.candidates_of_cycles.assign(length, nullptr);
  suppression.candidate_known.assign(length, false);
}

const mi* COMP_Find_Dominating_Candidate(const comp_schedule& trace, int first, int join) {
  const mi* best = nullptr;
  auto consider = [&](int cycle) {
    const mi* candidate = candidate_of_cycle(trace, cycle);
    if (candidate && is_better(candidate, best, trace.trace_order.size())) best = candidate;
  };
  for (int cycle = first; cycle < join; cycle++) {
    consider(cycle);
    if (MI_Is_Split(trace.compact_chain[cycle])) break;
  }
  for (int cycle = first; cycle > 0 && has_single_predecessor(trace.compact_chain[cycle]);) {
    if (MI_Is_Split(trace.compact_chain[--cycle])) break;
    consider(cycle);
  }
  return best;
}

comp_record* COMP_New_Record(mi* partial, mi* dummy) {
  suppression.compensation_serial++;
  auto* record = new (P3MEM_Alloc_Trace_Pool(sizeof(comp_record))) comp_record{};
  record->previous = suppression.records;
  record->partial = partial;
  record->written = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  record->stores = MILIST_New_Trace(RECORD_LIST_CAPACITY);
  record->partials = MILIST_New_Trace(RECORD_LIST_CAPACITY);
  record->cursor = dummy;
  record->stack = MILIST_New_Trace(RECORD_LIST_CAPACITY);
  return record;
}

join_marks COMP_Mark_Join_Candidates(comp_record* record, mi* target, int join_cycle) {
  const mi_vector& order = suppression.trace->trace_order;
  const int a = target->trace_position;
  join_marks marks;
  for (int position = a; position < int(order.size()); position++) {
    mi* q = order[position];
    if (MI_Is_Partial(q) || q->first_cycle == NO_CYCLE) continue;
    if (q->last_cycle < join_cycle) {
      marks.candidates++;
      if (COMP_Can_Suppress(q, target, join_cycle, record)) {
        q->placement = MI_PLACED_SUPPRESSED;
        marks.suppressed++;
        continue;
      }
      q->placement = MI_PLACED_COPY;
      const int u = COMP_Unsuppress_Operands(q, a, marks.suppressed, record);
      COMP_Note_Copied_Mi(record, q);
      marks.copied += u + 1;
      marks.suppressed -= u;
      continue;
    }
    if (q->first_cycle < join_cycle) {
      const int u = COMP_Unsuppress_Operands(q, a, marks.suppressed, record);
      COMP_Note_Copied_Mi(record, q);
      marks.copied += u;
      marks.suppressed -= u;
    }
  }
  for (const def_use_entry& entry : record->partial->reach->def_use->entries) {
    if (marks.suppressed <= 0) break;
    if (!VALUE_Is_Temp(entry.value)) continue;
    const int u = COMP_Unsuppress_Definer(entry.value, nullptr, a, marks.suppressed, record);
    marks.copied += u;
    marks.suppressed -= u;
  }
  return marks;
}

void COMP_Finish_Join(comp_record* record, const join_marks& marks, mi* chain_tail) {
  if (marks.suppressed > 0) {
    suppression.compensation_serial++;
    COMP_Mark_Off_Trace_Region(chain_tail);
  }
  suppression.records = record;
}
