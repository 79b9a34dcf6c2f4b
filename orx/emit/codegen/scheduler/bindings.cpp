// Binds delayed bindings: to a register that every trace of the binding allows, preferably the one that the value had
// before, else one of the bank that the value reaches fastest, else to the value's home in memory. A node that gets a
// register of a bank takes the next rd number of that bank's block.

#include "codegen/scheduler/bindings.h"

#include "codegen/scheduler/handlers.h"

#include <algorithm>

#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/spill_slots.h"

namespace {

constexpr int NO_DELAY = INT32_MAX;

// Fills the candidate set with the registers that the node's binding `location` may take: an ordinary value's, and
// for a pointer its own register besides, less what any trace of the binding has given away.
void DAG_Candidate_Registers(const VN* vn, LOC location) {
  const dag_routine_registers& routine = DAG_Routine_Registers();
  LOC_SET& candidates = DAG_Candidate_Regs();
  const LOC special = VN_Special_Register(vn);
  LOC_SET_Assign(candidates, special == LOC_sp ? routine.dag_stack_pointer_regs : routine.dag_general_regs);
  if (special) LOC_SET_Add_Location(candidates, special);
  if (LOC_Is_Delayed_Binding(location))
    for (const dag_trace_record* trace : DELAYED_Find(LOC_Binding(location))->traces)
      LOC_SET_Intersect(candidates, trace->allowed_regs);
}

// A register of the bank among the candidates for the node, or null: the first group that the value fills there. The
// stack and link pointers take only their own register. A value with a register of its own takes that one whenever
// the bank has room for it: no other value is ever given it.
LOC DAG_Bank_Register(const ME* bank, const VN* vn) {
  const LOC_SET& candidates = DAG_Candidate_Regs();
  const LOC special = VN_Special_Register(vn);
  if (special == LOC_sp || special == LOC_lr) return REG_Location_Free_In_Set(candidates, special) ? special : LOC_NULL;
  const LOC group = LOC_SET_Find_Group(candidates, bank, ME_Registers_For_Bits(bank, VN_Value_Bits(vn)));
  return group && VN_Is_Vreg_Value(vn) ? REG_Preassigned_Entry_Of_Value(vn->value) : group;
}

bool all_candidates(LOC loc) { return LOC_Is_Register(loc) && REG_Location_Free_In_Set(DAG_Candidate_Regs(), loc); }

// Moving a value from one element into another takes the entry of the latter's delay table for the former's first port.
int delay_into(const ME* from, const ME* into, const VN* vn) {
  const int delay = ME_Port_Delay(into, from->ports[0], VN_Value_Bits(vn));
  return delay < 0 ? NO_DELAY : delay;
}

// Of the banks that can hold the node, the one with a register for it that is quickest to reach (`towards` false:
// from `from`; true: from the bank into `from`). Ties keep the earlier bank; `first` is tried before all of them.
const ME* quickest_bank(const VN* vn, const ME* from, bool towards, const ME* first, const ME* excluded) {
  auto delay_of = [&](const ME* bank) { return towards ? delay_into(bank, from, vn) : delay_into(from, bank, vn); };
  const ME* best = first && DAG_Bank_Register(first, vn) ? first : nullptr;
  int least = best ? delay_of(best) : NO_DELAY;
  for (const ME& bank : ME_Register_Banks()) {
    if (&bank == excluded || bank.register_count == 0 || !ME_Can_Reach_Register_Bank(&bank) || !ME_Accepts(&bank, vn))
      continue;
    const int delay = delay_of(&bank);
    if (delay < least && DAG_Bank_Register(&bank, vn)) best = &bank, least = delay;
  }
  return best;
}

void bind(VN* vn, LOC location) {
  Loc_Bind(vn->location, location, vn);
  vn->me = LOC_Bank(location);
}

// Binds the node, and gives it the next rd number of its bank.
void bind_numbered(VN* vn, LOC location, bool advance = true) {
  bind(vn, location);
  if (ME_Is_Bank(vn->me)) vn->rd_number = SCH_Bank_Rd_Number(vn->me, advance);
}

// The exits of the value that leave from where the node has just been bound are read in its bank's turn.
void DAG_Number_Exit_Operands(const VN* vn, LOC location) {
  const VN* use = VN_Record(vn)->exit_use;
  if (!use || !LOC_Is_Register(location)) return;
  for (VN* exit : use->operands) {
    if (exit->open || LOC_Resolve(exit->location) != location) continue;
    exit->me = LOC_Bank(location);
    exit->rd_number = SCH_Bank_Rd_Number(exit->me, true);
  }
}

LOC bind_with_exits(VN* vn, LOC location) {
  Loc_Bind(vn->location, location, vn);
  DAG_Number_Exit_Operands(vn, location);
  return location;
}

// The value's home in memory, for a node that reads it on entry (taken from the cycle in hand on).
LOC bind_to_home(VN* vn) {
  const LOC home = VN_Acquire_Memory_Location(vn);
  Loc_Bind(vn->location, home, vn);
  return home;
}

// The home that the value has, or a new one, for an exit.
void bind_to_memory(VN* vn) { Loc_Bind(vn->location, VN_Value_Memory_Location(vn), vn); }

bool is_read_in_a_register(const VN* vn) {
  const VN* first = vn->reading.empty() ? nullptr : VN_Get_First_Reader(vn);
  return VN_Is_Vreg_Value(vn) ||
         (P3OPT_mem_to_var && VN_Value_Is_Vector_Temp(vn) && first && !first->is(VN_COPY) && !first->is(VN_USE1));
}

}  // namespace

bool DAG_Needs_Location(const VN* def1) {
  return VN_Value_Is_Special_Register_Temp(def1) || DAG_Readers_Need_Location(def1);
}

bool DAG_Readers_Need_Location(const VN* def1) {
  return std::any_of(def1->reading.begin(), def1->reading.end(), [](const VN* reader) {
    return !reader->is(VN_USE1) || (!reader->open && !LOC_Is_Delayed_Binding(reader->location));
  });
}

// The node keeps its element whatever bank the register is of: its readers have been placed on the way from there.
LOC DAG_Choose_Register_Location(VN* def1) {
  const int now = SCH_Clock().SCH_current_cycle;
  // A value that only passes through, and whose bank no unit has decided, keeps its binding for a trace that reads it.
  if (!def1->me && !DAG_Needs_Location(def1)) return def1->location;
  if (!def1->me) {
    // No unit has decided the bank; a vector register is taken now if the value must be in one.
    if (is_read_in_a_register(def1)) {
      const register_choice choice = REG_Reserve_For_Vn_Now(def1, ME_Bank(REG_BANK_VECTOR), now);
      if (choice.code == REG_CHOSEN) return assign_vn_location(def1, choice.location), choice.location;
    }
    return bind_to_home(def1);
  }

  DAG_Candidate_Registers(def1, def1->location);
  const LOC_SET& candidates = DAG_Candidate_Regs();
  const ME* own = def1->me;
  if (ME_Is_Bank(own) && DAG_Bank_Register(own, def1))
    if (const LOC reg = REG_Reserve_For_Vn(def1, own, candidates, now)) return bind_with_exits(def1, reg);

  // The register that the value had before: the value fills as many registers of that bank as it did there, so the
  // reservation within them is that location itself.
  const LOC before = DAG_Record_Get_Location(VN_Record(def1));
  const ME* remembered = LOC_Is_Register(before) ? LOC_Bank(before) : nullptr;
  if (all_candidates(before) && REG_Reserve_For_Vn(def1, remembered, LOC_SET_Of_Location(before), now))
    return bind_with_exits(def1, before);

  if (const ME* best = quickest_bank(def1, own, false, remembered, own))
    if (const LOC reg = REG_Reserve_For_Vn(def1, best, candidates, now)) return bind_with_exits(def1, reg);
  return bind_to_home(def1);
}

bool DAG_Bind_If_Allowed(VN* vn, LOC location) {
  DAG_Candidate_Registers(vn, vn->location);
  if (!all_candidates(location)) return false;
  bind(vn, location);
  DAG_Number_Exit_Operands(vn, location);
  return true;
}

bool DAG_Bind_If_Allowed_Numbered(VN* vn, LOC location) {
  DAG_Candidate_Registers(vn, vn->location);
  if (!all_candidates(location)) return false;
  bind_numbered(vn, location);
  return true;
}

void DAG_Fix_Register_Location(VN* use1, LOC location) {
  if (!LOC_Is_Register(location)) return Loc_Bind(use1->location, location, use1);
  DAG_Candidate_Registers(use1, use1->location);
  if (all_candidates(location)) return bind_numbered(use1, location);
  const LOC before = DAG_Record_Get_Location(VN_Record(use1));
  if (all_candidates(before)) return bind_numbered(use1, before);

  const ME* best =
      quickest_bank(use1, LOC_Bank(location), true, LOC_Is_Register(before) ? LOC_Bank(before) : nullptr, nullptr);
  if (!best) return bind_to_memory(use1);
  bind_numbered(use1, DAG_Bank_Register(best, use1));
}

// The remembered register, or another of its bank, is taken in that bank's turn, and the rd number stays for the next
// exit of the bank; any other bank gives its next number.
void DAG_Location_From_Record(VN* use1) {
  DAG_Candidate_Registers(use1, use1->location);
  const LOC before = DAG_Record_Get_Location(VN_Record(use1));
  const ME* remembered = LOC_Is_Register(before) ? LOC_Bank(before) : nullptr;
  if (all_candidates(before)) return bind_numbered(use1, before, false);
  if (remembered)
    if (const LOC reg = DAG_Bank_Register(remembered, use1)) return bind_numbered(use1, reg, false);
  for (const ME& bank : ME_Register_Banks()) {
    if (&bank == remembered || bank.register_count == 0 || !ME_Can_Reach_Register_Bank(&bank) ||
        !ME_Accepts(&bank, use1))
      continue;
    if (const LOC reg = DAG_Bank_Register(&bank, use1)) return bind_numbered(use1, reg);
  }
  bind_to_memory(use1);
}
