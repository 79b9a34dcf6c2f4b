// Turns the scheduled nodes of a trace into cycles of machine operations, and notes when each value is where.

#include "codegen/traces/schedule_record.h"

#include <algorithm>
#include <tuple>

#include "codegen/traces/verify.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dump.h"
#include "const/value_text.h"
#include "option/settings.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Room for moving a join target away from the end of the trace.
constexpr int SPARE_CYCLES = 5;
// The cycle after the trace's end, where a join target may begin.
constexpr int JOIN_START_CYCLES = 1;

bool is_instruction(const VN* vn) {
  return vn->is(VN_OPERATION, VN_COPY, VN_CALL, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM);
}

bool is_cancelled(const VN* vn) { return vn->me == ME_NOP; }

// A rewired copy shares the cycle of its operand. The key of each node is worked out once, before the sort; the
// lists keep their capacity from trace to trace. Nodes of equal keys stay in the order of their numbers, which is
// that of the table, so the sort needs no buffer of its own as a stable one would. The same walk finds the nodes
// where values enter and leave, for the check of the locations.
const trace_text_nodes& nodes_in_text_order() {
  using text_key = std::tuple<int, bool, bool, bool>;
  static std::vector<std::pair<text_key, VN*>> keyed;
  static trace_text_nodes nodes;
  keyed.clear();
  nodes.entries.clear();
  nodes.exits.clear();
  for (VN* vn : VN_Store().VN_table) {
    if (vn->is(VN_DEF1) && !is_cancelled(vn)) nodes.entries.push_back(vn);
    if (vn->is(VN_USE1)) nodes.exits.push_back(vn);
    if (!is_instruction(vn) || (vn->dead && !vn->scheduled)) continue;
    require(vn->scheduled, "A value node has not been scheduled.");
    keyed.emplace_back(
        text_key(vn->scheduled_cycle, !vn->is(VN_ENTRY), VN_Has_Property(vn, OPER_PROP_TRANSFER), vn->pseudo_vmad), vn);
  }
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::tie(a.first, a.second->number) < std::tie(b.first, b.second->number);
  });
  nodes.instructions.clear();
  for (const auto& each : keyed) nodes.instructions.push_back(each.second);
  return nodes;
}

// The real operation arrays outlive the trace: the cycles, and the compact mis made from them, point to them.
pool_record& operations_pool = P3MEM_Work_Pool;

// Items that the printers have recorded, so that a node whose printer writes nothing still stands in its cycles.
int recorded_items = 0;

// A printer records the node's items itself. A node without an element stands in its first cycle alone; one whose
// printer writes nothing, as a half that already is in its register, holds the shared nop in each of its cycles.
void add_node(VN* vn) {
  if (is_cancelled(vn)) return SCHED_Add_Item(vn, vn->scheduled_cycle, nop_mop);
  const int before = recorded_items;
  vn->me->printer(vn);
  if (recorded_items == before) SCHED_Add_Item_Range(vn, vn->scheduled_cycle, nop_mop, vn->final_cycle);
}

// What the code above has left running.
void add_wind_down(SCHEDULE_RECORD* record) {
  const int count = std::min(CYCLESEQ_Get_Count(record->wind_down_cycles), record->clock.SCH_trace_end_cycle + 1);
  if (count == 0) return;
  VN* vn = VN_Allocate_Wind_Down();
  vn->final_cycle = count - 1;
  for (int i = 0; i < count; i++) SCHED_Add_Item(vn, i, record->wind_down_cycles->cycles[i]->mops[0]);
}

// Each cycle of the schedule takes its slot's operations; within a cycle only the first item of a statement names the
// statement's mi. A schedule that is to be joined has all its cycles from the start, for the join target's.
void make_cycles(SCHEDULE_RECORD* record) {
  for (int i = 0; i < record->length; i++) {
    const SCHED_SLOT& slot = record->slots[i];
    cycle* each = &record->cycles[i];
    CYCLE_Init(each, slot.count, slot.mops);
    for (int j = 0; j < slot.count; j++) {
      const VN* vn = slot.items[j];
      mi* origin = nullptr;
      if (trace_stat* tstat = vn->trace_stat; tstat && tstat->scratch < i) {
        origin = tstat->mi;
        tstat->scratch = i;
      } else if (vn->is(VN_WIND_DOWN_PS)) {
        origin = record->wind_down_cycles->cycles[i]->mis[0];
      }
      CYCLE_Set_Mi(each, origin, j);
    }
  }
}

// ---- Live sets: v is live in the cycles from its start + 1 (from 0 when it enters the trace) through its end.

constexpr int NOT_COUNTED = -2;

bool reads_at_issue(const VN* reader) {
  return reader->is(VN_OPERATION, VN_CALL, VN_CALL_ARG, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM, VN_ASM_ARG) ||
         (reader->is(VN_COPY) && (reader->trace_stat || !is_cancelled(reader)));
}

// `by_completion` counts from the cycles in which readers complete, else from those in which they issue.
int live_end(const SCHEDULE_RECORD* record, const VN* vn, bool by_completion) {
  const int beyond = record->length + 1;
  if (!by_completion && LOC_Is_Fixed_Scalar_Register(vn->location)) return beyond;
  int end = 0;
  if (TSCG_Trace().TSCG_loop_trace && !VN_Has_Temp_Value(vn) && LOC_Is_Register(vn->location)) {
    end = VN_Register_Free_Cycle(vn);
    if (end == LAST_CYCLE) return beyond;
  }
  for (const VN* reader : vn->reading.reversed()) {
    if (reader->is(VN_USE1)) return beyond;
    if (reads_at_issue(reader)) end = std::max(end, by_completion ? reader->final_cycle : reader->scheduled_cycle);
  }
  for (const VN* branch : vn->off_live_reading.reversed())
    end = std::max(end, branch->register_cycle - (by_completion ? 1 : 0));
  return end;
}

// One array of live sets from a start and an end of each node. A cycle where nothing starts or ends shares the set of
// the one before.
Span<bit_set*> live_sets(const SCHEDULE_RECORD* record, int (*start)(const VN*),
                         int (*end)(const SCHEDULE_RECORD*, const VN*)) {
  const int count = record->length + 2;
  pool_record& pool = P3MEM_Scheduler_Pool;
  bit_set** starts = pool_new_array<bit_set*>(pool, count);
  bit_set** ends = pool_new_array<bit_set*>(pool, count);
  bit_set** live = pool_new_array<bit_set*>(pool, count);
  bit_set* entry = VN_Set_New_Empty();
  auto add = [](bit_set*& set, const VN* vn) {
    if (!set) set = VN_Set_New_Empty();
    VN_Set_Add(set, vn);
  };
  for (const VN* vn : VN_Store().VN_table) {
    if (is_cancelled(vn) || !vn->location) continue;
    const int s = start(vn);
    if (s < -1) continue;
    // A reader past the schedule keeps the value to its end.
    const int e = std::min(end(record, vn), count - 1);
    if (s >= e) continue;
    s == -1 ? VN_Set_Add(entry, vn) : add(starts[s], vn);
    add(ends[e], vn);
  }
  live[0] = entry;
  for (int i = 1; i < count; i++) {
    if (!starts[i - 1] && !ends[i - 1]) {
      live[i] = live[i - 1];
      continue;
    }
    live[i] = VN_Set_Copy(live[i - 1]);
    if (ends[i - 1]) VN_Set_Subtract(live[i], ends[i - 1]);
    if (starts[i - 1]) VN_Set_Unite(live[i], starts[i - 1]);
  }
  return {live, size_t(count)};
}

// The framework keeps the record of each trace as the only one of its routine.
const SCHEDULE_RECORD* routine_record = nullptr;

}  // namespace

int SCHED_Issue_Start(const VN* vn) {
  if (vn->is(VN_DEF1)) return -1;
  if (vn->is(VN_OPERATION, VN_COPY, VN_CALL_ARG, VN_CALL_RV, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM_ARG, VN_ASM_RV))
    return vn->scheduled_cycle;
  return NOT_COUNTED;
}

int SCHED_Final_Start(const VN* vn) {
  if (vn->is(VN_DEF1)) return -1;
  if (vn->is(VN_OPERATION, VN_COPY, VN_CALL_ARG, VN_ENTRY, VN_RETURN, VN_IGOTO, VN_ASM_ARG)) return vn->final_cycle;
  if (vn->is(VN_CALL_RV, VN_ASM_RV)) return vn->preceding_call ? vn->preceding_call->final_cycle : NOT_COUNTED;
  return NOT_COUNTED;
}

int SCHED_Issue_End(const SCHEDULE_RECORD* record, const VN* vn) { return live_end(record, vn, false); }
int SCHED_Final_End(const SCHEDULE_RECORD* record, const VN* vn) { return live_end(record, vn, true); }

void SCHED_Build_Live_Sets(SCHEDULE_RECORD* record) {
  record->final_live_sets = live_sets(record, SCHED_Final_Start, SCHED_Final_End);
  record->issue_live_sets = live_sets(record, SCHED_Issue_Start, SCHED_Issue_End);
}

SCHED_SLOT* SCHED_slots = nullptr;
int SCHED_slot_count = 0;

// The setting is a first room only, which the slots outgrow as they fill: one below 0 gives none, and one past what a
// cycle can issue would take memory for nothing.
static int initial_slot_room() {
  constexpr int MOST_INITIAL_ROOM = 256;
  return std::clamp(int(P3OPT_initial_instr_size), 0, MOST_INITIAL_ROOM);
}

SCHED_SLOT* SCHED_New_Slots(int n) {
  if (n <= 0) return nullptr;
  SCHED_SLOT* slots = pool_new_array<SCHED_SLOT>(P3MEM_Scheduler_Pool, n);
  for (int i = 0; i < n; i++) {
    slots[i].capacity = initial_slot_room();
    slots[i].items = pool_new_array<VN*>(P3MEM_Scheduler_Pool, slots[i].capacity);
  }
  return slots;
}

void SCHED_Slot_Add(SCHED_SLOT* slot, VN* vn, MOP* mop) {
  const int k = slot->count++;
  // A slot that SCHED_New_Slots did not make starts with no room.
  auto grow_items = [&] {
    if (k < slot->capacity) return false;
    const int larger = slot->capacity ? 2 * slot->capacity : std::max(1, initial_slot_room());
    slot->items = pool_grow_array(P3MEM_Scheduler_Pool, slot->items, slot->capacity, larger);
    slot->capacity = larger;
    return true;
  };
  // The shared array has room for so many items only; past that the slot takes an array of its own.
  if ((!slot->mops || slot->has_nop_marker()) && mop == nop_mop && k < MOP_NOP_ARRAY_SIZE) {
    slot->mops = MOP_NOP_ARRAY;
    grow_items();
  } else if (!slot->mops || slot->has_nop_marker()) {
    grow_items();
    slot->mops = pool_new_array<MOP*>(operations_pool, slot->capacity);
    std::fill_n(slot->mops, k, nop_mop);
    slot->mops[k] = mop;
  } else {
    const int old_capacity = slot->capacity;
    if (grow_items()) slot->mops = pool_grow_array(operations_pool, slot->mops, old_capacity, slot->capacity);
    slot->mops[k] = mop;
  }
  slot->items[k] = vn;
}

bool SCHED_Slot_Holds(const VN* vn, int cycle) {
  if (cycle < 0 || cycle >= SCHED_slot_count) return false;
  const SCHED_SLOT& slot = SCHED_slots[cycle];
  for (int i = slot.count - 1; i >= 0; i--)
    if (slot.items[i] == vn) return true;
  return false;
}

void SCHED_Check_Vn_Cycles(const VN* vn) {
  const int first = vn->scheduled_cycle, last = vn->final_cycle;
  if (SCHED_Slot_Holds(vn, first - 1)) VN_Print_Json(vn);
  if (SCHED_Slot_Holds(vn, last + 1)) VN_Print_Json(vn);
  for (int cycle = first; cycle <= last; cycle++)
    if (!SCHED_Slot_Holds(vn, cycle)) VN_Print_Json(vn);
}

void SCHED_Collect_Records(std::vector<const SCHEDULE_RECORD*>& records) {
  records.clear();
  if (routine_record) records.push_back(routine_record);
}

void SCHED_Keep_Routine_Record(const SCHEDULE_RECORD* record) { routine_record = record; }

SCHEDULE_RECORD* build_schedule_record(const sch_cycle_state& clock, cycle_sequence* wind_down_cycles,
                                       wind_list_state* entry_wind, cycle_sequence* join_cycles,
                                       wind_list_state* join_wind) {
  pool_record& pool = P3MEM_Scheduler_Pool;
  const size_t count = clock.SCH_trace_end_cycle + CYCLESEQ_Get_Count(join_cycles) +
                       (join_cycles ? JOIN_START_CYCLES : 0) + SPARE_CYCLES;
  auto* record = pool_new<SCHEDULE_RECORD>(pool);
  record->clock = clock;
  SCHED_slots = SCHED_New_Slots(count);
  SCHED_slot_count = count;
  record->cycles = {pool_new_array<cycle>(pool, count), count};
  record->slots = {SCHED_slots, count};
  record->wind_down_cycles = wind_down_cycles;
  record->entry_wind = entry_wind;
  record->join_cycles = join_cycles;
  record->join_wind = join_wind;
  record->complete = !join_wind;
  record->length = join_wind ? count : clock.SCH_trace_end_cycle + 1;
  if (!join_wind) record->join_cycle = record->length;

  add_wind_down(record);
  const trace_text_nodes& nodes = nodes_in_text_order();
  SCHED_Verify_Locations(nodes);
  for (VN* vn : nodes.instructions) {
    add_node(vn);
    SCHED_Check_Vn_Cycles(vn);
  }
  make_cycles(record);
  SCHED_Build_Live_Sets(record);
  return record;
}

void SCHED_Release_Cycles(SCHEDULE_RECORD* record) {
  for (int i = 0; i < int(record->cycles.size()); i++) {
    SCHED_SLOT& slot = record->slots[i];
    if (slot.mops && !slot.has_nop_marker()) pool_delete(operations_pool, slot.mops, slot.capacity);
    slot.mops = nullptr;
    record->cycles[i].mops = {};
    CYCLE_Release(&record->cycles[i]);
  }
}

void SCHED_Add_Item(VN* vn, int cycle, MOP* mop) {
  require(cycle >= 0 && cycle < SCHED_slot_count, "An operation lies outside the schedule.");
  recorded_items++;
  SCHED_Slot_Add(&SCHED_slots[cycle], vn, mop);
}

void SCHED_Add_Item_Range(VN* vn, int first_cycle, MOP* mop, int last_cycle) {
  SCHED_Add_Item(vn, first_cycle, mop);
  for (int cycle = first_cycle + 1; cycle <= last_cycle; cycle++) SCHED_Add_Item(vn, cycle, nop_mop);
}

void SCHED_Cycle_Append(SCHEDULE_RECORD* record, int cycle, VN* vn, MOP* mop, mi* origin) {
  require(cycle >= 0 && cycle < record->cycles.size(), "An operation lies outside the schedule.");
  SCHED_SLOT& slot = record->slots[cycle];
  SCHED_Slot_Add(&slot, vn, mop);
  ::cycle& each = record->cycles[cycle];
  each.mops = {slot.mops, slot.count, slot.count};
  each.mis.push_back(origin, operations_pool);
}

bool SCHED_Cycle_Is_Empty(const SCHEDULE_RECORD* record, int cycle) {
  const auto& mops = record->cycles[cycle].mops;
  return std::all_of(mops.begin(), mops.end(), [](const MOP* mop) { return mop == nop_mop; });
}

bool SCHED_Cycle_Has_Return(const SCHEDULE_RECORD* record, int cycle) {
  const Span<VN*> items = record->slots[cycle].nodes();
  return std::any_of(items.begin(), items.end(), [](const VN* vn) {
    return !is_cancelled(vn) && vn->trace_stat && vn->trace_stat->stat->oper->has(OPER_PROP_RETURN);
  });
}

bool SCHED_Cycle_Has_Transfer(const SCHEDULE_RECORD* record, int cycle) {
  const Span<VN*> items = record->slots[cycle].nodes();
  return std::any_of(items.begin(), items.end(), [](const VN* vn) {
    return !is_cancelled(vn) && vn->trace_stat &&
           (VN_Has_Property(vn, OPER_PROP_TRANSFER) || vn->opcode == OC_EASM || vn->opcode == OC_ASM);
  });
}

// Empty cycles fall from the end down to the last issue or the limit, whichever is later; a return, a transfer or a
// cycle where the trace may not be left stops them.
int SCHED_Last_Nonempty_Cycle(const SCHEDULE_RECORD* record, int limit) {
  const int least = std::max(record->clock.SCH_last_issue_cycle, limit), end = record->clock.SCH_trace_end_cycle;
  const int target_cycles = CYCLESEQ_Get_Count(record->join_cycles);
  if (end < 0) return 0;
  if (SCHED_Cycle_Has_Return(record, end)) return end + 1;
  int c = end;
  while (c >= least && SCHED_Cycle_Is_Empty(record, c) && !SCHED_Cycle_Has_Transfer(record, c) &&
         SCHED_Exit_Fits(record, c))
    c--;
  return c == -1 || (c == end && target_cycles == 0) || SCHED_Exit_Fits(record, c) ? c + 1 : c + 2;
}

std::string SCHED_Dump(const SCHEDULE_RECORD* record) {
  std::string text = "Schedule:\n";
  for (int i = 0; i < record->length; i++)
    append_format(text, "%3d:\n%s\n", i, CYCLE_Format(&record->cycles[i]).c_str());
  return text;
}

std::string SCHED_Dump_Nonempty(const SCHEDULE_RECORD* record) {
  std::string text;
  for (int i = 0; i < record->length; i++) text += CYCLE_Format_Compact(&record->cycles[i]);
  return text;
}

void SCHED_Dump_To_Trace(const SCHEDULE_RECORD* record) {
  fputs(SCHED_Dump(record).c_str(), info_output_file);
  fflush(info_output_file);
}

void SCHED_Live_Set_Dump(const SCHEDULE_RECORD* record, Span<bit_set*> sets) {
  for (int cycle = 0; cycle <= record->length + 1; cycle++) {
    // An empty set is a set: only an absent one reads NULL.
    const bool present = cycle < int(sets.size()) && sets[cycle];
    std::string values = present ? "" : "NULL";
    if (present)
      for (int number : *sets[cycle]) values += (values.empty() ? "" : ", ") + VALUE_Text(VN_Table_Entry(number)->value);
    fprintf(info_output_file, "Cycle %d: %s\n", cycle, values.c_str());
  }
  fputs("\n\n", info_output_file);
}
