#include "codegen/scheduler/release.h"

#include <algorithm>

#include "codegen/scheduler/registers.h"

int VN_Register_Release_Cycle(const VN* vn) {
  if (vn->me == ME_NOP) return SCH_Cycles().SCH_current_cycle;
  int cycle = std::max(SCH_Cycles().SCH_current_cycle, vn->register_cycle);
  // Code that enters the trace repeats what is under way there, and needs the operands for it.
  if (TSCG_Trace().dag_trace_joined)
    for (const VN* reader : vn->reading)
      if (reader->scheduled && reader->me != ME_NOP) cycle = std::max(cycle, reader->final_cycle);
  for (const VN* branch : vn->off_live_reading) cycle = std::max(cycle, branch->register_cycle);
  return cycle;
}

void VN_Release_Location(VN* vn) {
  if (LOC_Is_Register(vn->location) && REG_Vn_Still_Holds(vn)) REG_Release(vn->location, VN_Register_Release_Cycle(vn));
}

void VN_Retire_Operands(const VN* vn) {
  for (VN* operand : vn->operands)
    if (!VN_Is_Argument(operand) && --operand->readers_left == 0) VN_Release_Location(operand);
}

bool VN_Location_Read_By_Pair_Op(const VN* vn, LOC location) {
  const bool writes_twice = VN_Is_Group(vn, OP_COMB, OP_MCOMB) || (VN_Is_Load(vn) && location.count() == 2);
  return writes_twice && std::any_of(vn->operands.begin(), vn->operands.end(),
                                     [&](const VN* operand) { return LOC_Overlap(location, operand->location); });
}
