// Runs through a scheduled trace with names in place of values. A mistake of the register allocator would otherwise
// show only as a wrong result, far from its cause.

#include "codegen/traces/verify.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/queries.h"
#include "util/fatal.h"

namespace {

// The node that made the value, however often it has been moved since.
const VN* origin_of(VN* vn) {
  vn = VN_Copy_Source(vn);
  return vn->is(VN_DEF1) ? vn->operands[0] : vn;
}

class machine_contents {
 public:
  void clear() {
    std::fill(std::begin(registers_), std::end(registers_), nullptr);
    slots_.clear();
  }

  void write(VN* vn) {
    const LOC location = LOC_Resolve(vn->location);
    if (LOC_Is_Memory(location)) slots_[location.word] = origin_of(vn);
    if (!LOC_Is_Register(location)) return;
    for (int i = 0; i < location.count(); i++) registers_[location.index() + i] = origin_of(vn);
  }

  void call(const VN* vn) {
    for (int index = 0; index < LOC_REGISTER_COUNT; index++)
      if (registers_[index] && VN_Call_Destroys(vn, LOC_Of_Index(index))) registers_[index] = nullptr;
    for (VN* reader : vn->reading)
      if (VN_Is_Call_Result(reader)) write(reader);
  }

  void expect(VN* vn, LOC place, const VN* reader) {
    if (holds(LOC_Resolve(place), origin_of(vn))) return;
    if (P3OPT_cg_debug) VN_Dump_All_Json(nullptr), VN_Print_Json(reader), VN_Print_Json(vn);
    internal_error("A value is not where the schedule expects it.");
  }

 private:
  bool holds(LOC location, const VN* origin) {
    if (LOC_Is_Memory(location)) return slots_[location.word] == origin;
    if (!LOC_Is_Register(location)) return true;
    for (int i = 0; i < location.count(); i++)
      if (registers_[location.index() + i] != origin) return false;
    return true;
  }

  const VN* registers_[LOC_REGISTER_COUNT] = {};
  std::unordered_map<uint64_t, const VN*> slots_;
};

}  // namespace

void SCHED_Verify_Locations(const trace_text_nodes& nodes) {
  static machine_contents contents;  // kept for the capacity of its map: this runs for every trace
  contents.clear();
  for (VN* vn : nodes.entries) contents.write(vn);

  for (VN* vn : nodes.instructions) {
    if (vn->me == ME_NOP) continue;
    for (VN* operand : vn->operands)
      contents.expect(VN_Is_Argument(operand) ? operand->operands[0] : operand, operand->location, vn);
    // A statement that has moved below a branch is done again on the path that leaves.
    // An exit binding stands for its operand's value, which must be in the exit's place when the branch leaves.
    for (VN* live : vn->off_live)
      if (live->is(VN_USE1))
        contents.expect(live->operands[0], live->location, vn);
      else if (live->is(VN_DEF1) || live->scheduled_cycle <= vn->scheduled_cycle)
        contents.expect(live, live->location, vn);
    if (VN_Is_Call_Like(vn)) contents.call(vn);
    contents.write(vn);
  }

  for (const VN* vn : nodes.exits) contents.expect(vn->operands[0], vn->location, vn);
}
