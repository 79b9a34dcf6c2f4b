// Describes a schedule to the code that enters it or leaves it in the middle.
//
// Code that enters at a cycle must itself start the operations that are running then: it ends in a copy of their
// cycles, the wind-up. Code that leaves gets the wind-down, which only tells it what is still busy.

#include <algorithm>

#include "codegen/asmwriter/texts.h"
#include "codegen/machine/me_services.h"
#include "codegen/machine/resources.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "const/const.h"
#include "util/fatal.h"

namespace {

// The nodes of this trace that run in the cycle, or are issued in it, each once.
template <class Visit>
void for_each_running(const SCHEDULE_RECORD* record, int cycle, Visit visit) {
  if (cycle < 0 || cycle >= record->slots.size()) return;
  const VN* last = nullptr;
  for (const VN* vn : record->slots[cycle].items)
    if (vn->me && vn->me != ME_NOP && vn != last) visit(last = vn);
}

std::vector<const VN*> running_in(const SCHEDULE_RECORD* record, int cycle) {
  std::vector<const VN*> nodes;
  for_each_running(record, cycle, [&](const VN* vn) { nodes.push_back(vn); });
  return nodes;
}

// The list is valid until the next call, and keeps its capacity from one to the next.
const std::vector<const VN*>& issued_between(const SCHEDULE_RECORD* record, int first, int end) {
  static std::vector<const VN*> nodes;
  nodes.clear();
  for (int cycle = first; cycle < std::min(end, record->clock.SCH_trace_end_cycle + 1); cycle++)
    for_each_running(record, cycle, [&](const VN* vn) {
      if (vn->scheduled_cycle == cycle) nodes.push_back(vn);
    });
  return nodes;
}

int wind_up_start(const SCHEDULE_RECORD* record, int cycle) {
  int start = cycle;
  for_each_running(record, cycle, [&](const VN* vn) { start = std::min(start, vn->scheduled_cycle); });
  return start;
}

bool has_place(const def_use_list* list, const VALUE* value, LOC location) {
  return std::any_of(list->entries.begin(), list->entries.end(),
                     [&](const def_use_entry& entry) { return entry.value == value && entry.loc == location; });
}

def_use_list* with_live_values(def_use_list* list, const SCHEDULE_RECORD* record, int cycle) {
  for (const auto& [vn, first, last, last_off_trace] : record->live_ranges)
    if (first <= cycle && cycle <= (list->kind == DEF_LIST ? last_off_trace : last))
      DEFUSE_Add(list, vn->value, LOC_Resolve(vn->location));
  return list;
}

void push_register(loc_list& list, int cycle, LOC location) {
  if (LOC_Is_Register(location)) LOCLIST_Push(list, cycle, location);
}

// ---- Resources

void add_path(const ME* from, const me_port* to, int bits, int row) {
  if (!from) return;
  RES_Seq_Add(ME_Find_Port_Resource(from, to, bits), row);
  if (ME_Is_Constant_Generator(from)) RES_Seq_Add(from->resources, row);
}

void add_address(const ME* generator, const me_port* port, int row) {
  if (generator) add_path(generator, port, generator->width, row);
}

// What the scheduler booked for the node, with its first cycle in that row.
void add_resources(const VN* vn, int row) {
  const ME* unit = vn->me;
  const ME* bank = LOC_Bank(vn->location);
  const int bits = VN_Value_Bits(vn);
  if (vn->is(VN_ENTRY, VN_RETURN)) return;
  if (ME_Is_Bank(unit))
    return add_path(VN_Get_Holding_Me(vn->operands[0]), unit->ports[0], vn->pseudo_vmad ? 0 : bits, row);

  RES_Seq_Add(unit->resources, row);
  if (VN_Is_Copy_From_Memory(vn)) {
    add_address(VN_Restore_Address_Me(vn, unit), unit->ports[0], row);
  } else {
    for (int i = 0; i < std::min(vn->operands.size(), unit->ports.size()); i++)
      if (const VN* operand = vn->operands[i]; !VN_Is_Argument(operand))
        add_path(VN_Get_Holding_Me(operand), unit->ports[i], VN_Value_Bits(operand), row);
  }
  if (VN_Is_Memory_Copy(vn)) add_address(VN_Spill_Address_Me(unit, vn), unit->ports[1], row);
  if (bank) add_path(unit, bank->ports[0], bits, row);
}

// ---- The wind-up

// How far beyond the cut the entering code may take the schedule into account: never past a transfer.
int wind_up_end(const SCHEDULE_RECORD* record, int cycle) {
  const int reach = record->join_wind ? std::min(record->length, record->join_cycle + record->join_wind->count)
                                      : record->clock.SCH_last_issue_cycle;
  const int limit = std::min(cycle + P3OPT_additional_partial_schedule_join_length, reach);
  int end = cycle;
  while (end < limit && !SCHED_Cycle_Has_Transfer(record, end)) end++;
  return end;
}

wind_list_state* SCHED_Wind_Up_State(const SCHEDULE_RECORD* record, int start, int end) {
  wind_list_state* wind =
      WIND_New_Counted(MEMBANK_Table_Of_Schedule(record, start, end + 1), {}, nullptr, end - start);

  RES_Seq_Begin(wind->count);
  for (const VN* vn : issued_between(record, start, end)) {
    const int row = vn->scheduled_cycle - start;
    add_resources(vn, row);
    for (const VN* operand : vn->operands)
      if (operand->final_cycle < end) push_register(wind->registers, row, operand->location);
    if (vn->is(VN_COPY) && VN_Is_Memory_Reference(vn)) push_register(wind->registers, row, LOC_sp);
    push_register(wind->registers, row, vn->location);
  }
  if (record->join_wind && record->join_cycle < end) {
    RES_Seq_Add(record->join_wind->resources, record->join_cycle - start);
    for (const auto& [cycle, location] : record->join_wind->registers)
      if (cycle + record->join_cycle < end)
        push_register(wind->registers, cycle + record->join_cycle - start, location);
  }
  wind->resources = RES_Seq_End();
  return wind;
}

// The vector length that the code from that cycle on takes to be in force; null if it loads its own first.
VALUE* inherited_vector_length(const SCHEDULE_RECORD* record, int cycle) {
  for (const VN* vn : issued_between(record, cycle, LAST_CYCLE)) {
    const VN* length = VN_Operand_In(vn, SLOT_vector_length);
    if (!length && !(vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn))) continue;
    if (vn->need_lvl) return nullptr;
    if (!length && !vn->need_maxvl) length = vn->vl_containing_vn;
    return length ? length->value : CONST_Int(DTYPE_SI32, GLOB_max_vector_length);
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

cycle_sequence* SCHED_Wind_Up_Cycles(const SCHEDULE_RECORD* record, int start, int end, MOP* length_load) {
  cycle_sequence* sequence = CYCLESEQ_New(std::max(end - start, length_load ? 1 : 0));
  if (length_load) CYCLE_Append(sequence->cycles[0], length_load, nullptr);
  for (int i = start; i < end; i++)
    for (MOP* mop : record->cycles[i].mops) CYCLE_Append(sequence->cycles[i - start], mop, nullptr);
  return sequence;
}

// ---- The wind-down; its cycles count from the one after the cut

void carry_over(loc_list& list, loc_list earlier, int next) {
  for (const auto& [cycle, location] : earlier)
    if (cycle >= next) push_register(list, cycle - next, location);
}

wind_list_state* SCHED_Wind_Down_State(const SCHEDULE_RECORD* record, int cycle, int running_cycles) {
  const int next = cycle + 1;
  wind_list_state* wind = WIND_New(MEMBANK_Table_Of_Schedule(record, cycle - 1, cycle), {}, {}, nullptr);
  auto push_if_busy = [](loc_list& list, int until, LOC location) {
    if (until > 0) push_register(list, until, location);
  };

  RES_Seq_Begin(running_cycles);
  if (const wind_list_state* entry = record->entry_wind) {
    carry_over(wind->registers, entry->registers, next);
    carry_over(wind->free_registers, entry->free_registers, next);
    RES_Seq_Add(entry->resources, -next);
  }
  for (const VN* vn : running_in(record, cycle)) {
    add_resources(vn, vn->scheduled_cycle - next);
    if (VN_Is_Store(vn) || VN_Is_Memory_Copy(vn)) {
      push_if_busy(wind->free_registers, vn->final_cycle - cycle, vn->operands[0]->location);
    } else {
      push_if_busy(wind->registers, vn->register_cycle - next, vn->location);
      push_if_busy(wind->free_registers, vn->final_cycle - next, vn->location);
    }
  }
  wind->resources = RES_Seq_End();
  return wind;
}

// ---- Values that outlive their last reader

bool note_locations(def_use_list* list, const trace_stat* definer, const VALUE* value, int issued_before, int cycle) {
  const VN* start = definer->vn;
  if (start->is(VN_CALL, VN_ASM))
    for (const VN* result : definer->vn->reading)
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

// The entering code does all that has completed before it starts what is running. That keeps the order of the text
// only if nothing that has completed was issued after something that still runs.
bool SCHED_Cycle_Can_Merge(const SCHEDULE_RECORD* record, int cycle) {
  if (cycle == 0 || cycle > record->clock.SCH_trace_end_cycle) return true;
  if (!TSCG_Trace().dag_trace_joined) return false;
  for (int earlier = wind_up_start(record, cycle); earlier < cycle; earlier++) {
    for (const VN* vn : record->slots[earlier].items) {
      if (vn->is(VN_WIND_DOWN_PS) || vn->scheduled_cycle != earlier) continue;
      if (vn->me == ME_NOP || vn->final_cycle < cycle) return false;
      if (VN_Has_Property(vn, OPER_PROP_TRANSFER) || VN_Is_Call_Like(vn) || vn->is(VN_ENTRY)) return false;
      if (VN_Has_Property(vn, OPER_PROP_VECTOR_REDUCTION) || (vn->is(VN_COPY) && VN_Value_Is_Vector_Temp(vn)))
        return false;
    }
  }
  return true;
}

location_reach* SCHED_Make_Wind_Up(const SCHEDULE_RECORD* record, int cycle) {
  const int start = wind_up_start(record, cycle);
  def_use_list* uses = with_live_values(DEFUSE_New_Use(TSCG_Trace().TSCG_trace_number, cycle), record, start);
  VALUE* length = inherited_vector_length(record, start);
  cycle_sequence* cycles = SCHED_Wind_Up_Cycles(record, start, cycle, length ? new_length_load(length, uses) : nullptr);
  return REACH_New_Use(cycles, SCHED_Wind_Up_State(record, start, wind_up_end(record, cycle)), uses);
}

location_reach* SCHED_Make_Wind_Down(const SCHEDULE_RECORD* record, int cycle, int n) {
  int last = cycle;
  for (const VN* vn : record->slots[cycle].items)
    if (vn->me != ME_NOP && !vn->is(VN_WIND_UP_PS)) last = std::max(last, vn->final_cycle);
  cycle_sequence* cycles = CYCLESEQ_New(last - cycle);
  for (struct cycle* each : cycles->cycles) CYCLE_Append(each, nop_mop, nullptr);
  return REACH_New_Def(cycles, SCHED_Wind_Down_State(record, cycle, last - cycle),
                       with_live_values(DEFUSE_New_Def(TSCG_Trace().TSCG_trace_number, cycle, n), record, cycle + 1));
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
