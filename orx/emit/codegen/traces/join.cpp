// Ends a schedule with the wind-up of the scheduled code that it runs into.
//
// The wind-up follows the last instruction of the trace, since nothing records what the two may do to each other's
// registers and memory. It overlaps the cycles in which the trace's last operations complete, as far as the registers,
// memory banks and resources that the target asks for allow.

#include <algorithm>

#include "codegen/machine/resources.h"
#include "codegen/scheduler/registers.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/queries.h"

namespace {

bool must_complete_first(const VN* vn) {
  if (vn->me == ME_NOP) return false;
  if (VN_Has_Property(vn, OPER_PROP_TRANSFER) || VN_Has_Property(vn, OPER_PROP_VECTOR)) return true;
  return vn->is(VN_COPY) && (VN_Value_Is_Vector_Temp(vn) || VN_Value_Is_Mask(vn));
}

int cycle_when_ready(LOC location) {
  int ready = 0, occupants = 0;
  for (int i = 0; i < LOC_Occupant_Count(location); i++)
    if (const VN* occupant = LOC_Nth_Occupant(location, i))
      ready = std::max(ready, occupant->register_cycle), occupants++;
  return occupants ? ready : REG_Busy_Until_Before_Call(location);
}

// `latest` bounds the answer: waiting costs no instruction, so it need not be spelled out beyond that.
int first_cycle_without_stalls(const SCHEDULE_RECORD* record, int earliest, int latest) {
  const wind_list_state* target = record->join_wind;
  int start = std::max(earliest, record->clock.SCH_trace_end_cycle + 1 - target->count);
  for (int cycle = std::max(earliest - 1, 0); cycle <= record->clock.SCH_trace_end_cycle; cycle++)
    for (const VN* vn : record->slots[cycle].items)
      if (must_complete_first(vn)) start = std::max(start, vn->register_cycle);
  for (const auto& [cycle, location] : target->registers) start = std::max(start, cycle_when_ready(location) - cycle);
  start = std::min(start, latest);

  const int first_row = start - membank_window;
  MEMBANK_TABLE* accesses = MEMBANK_Table_Of_Schedule(record, first_row, record->clock.SCH_trace_end_cycle);
  start = first_row + MEMBANK_Join_Distance(accesses, target->bank_disamb, start - first_row);
  while (start < latest && (!RES_Fits_Request(target->resources, start) ||
                            MEMBANK_Join_Conflict(accesses, target->bank_disamb, start - first_row)))
    start++;
  MEMBANK_Free_Table(accesses);
  return std::min(start, latest);
}

void SCHED_Place_Join_Cycles(SCHEDULE_RECORD* record) {
  VN* vn = VN_Allocate_Wind_Up();
  vn->scheduled_cycle = record->join_cycle;
  vn->final_cycle = record->length;
  for (int i = 0; i < CYCLESEQ_Get_Count(record->join_cycles); i++) {
    const cycle* source = record->join_cycles->cycles[i];
    for (int slot = 0; slot < source->mops.size(); slot++)
      SCHED_Cycle_Append(record, record->join_cycle + i, vn, source->mops[slot], source->mis[slot]);
  }
}

}  // namespace

int SCHED_Join_Traces(SCHEDULE_RECORD* record, int limit) {
  if (record->complete) return record->length;
  const int count = CYCLESEQ_Get_Count(record->join_cycles);
  const int earliest = std::max(SCHED_Last_Nonempty_Cycle(record, limit), limit);
  record->join_cycle = first_cycle_without_stalls(record, earliest, record->length - count - 1);
  record->length = record->join_cycle + count;
  record->complete = true;
  SCHED_Place_Join_Cycles(record);
  return record->join_cycle;
}
