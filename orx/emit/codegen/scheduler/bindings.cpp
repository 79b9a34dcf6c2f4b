#include "codegen/scheduler/bindings.h"

#include <algorithm>

#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/spill_slots.h"

namespace {

LOC_SET DAG_Candidate_Registers(const VN* vn) {
  LOC_SET dag_candidate_regs = DAG_Routine_Registers().dag_general_regs;
  for (const dag_trace_record* trace : DELAYED_Find(LOC_Binding(vn->location))->traces)
    dag_candidate_regs &= trace->allowed_regs;
  return dag_candidate_regs;
}

void bind(VN* vn, LOC location) {
  Loc_Bind(vn->location, location, vn);
  vn->me = LOC_Bank(location);
}

// Best one that nothing in this trace holds or wants, and that the prologue need not save.
LOC DAG_Bank_Register(const VN* vn) {
  const LOC_SET allowed = DAG_Candidate_Registers(vn);
  const LOC own = VN_Is_Vreg_Value(vn) ? REG_Preassigned_Entry_Of_Value(vn->value) : LOC_NULL;
  if (own && REG_Location_Free_In_Set(allowed, own)) return own;

  auto drawbacks = [](LOC loc) { return std::pair(REG_Is_Held(loc), REG_Location_Has_Preserved(loc)); };
  LOC best;
  for (LOC loc : REG_Candidates(vn))
    if (REG_Location_Free_In_Set(allowed, loc) && (!best || drawbacks(loc) < drawbacks(best))) best = loc;
  return best;
}

}  // namespace

bool DAG_Needs_Location(const VN* def1) {
  return std::any_of(def1->reading.begin(), def1->reading.end(), [](const VN* reader) {
    return !reader->is(VN_USE1) || (!reader->open && !LOC_Is_Delayed_Binding(reader->location));
  });
}

LOC DAG_Choose_Register_Location(VN* def1, int now) {
  if (!DAG_Needs_Location(def1)) return def1->location;
  const bool takes_register = def1->me || VN_Is_Vreg_Value(def1) || (P3OPT_mem_to_var && VN_Value_Is_Vector_Temp(def1));
  const LOC reg = takes_register ? REG_Reserve_For_Vn(def1, now, DAG_Candidate_Registers(def1)) : LOC_NULL;
  bind(def1, reg ? reg : VN_Acquire_Memory_Location(def1));
  return def1->location;
}

bool DAG_Bind_If_Allowed(VN* vn, LOC location) {
  if (!LOC_Is_Register(location) || !REG_Location_Free_In_Set(DAG_Candidate_Registers(vn), location)) return false;
  bind(vn, location);
  return true;
}

void DAG_Fix_Register_Location(VN* use1, LOC location) {
  if (LOC_Is_Memory(location)) return bind(use1, location);
  if (DAG_Bind_If_Allowed(use1, location) || DAG_Bind_If_Allowed(use1, VN_Record(use1)->location)) return;
  const LOC reg = DAG_Bank_Register(use1);
  bind(use1, reg ? reg : VN_Value_Memory_Location(use1));
}

void DAG_Location_From_Record(VN* use1) {
  const LOC before = VN_Record(use1)->location;
  if (before && !REG_Is_Held(before)) DAG_Bind_If_Allowed(use1, before);
}
