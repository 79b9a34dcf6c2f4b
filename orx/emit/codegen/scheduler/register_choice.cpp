// Prefers a register that saves a copy later: the one in which the value must be passed or must leave the trace, the
// one that it had before, that of an operand that dies. Only the first two attempts are needed for right code.

#include "codegen/scheduler/register_choice.h"

#include <algorithm>
#include <tuple>

#include "codegen/machine/resources.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"

namespace {

// Blocks that are scheduled one by one leave the lowest preserved registers to values that only pass through.
constexpr int FIRST_PRESERVED_IN_BLOCKS = 23;

// The registers that calls destroy before the node's last reader. Calls are numbered in trace order.
LOC_SET destroyed_while_live(const VN* vn) {
  int horizon = 0;
  for (const vn_list<VN*>* readers : {&vn->reading, &vn->off_live_reading}) {
    for (const VN* reader : *readers) {
      const VN* call = VN_Is_Call_Like(reader) ? reader : reader->following_call;
      horizon = std::max(horizon, call ? call->number : INT32_MAX);
    }
  }
  LOC_SET destroyed;
  for (const VN* call : VN_Following_Calls(vn)) {
    if (call->number >= horizon) break;
    destroyed |= REG_Destroyed_By(call);
  }
  return destroyed;
}

Span<VN* const> exit_nodes(const VN* vn) {
  const VN* use = VN_Record(vn)->exit_use;
  return use ? Span<VN* const>(use->operands.begin(), use->operands.size()) : Span<VN* const>();
}

class chooser {
 public:
  // The register must be free in `cycle`, which may be before the trace; it is taken in the cycle `now`.
  chooser(VN* vn, int cycle, int now, const LOC_SET& allowed)
      : vn_(vn),
        bank_(VN_Value_Bank(vn)),
        count_(VN_Register_Count(vn)),
        cycle_(cycle),
        now_(now),
        allowed_(allowed),
        surviving_(~destroyed_while_live(vn)) {
    for (const VN* exit : exit_nodes(vn))
      if (LOC_Is_Delayed_Binding(exit->location)) exit_binding_ = exit->location;
    VN_Mark_Need_Preserved(vn);
  }

  register_choice REG_Choose_Register() {
    if (const LOC kept = VN_Merge_Operand_Location(vn_))
      return REG_Can_Take_Over(kept) ? take(kept) : register_choice{LOC_NULL, true};
    if (const LOC fixed = VN_Special_Register(vn_); fixed && !VN_Is_Added_Copy(vn_)) return take(fixed);

    const LOC choice = bank_->bank_kind == REG_BANK_SCALAR   ? choose_scalar()
                       : bank_->bank_kind == REG_BANK_VECTOR ? choose_vector()
                                                             : choose_mask();
    return choice ? take(choice) : register_choice{LOC_NULL, waits_for_exit_register_};
  }

  // Rules out whatever a call or another value will need.
  void allow_only_refuges() {
    allowed_ &= surviving_;
    for (int number = 0; number < bank_->register_count; number++) {
      const LOC loc = LOC_Make_Register(bank_, number);
      auto leaves_there = [&](const VN* exit) { return LOC_Overlap(exit->location, loc); };
      const Span<VN* const> exits = exit_nodes(vn_);
      if (REG_Has_Argument_Mark(loc) ||
          (REG_Max_Claim(loc) == CLAIM_USE_LOCATION && std::none_of(exits.begin(), exits.end(), leaves_there)))
        LOC_SET_Remove_Location(allowed_, loc);
    }
  }

 private:
  using attempt = LOC (chooser::*)();

  LOC first_of(std::initializer_list<attempt> attempts) {
    for (attempt each : attempts)
      if (const LOC loc = (this->*each)(); loc || waits_for_exit_register_) return loc;
    return LOC_NULL;
  }

  LOC choose_scalar() {
    return first_of({&chooser::REG_Try_Merge_Preserved, &chooser::REG_Try_Argument_Register, &chooser::REG_Try_Exit_Use,
                     &chooser::try_recorded, &chooser::try_dying_operand, &chooser::try_preserved, &chooser::try_any});
  }

  LOC choose_vector() {
    return first_of({&chooser::REG_Try_Argument_Register, &chooser::try_preassigned, &chooser::REG_Try_Exit_Use,
                     &chooser::try_own_old_value, &chooser::try_any});
  }

  LOC choose_mask() {
    return first_of({&chooser::try_half_of_operand, &chooser::REG_Try_Exit_Use, &chooser::try_own_old_value,
                     &chooser::try_recorded, &chooser::try_dying_operand, &chooser::try_any});
  }

  // ---- Tests

  bool REG_Location_Matches(LOC loc) const {
    return LOC_Bank(loc) == bank_ && loc.count() == count_ && REG_Location_Free_In_Set(allowed_, loc) &&
           !(LOC_Register_Bits(loc) & ~REG_Usable_Registers(bank_));
  }

  bool is_free(LOC loc) const { return REG_Location_Matches(loc) && REG_Free_At(loc, cycle_); }
  bool is_call_safe(LOC loc) const { return REG_Location_Free_In_Set(surviving_, loc); }
  bool fits_exit_binding(LOC loc) const { return !exit_binding_ || LOC_Fits_All_Users(loc, exit_binding_); }
  bool is_unwanted(LOC loc) const { return REG_Max_Claim(loc) == CLAIM_NONE && !REG_Has_Argument_Mark(loc); }

  // Whether each of its registers is free, or holds an operand that dies here.
  bool REG_Can_Take_Over(LOC loc) const {
    for (int i = 0; i < loc.count(); i++) {
      const LOC single = LOC_Of_Index(loc.index() + i);
      if (REG_Free_At(single, cycle_)) continue;
      const VN* holder = REG_Holder(single);
      if (!VN_Reads(vn_, holder) || VN_Count_Unscheduled_Readers(holder) != 1) return false;
      if (VN_Register_Release_Cycle(holder, now_) > cycle_) return false;
    }
    return true;
  }

  bool is_available(LOC loc) const {
    if (!REG_Location_Matches(loc)) return false;
    if (REG_Free_At(loc, cycle_)) return true;
    return vn_->trace_stat && !VN_Location_Read_By_Pair_Op(vn_, loc) && REG_Can_Take_Over(loc);
  }

  register_choice take(LOC loc) {
    // What is left of a dying pair is busy for as long as an operand can be.
    const int length = TSCG_Trace().dag_trace_joined && vn_->is(VN_OPERATION) ? RES_Get_Length(vn_->me->resources) : 0;
    while (VN* dying = REG_Holder(loc)) {
      if (!LOC_Is_Special_Register(dying->location)) REG_Release_Register_Ref(dying->location);
      REG_Release(dying->location, now_ + length);
    }
    REG_Hold_For_Vn(vn_, loc, now_);
    REG_Rotate_Vector_Register(loc);
    return {loc};
  }

  // ---- Attempts. Each gives null if it finds nothing.

  // A conditional move will leave its result in this register, and that has to survive a call.
  LOC REG_Try_Merge_Preserved() {
    auto merges_across_call = [&](const VN* reader) {
      return VN_Is_Merging_Op(reader) && VN_Operand_In(reader, SLOT_dest) == vn_ && VN_Readers_Cross_Call(reader);
    };
    if (std::any_of(vn_->reading.begin(), vn_->reading.end(), merges_across_call))
      for (LOC loc : DAG_Preserved_Registers())
        if (is_free(loc) && is_unwanted(loc)) return loc;
    return LOC_NULL;
  }

  LOC REG_Try_Argument_Register() {
    if (vn_->reading.size() != 1) return LOC_NULL;
    const VN* reader = VN_Get_First_Reader(vn_);
    const bool is_for_next_call = VN_Is_Argument(reader) && reader->following_call == vn_->following_call;
    return is_for_next_call && is_available(reader->location) && is_call_safe(reader->location) ? reader->location
                                                                                                : LOC_NULL;
  }

  LOC REG_Try_Exit_Use() {
    if (bank_->bank_kind == REG_BANK_VECTOR && !P3OPT_reduce_vor) return LOC_NULL;
    for (const VN* exit : exit_nodes(vn_)) {
      const LOC loc = exit->location;
      if (exit->open || !REG_Location_Matches(loc) || REG_Has_Argument_Mark(loc) || !is_call_safe(loc)) continue;
      if (is_available(loc)) return loc;
      if (cycle_ != NO_CYCLE && vn_->trace_stat && frees_itself(loc)) waits_for_exit_register_ = true;
    }
    return LOC_NULL;
  }

  // It is only busy, or holds an operand that dies here and that others have yet to finish reading.
  bool frees_itself(LOC loc) const {
    const VN* holder = REG_Holder(loc);
    return !holder || (holder->location == loc && VN_Reads(vn_, holder) && VN_Count_Unscheduled_Readers(holder) == 1 &&
                       !VN_Location_Read_By_Pair_Op(vn_, loc));
  }

  LOC try_recorded() {
    const LOC loc = VN_Record(vn_)->location;
    const bool suits = REG_Location_Matches(loc) && REG_Max_Claim(loc) != CLAIM_USE_LOCATION &&
                       !REG_Has_Argument_Mark(loc) && is_call_safe(loc);
    return suits && is_available(loc) ? loc : LOC_NULL;
  }

  LOC try_dying_operand() {
    LOC choice;
    for (const VN* operand : vn_->operands) {
      const LOC loc = operand->location;
      if (!is_available(loc) || !is_unwanted(loc) || !fits_exit_binding(loc) || !is_call_safe(loc)) continue;
      if (operand->value == vn_->value) return loc;
      if (!choice || VN_Has_Temp_Value(operand)) choice = loc;
    }
    return choice;
  }

  LOC try_own_old_value() {
    for (const VN* operand : vn_->operands)
      if (operand->value == vn_->value && is_available(operand->location) && is_call_safe(operand->location))
        return operand->location;
    return LOC_NULL;
  }

  LOC try_half_of_operand() {
    if (!VN_Is_Group(vn_, OP_MGETHI, OP_MGETLO) || vn_->operands[0]->location.count() != 2) return LOC_NULL;
    const LOC pair = vn_->operands[0]->location;
    const LOC half = VN_Is_Group(vn_, OP_MGETHI) ? LOC_Single_Register(pair) : LOC_Pair_Second_Register(pair);
    return is_available(half) ? half : LOC_NULL;
  }

  LOC try_preassigned() {
    const LOC loc = VN_Is_Vreg_Value(vn_) ? REG_Preassigned_Entry_Of_Value(vn_->value) : LOC_NULL;
    return is_available(loc) ? loc : LOC_NULL;
  }

  LOC try_preserved() {
    if (!vn_->need_preserved_loc) return LOC_NULL;
    const int start = CG_Routine().TS_heuristic == TS_BASIC_BLOCK ? FIRST_PRESERVED_IN_BLOCKS : REG_FIRST_PRESERVED;
    LOC choice;
    for (int number = (start + count_ - 1) / count_ * count_; number < VOM_Preserved_End(); number += count_) {
      const LOC loc = LOC_Make_Register(bank_, number, count_);
      if (!is_free(loc) || !is_unwanted(loc) || !is_call_safe(loc)) continue;
      if (fits_exit_binding(loc)) return loc;
      if (!choice) choice = loc;
    }
    return choice;
  }

  // What speaks against a register, the weightiest first.
  auto drawbacks(LOC loc) const {
    const bool heeds_calls = bank_->bank_kind != REG_BANK_VECTOR || P3OPT_vcall_survive;
    const bool prefers_preserved = P3OPT_branch_preserved_reg && vn_->following_call && feeds_branch_;
    return std::tuple(heeds_calls && !is_call_safe(loc), REG_Has_Argument_Mark(loc), REG_Max_Claim(loc),
                      !fits_exit_binding(loc), REG_Location_Has_Preserved(loc) != prefers_preserved);
  }

  LOC try_any() {
    feeds_branch_ = bank_->bank_kind == REG_BANK_SCALAR && VN_Has_Conditional_Branch_Reader(vn_);
    LOC best;
    decltype(drawbacks(best)) least;
    for (LOC loc : REG_Candidates(vn_)) {
      if (!is_available(loc)) continue;
      const auto against = drawbacks(loc);
      if (!best || against < least) best = loc, least = against;
      if (least == decltype(least){}) break;
    }
    return best;
  }

  VN* const vn_;
  const ME* const bank_;
  const int count_, cycle_, now_;
  LOC_SET allowed_;
  const LOC_SET surviving_;
  LOC exit_binding_;
  bool feeds_branch_ = false;
  bool waits_for_exit_register_ = false;
};

}  // namespace

register_choice REG_Reserve_For_Vn_Now(VN* vn, int now) {
  return chooser(vn, now, now, LOC_SET_New_Full()).REG_Choose_Register();
}

LOC REG_Reserve_For_Vn(VN* def1, int now, const LOC_SET& allowed) {
  return chooser(def1, NO_CYCLE, now, allowed).REG_Choose_Register().taken;
}

register_choice REG_Choose_For_Me(VN* vn, int now) {
  if (!vn->me) return {};
  return chooser(vn, NO_CYCLE, now, LOC_SET_New_Full()).REG_Choose_Register();
}

LOC REG_Reserve_Refuge(VN* copy, int now) {
  chooser choice(copy, now, now, LOC_SET_New_Full());
  choice.allow_only_refuges();
  return choice.REG_Choose_Register().taken;
}
