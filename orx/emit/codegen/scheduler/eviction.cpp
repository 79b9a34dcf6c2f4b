// Takes a register away from its value when a node needs it: from the value that loses least, and never from one that
// is needed sooner than the node.

#include <algorithm>
#include <optional>
#include <tuple>

#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/search.h"
#include "util/text.h"

namespace {

constexpr int NO_READER_LIMIT = -1;

std::vector<VN*> holders_of(LOC location) {
  std::vector<VN*> holders(REG_Distinct_Holder_Count(location));
  for (size_t i = 0; i < holders.size(); i++) holders[i] = REG_Nth_Distinct_Holder(location, int(i));
  return holders;
}

bool is_spill_copy(const VN* vn) { return vn->is(VN_COPY) && vn->spill; }

// ---- Grading a victim

int VN_Rd_Priority(const VN* vn);

// When it is next needed: by the first of its readers and of the nodes that must follow it.
int VN_Min_Reader_Rd(const VN* vn) {
  int least = INT32_MAX;
  for (const VN* reader : vn->reading)
    if (!reader->scheduled) least = std::min(least, VN_Rd_Priority(reader));
  for (VN_EDGE edge : vn->constrained)
    if (!edge.vn()->scheduled) least = std::min(least, VN_Rd_Priority(edge.vn()));
  return least;
}

// A node whose value leaves the trace, or goes into a call or an asm, is needed last.
int VN_Rd_Priority(const VN* vn) {
  if (vn->is(VN_USE1, VN_CALL_ARG, VN_ASM_ARG)) return INT32_MAX;
  return vn->rd_number >= 0 ? vn->rd_number : VN_Min_Reader_Rd(vn);  // -1 while unset
}

// When the first of the nodes that must follow it is needed.
int VN_Min_Constrained_Rd(const VN* vn) {
  int least = INT32_MAX;
  for (VN_EDGE edge : vn->constrained)
    if (!edge.vn()->scheduled) least = std::min(least, VN_Rd_Priority(edge.vn()));
  return least;
}

// Whether the reader of the occupant that is needed first waits for the requester, which a re-issued occupant
// would then have to wait for as well.
bool VN_Next_Reader_Depends(const VN* requester, const VN* occupant) {
  VN* next = nullptr;
  for (VN* reader : occupant->reading.reversed()) {
    if (reader->scheduled || (is_spill_copy(requester) && !is_spill_copy(reader))) continue;
    if (!next || VN_Rd_Priority(reader) < VN_Rd_Priority(next)) next = reader;
  }
  return next && VN_Is_Reachable(requester, next);
}

// What it costs to take the register away from one reader's value.
SPILL_TYPE reader_kind(const VN* requester, VN* reader, SPILL_TYPE so_far) {
  if (reader->dead) return spill_DEAD_READ_ONLY;
  if (reader->is(VN_USE1)) return reader->open ? spill_OPEN_USE_READ_ONLY : spill_ANYTHING;
  if (reader->is(VN_COPY)) {
    const bool follows_requester = requester && VN_Is_Reachable(requester, reader);
    if (follows_requester && !requester->trace_stat && !VN_Value_Is_Flagged(requester) &&
        !requester->is(VN_ASM_RV))
      return spill_REQUESTOR;
    if (!reader->trace_stat && reader->spill && so_far <= spill_SPILL_READ_ONLY && !follows_requester)
      return spill_SPILL_READ_ONLY;
    return spill_ANYTHING;
  }
  if (reader->is(VN_OPERATION)) return VN_Is_Store(reader) && reader->enqueued ? spill_DATA_READY_STORE_READ_ONLY
                                                                               : spill_ANYTHING;
  return spill_ANYTHING;
}

SPILL_TYPE occupant_kind(const VN* requester, const VN* occupant, int now) {
  SPILL_TYPE kind = spill_MINIMUM;
  for (VN* reader : occupant->reading.reversed())
    if (!reader->scheduled) kind = std::max(kind, reader_kind(requester, reader, kind));
  for (const VN* branch : occupant->off_live_reading.reversed()) {
    if (!branch->scheduled) {
      kind = std::max(kind, spill_OFF_LIVE_READ_ONLY);
      break;
    }
    if (branch->register_cycle > now) kind = std::max(kind, spill_SCHEDULED_OFF_LIVE_READ_ONLY);
  }
  if (!VN_Has_Temp_Value(occupant)) kind = std::min(kind, spill_CONSTANT);
  if (now != occupant->scheduled_cycle && VN_Reissue_Allowed_A(occupant) &&
      (!requester || !VN_Next_Reader_Depends(requester, occupant)))
    kind = std::min(kind, spill_SPLITABLE);
  return kind;
}

// A location and the occupant that would lose it.
struct victim {
  LOC location;
  VN* occupant;
};

// The readers of a value, seen through the copies and arguments that pass it on.
template <class Visit>
void for_each_reader_through_copies(const VN* vn, Visit visit) {
  std::vector<const VN*> work = {vn};
  while (!work.empty()) {
    const VN* from = work.back();
    work.pop_back();
    for (VN* reader : from->reading) {
      if (reader->is(VN_COPY, VN_CALL_ARG, VN_ASM_ARG)) work.push_back(reader);
      visit(reader);
    }
  }
}

}  // namespace

// The value of an operand, or of the argument of a call or an asm, stands in the location: the node cannot have it.
bool VN_Reads_Location(const VN* vn, LOC location) {
  const bool reads_arguments = vn->is(VN_CALL, VN_ASM);
  for (const VN* holder : holders_of(location))
    for (const VN* operand : vn->operands) {
      if (operand == holder) return true;
      if (reads_arguments && VN_Is_Argument(operand) && VN_Reads(operand, holder)) return true;
    }
  return false;
}

// Whether the occupant and the node are read by one node: the occupant's register is then taken only if no other is.
bool VN_Shares_Reader(const VN* occupant, const VN* vn) {
  const int generation = ++VN_Store().VN_search_generation;
  for_each_reader_through_copies(occupant, [generation](VN* reader) { reader->search_mark = generation; });
  bool shares = false;
  for_each_reader_through_copies(vn, [&](const VN* reader) { shares |= reader->search_mark == generation; });
  return shares;
}

// Whether some register of the bank that the node may have is only busy, and so will be free without an eviction.
// A node that its destination does not read has nothing to wait for, nor has a mask.
bool REG_Bank_Has_Busy_Register(const VN* vn, const std::vector<LOC>& candidates) {
  const VN* dest = VN_Get_Dest_Vn(vn);
  if (dest && dest->me && !VN_Reads(dest, vn)) return false;
  if (VN_Value_Is_Mask(vn)) return false;
  return !std::all_of(candidates.begin(), candidates.end(), REG_Is_Held);
}

namespace {

// A reduction holds its registers for long, and waits for none.
bool is_vector_reduction(const VN* vn) {
  return vn->trace_stat && vn->trace_stat->stat->oper->is(OP_VSUM, OP_VFSUM, OP_VMAXIMUM, OP_VMINIMUM, OP_VFMAXIMUM,
                                                           OP_VFMINIMUM, OP_VRAND, OP_VROR, OP_VRXOR, OP_VFIA, OP_VFIS,
                                                           OP_VFIM, OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS, OP_PVSUM);
}

// Whether some held location will soon be free without an eviction: the readers of all its occupants are ready and
// lead only to stores, and no branch that keeps one live is still to be made ready.
bool REG_Register_Frees_Soon(const std::vector<LOC>& candidates) {
  auto is_store = [](const VN* reader) { return reader->trace_stat && OPER_Is_Store(reader->trace_stat->stat->oper); };
  auto is_on_its_way = [&](const VN* reader) {
    return reader->scheduled ||
           (reader->enqueued && std::all_of(reader->reading.begin(), reader->reading.end(), is_store));
  };
  auto is_waiting = [](const VN* branch) { return !branch->scheduled && !branch->enqueued; };
  auto lets_go = [&](const VN* occupant) {
    return std::all_of(occupant->reading.begin(), occupant->reading.end(), is_on_its_way) &&
           std::none_of(occupant->off_live_reading.begin(), occupant->off_live_reading.end(), is_waiting);
  };
  return std::any_of(candidates.begin(), candidates.end(), [&](LOC location) {
    const std::vector<VN*> holders = holders_of(location);
    return REG_Is_Held(location) && std::all_of(holders.begin(), holders.end(), lets_go);
  });
}

// ---- Evicting

// Whether the node that reads the occupant waits for `vn`. An argument stands for its call or asm.
bool reader_waits_for(const VN* vn, VN* reader) {
  if (VN_Is_Argument(reader) && !reader->reading.empty()) reader = VN_Get_First_Reader(reader);
  return VN_Is_Reachable(vn, reader);
}

// What a copy or its spill copy passed on, the spill copy passes on instead: their readers and the branches that
// still wait read it, the branches that have their value the victim.
void pass_readers_on(VN* from, VN* spill, VN* victim) {
  VN_Move_All_Readers(from, spill);
  VN_Move_Pending_Off_Live_Readings(from, spill);
  VN_Move_Off_Live_Readings(from, victim);
}

// The copies that the victim's readers were given would read a register that is about to change, so the spill copy
// takes over from each of them, and from the spill copies that they have themselves, and they go. The readers that
// move wait for the spill copy and leave their queues.
void fold_copies_into_spill(const sch_cycle_state& clock, VN* victim, VN* spill, const VN* staying) {
  const Span<VN*> readers = victim->reading.snapshot();
  for (int i = readers.size() - 1; i >= 0; i--) {
    VN* reader = readers[i];
    if (reader == spill || reader->scheduled || SCH_Reader_Stays(reader, staying)) continue;
    if (reader->enqueued) SCH_Remove_From_Queue(reader);
    if (!VN_Is_Added_Copy(reader)) continue;
    for (VN* copy : reader->reading.snapshot())
      if (is_spill_copy(copy) && !copy->dead) pass_readers_on(copy, spill, victim);
    pass_readers_on(reader, spill, victim);
    SCH_Discard_Copy(clock, reader);
  }
}

// Frees the victim's register for the requester: by having the value again where it stands (a constant, a fixed
// register, its home in memory), by issuing it again, or by a spill copy, which is returned. Null when there is no
// copy; the requester then tries again.
VN* spill_free_register(const sch_context& sch, VN* victim, VN* preceding_call, VN* following_call, VN* requester,
                        bool force) {
  const sch_cycle_state& clock = sch.clock;
  const int now = clock.SCH_current_cycle;
  const VN* staying = VN_Is_Call_Like(requester) ? requester : nullptr;
  if (!VN_Has_Temp_Value(victim)) {
    SCH_Hand_Over(clock, victim, SCH_Standing_Supplier(sch, victim), staying);
    requester->cycle = now;
    return nullptr;
  }
  if (force && SCH_Reissue_For_Reader(clock, victim, requester)) {
    requester->cycle = now;
    return nullptr;
  }
  // A copy could not read the value before it is there.
  if (now < victim->register_cycle) {
    requester->cycle = now + 1;
    return nullptr;
  }
  if (VN* supplier = SCH_Standing_Supplier(sch, victim)) {
    SCH_Hand_Over(clock, victim, supplier, staying);
    requester->cycle = now;
    return nullptr;
  }
  VN_Set_Reason_Spill_Restore(victim, REASON_spill_free_register);
  VN* spill = splice_new_reading_vn(victim, VN_COPY);
  spill->spill = true;
  spill->spilled_vn = requester;
  spill->preceding_call = preceding_call;
  spill->following_call = following_call;
  spill->predecessors_left = 0;
  VN_Set_Reason_Spill_Restore(spill, REASON_spill_free_register);
  fold_copies_into_spill(clock, victim, spill, staying);
  SCH_Hand_Over(clock, victim, spill, staying);
  // Taking over only dead readers, the copy need not store anything: it dies, and the register is free once it has.
  if (VN_Is_Dead_Definition(spill)) VN_Kill(clock, spill);
  return spill;
}

VN* spill_for(const sch_context& sch, VN* victim, VN* requester, bool force) {
  return spill_free_register(sch, victim, requester->preceding_call, requester->following_call, requester, force);
}

void hurry_stores(const sch_cycle_state& clock, const VN* victim) {
  for (VN* store : victim->reading) {
    if (store->scheduled || store->dead) continue;
    store->spill = true;
    VN_Requeue(clock, store);
  }
}

// The victim's readers are copies to memory that do not wait for the node: the register is free once they issue.
void follow_pending_readers(VN* vn, const VN* victim) {
  for (VN* reader : victim->reading.snapshot())
    if (!reader->scheduled && !reader->dead) SCH_Wait_For(vn, reader);
  for (VN* branch : victim->off_live_reading.snapshot())
    if (!branch->scheduled && !branch->dead) SCH_Wait_For(vn, branch);
}

// The largest register cycle of the branches that keep it live.
int latest_off_live_result(const VN* vn) {
  int latest = 0;
  for (const VN* branch : vn->off_live_reading) latest = std::max(latest, branch->register_cycle);
  return latest;
}

// Of the occupant's readers that the node could let go first (a spill copy only for a spill copy), the one needed
// first; of equal ones the earliest reading.
VN* next_reader(const VN* vn, const VN* occupant) {
  VN* next = nullptr;
  for (VN* reader : occupant->reading.reversed()) {
    if (reader->scheduled || (is_spill_copy(vn) && !is_spill_copy(reader))) continue;
    if (!next || VN_Rd_Priority(reader) <= VN_Rd_Priority(next)) next = reader;
  }
  return next;
}

// A call that reads the occupant as an argument in this very register, and does not wait for the node: a spill copy
// would only have to bring the value back before the call, and the node's own value could not stay there across it,
// so the node waits for the call.
VN* call_that_needs_location(const VN* vn, const VN* victim, LOC location) {
  for (VN* reader : victim->reading) {
    if (reader->scheduled || reader->dead || !VN_Is_Argument(reader) || !LOC_Equal(reader->location, location))
      continue;
    if (!reader->reading.empty() && !reader_waits_for(vn, reader)) return VN_Get_First_Reader(reader);
  }
  return nullptr;
}

// The occupant is needed by the node's time: the node waits for the reader that is due, unless that reader needs
// the node, or leaves the trace, and so must have the register taken from its value now. A node that polls for its
// register tries again in the next cycle.
VN* evict_needed_value(const sch_context& sch, VN* vn, VN* victim, LOC location) {
  const int now = sch.clock.SCH_current_cycle;
  if (VN* call = call_that_needs_location(vn, victim, location)) {
    SCH_Wait_For(vn, call);
    return nullptr;
  }
  const int own = VN_Rd_Priority(vn);
  VN* next = next_reader(vn, victim);
  if (!next || own < VN_Rd_Priority(next)) return spill_for(sch, victim, vn, own < VN_Min_Constrained_Rd(victim));
  if (next->is(VN_USE1, VN_IGOTO, VN_RETURN) || reader_waits_for(vn, next)) return spill_for(sch, victim, vn, false);
  const bool keeps_readers = !vn->is(VN_COPY) || std::any_of(vn->reading.begin(), vn->reading.end(),
                                                             [](const VN* r) { return !r->is(VN_USE1); });
  const bool polls = P3OPT_worst_case_compile_times && (!LOC_Is_Vector_Bank(location) || P3OPT_requeue_for_register) &&
                     own != VN_Rd_Priority(next) && keeps_readers;
  if (!polls && !VN_Is_Reachable(next, vn) && !VN_Is_Reachable(vn, next))
    SCH_Wait_For(vn, next);
  else
    vn->cycle = now + 1;
  return nullptr;
}

}  // namespace

VN* REG_Evict_For_Vn(const sch_context& sch, VN* vn, LOC location) {
  const sch_cycle_state& clock = sch.clock;
  const int now = clock.SCH_current_cycle;
  VN* victim = nullptr;
  const SPILL_TYPE kind = REG_Spill_Kind(vn, location, &victim, /*force=*/true, now);
  // Without a victim, or with a spill copy of it on its way already, which a second one would only follow.
  if (!victim || std::any_of(victim->reading.begin(), victim->reading.end(), [](const VN* reader) {
        return is_spill_copy(reader) && !reader->vacate && reader->enqueued;
      })) {
    vn->cycle = now + 1;
    return nullptr;
  }
  switch (kind) {
    case spill_DEAD_READ_ONLY: return spill_for(sch, victim, vn, false);
    case spill_SCHEDULED_OFF_LIVE_READ_ONLY: vn->cycle = latest_off_live_result(victim); return nullptr;
    case spill_DATA_READY_STORE_READ_ONLY:
      hurry_stores(clock, victim);
      vn->cycle = now + 1;
      return nullptr;
    case spill_SPILL_READ_ONLY: follow_pending_readers(vn, victim); return nullptr;
    case spill_REQUESTOR:
      // The victim's copy waits for the requester, so the requester makes way instead.
      vn->spill = vn->vacate = true;
      vn->cycle = now;
      return nullptr;
    default: return evict_needed_value(sch, vn, victim, location);
  }
}

namespace {

bool outlives(const VN* vn, const VN* call, int now) {
  return VN_Off_Live_Reading_Pending(vn, now) ||
         std::any_of(vn->reading.begin(), vn->reading.end(), [&](const VN* reader) {
           return !reader->scheduled && reader != call && !(VN_Is_Argument(reader) && VN_Reads(call, reader));
         });
}

std::string register_line(const ME* bank, int number, int now) {
  const LOC location = LOC_Make_Register_Of_Bank(bank, number);
  auto cycle_or = [](int cycle, const char* never) { return cycle == LAST_CYCLE ? never : std::to_string(cycle); };
  std::string line = format_text("    %s%d.r%d Free %s", bank->name, bank->resource_index, number,
                                 cycle_or(REG_Busy_Until(location), "(inf)").c_str());
  const VN* vn = REG_Occupant(location);
  if (!vn) return line + "\n";
  append_format(line, "  VN #%d < RegCycle %d..%s", vn->number, vn->register_cycle,
                cycle_or(vn->final_register_cycle, ".").c_str());
  if (REG_Is_Held(location)) {
    VN* victim = nullptr;
    const SPILL_TYPE kind = REG_Spill_Kind(nullptr, location, &victim, /*force=*/false, now);
    append_format(line, ", MinRd# %s, SpPrio %d%s", cycle_or(VN_Min_Reader_Rd(vn), "(inf)").c_str(), kind,
                  SPILL_Type_Name(kind));
  }
  return line + " >\n";
}

}  // namespace

// An occupant whose result is not yet in its register, and cannot be issued again, is not counted either.
SPILL_TYPE REG_Spill_Kind(const VN* requester, LOC location, VN** victim, bool force, int now) {
  SPILL_TYPE worst = spill_MINIMUM;
  *victim = nullptr;
  for (VN* occupant : holders_of(location)) {
    const bool is_counted = force || P3OPT_spill_max_readers_count == NO_READER_LIMIT || !LOC_Is_Scalar_Bank(location) ||
                            int(occupant->reading.size()) < P3OPT_spill_max_readers_count;
    if (!is_counted || (now < occupant->register_cycle && !VN_Reissue_Allowed_C(occupant, now))) continue;
    const SPILL_TYPE kind = occupant_kind(requester, occupant, now);
    if (kind > worst) worst = kind, *victim = occupant;
  }
  return worst;
}

void VN_Choose_Register(const sch_context& sch, VN* vn, const ME* bank) {
  const int now = sch.clock.SCH_current_cycle;
  const std::vector<LOC> candidates = REG_Candidates_In_Bank(vn, bank);
  if (P3OPT_delay_for_free_register && REG_Register_Frees_Soon(candidates))
    return SCH_Enqueue_Vn(sch.clock, vn, now + 1);

  SPILL_TYPE best_kind = spill_MAXIMUM;
  std::optional<victim> best, sharing, last_resort;
  for (LOC location : candidates) {
    if (!REG_Is_Held(location) || (!VN_Value_Is_Vector_Temp(vn) && VN_Reads_Location(vn, location))) continue;
    VN* occupant = nullptr;
    const SPILL_TYPE kind = REG_Spill_Kind(vn, location, &occupant, /*force=*/false, now);
    if (!occupant) {
      // No occupant counts, for its many readers or a result still on its way: a node must not wait for a register
      // that nothing will free, so the location stays a last resort.
      REG_Spill_Kind(vn, location, &occupant, /*force=*/true, now);
      if (occupant && !last_resort) last_resort = victim{location, occupant};
      continue;
    }
    const int next_use = VN_Min_Reader_Rd(occupant);
    if (kind > best_kind) continue;
    if (VN_Shares_Reader(occupant, vn)) {
      if (!sharing || next_use > VN_Min_Reader_Rd(sharing->occupant)) sharing = victim{location, occupant};
    } else if (kind < best_kind || next_use > VN_Min_Reader_Rd(best->occupant)) {
      best = victim{location, occupant};
      best_kind = kind;
    }
  }
  const std::optional<victim> choice = best ? best : sharing ? sharing : last_resort;
  const bool is_cheap = best_kind == spill_DATA_READY_STORE_READ_ONLY || best_kind == spill_CONSTANT ||
                        best_kind == spill_SPLITABLE;
  if (choice && (is_cheap || !REG_Bank_Has_Busy_Register(vn, candidates) || is_vector_reduction(vn))) {
    // A pair of masks made from a dead copy's half needs not wait for the copy.
    VN* copy = REG_Evict_For_Vn(sch, vn, choice->location);
    if (copy && !(copy->dead && vn->opcode == OC(MCOMB))) SCH_Wait_For(vn, copy);
    return SCH_Reconsider(sch.clock, vn);
  }
  SCH_Enqueue_Vn(sch.clock, vn, now + 1);
}

void VN_Wake_Location_Occupant(const sch_context& sch, VN* vn, LOC location) {
  if (VN* copy = REG_Evict_For_Vn(sch, vn, location)) {
    copy->vacate = true;
    VN_Requeue(sch.clock, copy);
    SCH_Wait_For(vn, copy);
  }
  SCH_Reconsider(sch.clock, vn);
}

// Routing has foreseen nearly all of this, but not for a reader that has moved across the call.
bool SCH_Save_Across_Call(const sch_context& sch, VN* call) {
  const LOC_SET& destroyed = REG_Destroyed_By(call);
  bool is_safe = true;
  for (int index = 0; index < LOC_REGISTER_COUNT; index++) {
    VN* holder = destroyed[index] ? REG_Holder(LOC_Of_Index(index)) : nullptr;
    if (!holder || LOC_Is_Special_Register(holder->location) || !outlives(holder, call, sch.clock.SCH_current_cycle))
      continue;
    if (index > holder->location.index() && destroyed[index - 1]) continue;
    if (VN* spill = spill_for(sch, holder, call, /*force=*/false)) {
      SCH_Wait_For(call, spill);
      is_safe = false;
    }
  }
  return is_safe;
}

std::string ME_Register_State_Format(const ME* me, int now) {
  if (!me) return "";
  if (me->type == ME_FUNCTIONAL_UNIT) return format_text("ME #%d (%s)\n", me->number, me->name);
  if (!ME_Is_Bank(me) && !ME_Is_Constant_Generator(me)) return format_text("ME #%d(Illegal ME_type)", me->number);
  std::string text = format_text("ME #%d (%s%s%d.%d)", me->number, ME_Is_Bank(me) ? "" : "imm", me->name,
                                 me->resource_index, me->sub_index);
  if (!ME_Is_Bank(me)) return text + "\n";
  append_format(text, "  Registers left: %d  Max register used: %d  Regid base: %d\n", me->registers_left,
                me->max_register_used, me->register_base);
  for (int number = 0; number < me->register_count; number++) text += register_line(me, number, now);
  return text;
}
