// Leaves a rejoin copy out when every way to the join has left this very trace after the operation was issued, and has
// changed nothing that it depends on. Its result is then carried along from those exits.

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "codegen/traces/compensation.h"
#include "codegen/stat_queries.h"
#include "disamb/disamb.h"
#include "symtab/rdecl.h"

namespace {

bool contains(const mi_vector& list, const mi* m) { return std::find(list.begin(), list.end(), m) != list.end(); }

bool has_unknown_effects(const mi* m) {
  const OPER* op = m->stat->oper;
  if (m->is_call) return !OPER_Get_Callee(op) || !OPER_Get_Callee(op)->nse;
  return op->is(OP_ASM, OP_EASM, OP_QLOOP_ENTRANCE, OP_QLOOP_EXIT);
}

// False if some way does not come from an exit above the join.
bool find_off_trace_region(comp_record& record, const mi* dummy, int join_position,
                           const std::vector<trace_exit>& exits) {
  std::set<const mi*> seen;
  for (mi_vector work = EDGELIST_Mis(dummy->preds); !work.empty();) {
    mi* m = work.back();
    work.pop_back();
    if (!seen.insert(m).second) continue;
    if (MI_Is_Partial(m)) {
      auto is_it = [&](const trace_exit& exit) { return exit.reach == m && exit.position < join_position; };
      if (std::none_of(exits.begin(), exits.end(), is_it)) return false;
      record.exits.push_back(m);
      continue;
    }
    if (MI_Is_Compact(m) ? !m->dummy : has_unknown_effects(m)) return false;
    if (!m->dummy) record.region.push_back(m);
    work.insert(work.end(), m->preds.begin(), m->preds.end());
  }
  return true;
}

// What runs on the entering path.
class path_effects {
 public:
  void COMP_Note_Copied_Mi(const mi* m) {
    blocked_ |= has_unknown_effects(m);
    for (const VALUE* value : m->stat->oper->defs()) written_.insert(value);
    if (OPER_Is_Store(m->stat->oper)) stores_.push_back(m->stat);
  }

  bool COMP_Has_Conflict(const mi* m) const {
    for (const VALUE* value : m->stat->oper->values())
      if (written_.count(value)) return true;
    auto may_alias = [&](const STAT* store) { return DIS_Stat_LocCon_Ref_Ref(store, m->stat) != DIS_NO_CONFLICT; };
    return blocked_ || (OPER_Is_Load(m->stat->oper) && std::any_of(stores_.begin(), stores_.end(), may_alias));
  }

 private:
  bool blocked_ = false;
  std::set<const VALUE*> written_;
  std::vector<const STAT*> stores_;
};

VALUE* result_of(const mi* m) { return m->stat->oper->value_in(SLOT_dest); }

// ---- The mi that the path to a join has surely run

// The best candidate of each cycle of the trace in hand, found once.
std::vector<std::optional<const mi*>> candidates_of_cycles;

// The one that runs more often, or as often and earlier in the trace. Nothing beats what runs never and stands past
// the trace's end.
bool is_better(const mi* m, const mi* best, int trace_length) {
  const float best_expect = best ? best->expect : 0;
  const int best_position = best ? best->trace_position : trace_length;
  return m->expect > best_expect || (m->expect == best_expect && m->trace_position < best_position);
}

// An mi that starts in the cycle, and of which the trace has made no copy that might run in its place.
const mi* candidate_of_cycle(const comp_schedule& trace, int cycle) {
  std::optional<const mi*>& known = candidates_of_cycles[cycle];
  if (known) return *known;
  const mi* best = nullptr;
  for (const mi* m : trace.schedule->cycles[cycle].mis)
    if (m && MI_Is_Uncompact(m) && m->first_cycle == cycle && !MI_Is_Copy(m) && !m->compensated &&
        is_better(m, best, trace.trace_order.size()))
      best = m;
  return *(known = best);
}

bool has_single_predecessor(const mi* m) { return !m->preds.empty() && m->preds.rest().empty(); }

// A boundary names one value for each temp, so a temp that the trace defines twice cannot be carried; and only an
// operation issued before every exit that the path comes from has run on it.
bool can_carry(const mi* m, const comp_record& record, const std::map<const VALUE*, int>& definitions) {
  if (m->is_call || !result_of(m) || OPER_Is_Volatile(m->stat->oper) || definitions.at(result_of(m)) > 1) return false;
  return std::all_of(record.exits.begin(), record.exits.end(),
                     [&](const mi* exit) { return m->first_cycle <= exit->reach_cycle; });
}

// A branch that was run on the way decides nothing for the path: it is copied. Otherwise something issued with or
// after the operation, before the join, must stand above the join target in the routine.
bool COMP_Can_Suppress(const mi* m, const mi* target, int join_cycle, const comp_schedule& trace,
                       const path_effects& effects) {
  if (m->stat->oper->has(OPER_PROP_CBRANCH)) return false;
  const mi* dominating = COMP_Find_Dominating_Candidate(trace, m->first_cycle, join_cycle);
  return dominating && STAT_Strictly_Dominates(dominating->stat, target->stat) && !effects.COMP_Has_Conflict(m);
}

bool carry_from_exits(const mi* definer, const comp_record& record) {
  return std::all_of(record.exits.begin(), record.exits.end(), [&](const mi* exit) {
    return SCHED_Note_Value_Locations(exit->reach, definer->trace_stat, result_of(definer));
  });
}

// A path that has entered the trace between the operation and one of the exits must have brought the result too.
bool carry_result(const mi* definer, const comp_record& record, const std::vector<comp_record>& earlier) {
  for (const comp_record& above : earlier) {
    const int entry = above.reach->reach_cycle;
    auto lies_below = [&](const mi* exit) { return exit->reach_cycle >= entry; };
    if (entry <= definer->first_cycle || std::none_of(record.exits.begin(), record.exits.end(), lies_below)) continue;
    if (contains(above.suppressed, definer) && !carry_from_exits(definer, above)) return false;
    if (!SCHED_Note_Value_Locations_Before(above.reach->reach, definer->trace_stat, result_of(definer))) return false;
  }
  return carry_from_exits(definer, record);
}

}  // namespace

void COMP_Candidates_Init(int length) { candidates_of_cycles.assign(length, std::nullopt); }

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

comp_record COMP_Suppress_Copies(mi_vector& copies, const mi* dummy, mi* reach, const mi* target, int join_cycle,
                                 const comp_schedule& trace, const std::vector<trace_exit>& exits,
                                 const std::vector<comp_record>& earlier) {
  const int join_position = target->trace_position;
  const mi_vector& order = trace.trace_order;
  comp_record record;
  record.reach = reach;
  // A copied branch leads to code that needs values of its own.
  if (std::any_of(copies.begin(), copies.end(), MI_Is_Split)) return record;
  if (copies.empty() || !find_off_trace_region(record, dummy, join_position, exits)) return record;

  std::map<const VALUE*, int> definitions;
  for (const mi* m : order)
    if (MI_Is_Uncompact(m))
      for (const VALUE* value : m->stat->oper->defs()) definitions[value]++;

  path_effects effects;
  for (const mi* m : record.region) effects.COMP_Note_Copied_Mi(m);
  mi_vector candidates;
  for (mi* m : copies) {
    if (can_carry(m, record, definitions) && COMP_Can_Suppress(m, target, join_cycle, trace, effects))
      candidates.push_back(m);
    else
      effects.COMP_Note_Copied_Mi(m);
  }

  // From the join upwards: a result that is needed and cannot be carried is computed again, and so needs its operands.
  std::set<const VALUE*> needed;
  for (const def_use_entry& entry : reach->reach->def_use->entries) needed.insert(entry.value);
  for (int i = copies.size() - 1; i >= 0; i--) {
    mi* m = copies[i];
    if (contains(candidates, m) && (!needed.count(result_of(m)) || carry_result(m, record, earlier))) {
      record.suppressed.push_back(m);
      copies.erase(copies.begin() + i);
    } else {
      for (const VALUE* value : m->stat->oper->uses()) needed.insert(value);
    }
  }
  if (!record.suppressed.empty())
    for (mi* m : record.region) m->stale_live_info = true;
  return record;
}
