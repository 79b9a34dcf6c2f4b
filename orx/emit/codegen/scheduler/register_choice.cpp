// Prefers a register that saves a copy later: the one of the operand that the operation overwrites, the one in which
// the value is passed to the next call or must leave the trace, the one that it had before, that of an operand that
// dies; among plain free registers, scratch ones before those that calls keep.

#include "codegen/scheduler/register_choice.h"

#include <algorithm>

#include "codegen/machine/resources.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "symtab/routine_state.h"

namespace {

// The registers that a value needing one kept across calls may take, by how the routine's traces are picked.
constexpr int PRESERVED_RANGE_FIRST = 18, PRESERVED_RANGE_LAST = 33;
// A range's end may lie past the bank's last register; try_preserved_range also stops at the
// bank's register count.
constexpr int BLOCK_PRESERVED_RANGE_FIRST = 23, BLOCK_PRESERVED_RANGE_LAST = 44;
// Once a trace joins masks into pairs, the masks above this are kept for them.
constexpr int LAST_MASK_BESIDE_JOINING = 11;
constexpr int PAIR_BITS = 128;

const LOC LOC_mask_all_lanes = LOC_Make_Register(REG_BANK_MASK, REG_ALL_LANES);
const LOC LOC_mask_argument = LOC_Make_Register(REG_BANK_MASK, REG_MASK_ARGUMENT);
// Starts at the same register as LOC_mask_all_lanes but counts two, so in mask_search it rules out
// the lowest pair, while the other rules out the single mask.
const LOC LOC_mask_pair_argument = LOC_Make_Register(REG_BANK_MASK, REG_ALL_LANES, 2);

// An empty span when nothing leaves by an exit, so callers can loop without a test.
Span<VN* const> exit_nodes(const VN* vn) {
  const VN* use = VN_Record(vn)->exit_use;
  return use ? Span<VN* const>(use->operands.begin(), use->operands.size()) : Span<VN* const>();
}

// A reader other than an argument of the call that has yet to issue.
bool VN_Any_Reader_Pending(const VN* vn) {
  return std::any_of(vn->reading.begin(), vn->reading.end(),
                     [](const VN* reader) { return !VN_Is_Argument(reader) && !reader->scheduled; });
}

int registers_per_value(const VN* vn, const ME* bank) { return ME_Registers_For_Bits(bank, VN_Value_Bits(vn)); }

// Serves one choice and is then dropped. Each attempt writes answer_ and answers true when the
// search is over, which can also mean that a location is wanted but not held; false lets the next
// attempt run. If all fail, answer_ keeps its initial REG_NONE.
class chooser {
 public:
  // A value that enters the trace and an added copy do not take an operand's register in the steps
  // that ask may_take_over_. REG_Try_Merge_Operand does not ask it, because there the location is
  // dictated by the operation.
  chooser(VN* vn, const ME* bank, int cycle, int now, const LOC_SET* allowed)
      : vn_(vn),
        bank_(bank),
        n_(registers_per_value(vn, bank)),
        c_(cycle),
        now_(now),
        allowed_(allowed),
        calls_ok_(VN_Readers_Past_Calls_Ok(vn)),
        may_take_over_(!vn->is(VN_DEF1) && !VN_Is_Added_Copy(vn)) {}

  // The order is the preference: places dictated by the operation come first, then those that save
  // a copy, then the open search. A step moved up would win over all those now before it.
  register_choice REG_Choose_Register() {
    if (bank_->bank_kind == REG_BANK_SCALAR && REG_Try_Merge_Preserved()) return answer_;
    if (REG_Try_Merge_Operand()) return answer_;
    if (bank_->bank_kind != REG_BANK_SCALAR) return REG_Choose_Vector_Register();

    if (REG_Try_Fixed_Pointer() || REG_Try_Argument_Register() || REG_Try_Exit_Use()) return answer_;
    // A weaker claim by another value does not keep the node from its recorded register, but
    // CLAIM_USE_LOCATION does. The steps below this one are stricter, or take claimed registers
    // last.
    const LOC recorded = DAG_Record_Get_Location(VN_Record(vn_));
    if (recorded && call_safe(recorded) && !pair_read(recorded) && matches(recorded) &&
        REG_Max_Claim(recorded) != CLAIM_USE_LOCATION && !marked(recorded) &&
        !VN_Location_Unsafe_Across_Call(vn_, recorded)) {
      if (free(recorded)) return take(recorded), answer_;
      if (may_take_over_ && can_take_over(recorded)) return take_over(recorded), answer_;
    }
    // These two calls must come before the steps below: reuse_operand and try_preserved_range read
    // binding_, and the tests of need_preserved_loc rely on the mark.
    find_exit_binding();
    VN_Mark_Need_Preserved(vn_);
    if (may_take_over_ && reuse_operand(false)) return answer_;
    if ((vn_->need_preserved_loc || calls_ok_) && try_preserved_range()) return answer_;
    return general_scalar_search();
  }

 private:
  // ---- Terms

  bool matches(LOC loc) const { return REG_Location_Matches(bank_, loc, n_, allowed_); }
  // With an allowed set, no location outside it is chosen, by any step.
  bool free(LOC loc) const { return in_allowed(loc) && REG_Free_At(loc, c_); }
  // Also true for a location that is simply free, so a caller need not ask free() first unless it
  // wants to treat the two cases differently.
  bool can_take_over(LOC loc) const { return in_allowed(loc) && REG_Can_Take_Over(vn_, loc, c_); }
  bool in_allowed(LOC loc) const { return !allowed_ || REG_Location_Free_In_Set(*allowed_, loc); }
  bool call_safe(LOC loc) const { return !calls_ok_ || !VN_Location_Conflicts_Later_Call(vn_, loc); }
  bool pair_read(LOC loc) const { return VN_Location_Read_By_Pair_Op(vn_, loc); }
  static bool marked(LOC loc) { return REG_Has_Argument_Mark(loc); }
  bool fits_binding(LOC loc) const { return !binding_ || LOC_Fits_All_Users(loc, binding_); }

  // Only a value whose only reader left is this node gives way to it.
  static bool dies_here(const VN* occupant) { return occupant && VN_Count_Unscheduled_Readers(occupant) == 1; }
  // Leaves out the test of the release cycle that REG_Can_Take_Over makes. Asked after
  // can_take_over has failed, it tells that the operand gives up the register at this node, just
  // not yet by the cycle c_.
  bool held_by_dying_operand(LOC loc) const {
    const VN* occupant = REG_Occupant(loc);
    return occupant && occupant->location && REG_Is_Held(loc) && VN_Reads(vn_, occupant) && dies_here(occupant);
  }

  // Makes no test of its own: the caller must know that the location is free or has just been
  // released. The register is held from here on, so a search has to return at once after it.
  bool take(LOC loc) {
    answer_ = {REG_CHOSEN, loc};
    REG_Hold_For_Vn(vn_, loc, now_);
    return true;
  }
  bool take_and_rotate(LOC loc) {
    take(loc);
    REG_Rotate_Vector_Register(loc);
    return true;
  }
  // The release comes first, so that the dying operand has given up the registers before the node
  // is made their holder.
  bool take_over(LOC loc) {
    REG_Release_For(loc, c_);
    return take(loc);
  }
  bool take_over_and_rotate(LOC loc) {
    take_over(loc);
    REG_Rotate_Vector_Register(loc);
    return true;
  }
  // The location wanted, with what keeps the node from it.
  bool want(LOC loc, REG_CHOICE_CODE code) {
    // Holds nothing; register_choice::taken() answers null for it, though the location is filled
    // in.
    answer_ = {code, loc};
    return true;
  }
  // Sets the code alone. The location stays null, so the caller learns that a later try may
  // succeed, but not which register it would get.
  bool wait() {
    answer_.code = REG_FREES_ITSELF;
    return true;
  }

  // The first delayed binding among the exits counts. Without one binding_ stays null, which
  // fits_binding takes as no restriction.
  void find_exit_binding() {
    for (const VN* exit : exit_nodes(vn_))
      if (LOC_Is_Delayed_Binding(exit->location)) return void(binding_ = exit->location);
  }

  // ---- Attempts: each answers whether the choice has ended.

  // A conditional move leaves its result in the register of its operand 2; a value merged into a result that lives
  // across a call is given a register that the call keeps.
  bool REG_Try_Merge_Preserved() {
    // Once operand 2 is scheduled this decides alone: if its register is not free the answer is
    // false, without a look at the merging readers below.
    if (VN_Is_Cmov_Op(vn_) && vn_->operands.size() > 2 && vn_->operands[2] && vn_->operands[2]->scheduled) {
      const LOC loc = vn_->operands[2]->location;
      return free(loc) && take(loc);
    }
    // A reader of the merged result with another following call than the merge itself shows that
    // the result lives across a call. The first free matching register from
    // DAG_Preserved_Registers is then taken.
    for (const VN* merging : vn_->reading.reversed()) {
      if (!VN_Is_Merging_Op(merging)) continue;
      for (const VN* reader : merging->reading.reversed()) {
        if (reader->following_call == merging->following_call) continue;
        for (LOC loc : DAG_Preserved_Registers())
          if (matches(loc) && free(loc)) return take(loc);
      }
    }
    return false;
  }

  // A node with such an operand ends its search here in every case. If the location cannot be had,
  // no other is tried; the code tells whether this node is the occupant's last reader, so that
  // waiting helps, or others still read it.
  bool REG_Try_Merge_Operand() {
    const LOC kept = VN_Merge_Operand_Location(vn_);
    if (!kept) return false;
    if (can_take_over(kept)) return take_over(kept);
    return want(kept, dies_here(REG_Occupant(kept)) ? REG_FREES_ITSELF : REG_WANTED_BUSY);
  }

  // The frame's pointers and the link are where they are; nothing of the register's state is asked.
  bool REG_Try_Fixed_Pointer() {
    const TEMP* temp = VN_Temp(vn_);
    if (!temp || VN_Value_Is_Real(vn_) || VN_Value_Is_Imaginary(vn_)) return false;
    LOC fixed;
    if (temp->frame_ptr)
      fixed = LOC_fp;
    else if (temp->stack_ptr)
      fixed = LOC_sp;
    else if (temp->linkage_reg)
      fixed = LOC_lr;
    else if (temp->global_frame_ptr && routine_realigns_frame())
      fixed = LOC_gfp;
    // No free() test comes before the take, so these values get their register even while it is
    // held. A temp of another kind leaves `fixed` null and the search goes on.
    return fixed && in_allowed(fixed) && take(fixed);
  }

  bool REG_Try_Argument_Register() {
    const VN* call = vn_->following_call;
    if (!call || VN_Is_Argument(vn_)) return false;
    // Goes from the last reader back and stops at the first that belongs to another call. Readers
    // without a following call do not stop it.
    for (const VN* reader : vn_->reading.reversed()) {
      if (reader->following_call && reader->following_call != call) break;
      if (!VN_Is_Argument(reader)) continue;
      const LOC loc = reader->location;
      // An added copy whose operand already sits in the argument register would copy the register
      // to itself, so that register is refused here.
      const bool copies_in_place = VN_Is_Added_Copy(vn_) && loc == vn_->operands[0]->location;
      if (matches(loc) && !copies_in_place && call_safe(loc) &&
          !(bank_->bank_kind == REG_BANK_SCALAR && pair_read(loc)) && free(loc) &&
          !VN_Has_Several_Arg_Readers(vn_) && !VN_Any_Reader_Pending(vn_))
        return take(loc);
    }
    return false;
  }

  bool REG_Try_Exit_Use() {
    const dag_record* record = VN_Record(vn_);
    for (const VN* exit : exit_nodes(vn_)) {
      const LOC loc = exit->location;
      if (exit->open || !matches(loc) || marked(loc) || !call_safe(loc)) continue;
      if (bank_->bank_kind == REG_BANK_SCALAR && pair_read(loc)) continue;
      if (free(loc)) return take(loc);
      // Waiting is chosen when the value's recorded register is the exit's, nobody holds it, and
      // the bank still has registers left. Otherwise a takeover is tried, and then the next exit.
      if (loc == DAG_Record_Get_Location(record) && ME_Get_Registers_Left(bank_) > 0 && !REG_Is_Held(loc))
        return want(loc, REG_FREES_ITSELF);
      if (may_take_over_ && can_take_over(loc)) return take_over(loc);
    }
    return false;
  }

  // The register of an operand that dies here: at once one that holds the node's own value, else the last that holds
  // a temp, else the last other.
  bool reuse_operand(bool rotates) {
    LOC temp_choice, other_choice;
    for (const VN* operand : vn_->operands) {
      const LOC loc = operand->location;
      if (!matches(loc) || REG_Max_Claim(loc) != CLAIM_NONE || marked(loc) || !can_take_over(loc) ||
          LOC_Has_Reserved_Register(loc) || !fits_binding(loc) || !call_safe(loc))
        continue;
      if (bank_->bank_kind == REG_BANK_SCALAR) {
        // Without need_preserved_loc any register passes. With it, the location must have a
        // preserved register or, if calls_ok_, be one that the later calls leave alone.
        const bool kept_by_calls = !vn_->need_preserved_loc || REG_Location_Has_Preserved(loc) ||
                                   (calls_ok_ && !VN_Location_Conflicts_Later_Call(vn_, loc));
        if (!kept_by_calls || REG_Is_Fixed_Scalar(loc) || pair_read(loc)) continue;
      }
      if (operand->value == vn_->value) return rotates ? take_over_and_rotate(loc) : take_over(loc);
      (VN_Has_Temp_Value(operand) ? temp_choice : other_choice) = loc;
    }
    const LOC choice = temp_choice ? temp_choice : other_choice;
    return choice && (rotates ? take_over_and_rotate(choice) : take_over(choice));
  }

  bool try_preserved_range() {
    const bool blocks = CG_Routine().TS_heuristic == TS_BASIC_BLOCK;
    const int first = blocks ? BLOCK_PRESERVED_RANGE_FIRST : PRESERVED_RANGE_FIRST;
    const int last = blocks ? BLOCK_PRESERVED_RANGE_LAST : PRESERVED_RANGE_LAST;
    LOC remembered;
    // Rounds the start up to a multiple of n_: from 23 with n_ = 2 it begins at 24, from 18 with
    // n_ = 4 at 20. In a bank of 32 registers the last pair tried is 30 and 31, even where the
    // range runs to 44.
    for (int i = (first + n_ - 1) / n_ * n_; i <= last && i + n_ <= bank_->register_count; i += n_) {
      const LOC loc = LOC_Make_Register_Of_Bank(bank_, i, n_);
      // In a realigned frame the first register of the range holds the frame as it came, and is reserved nowhere.
      if (LOC_Has_Reserved_Register(loc) || REG_Is_Fixed_Scalar(loc) || !free(loc) || !in_allowed(loc) ||
          pair_read(loc))
        continue;
      // Marked and claimed registers are passed over, not remembered; general_scalar_search can
      // still fall back on them.
      if (marked(loc) || REG_Max_Claim(loc) != CLAIM_NONE) continue;
      if (binding_ && LOC_Fits_All_Users(loc, binding_)) return take(loc);
      if (!remembered) remembered = loc;
    }
    return remembered && take(remembered);
  }

  // Remembers the first of the smallest claim.
  static void note_claimed(LOC& pick, LOC loc) {
    // The comparison is strict, so on equal claims the earlier location stays.
    if (!pick || REG_Max_Claim(loc) < REG_Max_Claim(pick)) pick = loc;
  }

  register_choice general_scalar_search() {
    // The scalar order serves single registers of the stack pointer's bank. The other path walks
    // every aligned group, and so must filter out reserved, fixed and pair-read locations itself.
    const bool by_scalar_order = n_ == 1 && bank_ == LOC_Bank(LOC_sp) && vn_->opcode != OC_COMB;
    const bool branch_wants_preserved = by_scalar_order && P3OPT_branch_preserved_reg &&
                                        VN_Has_Conditional_Branch_Reader(vn_);
    LOC users, scratch, preserved, claimed, marked_pick;
    // Sorts one free location into a class, and takes it at once only if it fits the binding and
    // is safe across calls. One that fits but is not safe goes into `users` and is still weighed
    // as scratch or preserved.
    auto consider = [&](LOC loc) {
      if (marked(loc)) return void(marked_pick = loc);
      if (REG_Max_Claim(loc) != CLAIM_NONE) return note_claimed(claimed, loc);
      if (binding_ && LOC_Fits_All_Users(loc, binding_)) {
        if (call_safe(loc)) return void(take(loc));
        if (!users) users = loc;
      }
      if (REG_Location_Has_Preserved(loc) || (calls_ok_ && !VN_Location_Conflicts_Later_Call(vn_, loc))) {
        if (!preserved) preserved = loc;
        // Overwrites `scratch` each time, so a preserved register beats a true scratch one. If 5,
        // 20 and 21 are free in that order and calls keep 20 and 21, `scratch` ends as 21.
        if (branch_wants_preserved) scratch = loc;
      } else if (!scratch) {
        scratch = loc;
      }
    };
    if (by_scalar_order) {
      for (LOC loc : REG_Scalar_Order())
        if (free(loc) && in_allowed(loc) && (consider(loc), answer_.code == REG_CHOSEN)) return answer_;
    } else {
      for (LOC loc : REG_Aligned_Candidates(bank_, n_))
        if (free(loc) && in_allowed(loc) && !LOC_Has_Reserved_Register(loc) && !REG_Is_Fixed_Scalar(loc) &&
            !pair_read(loc) &&
            (consider(loc), answer_.code == REG_CHOSEN))
          return answer_;
    }
    // Claimed and marked registers come last: taking one spoils a better use for another value,
    // but is preferred to finding nothing.
    for (LOC pick : {users, scratch, preserved, claimed, marked_pick})
      if (pick) return take(pick), answer_;
    return answer_;
  }

  register_choice REG_Choose_Vector_Register() {
    const bool is_vector = bank_->bank_kind == REG_BANK_VECTOR;
    if (vn_->opcode == OC_MCOMB) {
      // Pairs are tried from the top: with 32 registers 30 and 31 come first, 2 and 3 last, and
      // the pair at 0 is not offered. A value of another width, or no free pair, gets REG_NONE
      // with no further search.
      for (int r = bank_->register_count - 1; r >= 1; r--) {
        const LOC pair = LOC_Make_Register_Of_Bank(bank_, r, 2);
        if (VN_Value_Bits(vn_) == PAIR_BITS && r % 2 == 0 && r + 1 < bank_->register_count && free(pair))
          return take(pair), answer_;
      }
      return answer_;
    }
    // A half of a pair whose last reader it is takes the pair's place: the register of that half alone, since the
    // half is one mask, and a spill of it by the pair's shape would write past its slot.
    if ((vn_->opcode == OC_MGETHI || vn_->opcode == OC_MGETLO) && !vn_->operands.empty())
      if (const LOC pair = vn_->operands[0]->location; can_take_over(pair)) {
        // Releases the whole pair though one half is taken, so the other half becomes free.
        REG_Release_For(pair, c_);
        // For a pair at index 40, OC_MGETLO takes 41 and OC_MGETHI takes 40. A location of one
        // register has no second half, so its own index is used.
        const int half = pair.count() > 1 && vn_->opcode == OC_MGETLO ? 1 : 0;
        return take(LOC_Of_Index(pair.index() + half)), answer_;
      }
    if (REG_Try_Argument_Register()) return answer_;
    if (is_vector && VN_Is_Vreg_Value(vn_))
      if (const LOC own = REG_Preassigned_Entry_Of_Value(vn_->value)) {
        if (free(own)) return take_and_rotate(own), answer_;
        if (may_take_over_) {
          if (can_take_over(own)) return take_over_and_rotate(own), answer_;
          if (held_by_dying_operand(own)) return wait(), answer_;
        }
      }
    if (P3OPT_reduce_vor && REG_Try_Exit_Use()) return answer_;
    // As with a merge operand, a matching location ends the search: it is taken, or wanted with
    // the reason why not. No other register is tried.
    if (const LOC loc = own_value_operand_location(); loc && matches(loc)) {
      if (can_take_over(loc)) return take_over_and_rotate(loc), answer_;
      return want(loc, dies_here(REG_Occupant(loc)) ? REG_FREES_ITSELF : REG_WANTED_BUSY), answer_;
    }
    if (is_vector) return vector_order_search();

    if (REG_Try_Argument_Register() || REG_Try_Exit_Use()) return answer_;
    const LOC recorded = DAG_Record_Get_Location(VN_Record(vn_));
    if (recorded && call_safe(recorded) && matches(recorded) && !marked(recorded) &&
        REG_Max_Claim(recorded) != CLAIM_USE_LOCATION) {
      if (free(recorded)) return take(recorded), answer_;
      if (may_take_over_ && can_take_over(recorded)) return take_over_and_rotate(recorded), answer_;
    }
    find_exit_binding();
    VN_Mark_Need_Preserved(vn_);
    if (may_take_over_ && reuse_operand(true)) return answer_;
    return mask_search();
  }

  // An operation that updates a value computes it where the value was: the first operand of its own value decides.
  LOC own_value_operand_location() const {
    if (!vn_->trace_stat || !vn_->is(VN_OPERATION)) return LOC_NULL;
    for (const VN* operand : vn_->operands)
      if (operand->value == vn_->value) return operand->location;
    return LOC_NULL;
  }

  // The first matching register that can be had or is about to be given up decides, so an operand
  // dying there makes the node wait even if a later register is free. Rotation changes the very
  // list that the loop walks, hence the return right after each take.
  register_choice vector_order_search() {
    if (P3OPT_vcall_survive)
      for (LOC clobbered : REG_Call_Clobbered_Vector_Registers(vn_)) REG_Move_Vector_Register_To_End(clobbered);
    for (LOC loc : REG_Working_Vector_Order()) {
      if (!matches(loc)) continue;
      if (free(loc)) return take_and_rotate(loc), answer_;
      if (!may_take_over_) continue;
      if (can_take_over(loc)) return take_over_and_rotate(loc), answer_;
      if (held_by_dying_operand(loc)) return wait(), answer_;
    }
    return answer_;
  }

  register_choice mask_search() {
    const bool keeps_sqrt_mask = P2OPT_vec_masked_sqrt_function && P3OPT_vec_masked_sqrt_vm1;
    LOC conflict, claimed, marked_pick;
    // Runs from the highest mask down. For a pair, r must be even; once joining has been noted,
    // the first pair tried is 10 and 11, the first single mask 11.
    for (int r = bank_->register_count - 1; r >= 0; r--) {
      if ((n_ == 2 && r % 2) || r + n_ > bank_->register_count) continue;
      if (REG_Mask_Joining() && r > LAST_MASK_BESIDE_JOINING) continue;
      const LOC loc = LOC_Make_Register_Of_Bank(bank_, r, n_);
      if (!free(loc) || !in_allowed(loc)) continue;
      if (loc == LOC_mask_all_lanes || loc == LOC_mask_pair_argument || (keeps_sqrt_mask && loc == LOC_mask_argument))
        continue;
      if (marked(loc)) {
        marked_pick = loc;
      } else if (REG_Max_Claim(loc) != CLAIM_NONE) {
        note_claimed(claimed, loc);
      } else if (call_safe(loc)) {
        // The first mask without mark, claim or call conflict is taken at once; the others are
        // remembered, and used in the order conflict, claimed, marked.
        return take_and_rotate(loc), answer_;
      } else if (!conflict) {
        conflict = loc;
      }
    }
    for (LOC pick : {conflict, claimed, marked_pick})
      if (pick) return take_and_rotate(pick), answer_;
    return answer_;
  }

  VN* const vn_;
  const ME* const bank_;
  // c_ is the cycle for which registers are tested, and may be NO_CYCLE ahead of scheduling; now_
  // is what the hold is recorded with. Confusing them would test or hold for the wrong time.
  const int n_, c_, now_;
  const LOC_SET* allowed_;
  const bool calls_ok_, may_take_over_;
  LOC binding_;  // a delayed binding in which the value leaves the trace
  register_choice answer_;
};

}  // namespace

// The register test comes first, so an operand without a location is refused before its bank is
// asked for. Counts must be equal: a pair does not match a request for one register.
bool REG_Location_Matches(const ME* bank, LOC loc, int count, const LOC_SET* allowed) {
  return LOC_Is_Register(loc) && LOC_Bank(loc) == bank && loc.count() == count &&
         (!allowed || REG_Location_Free_In_Set(*allowed, loc));
}

// Judges each register by itself, so a pair passes if one half is free and the other holds a dying
// operand. Being read by the node and having one unscheduled reader left together mean that the
// node is that last reader, provided it is itself unscheduled.
bool REG_Can_Take_Over(const VN* vn, LOC loc, int cycle) {
  if (!LOC_Is_Register(loc)) return false;
  for (int i = 0; i < loc.count(); i++) {
    const LOC single = LOC_Of_Index(loc.index() + i);
    if (REG_Free_At(single, cycle)) continue;
    const VN* occupant = REG_Occupant(single);
    if (!occupant || !REG_Is_Held(single) || !VN_Reads(vn, occupant) || VN_Count_Unscheduled_Readers(occupant) != 1)
      return false;
    // The last reader is this node, but the value keeps its register until its release cycle, so
    // an earlier cycle is refused.
    if (VN_Register_Release_Cycle(occupant) > cycle) return false;
  }
  return true;
}

// Checks nothing about the occupants' readers; call it after REG_Can_Take_Over has agreed for the
// same location and cycle. Registers already free are left alone.
void REG_Release_For(LOC loc, int cycle) {
  for (int i = 0; i < loc.count(); i++)
    if (const LOC single = LOC_Of_Index(loc.index() + i); !REG_Free_At(single, cycle))
      if (VN* occupant = REG_Occupant(single)) VN_Release_Location(occupant);
}

register_choice REG_Choose_Register(VN* vn, const ME* bank, int cycle, int now, const LOC_SET* allowed) {
  return chooser(vn, bank, cycle, now, allowed).REG_Choose_Register();
}

register_choice REG_Reserve_For_Vn_Now(VN* vn, const ME* bank, int now) {
  return REG_Choose_Register(vn, bank, now, now, nullptr);
}

// The caller cannot tell a wanted but busy location from none found: both come back as null.
LOC REG_Reserve_For_Vn(VN* def1, const ME* bank, const LOC_SET& allowed, int now) {
  return REG_Choose_Register(def1, bank, NO_CYCLE, now, &allowed).taken();
}

register_choice REG_Choose_For_Me(VN* vn, int now) {
  if (!ME_Is_Bank(vn->me)) return {};
  return REG_Choose_Register(vn, vn->me, NO_CYCLE, now, nullptr);
}

// For a foreign bank the group size is worked out from the value's width in that bank, not in its
// own.
std::vector<LOC> REG_Candidates_In_Bank(const VN* vn, const ME* bank) {
  if (!bank || bank == VN_Value_Bank(vn)) return REG_Candidates(vn);
  return REG_Aligned_Candidates(bank, registers_per_value(vn, bank));
}
