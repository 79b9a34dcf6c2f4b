#include "codegen/scheduler/release.h"

#include <algorithm>

#include "codegen/scheduler/registers.h"

namespace {

// A release this far beyond the last issue comes from a reader that completes in another trace: the registers keep the
// busy-until cycles that they have.
constexpr int RELEASE_HORIZON = 10000;

}  // namespace

int VN_Register_Release_Cycle(const VN* vn) {
  const int now = SCH_Clock().SCH_current_cycle;
  if (vn->me == ME_NOP) return now;
  if (vn->is(VN_COPY) && VN_Location_Is_Memory(vn) && !vn->scheduled) return now;
  int cycle = std::max(now, vn->register_cycle);
  for (const VN* reader : vn->reading.reversed()) {
    if (reader->dead || !reader->scheduled || reader->me == ME_NOP) continue;
    // Code that enters the trace repeats what is under way there, and needs the operands for it.
    if (TSCG_Trace().dag_trace_joined)
      cycle = std::max(cycle, reader->final_cycle);
    else if (reader->is(VN_COPY))
      cycle = std::max(cycle, reader->scheduled_cycle +
                                  (VN_Location_Is_Memory(vn) ? 0 : ME_Get_Extra_Latency(VN_Get_Holding_Me(vn))));
    else
      cycle = std::max(cycle, reader->scheduled_cycle + ME_Get_Extra_Latency(reader->me));
  }
  for (const VN* branch : vn->off_live_reading.reversed()) cycle = std::max(cycle, branch->register_cycle);
  return cycle;
}

void VN_Release_Location(VN* vn) {
  const LOC loc = vn->location;
  // A value in memory gives its slot back elsewhere.
  if (!LOC_Is_Register(loc) || LOC_Occupant(loc) != vn) return;
  if (!LOC_Is_Special_Register(loc)) REG_Release_Register_Ref(loc);
  if (const int cycle = VN_Register_Release_Cycle(vn); cycle <= SCH_Clock().SCH_last_issue_cycle + RELEASE_HORIZON)
    REG_Set_Busy_Until(loc, cycle);
}

void VN_Retire_Operands(const VN* vn) {
  for (VN* operand : vn->operands)
    if (!VN_Is_Argument(operand) && VN_Dec_Readers_Left(operand) == 0 && LOC_Is_Register(operand->location))
      VN_Release_Location(operand);
}

namespace {

// The operations that write a pair by two instructions of their own: the second would read an operand that the first
// has overwritten, the address of a 128-bit load or either source of a combination.
constexpr OPCODE OC_LD2_ND_F128 = OC(LD2_ND_F128), OC_LD2_DISM_F128 = OC(LD2_DISM_F128);

}  // namespace

bool VN_Location_Read_By_Pair_Op(const VN* vn, LOC location) {
  auto covers_operand = [&](int slot) {
    return slot < vn->operands.size() && LOC_Covers_Register(location, vn->operands[slot]->location);
  };
  if (vn->opcode == OC_LD2_ND_F128 || vn->opcode == OC_LD2_DISM_F128) return covers_operand(0);
  if (vn->opcode == OC_COMB) return covers_operand(0) || covers_operand(1);
  return false;
}
