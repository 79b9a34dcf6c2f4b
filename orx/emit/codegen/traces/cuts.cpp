// Describes a schedule to the code that enters it or leaves it in the middle.
//
// Code that enters at a cycle must itself start the operations that are running then: it ends in a copy of their
// cycles, the wind-up. Code that leaves gets the wind-down, which only tells it what is still busy. Each side also
// carries the machine state that those operations occupy: memory banks, registers and resources.

#include <algorithm>

#include "codegen/asmwriter/texts.h"
#include "codegen/machine/me_services.h"
#include "codegen/machine/resources.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "const/const.h"
#include "option/settings.h"
#include "symtab/linkage.h"
#include "util/fatal.h"

namespace {

// The items that describe the schedule at a cut: neither the code above the trace nor cancelled nodes.
bool counts_at_cut(const VN* vn) { return !vn->is(VN_WIND_DOWN_PS) && vn->me != ME_NOP; }

bool is_memory_reference(const VN* vn) { return vn->me && VN_Is_Memory_Reference(vn); }

bool has_value(const VN* vn) { return vn->value != nullptr; }

// A search that visits a node once per call.
int new_search_mark() { return ++VN_Store().VN_search_generation; }
bool mark(VN* vn, int generation) { return std::exchange(vn->search_mark, generation) != generation; }

int last_slot(const SCHEDULE_RECORD* record) { return record->clock.SCH_trace_end_cycle; }

Span<VN*> slot(const SCHEDULE_RECORD* record, int cycle) { return record->slots[cycle].nodes(); }

void push_register(loc_list& list, int cycle, LOC location, bool written = false) {
  location = LOC_Resolve(location);
  if (LOC_Is_Register(location)) LOCLIST_Push(list, LOCLIST_New_Entry(cycle, location, written));
}

bool has_place(const def_use_list* list, const VALUE* value, LOC location) {
  return std::any_of(list->entries.begin(), list->entries.end(),
                     [&](const def_use_entry& entry) { return entry.value == value && entry.loc == location; });
}

// In the order of the node numbers.
def_use_list* with_live_values(def_use_list* list, const bit_set* live) {
  for (int number : *live) {
    const VN* vn = VN_Table_Entry(number);
    DEFUSE_Add(list, vn->value, LOC_Resolve(vn->location));
  }
  return list;
}

// ---- Resources, booked as the scheduler booked them, with the node's first cycle in row d

void add_port(const ME* holder, const me_port* port, int bits, int row) {
  if (!holder || !port) return;
  RES_Seq_Add(ME_Find_Port_Resource(holder, port, bits), row);
  if (ME_Is_Constant_Generator(holder)) RES_Seq_Add(ME_Get_Resource_Record(holder), row);
}

const me_port* port_of(const ME* me, int i) { return me && i < me->ports.size() ? me->ports[i] : nullptr; }

const me_port* first_bank_port(LOC location) {
  const ME* bank = LOC_Bank(LOC_Resolve(location));
  return bank ? port_of(bank, 0) : nullptr;
}

void add_operation_rows(const VN* p, int d) {
  const ME* unit = p->me;
  RES_Seq_Add(ME_Get_Resource_Record(unit), d);
  for (int i = 0; i < p->operands.size() && port_of(unit, i); i++)
    add_port(VN_Get_Holding_Me(p->operands[i]), port_of(unit, i), VN_Value_Bits(p->operands[i]), d);
  if (!has_value(p)) return;
  if (VN_Is_Real_Operation(p)) d += p->aux_cycle - p->scheduled_cycle;
  if (const me_port* port = first_bank_port(p->location))
    RES_Seq_Add(ME_Find_Port_Resource(unit, port, VN_Value_Bits(p)), d);
}

void add_copy_rows(const VN* p, int d) {
  const ME* unit = p->me;
  if (VN_Is_Memory_Copy(p)) {
    const ME* bank = LOC_Bank(LOC_Resolve(p->operands[0]->location));
    const ME* address = VN_Spill_Address_Me(unit, p);
    RES_Seq_Add(ME_Get_Resource_Record(unit), d);
    if (bank && port_of(unit, 0)) RES_Seq_Add(ME_Find_Port_Resource(bank, port_of(unit, 0), VN_Value_Bits(p)), d);
    if (address) {
      RES_Seq_Add(ME_Get_Resource_Record(address), d);
      if (port_of(unit, 1)) RES_Seq_Add(ME_Find_Port_Resource(address, port_of(unit, 1), address->width), d);
    }
  } else if (VN_Is_Copy_From_Memory(p)) {
    const ME* address = VN_Restore_Address_Me(p, unit);
    RES_Seq_Add(ME_Get_Resource_Record(unit), d);
    if (address) {
      RES_Seq_Add(ME_Get_Resource_Record(address), d);
      if (port_of(unit, 0)) RES_Seq_Add(ME_Find_Port_Resource(address, port_of(unit, 0), address->width), d);
    }
    if (VN_Is_Real_Operation(p)) d += p->aux_cycle - p->scheduled_cycle;
    if (const me_port* port = first_bank_port(p->location))
      RES_Seq_Add(ME_Find_Port_Resource(unit, port, VN_Value_Bits(p)), d);
  } else {
    add_port(VN_Get_Holding_Me(p->operands[0]), first_bank_port(p->location), p->pseudo_vmad ? 0 : VN_Value_Bits(p), d);
  }
}

// ---- The wind-up

int SCHED_Wind_Up_Start(const SCHEDULE_RECORD* record, int a) {
  int s = a;
  for (const VN* vn : slot(record, a))
    if (counts_at_cut(vn)) s = std::min(s, vn->scheduled_cycle);
  return s;
}

// How many cycles from s the entering code takes into account: to the cut, then a few more, never past a transfer
// and never past the join target's own wind-up.
int wind_up_count(const SCHEDULE_RECORD* record, int a, int s) {
  const int j = P3OPT_additional_partial_schedule_join_length;
  const int reach = record->join_wind ? record->length : record->clock.SCH_last_issue_cycle;
  int n = std::min(j, reach - a);
  if (n <= 0) return a - s;
  for (int i = a; i < a + n; i++)
    if (SCHED_Cycle_Has_Transfer(record, i)) return (a - s) + (i - a);
  if (record->join_wind && j + a >= record->join_cycle)
    n = std::min(j, record->join_wind->count + record->join_cycle - a);
  return (a - s) + n;
}

MEMBANK_TABLE* SCHED_Wind_Up_Banks(const SCHEDULE_RECORD* record, int a, int s, int e) {
  MEMBANK_TABLE* table = MEMBANK_New_Table(e - s + 2);
  for (const VN* vn : slot(record, a))
    if (counts_at_cut(vn) && is_memory_reference(vn)) MEMBANK_Add_Scheduled_Access(table, vn, s);
  for (int i = a + 1; i <= std::min(e + 1, last_slot(record)); i++)
    for (const VN* vn : slot(record, i))
      if (counts_at_cut(vn) && vn->scheduled_cycle == i && s <= i && i <= e && is_memory_reference(vn))
        MEMBANK_Add_Scheduled_Access(table, vn, s);
  if (const wind_list_state* join = record->join_wind; join && join->bank_disamb && record->join_cycle >= 0)
    for (int j = std::max(s, record->join_cycle); j <= e + 1; j++)
      MEMBANK_Copy_Row(table, j - s, join->bank_disamb, j - record->join_cycle);
  return table;
}

loc_list SCHED_Wind_Up_Registers(const SCHEDULE_RECORD* record, int a, int s, int e) {
  loc_list list;
  if (s == e) return list;
  const int generation = new_search_mark();
  for (int i = a; i <= std::min(e, last_slot(record)); i++) {
    for (VN* p : slot(record, i)) {
      if (!counts_at_cut(p) || p->scheduled_cycle >= e || !mark(p, generation)) continue;
      int c = p->scheduled_cycle - s;
      if (p->is(VN_OPERATION) && p->me) c -= ME_Get_Issue_Latency(p->me);
      if (p->is(VN_COPY) && p->dest_me) c -= ME_Get_Issue_Latency(p->dest_me);
      for (const VN* operand : p->operands)
        if (operand->final_cycle < e) push_register(list, c, operand->location);
      // A spill slot is found through the stack pointer, unless spills have static storage.
      if (GLOB_spill_alloc != ALLOC_ESTATIC && (VN_Is_Memory_Copy(p) || VN_Is_Copy_From_Memory(p)))
        push_register(list, c, LOC_sp);
      if (has_value(p) && !VN_Is_Memory_Copy(p)) push_register(list, c, p->location, /*written=*/true);
    }
  }
  if (const wind_list_state* join = record->join_wind; join && record->join_cycle < e)
    for (const auto& [c, location, written] : join->registers)
      if (c + record->join_cycle < e) push_register(list, c + record->join_cycle - s, location, written);
  return list;
}

resource_request* SCHED_Wind_Up_Resources(const SCHEDULE_RECORD* record, int a, int s, int e) {
  if (s == e) return nullptr;
  RES_Seq_Begin(e - s);
  const int generation = new_search_mark();
  for (int i = a; i <= std::min(e, last_slot(record)); i++) {
    for (VN* p : slot(record, i)) {
      if (!counts_at_cut(p) || p->scheduled_cycle >= e || !mark(p, generation)) continue;
      const int d = p->scheduled_cycle - s;
      if (p->is(VN_OPERATION, VN_CALL, VN_IGOTO) && p->me) add_operation_rows(p, d);
      if (p->is(VN_COPY) && p->me) add_copy_rows(p, d);
    }
  }
  if (const wind_list_state* join = record->join_wind; join && join->resources && record->join_cycle < e)
    RES_Seq_Add(join->resources, record->join_cycle - s);
  return RES_Seq_End();
}

wind_list_state* SCHED_Wind_Up_State(const SCHEDULE_RECORD* record, int a) {
  const int s = SCHED_Wind_Up_Start(record, a);
  const int d = wind_up_count(record, a, s);
  const int e = d + s;
  return WIND_New_Counted(SCHED_Wind_Up_Banks(record, a, s, e), SCHED_Wind_Up_Registers(record, a, s, e),
                          SCHED_Wind_Up_Resources(record, a, s, e), d);
}

// The vector length that the code from that cycle on takes to be in force; null if it loads its own first.
VALUE* inherited_vector_length(const SCHEDULE_RECORD* record, int from) {
  for (int cycle = from; cycle <= last_slot(record); cycle++) {
    for (const VN* vn : slot(record, cycle)) {
      if (!vn->me || vn->me == ME_NOP || vn->scheduled_cycle != cycle) continue;
      const VN* length = VN_Operand_In(vn, SLOT_vector_length);
      if (!length && !(vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn))) continue;
      if (vn->need_lvl) return nullptr;
      if (!length && !vn->need_maxvl) length = vn->vl_containing_vn;
      return length ? length->value : CONST_Int(DTYPE_SI32, GLOB_max_vector_length);
    }
  }
  return nullptr;
}

MOP* new_length_load(const VALUE* length, const def_use_list* places) {
  LOC place;
  for (const auto& [value, location] : places->entries)
    if (value == length && VALUE_Is_Temp(length) && !LOC_Is_Register(place)) place = location;
  require(place || !VALUE_Is_Temp(length), "The vector length is not available where a trace is entered.");
  return MOP_New(MOP_COPY, OC(LVL), nullptr, ASM_Lvl_Line(length, place));
}

// Each operation still running at the cut, from its first cycle on, in the order of the text. The cycles name no mi:
// they are run by code of other traces, whose compensation would take an mi of this one for its own.
cycle_sequence* SCHED_Wind_Up_Cycles(const SCHEDULE_RECORD* record, int a, MOP* length_load) {
  std::vector<std::vector<int>> positions(a);
  int lowest = a;
  const VN* previous = nullptr;
  for (const VN* q : slot(record, a)) {
    if (!counts_at_cut(q) || std::exchange(previous, q) == q) continue;
    for (int j = a - 1; j >= 0; j--) {
      const Span<VN*> items = slot(record, j);
      bool found = false;
      // A node issued in that cycle stands there once for each of its operations.
      for (int k = 0; k < items.size(); k++)
        if (items[k] == q) positions[j].push_back(k), found = true;
      if (!found) break;
      lowest = std::min(lowest, j);
    }
  }
  cycle_sequence* sequence = CYCLESEQ_New(std::max(a - lowest, length_load ? 1 : 0));
  if (length_load) CYCLE_Append(sequence->cycles[0], length_load, nullptr);
  for (int m = 0; m < a - lowest; m++) {
    std::vector<int>& kept = positions[lowest + m];
    std::sort(kept.begin(), kept.end());
    for (int k : kept) CYCLE_Append(sequence->cycles[m], record->cycles[lowest + m].mops[k], nullptr);
  }
  return sequence;
}

def_use_list* SCHED_Wind_Up_Use_List(const SCHEDULE_RECORD* record, int a) {
  return with_live_values(DEFUSE_New_Use(0, TSCG_Trace().TSCG_trace_number, a), record->final_live_sets[a]);
}

// ---- The wind-down; its cycles count from the one after the cut

bool is_empty_cut(const SCHEDULE_RECORD* record, int a) { return a == record->length || slot(record, a).empty(); }

MEMBANK_TABLE* SCHED_Wind_Down_Banks(const SCHEDULE_RECORD* record, int a) {
  const int first = a - 1;
  MEMBANK_TABLE* table = MEMBANK_New_Table(2);
  for (int c = first; c <= a; c++)
    if (c < 0 && record->entry_wind)
      MEMBANK_Copy_Row(table, c - first, record->entry_wind->bank_disamb, c + membank_window);
  for (int i = std::max(first, 0); i <= std::min(a, record->length - 1); i++)
    for (const VN* vn : slot(record, i))
      if (vn->scheduled_cycle == i && vn->scheduled_cycle > first && is_memory_reference(vn) && vn->me != ME_NOP)
        MEMBANK_Add_Scheduled_Access(table, vn, first);
  if (const wind_list_state* join = record->join_wind; join && join->bank_disamb && record->join_cycle >= 0)
    for (int c = std::max(first, record->join_cycle); c <= std::min(a, record->length); c++)
      MEMBANK_Copy_Row(table, c - first, join->bank_disamb, c - record->join_cycle);
  return table;
}

// The entries of the code above the trace that reach past the cut, counted from the cycle after it.
loc_list carried_past(const loc_list& earlier, int a) {
  loc_list list;
  for (const auto& [c, location, written] : earlier)
    if (c > a) push_register(list, c - (a + 1), location, written);
  return list;
}

loc_list SCHED_Wind_Down_Registers(const SCHEDULE_RECORD* record, int a) {
  loc_list list = record->entry_wind ? carried_past(record->entry_wind->registers, a) : loc_list();
  for (const VN* vn : slot(record, a))
    if (has_value(vn) && !VN_Is_Memory_Copy(vn) && vn->register_cycle - (a + 1) > 0)
      push_register(list, vn->register_cycle - (a + 1), vn->location, /*written=*/true);
  return list;
}

loc_list SCHED_Wind_Down_Free_Registers(const SCHEDULE_RECORD* record, int a) {
  loc_list list = record->entry_wind ? carried_past(record->entry_wind->free_registers, a) : loc_list();
  auto push_if_positive = [&](int c, LOC location) {
    if (c > 0) push_register(list, c, location);
  };
  for (const VN* p : slot(record, a)) {
    if (p->me == ME_NOP) continue;
    if (VN_Is_Store(p) && LOC_Is_Register(LOC_Resolve(p->operands[0]->location)))
      push_if_positive(p->final_cycle - a, p->operands[0]->location);
    else if (VN_Is_Memory_Copy(p))
      push_if_positive(p->final_cycle - a, p->operands[0]->location);
    else if (has_value(p))
      push_if_positive(p->final_cycle - (a + 1), p->location);
  }
  return list;
}

resource_request* SCHED_Wind_Down_Resources(const SCHEDULE_RECORD* record, int a) {
  int b = a;
  for (const VN* p : slot(record, a))
    if (p->me != ME_NOP) b = std::max(b, p->final_cycle);
  const int odd_end = b | 1;
  if (odd_end < a + 1) return nullptr;
  RES_Seq_Begin(odd_end - a);
  const int generation = new_search_mark();
  for (VN* p : slot(record, a)) {
    if (p->me == ME_NOP || p->final_cycle < a + 1 || !mark(p, generation)) continue;
    const int row = p->scheduled_cycle - (a + 1);
    if (p->is(VN_OPERATION, VN_CALL, VN_IGOTO, VN_ASM) && p->me) add_operation_rows(p, row);
    if (p->is(VN_COPY) && p->me) add_copy_rows(p, row);
    if (p->is(VN_WIND_DOWN_PS) && record->entry_wind) RES_Seq_Add(record->entry_wind->resources, row);
  }
  return RES_Seq_End();
}

wind_list_state* SCHED_Wind_Down_State(const SCHEDULE_RECORD* record, int a) {
  if (is_empty_cut(record, a)) return WIND_New(nullptr, {}, {}, nullptr);
  return WIND_New(SCHED_Wind_Down_Banks(record, a), SCHED_Wind_Down_Registers(record, a),
                  SCHED_Wind_Down_Free_Registers(record, a), SCHED_Wind_Down_Resources(record, a));
}

// The cycles after the cut in which operations issued up to it still run: one empty operation each, a hard one where
// a running operation holds its cycle so.
cycle_sequence* SCHED_Wind_Down_Cycles(const SCHEDULE_RECORD* record, int a) {
  if (is_empty_cut(record, a)) return CYCLESEQ_New(0);
  int e = a;
  bool hard = false;
  for (const VN* r : slot(record, a)) {
    if (r->is(VN_WIND_UP_PS) || r->me == ME_NOP || r->final_cycle <= a) continue;
    for (int i = a + 1; i <= r->final_cycle && i < record->slots.size(); i++) {
      const Span<VN*> items = slot(record, i);
      for (int k = 0; k < items.size(); k++)
        if (items[k] == r && record->cycles[i].mops[k] == hard_nop_mop) hard = true;
    }
    e = std::max(e, r->final_cycle);
  }
  cycle_sequence* sequence = CYCLESEQ_New(e - a);
  for (cycle* each : sequence->cycles) CYCLE_Append(each, hard ? hard_nop_mop : nop_mop, nullptr);
  return sequence;
}

def_use_list* SCHED_Wind_Down_Def_List(const SCHEDULE_RECORD* record, int a, int x) {
  return with_live_values(DEFUSE_New_Def(0, TSCG_Trace().TSCG_trace_number, a, x), record->issue_live_sets[a + 1]);
}

// ---- Values that outlive their last reader

// A node counts only if it was issued before `issued_before`: a node issued after the cut has not run on the path
// that leaves there.
bool note_locations(def_use_list* list, const trace_stat* definer, const VALUE* value, int issued_before, int cycle) {
  const VN* start = definer->cg_ptr;
  if (start->is(VN_CALL, VN_ASM))
    for (const VN* result : definer->cg_ptr->reading)
      if (result->value == value) start = result;

  bool found = false;
  for (std::vector<const VN*> work = {start}; !work.empty();) {
    const VN* vn = work.back();
    work.pop_back();
    if (!vn->scheduled || vn->me == ME_NOP || vn->scheduled_cycle >= issued_before) continue;
    const bool counts = list->kind == DEF_LIST ? LOC_Is_Register(vn->location) : bool(vn->location);
    if (counts && VN_Register_Free_Cycle(vn) >= cycle) {
      if (!has_place(list, vn->value, vn->location)) DEFUSE_Add(list, vn->value, vn->location);
      found = true;
    }
    std::copy_if(vn->reading.begin(), vn->reading.end(), std::back_inserter(work), VN_Is_Added_Copy);
  }
  return found;
}

}  // namespace

// A path may enter at the start and just after the end. Within a trace that joins other code it may enter where the
// entering code can take over what is still running: not a copy of a vector temp, which the entering code cannot
// repeat, nor a reduction or a transfer of control.
bool SCHED_Cycle_Can_Merge(const SCHEDULE_RECORD* record, int cycle) {
  if (cycle == 0 || cycle == record->clock.SCH_trace_end_cycle + 1) return true;
  if (!TSCG_Trace().dag_trace_joined) return false;
  for (const VN* vn : record->slots[cycle].nodes()) {
    if (vn->is(VN_WIND_DOWN_PS) || vn->scheduled_cycle >= cycle) continue;
    if (vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn) && !vn->pseudo_vmad) return false;
    if (vn->trace_stat && (VN_Has_Property(vn, OPER_PROP_VECTOR_REDUCTION) || VN_Has_Property(vn, OPER_PROP_TRANSFER)))
      return false;
  }
  return true;
}

VALUE* SCHED_Wind_Up_Vector_Length(const SCHEDULE_RECORD* record, int a) {
  return inherited_vector_length(record, SCHED_Wind_Up_Start(record, a));
}

location_reach* SCHED_Make_Wind_Up(const SCHEDULE_RECORD* record, int a) {
  def_use_list* uses = SCHED_Wind_Up_Use_List(record, a);
  VALUE* length = SCHED_Wind_Up_Vector_Length(record, a);
  MOP* length_load = length ? new_length_load(length, uses) : nullptr;
  return REACH_New_Use(SCHED_Wind_Up_Cycles(record, a, length_load), SCHED_Wind_Up_State(record, a), uses);
}

location_reach* SCHED_Make_Wind_Down(const SCHEDULE_RECORD* record, int a, int x) {
  return REACH_New_Def(SCHED_Wind_Down_Cycles(record, a), SCHED_Wind_Down_State(record, a),
                       SCHED_Wind_Down_Def_List(record, a, x), REACHED_ALL);
}

bool SCHED_Note_Value_Locations(location_reach* cut, const trace_stat* definer, const VALUE* value) {
  const int next = cut->def_use->cycle_index + 1;
  return note_locations(cut->def_use, definer, value, next, next);
}

bool SCHED_Note_Value_Locations_Before(location_reach* cut, const trace_stat* definer, const VALUE* value) {
  const int cycle = cut->def_use->cycle_index;
  const int running = cut->edge_type == EDGE_JOIN ? CYCLESEQ_Get_Count(cut->schedule) : 0;
  return note_locations(cut->def_use, definer, value, cycle - running, cycle);
}
