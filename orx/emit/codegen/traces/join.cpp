// Joins a schedule to the scheduled code that it runs into, overlapping the two where nothing of the trace stands in
// the way.
//
// The target's operations go into the cycles of the trace from a cycle r on, after the operations that the trace
// has already put there. So the text of the target follows every instruction of the trace that was issued before r,
// and within a cycle it follows the trace's own. r is pushed back past every branch and vector operation that is
// still running, every register that the target reads or writes while the trace keeps it busy, and every memory
// access of the trace (any two accesses count); only then are resources and bank stalls weighed. The target's cycles
// begin under the vector length that its first vector operation needs, and the code after the target finds the one
// that was in force where it was cut.

#include <algorithm>

#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/texts.h"
#include "codegen/machine/resources.h"
#include "codegen/scheduler/registers.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/mi.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/queries.h"
#include "const/const.h"
#include "option/settings.h"
#include "util/text.h"
#include "vom/operands.h"

namespace {

bool is_running_operation(const VN* vn) { return vn->me != ME_NOP; }

bool has_group_property(const VN* vn, OPER_property property) {
  return vn->trace_stat && vn->trace_stat->stat->oper->has(property);
}

// Branches, and then vector work, that are still running in the cycles from r to `keep`: the target waits for them.
int after_running(const SCHEDULE_RECORD* record, int keep, int r, bool (*counts)(const VN*)) {
  for (int b = keep - 1; b >= r; b--)
    for (const VN* vn : record->slots[b].nodes())
      if (is_running_operation(vn) && counts(vn)) r = std::max(r, vn->register_cycle);
  return r;
}

bool is_branch(const VN* vn) { return has_group_property(vn, OPER_PROP_TRANSFER); }

bool is_vector_work(const VN* vn) {
  return has_group_property(vn, OPER_PROP_VECTOR) ||
         (vn->is(VN_COPY) && (VN_Value_Is_Vector_Temp(vn) || VN_Value_Is_Mask(vn)));
}

// The last cycle in which an operation of the trace reads the register.
int last_read(const SCHEDULE_RECORD* record, LOC location) {
  int last = NO_CYCLE;
  for (int c = 0; c <= record->clock.SCH_trace_end_cycle; c++)
    for (const VN* vn : record->slots[c].nodes())
      if (is_running_operation(vn) && vn->scheduled_cycle == c &&
          std::any_of(vn->operands.begin(), vn->operands.end(),
                      [&](const VN* operand) { return LOC_Overlap(LOC_Resolve(operand->location), location); }))
        last = c;
  return last;
}

// Each register that the target needs must be free when the target reaches it, and what the trace left in it ready.
// One that the target writes must also have been read for the last time by the trace: the trace's value there is
// often the one that the target reads and replaces, which leaves the register held to the trace's end.
int after_registers(const SCHEDULE_RECORD* record, const wind_list_state* target, int r) {
  for (const auto& [d, listed, written] : target->registers) {
    const LOC location = LOC_Resolve(listed);
    if (written) r = std::max(r, last_read(record, location) - d);
    if (LOC_Occupant_Count(location) == 0) {
      r = std::max(r, REG_Busy_Until_Before_Call(location) - d);
      continue;
    }
    for (int i = 0; i < LOC_Occupant_Count(location); i++)
      if (const VN* occupant = LOC_Nth_Occupant(location, i)) r = std::max(r, occupant->register_cycle - d);
  }
  return r;
}

// The accesses of the trace from two cycles before r on, and those of the code above it where they reach that far.
MEMBANK_TABLE* trace_accesses(const SCHEDULE_RECORD* record, int h) {
  const int end = record->clock.SCH_trace_end_cycle;
  MEMBANK_TABLE* table = MEMBANK_New_Table(end - h + 1);
  if (const wind_list_state* entry = record->entry_wind)
    for (int b = h; b <= -1; b++) MEMBANK_Copy_Row(table, b - h, entry->bank_disamb, b + membank_window);
  for (int c = std::max(h, 0); c <= end; c++)
    for (const VN* vn : record->slots[c].nodes())
      if (is_running_operation(vn) && vn->me && vn->scheduled_cycle == c && VN_Is_Memory_Reference(vn))
        MEMBANK_Add_Scheduled_Access(table, vn, h);
  return table;
}

// The most cycles that the record has room for: the target, then the two kept for the vector length and the mask.
int latest_start(const SCHEDULE_RECORD* record) {
  return int(record->cycles.size()) - CYCLESEQ_Get_Count(record->join_cycles) - 2;
}

mi* first_mi_of(const cycle* each) { return CYCLE_Get_Count(each) ? CYCLE_Get_Mis(each)[0] : nullptr; }

// A vector-length load at cycle `at` on behalf of `origin`, standing for code of the target.
void add_length_load(SCHEDULE_RECORD* record, int at, MOP* load, mi* origin) {
  VN* vn = VN_Allocate_Wind_Up();
  vn->scheduled_cycle = vn->final_cycle = at;
  SCHED_Cycle_Append(record, at, vn, load, origin);
}

// The register of the first entry for `value` in the list whose place is a register.
LOC register_of(const def_use_list* list, const VALUE* value) {
  if (list)
    for (const def_use_entry& entry : list->entries)
      if (entry.value == value && LOC_Is_Register(LOC_Resolve(entry.loc))) return LOC_Resolve(entry.loc);
  return LOC();
}

// Any place of `value` in the list, for a temp that the code across the cut keeps only in memory.
LOC place_of(const def_use_list* list, const VALUE* value) {
  if (list)
    for (const def_use_entry& entry : list->entries)
      if (entry.value == value && LOC_Resolve(entry.loc)) return LOC_Resolve(entry.loc);
  return LOC();
}

// A load of a temp's length from where the list keeps it, or null. One in memory goes through the scratch register.
MOP* temp_length_load(const def_use_list* list, const VALUE* length, bool as_copy, STAT* source) {
  const LOC in_register = register_of(list, length);
  const LOC place = in_register ? in_register : place_of(list, length);
  if (!place) return nullptr;
  const std::string text = in_register ? LVL_Text_Of_Location(place) : ASM_Lvl_Line(length, place);
  const operand_record* operand = LOC_Is_Register(place) ? LOC_Register_Operand(place) : OPERAND_NONE;
  MOP* load = as_copy ? MOP_Make_Copy(OC(LVL), const_cast<operand_record*>(operand), OPERAND_NONE, OPERAND_NONE)
                      : MOP_Make_Scalar(OC(LVL), const_cast<operand_record*>(operand), OPERAND_NONE, OPERAND_NONE,
                                        source, false, 0, false);
  MOP_Set_Text(load, text);
  return load;
}

MOP* constant_length_load(const VALUE* length, bool as_copy, STAT* source) {
  operand_record* operand = const_cast<operand_record*>(Register_One_Operand());
  MOP* load = as_copy ? MOP_Make_Copy(OC(LVL), operand, OPERAND_NONE, OPERAND_NONE)
                      : MOP_Make_Scalar(OC(LVL), operand, OPERAND_NONE, OPERAND_NONE, source, false, 0, false);
  MOP_Set_Text(load, LVL_Text_Of_Value(length));
  return load;
}

bool needs_its_length(const MOP* mop, const mi* origin) {
  if (!mop || MOP_Is_Nop(mop) || !origin) return false;
  const STAT* stat = MOP_Get_Stat(mop);
  return stat && stat->oper->has(SLOT_vector_length) && stat->oper->has(OPER_PROP_VECTOR);
}

}  // namespace

std::string LVL_Text_Of_Value(const VALUE* value) {
  if (!VALUE_Is_Const(value) && !VALUE_Is_Ltconst(value)) return "";
  // The instruction takes only the lengths that the machine has; any other goes through the scratch register.
  if (!VALUE_Is_Const(value) || !VOM_Immediate(value, FORM_LENGTH)) return ASM_Lvl_Line(value, LOC());
  const DTYPE dtype = value->dtype;
  const int width = DTYPE_Width(dtype);
  const bool machine_width = width == 8 || width == 16 || width == 32 || width == 64;
  std::string number;
  if (machine_width && DTYPE_Is_Unsigned(dtype))
    number = string_of_ulong(CONST_Unsigned_Value(value));
  else if ((machine_width && DTYPE_Is_Signed(dtype)) || dtype == DTYPE_P64)
    number = string_of_long(CONST_Int_Value(value));
  return "\tlvl\t" + number + "\n";
}

std::string LVL_Text_Of_Location(LOC location) {
  if (!location) return "";
  return "\tlvl\t" +
         (LOC_Is_Register(location) ? ASM_Scalar_Register_Name(LOC_Hardware_Register_Number(location)) : "") + "\n";
}

void SCHED_Place_Join_Cycles(const cycle_sequence* join_cycles, int r, SCHEDULE_RECORD* record) {
  const int k = CYCLESEQ_Get_Count(join_cycles), b = r + k;
  if (k == 0) {
    VN* vn = VN_Allocate_Wind_Up();
    vn->scheduled_cycle = vn->final_cycle = b;
    SCHED_Cycle_Append(record, b, vn, nop_mop, nullptr);
    return;
  }
  // A lane of the target runs through all its cycles, so that code entering the joined schedule at one of them runs
  // the lane's operations of the cycles before. Lanes are as many as the fullest cycle holds: a cycle with fewer
  // operations gets an empty one in the lane.
  int lanes = 0;
  for (const cycle* each : join_cycles->cycles) lanes = std::max(lanes, CYCLE_Get_Count(each));
  for (int i = 0; i < lanes; i++) {
    VN* w = VN_Allocate_Wind_Up();
    w->final_cycle = b;
    SCHED_Cycle_Append(record, b, w, nop_mop, nullptr);
    for (int j = k - 1; j >= 0; j--) {
      const cycle* source = join_cycles->cycles[j];
      MOP* mop = i < CYCLE_Get_Count(source) ? CYCLE_Get_Mops(source)[i] : nop_mop;
      SCHED_Cycle_Append(record, r + j, w, mop, first_mi_of(source));
      w->scheduled_cycle = r + j;
    }
  }
}

int SCHED_Join_Vector_Length(const cycle_sequence* join_cycles, SCHEDULE_RECORD* record, int r) {
  const MOP* found = nullptr;
  mi* origin = nullptr;
  for (int c = 0; !found && c < CYCLESEQ_Get_Count(join_cycles); c++) {
    const cycle* each = join_cycles->cycles[c];
    for (int i = 0; !found && i < CYCLE_Get_Count(each); i++)
      if (needs_its_length(CYCLE_Get_Mops(each)[i], CYCLE_Get_Mis(each)[i]))
        found = CYCLE_Get_Mops(each)[i], origin = CYCLE_Get_Mis(each)[i];
  }
  if (!found) return r;
  STAT* source = MOP_Get_Stat(found);
  const VALUE* length = source->oper->vector_length();
  MOP* load = !VALUE_Is_Temp(length)
                  ? constant_length_load(length, false, source)
                  : temp_length_load(origin->reach ? REACH_Get_Def_Use(origin->reach) : nullptr, length, false, source);
  if (load) add_length_load(record, r, load, origin);
  return r + 1;
}

void SCHED_Join_Exit_Vector_Length(SCHEDULE_RECORD* record, const mi* join, const VALUE* a_value,
                                   const VALUE* b_value) {
  if (!a_value) return;
  const int a = record->length - 1 - (b_value ? 1 : 0);
  MOP* load = !VALUE_Is_Temp(a_value) ? constant_length_load(a_value, true, nullptr)
                                      : temp_length_load(REACH_Get_Def_Use(join->reach), a_value, true, nullptr);
  require(load || !VALUE_Is_Temp(a_value), "The vector length is not available where a trace is entered.");
  add_length_load(record, a, load, const_cast<mi*>(join));
}

int SCHED_Join_Traces(SCHEDULE_RECORD* record, int limit, mi* join) {
  if (record->complete) return record->length;
  const cycle_sequence* target_cycles = record->join_cycles;
  const wind_list_state* target = record->join_wind;
  const int t = CYCLESEQ_Get_Count(target_cycles);
  const int end = record->clock.SCH_trace_end_cycle;

  const int keep = SCHED_Last_Nonempty_Cycle(record, limit);
  int r = std::max(0, TSCG_Trace().TSCG_ends_in_back_edge ? keep : keep - t);
  if (end + 1 - r > target->count) r = end + 1 - target->count;
  // Code that enters the trace at a cycle up to `limit` has to find the whole target after it.
  r = std::max(r, limit);
  r = after_running(record, keep, r, is_branch);
  r = after_running(record, keep, r, is_vector_work);
  r = after_registers(record, target, r);

  const int h = r - membank_window;
  MEMBANK_TABLE* accesses = trace_accesses(record, h);
  r = h + MEMBANK_Join_Distance(accesses, target->bank_disamb, r - h);
  // Past the end of the trace nothing is booked, so this ends; the record has room for no more than that.
  const int latest = std::max(latest_start(record) - 1, keep);
  while (r < latest &&
         (!RES_Fits_Request(target->resources, r) || MEMBANK_Join_Conflict(accesses, target->bank_disamb, r - h)))
    r++;
  // Once every instruction of the trace lies before the target, waiting further only keeps the target's operations
  // apart in time, and the machine waits for its operands by itself.
  r = std::min(r, latest);
  r = SCHED_Join_Vector_Length(target_cycles, record, r);
  SCHED_Place_Join_Cycles(target_cycles, r, record);
  MEMBANK_Free_Table(accesses);

  record->join_cycle = r;
  record->length = t + r;
  for (int i = r; t > 0 && i < record->length; i++) {
    cycle& each = record->cycles[i];
    const Span<VN*> items = record->slots[i].nodes();
    for (int j = 0; j < items.size(); j++)
      if (items[j]->is(VN_WIND_UP_PS)) CYCLE_Set_Mi(&each, first_mi_of(target_cycles->cycles[i - r]), j);
  }
  record->complete = true;

  const VALUE* a_value = REACH_Get_Vl_Value(join->reach);
  const VALUE* b_value = REACH_Get_Mask_Value(join->reach);
  record->length = t + r + (a_value ? 1 : 0) + (b_value ? 1 : 0);
  SCHED_Join_Exit_Vector_Length(record, join, a_value, b_value);
  return r;
}
