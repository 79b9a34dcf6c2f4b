// Once a value has a place, some readers cannot take it from there: a call in between destroys the register, it lies
// in memory, it is a constant that the instruction cannot encode, or it is wanted in another register. Each of them
// gets a copy to read instead. Such a copy is a promise and no more: when the value moves before it has issued, it is
// discarded and the readers are routed afresh.

#include <algorithm>

#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/edit.h"

namespace {

bool is_promised_copy(const VN* vn) { return VN_Is_Added_Copy(vn) && !vn->scheduled; }

// A value that has lain in memory since the trace began is not fetched until its reader waits for little else.
void VN_Constrain_First_Copy_Reader(VN* restore) {
  auto by_rd_number = [](const VN* a, const VN* b) { return a->rd_number < b->rd_number; };
  const VN* first = *std::min_element(restore->reading.begin(), restore->reading.end(), by_rd_number);
  VN* latest = nullptr;
  auto consider = [&](VN* vn) {
    if (vn->trace_stat && !vn->scheduled && vn->rd_number >= 0 && (!latest || by_rd_number(latest, vn))) latest = vn;
  };
  for (VN* operand : first->operands) consider(operand);
  for (VN_EDGE edge : first->constraining) consider(edge.vn);
  SCH_Wait_For(restore, latest);
}

class router {
 public:
  explicit router(VN* source) : source_(source), location_(source->location) {}

  void route_all() {
    for (VN* reader : source_->reading.snapshot()) {
      if (reader->scheduled || reader->dead) continue;
      for (int slot = 0; slot < reader->operands.size(); slot++)
        if (reader->operands[slot] == source_)
          if (VN* copy = VN_Route_Reader(reader, slot)) VN_Move_Reader(source_, copy, reader, slot);
    }
    VN_Route_Off_Live_Readings();
    if (source_->is(VN_DEF1) && LOC_Is_Memory(location_) && !VN_Value_Is_Vector_Temp(source_))
      for (const auto& [call, restore] : shared_) VN_Constrain_First_Copy_Reader(restore);
  }

 private:
  // The copy that the reader needs; or null.
  VN* VN_Route_Reader(VN* reader, int slot) {
    if (is_lost_before(reader)) return SpliceSpillCopy(reader);
    if (reader->is(VN_COPY) || (reader->is(VN_USE1) && reader->open)) return nullptr;

    if (reader->is(VN_USE1) || VN_Is_Argument(reader)) {
      if (!reader->location || reader->location == location_) return nullptr;
      if (LOC_Is_Memory(reader->location)) return SpliceSpillCopy(reader);
      if (LOC_Is_Memory(location_)) return VN_Copy_For_Reader(reader);
      VN* copy = VN_Plain_Copy_For_Reader(reader);
      if (reader->is(VN_USE1)) exit_copy_ = copy;
      return copy;
    }
    if (LOC_Is_Register(location_)) return nullptr;
    return LOC_Is_Memory(location_) || !ME_Port_Reaches(source_->me, source_, reader, slot) ? VN_Copy_For_Reader(reader)
                                                                                            : nullptr;
  }

  bool is_lost_before(const VN* reader) const {
    return LOC_Is_Register(location_) && !LOC_Is_Special_Register(location_) && !is_promised_copy(reader) &&
           VN_Location_Conflicts_Call(source_, reader, location_);
  }

  VN* VN_Plain_Copy_For_Reader(const VN* reader) {
    VN* copy = splice_new_reading_vn(source_, VN_COPY);
    copy->preceding_call = reader->preceding_call;
    copy->restore = LOC_Is_Memory(location_);
    if (!VN_Preceding_Call_Pending(reader)) return copy;
    SCH_Wait_For(copy, reader->preceding_call, STRICTLY_AFTER);
    copy->call_restore = copy->restore;
    if (copy->restore) copy->reason_spill_restore = REASON_call_restore;
    return copy;
  }

  // Readers between the same two calls share a restore, or the load of a constant.
  VN* VN_Copy_For_Reader(const VN* reader) {
    const VN* call = VN_Preceding_Call_Pending(reader) ? reader->preceding_call : nullptr;
    for (const auto& [after, copy] : shared_)
      if (after == call) return copy;
    return shared_.emplace_back(call, VN_Plain_Copy_For_Reader(reader)).second;
  }

  REASON_SPILL_RESTORE_TYPE spill_reason(const VN* reader) const {
    if (reader->is(VN_USE1) && source_->is(VN_DEF1)) return REASON_splice_copy_SpliceSpillCopy_DEF1_USE1;
    if (LOC_Is_Memory(reader->location)) return REASON_splice_copy_SpliceSpillCopy_USE1_MEM_LOC;
    return reader->is(VN_CALL) ? REASON_splice_copy_SpliceSpillCopy_CALL : REASON_splice_copy_SpliceSpillCopy;
  }

  // A value that was not free to choose its register may find a safe one, and need no memory.
  bool may_stay_in_a_register(const VN* reader) const {
    if (LOC_Is_Memory(reader->location)) return false;
    if (VN_Is_Scalar_Register_Result(source_) || (LOC_Is_Scalar_Bank(location_) && VN_Is_Call_Result(source_)))
      return true;
    if (!P3OPT_spill_to_vor) return false;
    if (VN_Is_Call_Result(source_) && reader->is(VN_USE1)) return P3OPT_use_spill_to_vor;
    if (VN_Is_Call_Result(source_) && VN_Is_Mask_Group_Op(reader)) return P3OPT_return_vst_use_vor;
    return !reader->is(VN_USE1) && !source_->vacate;
  }

  VN* SpliceSpillCopy(const VN* reader) {
    if (spill_) return spill_;
    spill_ = splice_new_reading_vn(source_, VN_COPY);
    spill_->spill = true;
    spill_->vacate = may_stay_in_a_register(reader);
    spill_->reason_spill_restore = spill_reason(reader);
    spill_->preceding_call = REG_Last_Call();
    SCH_Wait_For(REG_Next_Call(), spill_);
    return spill_;
  }

  // Where the value moves to its exit register anyway, the paths that leave the trace later take it from there.
  void VN_Route_Off_Live_Readings() {
    for (VN* branch : source_->off_live_reading.snapshot()) {
      if (branch->scheduled) continue;
      VN* copy = is_lost_before(branch) ? SpliceSpillCopy(branch) : LOC_Is_Register(location_) ? exit_copy_ : nullptr;
      if (copy) VN_Move_Off_Live_Reading(source_, copy, branch);
    }
  }

  VN* const source_;
  const LOC location_;
  VN* spill_ = nullptr;
  VN* exit_copy_ = nullptr;
  std::vector<std::pair<const VN*, VN*>> shared_;  // by the unscheduled call that they follow
};

// Makes the readers of its promised copies, other than `kept`, read the node itself again.
void take_back_promises(const sch_cycle_state& clock, VN* vn, const VN* kept) {
  for (VN* copy : vn->reading.snapshot()) {
    if (copy == kept || !is_promised_copy(copy)) continue;
    take_back_promises(clock, copy, nullptr);
    VN_Move_All_Readers(copy, vn);
    VN_Move_Off_Live_Readings(copy, vn, clock.SCH_current_cycle);
    SCH_Discard_Copy(clock, copy);
  }
}

std::vector<VN*> unscheduled_readers(const VN* vn) {
  std::vector<VN*> readers;
  std::copy_if(vn->reading.begin(), vn->reading.end(), std::back_inserter(readers),
               [](const VN* reader) { return !reader->scheduled; });
  return readers;
}

}  // namespace

void VN_Route_Readers(VN* vn) { router(vn).route_all(); }

void SCH_Hand_Over(const sch_cycle_state& clock, VN* from, VN* to, const VN* staying) {
  take_back_promises(clock, from, to);
  take_back_promises(clock, to, from);
  for (VN* reader : unscheduled_readers(from)) {
    const bool stays = reader == staying || (VN_Is_Argument(reader) && VN_Get_First_Reader(reader) == staying);
    if (reader != to && !stays) VN_Move_Reader(from, to, reader, VN_Find_Operand(reader, from));
  }
  VN_Move_Pending_Off_Live_Readings(from, to, clock.SCH_current_cycle);

  const std::vector<VN*> readers = unscheduled_readers(to);
  if (to->scheduled) VN_Route_Readers(to);
  for (VN* reader : readers) SCH_Reconsider(clock, reader);
  for (VN* copy : unscheduled_readers(to))
    if (is_promised_copy(copy)) SCH_Reconsider(clock, copy);
  SCH_Reconsider(clock, to);

  if (!from->scheduled || from->readers_left > 0) return;
  const bool was_in_vain = from->reading.empty() && from->off_live_reading.empty();
  if (was_in_vain && (VN_Is_Added_Copy(from) || VN_Is_Reissued(to))) {
    from->me = ME_NOP;
    from->register_cycle = from->final_cycle = from->scheduled_cycle;
  }
  VN_Release_Location(from, clock.SCH_current_cycle);
}

void SCH_Discard_Copy(const sch_cycle_state& clock, VN* copy) {
  SCH_Remove_From_Queue(copy);
  for (VN_EDGE edge : copy->constrained.snapshot()) {
    VN_Remove_Constraint(copy, edge.vn);
    SCH_Reconsider(clock, edge.vn);
  }
  VN_Remove_From_Dag(copy);
  copy->dead = copy->scheduled = true;
}

void SCH_Settle_Off_Live(const sch_cycle_state& clock, VN* branch) {
  for (VN* live : branch->off_live.snapshot()) {
    VN* holder = live;
    while (is_promised_copy(holder)) holder = holder->operands[0];
    if (holder != live) VN_Move_Off_Live_Reading(live, holder, branch);
    for (; live != holder && live->readers_left == 0; live = live->operands[0]) SCH_Discard_Copy(clock, live);
  }
}
