// Once a value has a place, some readers cannot take it from there: a call in between destroys the register, it lies
// in memory, it is a constant that the instruction cannot encode, or it is wanted in another register. Each of them
// gets a copy to read instead. Such a copy is a promise and no more: when the value moves before it has issued, it is
// discarded and the readers are routed afresh.

#include <algorithm>

#include "codegen/machine/me_services.h"
#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/search.h"

namespace {

bool is_promised_copy(const VN* vn) { return VN_Is_Added_Copy(vn) && !vn->scheduled; }

// The trace being scheduled; null outside of one, where nothing is re-issued.
const sch_context* routing_trace = nullptr;

// A value that has lain in memory since the trace began is not fetched until its reader waits for little else.
void VN_Constrain_First_Copy_Reader(const VN* vn, VN* copy) { VN_First_Reading(vn, copy); }

}  // namespace

// The copy follows the latest of the nodes that its first reader waits for, unless that one waits for the copy.
void VN_First_Reading(const VN*, VN* copy) {
  const VN* first = nullptr;
  for (const VN* reader : copy->reading.reversed())
    if (!first || reader->rd_number < first->rd_number) first = reader;
  if (!first) return;
  VN* target = nullptr;
  auto consider = [&](VN* vn) {
    if (vn == copy || vn->is(VN_CALL_ARG, VN_ASM_ARG, VN_DEF1) || vn->scheduled) return;
    if (target && vn->rd_number <= target->rd_number) return;
    if (!VN_Is_Reachable(copy, vn)) target = vn;
  };
  for (VN* operand : first->operands) consider(operand);
  for (VN_EDGE edge : first->constraining) consider(edge.vn());
  SCH_Wait_For(copy, target);
}

namespace {

// A copy for a reader lies between the same two calls as the reader; a call-like reader is itself the next call.
void place_at(VN* copy, const VN* reader) {
  copy->preceding_call = reader->preceding_call;
  copy->following_call = VN_Is_Call_Like(reader) ? const_cast<VN*>(reader) : reader->following_call;
}

class router {
 public:
  explicit router(VN* source)
      : source_(source),
        location_(source->location),
        bank_(LOC_Is_Register(location_) ? LOC_Bank(location_) : source->me),
        reissue_allowed_(routing_trace && VN_Reissue_Allowed_B(source)),
        mark_(CG_Next_Mark()),
        memo_(CG_Next_Memo()),
        heap_(HEAP_Next_Generation()) {}

  // Copies are recorded on call nodes and elements against this routing's generations, so none outlives it.
  ~router() {
    CG_Noop_Mark(mark_);
    CG_Noop_Memo(memo_);
    HEAP_Noop(heap_);
  }

  void route_all() {
    // A reader that reads the value at several positions stands once for each in the list; each is routed once.
    std::vector<std::pair<const VN*, int>> routed;
    const Span<VN*> readers = source_->reading.snapshot();
    for (int i = readers.size() - 1; i >= 0; i--) {
      VN* reader = readers[i];
      if (reader->scheduled || reader->dead) continue;
      auto last = std::find_if(routed.begin(), routed.end(), [&](const auto& entry) { return entry.first == reader; });
      const int slot = next_slot(reader, last == routed.end() ? -1 : last->second);
      if (slot < 0) continue;
      if (last == routed.end())
        routed.emplace_back(reader, slot);
      else
        last->second = slot;
      if (VN* copy = VN_Route_Reader(reader, slot)) VN_Move_Reader(source_, copy, reader, slot);
      if (VN_Is_Vreg_Value(source_) && VN_Is_Vreg_Value(reader)) register_copy_ = reader;
    }
    if (source_->is(VN_DEF1) && LOC_Is_Memory(location_) && VN_Has_Temp_Value(source_) &&
        !VN_Value_Is_Flagged(source_)) {
      const Span<VN*> copies = source_->reading.snapshot();
      for (int i = copies.size() - 1; i >= 0; i--)
        if (copies[i]->is(VN_COPY) && !copies[i]->enqueued && !copies[i]->scheduled && !copies[i]->dead)
          VN_Constrain_First_Copy_Reader(source_, copies[i]);
    }
    if (!source_->off_live_reading.empty() && !LOC_Is_Fixed_Scalar_Register(location_)) route_off_live_readings();
  }

 private:
  int next_slot(const VN* reader, int after) const {
    for (int slot = after + 1; slot < reader->operands.size(); slot++)
      if (reader->operands[slot] == source_) return slot;
    return -1;
  }

  // The copy that the reader needs; or null.
  VN* VN_Route_Reader(VN* reader, int slot) {
    if (ME_Is_Constant_Generator(bank_) && reader->is(VN_CALL, VN_ASM)) return nullptr;
    // A spill copy that is not to stay in a register passes the value on to memory, whatever it was given.
    const bool is_stranded_spill = source_->spill && !source_->vacate && !LOC_Is_Memory(location_);
    if (is_lost_before(reader) || is_stranded_spill) return SpliceSpillCopy(reader);
    switch (reader->type) {
      case VN_OPERATION:
        return read_in_place(reader, slot);
      case VN_USE1: return route_exit(reader, slot);
      case VN_CALL:
      case VN_ASM:
        if (VN_Is_Argument(source_)) return nullptr;
        return read_in_place(reader, slot);
      case VN_RETURN:
      case VN_IGOTO:
        return read_in_place(reader, slot);
      case VN_CALL_ARG:
      case VN_ASM_ARG:
        return route_argument(reader);
      default:
        return nullptr;
    }
  }

  // A reader without a unit yet has no port to reach.
  VN* read_in_place(VN* reader, int slot) {
    if (LOC_Is_Memory(location_)) return VN_Restore_For_Reader(reader);
    if (!reader->me || ME_Port_Reaches(bank_, source_, reader, slot)) return nullptr;
    return VN_Copy_For_Reader(reader, slot);
  }

  // A value that leaves the trace where the exit wants it needs nothing, nor do the paths that leave before; nor does
  // one whose exit is still open.
  VN* route_exit(VN* reader, int slot) {
    if (reader->open) return keep_ = true, nullptr;
    if (LOC_Is_Memory(location_)) {
      if (reader->location == location_) return keep_ = true, nullptr;
      use1_restore_ = VN_Restore_For_Reader(reader);
      // Nothing that must come after the value may still destroy the register in which it leaves.
      for (VN_EDGE edge : source_->constrained.snapshot())
        if (edge.vn() != use1_restore_ && !edge.vn()->scheduled && !VN_Is_Reachable(use1_restore_, edge.vn()))
          SCH_Wait_For(use1_restore_, edge.vn());
      return use1_restore_;
    }
    if (LOC_Is_Memory(reader->location)) return use1_restore_ = SpliceSpillCopy(reader);
    if (ME_Is_Constant_Generator(bank_)) return use1_restore_ = VN_Copy_For_Reader(reader, slot);
    if ((!reader->location && reader->me == bank_) || reader->location == location_) return keep_ = true, nullptr;
    return use1_restore_ = VN_Copy_For_Reader(reader, slot);
  }

  VN* route_argument(const VN* reader) {
    if (LOC_Is_Memory(location_)) return VN_Restore_For_Reader(reader);
    if (reader->location == location_) return nullptr;
    if (!ME_Can_Reach_Register_Bank(bank_)) return SpliceSpillCopy(reader);
    VN* copy = VN_Plain_Copy_For_Reader(reader);
    // Until the spill has freed it, the register is not the copy's to write.
    if (source_->spill && source_->spilled_vn) SCH_Wait_For(copy, source_->spilled_vn);
    return copy;
  }

  bool is_lost_before(const VN* reader) const {
    return LOC_Is_Register(location_) && !LOC_Is_Special_Register(location_) && !is_promised_copy(reader) &&
           VN_Location_Conflicts_Call(source_, reader, location_);
  }

  // Whether the reader is behind a call that has not issued and that the value did not wait for.
  bool behind_another_call(const VN* reader) const {
    return VN_Preceding_Call_Pending(reader) && reader->preceding_call != source_->preceding_call;
  }

  VN* VN_Plain_Copy_For_Reader(const VN* reader) {
    VN* copy = splice_new_reading_vn(source_, VN_COPY);
    place_at(copy, reader);
    copy->restore = LOC_Is_Memory(location_);
    if (behind_another_call(reader)) SCH_Wait_For(copy, reader->preceding_call, STRICTLY_AFTER);
    return copy;
  }

  // Readers between the same two calls share a restore; each call that has not issued has its own.
  VN* VN_Restore_For_Reader(const VN* reader) {
    if (!behind_another_call(reader)) return restore_ ? restore_ : restore_ = VN_Plain_Copy_For_Reader(reader);
    VN* call = reader->preceding_call;
    if (VN_Memo_Is_Current(call) && reads_source(VN_Memo_Get(call))) return VN_Memo_Get(call);
    VN* restore = VN_Plain_Copy_For_Reader(reader);
    restore->call_restore = true;
    restore->reason_spill_restore = REASON_call_restore;
    VN_Memo_Set(call, restore);
    return restore;
  }

  bool reads_source(const VN* copy) const { return copy && !copy->operands.empty() && copy->operands[0] == source_; }

  // The element through which the value reaches the reader's port; null where there is no way. A value that lives in
  // one of the preassigned vector registers is copied by way of the vector bank, whatever the reader's port: an exit
  // that keeps such a value in its register names no port at all.
  ME* copy_element(const VN* reader, int slot) const {
    if (VN_Is_Vreg_Value(source_)) return ME_Global_Register_Element();
    if (!reader->me || slot >= reader->me->ports.size()) return nullptr;
    const me_port* port = reader->me->ports[slot];
    if (ME_Port_Path_Open(bank_, port, VN_Value_Bits(source_))) return port->owner;
    return ME_Port_Path_Step(bank_, port, VN_Value_Bits(source_));
  }

  // Where the trace computes more than it loads, a load that its unit can write straight into the element is issued
  // again for the reader instead of being copied. The first issue keeps a dead reading while nothing else reads it.
  bool reissue_for(VN* reader, int slot, ME* element) {
    const int bits = VN_Value_Bits(source_);
    if (!reissue_allowed_ || !element || VN_Value_Is_Flagged(source_) || !source_->me || bank_ == reader->me)
      return false;
    if (element->ports.empty() || !ME_Port_Path_Open(source_->me, element->ports[0], bits)) return false;
    if (routing_trace->dag.dag_memref_op_count >= routing_trace->dag.dag_float_op_count) return false;
    VN* again = SCH_Reissue_Vn(source_);
    SCH_Enqueue_Vn(routing_trace->clock, again, routing_trace->clock.SCH_current_cycle);
    HEAP_Me_Stamp(element, again);
    VN_Move_Reader(source_, again, reader, slot);
    const int now = routing_trace->clock.SCH_current_cycle;
    const bool off_live_pending = std::any_of(source_->off_live_reading.begin(), source_->off_live_reading.end(),
                                              [&](const VN* branch) { return VN_Result_Pending(branch, now); });
    if (!VN_Has_Live_Reading(source_) && !off_live_pending) splice_new_reading_vn(source_, VN_COPY)->dead = true;
    return true;
  }

  // A node rewired by the search for a register hands each reader a copy of its own. Where a vector operation would
  // read two copies of it and this one comes first, it reads the other one instead.
  void pseudo_vmad_copy(VN* reader, int slot) {
    VN* copy = VN_Plain_Copy_For_Reader(reader);
    VN_Move_Reader(source_, copy, reader, slot);
    const bool is_vector = reader->trace_stat && reader->trace_stat->stat->oper->has(OPER_PROP_VECTOR);
    if (is_vector && VN_First_Real_Operation(reader) == copy) {
      for (VN* other : reader->operands) {
        if (other == copy || !other->is(VN_COPY) || other->operands.empty() || other->operands[0] != source_) continue;
        const int readings = copy->reading.size();
        VN* first = copy->reading.empty() ? nullptr : copy->reading[0];
        VN_Move_All_Readers(copy, other);
        if (other->scheduled && first && (first->predecessors_left -= readings) == 0)
          SCH_Enqueue_Vn(routing_trace->clock, first, routing_trace->clock.SCH_current_cycle);
        SCH_Discard_Copy(routing_trace->clock, copy);
        return;
      }
    }
    if (source_->spilled_vn) SCH_Wait_For(copy, source_->spilled_vn);
  }

  // The load of a constant is shared by the readers between the same two calls that take it through one element.
  VN* VN_Copy_For_Reader(VN* reader, int slot) {
    if (P3OPT_vox_avoid_varreadbusy && source_->pseudo_vmad && routing_trace)
      return pseudo_vmad_copy(reader, slot), nullptr;
    ME* element = copy_element(reader, slot);
    if (behind_another_call(reader)) return after_vacated(copy_behind_call(reader, element), element, reader);
    if (!element) return pathless_copy_ ? pathless_copy_ : pathless_copy_ = VN_Plain_Copy_For_Reader(reader);
    if (HEAP_Me_Is_Current(element) && HEAP_Me_Entry(element)->value == source_->value)
      return after_vacated(HEAP_Me_Entry(element), element, reader);
    if (reissue_for(reader, slot, element)) return nullptr;
    if (VN* nearer = copy_nearer_than(element, reader, slot)) return after_vacated(nearer, element, reader);
    VN* copy = VN_Plain_Copy_For_Reader(reader);
    HEAP_Me_Stamp(element, copy);
    if (ME_Can_Reach_Register_Bank(element)) register_copy_ = copy;
    return after_vacated(copy, element, reader);
  }

  // A copy of a vacating value into the bank that the value came from waits for the nodes that must follow the value
  // and are read earlier than the copy, which `reader` is about to read.
  VN* after_vacated(VN* copy, const ME* element, const VN* reader) const {
    if (!source_->vacate || source_->operands.empty() || !element) return copy;
    if (VN_Get_Holding_Me(source_->operands[0]) != element) return copy;
    const int read_at = std::min(VN_Min_Rd_Number(copy), VN_Min_Rd_Number(reader));
    for (VN_EDGE edge : source_->constrained.snapshot()) {
      VN* other = edge.vn();
      // The reader is not yet on the copy: what waits for it will wait for the copy too.
      if (other == copy || other->scheduled || VN_Min_Rd_Number(other) >= read_at) continue;
      if (!VN_Is_Reachable(copy, other) && !VN_Is_Reachable(reader, other)) SCH_Wait_For(copy, other);
    }
    return copy;
  }

  // A copy already made for another reader, in an element that the value reaches and from which the port is nearer
  // than the element in hand is from the value, serves this reader too.
  VN* copy_nearer_than(const ME* element, const VN* reader, int slot) const {
    const int bits = VN_Value_Bits(source_);
    if (VN_Is_Vreg_Value(source_)) return nullptr;
    if (element->ports.empty() || !reader->me || slot >= reader->me->ports.size()) return nullptr;
    const int delay = ME_Port_Delay(bank_, element->ports[0], bits);
    for (int i = 0; i < bank_->result_banks.size(); i++) {
      ME* other = bank_->result_banks[i];
      if (bank_->result_widths[i] < bits || (ME_Is_Bank(other) && other->register_count == 0)) continue;
      if (other == element || !HEAP_Me_Is_Current(other) || !reads_source(HEAP_Me_Entry(other))) continue;
      if (ME_Accepts(other, source_) && ME_Port_Delay(other, reader->me->ports[slot], bits) < delay)
        return HEAP_Me_Entry(other);
    }
    return nullptr;
  }

  // One copy for each call that has not issued and each element. A reader with no way to the value gets its own.
  VN* copy_behind_call(const VN* reader, const ME* element) {
    VN* call = reader->preceding_call;
    if (!ME_Is_Bank(element)) return VN_Plain_Copy_For_Reader(reader);
    if (VN_Bank_Marked(call, element) && reads_source(VN_Bank_Entry(call, element)))
      return VN_Bank_Entry(call, element);
    VN* copy = VN_Plain_Copy_For_Reader(reader);
    VN_Bank_Mark(call, element, copy);
    return copy;
  }

  REASON_SPILL_RESTORE_TYPE spill_reason(const VN* reader) const {
    if (reader->is(VN_USE1) && source_->is(VN_DEF1)) return REASON_splice_copy_SpliceSpillCopy_DEF1_USE1;
    if (reader->is(VN_USE1) && LOC_Is_Memory(reader->location)) return REASON_splice_copy_SpliceSpillCopy_USE1_MEM_LOC;
    return reader->is(VN_CALL) ? REASON_splice_copy_SpliceSpillCopy_CALL : REASON_splice_copy_SpliceSpillCopy;
  }

  // A value that was not free to choose its register may find a safe one, and need no memory.
  bool may_stay_in_a_register(const VN* reader) const {
    if (LOC_Is_Memory(reader->location)) return false;
    // A call's result in a scalar register moves to one that calls preserve, whichever it came in.
    if (VN_Is_Scalar_Register_Result(source_) || (LOC_Is_Scalar_Bank(location_) && VN_Is_Call_Result(source_)))
      return true;
    if (!P3OPT_spill_to_vor) return false;
    const bool in_vector_register = LOC_Is_Vector_Bank(location_);
    if (VN_Is_Call_Result(source_) && in_vector_register && reader->is(VN_USE1)) return P3OPT_use_spill_to_vor;
    if (VN_Is_Call_Result(source_) && in_vector_register && VN_Is_Mask_Group_Op(reader))
      return P3OPT_return_vst_use_vor;
    if (reader->is(VN_USE1) || VN_Is_Mask_Group_Op(reader)) return false;
    if (reader->location && !LOC_Is_Vector_Bank(reader->location)) return false;
    if (reader->need_preserved_loc || source_->need_preserved_loc) return false;
    const VN* operand = source_->operands.empty() ? nullptr : source_->operands[0];
    return !source_->vacate && !(operand && (operand->is(VN_COPY) || operand->vacate));
  }

  VN* new_spill_copy() const {
    VN* spill = splice_new_reading_vn(source_, VN_COPY);
    spill->spill = true;
    VN_Insert_In_Call_Chain(source_, spill);
    // A spill touches the frame, which is not there before the prologue: a live-in value is routed before it issues.
    if (routing_trace) SCH_Wait_For(spill, routing_trace->dag.dag_entry_vn);
    return spill;
  }

  VN* SpliceSpillCopy(const VN* reader) {
    if (spill_) return spill_;
    spill_ = new_spill_copy();
    spill_->vacate = may_stay_in_a_register(reader);
    spill_->reason_spill_restore = spill_reason(reader);
    return spill_;
  }

  // Where the value moves to its exit location anyway, the paths that leave the trace later take it from there, and
  // else from a copy in a register or in memory that the readers have; without one, a path behind a call that destroys
  // the register takes it from memory. Nothing moves where the value already leaves where its exit wants it.
  void route_off_live_readings() {
    const int now = routing_trace ? routing_trace->clock.SCH_current_cycle : 0;
    if (use1_restore_) return VN_Move_Pending_Off_Live_Readings(source_, use1_restore_);
    if (keep_) return;
    if (VN* copy = register_copy_ ? register_copy_ : spill_) return VN_Move_Pending_Off_Live_Readings(source_, copy);
    VN_Route_Off_Live_Readings(now);
  }

  void VN_Route_Off_Live_Readings(int now) {
    const Span<VN*> branches = source_->off_live_reading.snapshot();
    VN* spill = nullptr;
    for (int i = branches.size() - 1; i >= 0; i--) {
      VN* branch = branches[i];
      if (!VN_Result_Pending(branch, now) || !is_lost_before(branch)) continue;
      if (!spill) spill = new_spill_copy();
      VN_Move_Off_Live_Reading(source_, spill, branch);
    }
  }

  VN* const source_;
  const LOC location_;
  const ME* const bank_;  // that holds the value, or the generator that makes it
  const bool reissue_allowed_;
  VN* spill_ = nullptr;
  VN* restore_ = nullptr;
  VN* use1_restore_ = nullptr;
  // A copy in a register that the readers have, for the paths that leave the trace; or a reader that keeps the value in
  // a vector register of its own for the whole routine.
  VN* register_copy_ = nullptr;
  bool keep_ = false;  // an exit has the value where it wants it, or is still open
  VN* pathless_copy_ = nullptr;
  const int mark_;  // copies behind a call, on the call for each bank
  const int memo_;  // restores behind a call, on the call
  const int heap_;  // copies between the value's own calls, on their element
};

}  // namespace

// The copy comes before the first call after the value that has not issued yet, and takes its calls from there.
void VN_Insert_In_Call_Chain(const VN* vn, VN* copy) {
  VN* passed = vn->preceding_call;
  VN* looked_at = nullptr;
  for (VN* call = vn->following_call; call; call = call->following_call) {
    looked_at = call;
    if (call->scheduled || call->delay_slot == vn) {
      passed = call;
      continue;
    }
    SCH_Wait_For(call, copy);
    break;
  }
  copy->preceding_call = passed;
  copy->following_call = looked_at;
}

namespace {

// Makes the readers of its promised copies, other than `kept`, read the node itself again.
void take_back_promises(const sch_cycle_state& clock, VN* vn, const VN* kept) {
  for (VN* copy : vn->reading.snapshot()) {
    if (copy == kept || !is_promised_copy(copy)) continue;
    take_back_promises(clock, copy, nullptr);
    VN_Move_All_Readers(copy, vn);
    VN_Move_Off_Live_Readings(copy, vn);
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

void VN_Prepare_Spill_Search(VN* vn) { VN_Route_Readers(vn); }

void VN_Routing_Trace_Begin(const sch_context* sch) { routing_trace = sch; }

VN* VN_First_Real_Operation(const VN* vn) {
  for (VN* operand : vn->operands)
    if (VN_Is_Real_Operation(operand)) return operand;
  return nullptr;
}

bool SCH_Reader_Stays(const VN* reader, const VN* staying) {
  return reader == staying || (VN_Is_Argument(reader) && VN_Get_First_Reader(reader) == staying);
}

void SCH_Hand_Over(const sch_cycle_state& clock, VN* from, VN* to, const VN* staying) {
  take_back_promises(clock, from, to);
  take_back_promises(clock, to, from);
  for (VN* reader : unscheduled_readers(from)) {
    if (reader != to && !SCH_Reader_Stays(reader, staying))
      VN_Move_Reader(from, to, reader, VN_Find_Operand(reader, from));
  }
  VN_Move_Pending_Off_Live_Readings(from, to);

  const std::vector<VN*> readers = unscheduled_readers(to);
  if (to->scheduled) VN_Prepare_Spill_Search(to);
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
  VN_Release_Location(from);
}

void SCH_Discard_Copy(const sch_cycle_state& clock, VN* copy) {
  SCH_Remove_From_Queue(copy);
  for (VN_EDGE edge : copy->constrained.snapshot()) {
    VN_Remove_Constraint(copy, edge.vn());
    SCH_Reconsider(clock, edge.vn());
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
