// The orders in which registers are handed out, and the vector registers that `vreg` temps keep for the whole routine.

#include <algorithm>

#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dump.h"
#include "codegen/valuenodes/queries.h"
#include "intrin/register_usage.h"
#include "symtab/routine_state.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// A limit on the whole routine: with 57 vreg temps not one of them gets a register of its own,
// rather than the first 56.
constexpr size_t MAX_PREASSIGNED_VREGS = 56;
// The search for registers starts at this number and wraps round at the end of the bank to 0.
constexpr int FIRST_PREASSIGNED_VREG = 18;
// Where a rotating scalar order begins in every routine after the first: one past this.
constexpr int ROUTINE_SCALAR_ROTATION = 23;
constexpr int LAST_PARAMETER_SCALAR = 7;
// Once a trace joins masks into a pair, the highest ones are kept for that.
constexpr int FIRST_MASK_FOR_JOINING = 12;

// Each is indexed by the number of registers, less one.
struct register_orders {
  // One set for each bank, by bank_number. aligned_from_highest reads it through
  // REG_Usable_Registers, so it must be filled before any list is made.
  uint64_t usable[ME_BANK_COUNT] = {};
  std::vector<LOC> scalars[2], masks[2], low_masks[2];
  std::vector<LOC> vectors;
  std::vector<LOC> preassigned;  // parallel to vreg_temps
  bool joins_masks = false;      // the trace's DAG has a mask combination
} orders;

// Built for the process, and again for a routine whose frame alignment differs from the one they were built for.
struct scalar_lists {
  std::vector<LOC> order, preserved;
  // The index of the last register handed out, advanced before use; -1 therefore starts at the
  // first.
  int rotation = -1;
  int built_for_align = -1;
} scalars;

// From the highest down.
std::vector<LOC> aligned_from_highest(REG_BANK bank, int count, int end) {
  // Groups step down from `end` by their own size, so they are aligned only if `end` is a multiple
  // of `count`: pairs below 12 begin at 10, 8 and so on to 0. One unusable register drops its
  // whole group.
  std::vector<LOC> list;
  for (int number = end - count; number >= 0; number -= count)
    if (const LOC loc = LOC_Make_Register(bank, number, count);
        !(LOC_Register_Bits(loc) & ~REG_Usable_Registers(ME_Bank(bank))))
      list.push_back(loc);
  return list;
}

// Copies scalars.order, so REG_Build_Scalar_Order must have run before.
void build_orders() {
  // This also forgets the preassigned registers and the mask joining flag, and the vector list
  // made below has the preassigned registers in it again.
  orders = {};
  for (int index = 0; index < LOC_REGISTER_COUNT; index++)
    if (const LOC loc = LOC_Of_Index(index); !LOC_Is_Special_Register(loc) && !LOC_Has_Reserved_Register(loc))
      orders.usable[LOC_Bank(loc)->bank_number] |= LOC_Register_Bits(loc);

  for (int count : {1, 2}) {
    orders.scalars[count - 1] = aligned_from_highest(REG_BANK_SCALAR, count, VOM_Bank_Size(REG_BANK_SCALAR));
    orders.masks[count - 1] = aligned_from_highest(REG_BANK_MASK, count, VOM_Bank_Size(REG_BANK_MASK));
    orders.low_masks[count - 1] = aligned_from_highest(REG_BANK_MASK, count, FIRST_MASK_FOR_JOINING);
  }
  orders.vectors = aligned_from_highest(REG_BANK_VECTOR, 1, VOM_Bank_Size(REG_BANK_VECTOR));

  // Scalar pairs are offered from the lowest up, unlike the other lists made here.
  std::reverse(orders.scalars[1].begin(), orders.scalars[1].end());
  // Single scalars take the separately built order instead of the list from the loop, so the
  // scalars between the parameters and the preserved ones are not offered singly.
  orders.scalars[0] = scalars.order;
}

// Goes through the whole statement table, because a vreg temp keeps its register for the whole
// routine and a single intrinsic that uses the register would destroy the value.
uint64_t vectors_lost_in_intrinsics() {
  uint64_t lost = 0;
  for (const STAT* stat : STAT_table) {
    const RDECL* callee = OPER_Is_Call(stat->oper) ? OPER_Get_Callee(stat->oper) : nullptr;
    if (const intrinsic_registers* usage = callee ? INTRIN_Register_Usage(callee) : nullptr) lost |= usage->vector;
  }
  return lost;
}

// Entry i belongs to temp i, and a lost register is skipped without using up a temp: if 18 is
// lost, the first temp gets 19. When the bank runs out the list stays shorter than vreg_temps, and
// the remaining temps have no entry.
void preassign_vector_registers() {
  const uint64_t lost = vectors_lost_in_intrinsics();
  const int size = VOM_Bank_Size(REG_BANK_VECTOR);
  // One turn round the bank at most, so no register is given to two temps.
  for (int i = 0; i < size && orders.preassigned.size() < vreg_temps.size(); i++) {
    const LOC loc = LOC_Make_Register(REG_BANK_VECTOR, (FIRST_PREASSIGNED_VREG + i) % size);
    if (lost & LOC_Register_Bits(loc)) continue;
    // For the register usage listing, as every register that a location is given.
    if (P3OPT_output_list || P1OPT_report_cg)
      CG_Routine().CG_assigned_registers[LOC_Bank(loc)->bank_number] |= LOC_Register_Bits(loc);
    CG_Routine().CG_vreg_registers |= LOC_Register_Bits(loc);
    orders.preassigned.push_back(loc);
    // REG_Candidates then no longer offers this register to other values.
    orders.vectors.erase(std::find(orders.vectors.begin(), orders.vectors.end(), loc));
  }
}

// ---- Listings

std::string entry_text(LOC loc, const char* prefix) {
  return format_text("%s%02d %s", prefix, LOC_Hardware_Register_Number(loc),
                     REG_Is_Held(loc) ? "x" : std::to_string(REG_Busy_Until(loc)).c_str());
}

// With a cycle, each entry says whether the register is free then.
std::string listing(const std::vector<LOC>& registers, const int* cycle = nullptr) {
  constexpr int PER_LINE = 8;
  std::string text;
  for (size_t i = 0; i < registers.size(); i++) {
    text += (i % PER_LINE ? "" : "\n") + entry_text(registers[i], LOC_Is_Vector_Bank(registers[i]) ? "v" : "s") + " ";
    if (cycle) text += REG_Free_At(registers[i], *cycle) ? "OK " : "NG ";
  }
  return text;
}

// Made afresh instead of taken from orders.vectors, which lacks the preassigned registers and may
// have been reordered.
std::vector<LOC> all_vectors() {
  std::vector<LOC> list = aligned_from_highest(REG_BANK_VECTOR, 1, VOM_Bank_Size(REG_BANK_VECTOR));
  std::reverse(list.begin(), list.end());
  return list;
}

}  // namespace

// The fixed range runs from REG_SL up to the first preserved register, and through REG_GLOBAL_FP
// as well when the routine realigns its frame. A group is judged by its first register alone.
bool REG_Is_Fixed_Scalar(LOC loc) {
  if (!LOC_Is_Register(loc) || !LOC_Is_Scalar_Bank(loc)) return false;
  const int number = LOC_Hardware_Register_Number(loc);
  return number >= REG_SL && number < (routine_realigns_frame() ? REG_GLOBAL_FP + 1 : REG_FIRST_PRESERVED);
}

// The registers that take part are those of the parameters and from the first preserved one on that have no fixed
// purpose. Without rotation the highest comes first; with it each build begins one past where the last has ended.
void REG_Build_Scalar_Order() {
  const int first_after_parameters = routine_realigns_frame() ? REG_GLOBAL_FP + 1 : REG_FIRST_PRESERVED;
  std::vector<LOC> collected;
  for (int number = 0; number < VOM_Bank_Size(REG_BANK_SCALAR); number++) {
    if (number > LAST_PARAMETER_SCALAR && number < first_after_parameters) continue;
    const LOC loc = LOC_Make_Register(REG_BANK_SCALAR, number);
    if (!LOC_Has_Reserved_Register(loc) && !REG_Is_Fixed_Scalar(loc)) collected.push_back(loc);
  }
  scalars.order.clear();
  if (!P3OPT_assign_sr_continually) {
    scalars.order.assign(collected.rbegin(), collected.rend());
  } else {
    for (size_t i = 0; i < collected.size(); i++) {
      // The loop makes one full turn. With four registers and rotation at 1 it takes 2, 3, 0, 1
      // and leaves rotation at 1; a rotation at or past the last index starts again from 0.
      if (++scalars.rotation >= int(collected.size())) scalars.rotation = 0;
      scalars.order.push_back(collected[scalars.rotation]);
    }
  }
  scalars.preserved.clear();
  std::copy_if(scalars.order.begin(), scalars.order.end(), std::back_inserter(scalars.preserved),
               REG_Location_Has_Preserved);
  scalars.built_for_align = GLOB_auto_align;
}

const std::vector<LOC>& REG_Scalar_Order() { return scalars.order; }

// Collects the vector registers used by calls that the value must live across. For a value before
// calls A, B and C whose reader stands between B and C, the reader's following call is C, so A and
// B count. A VN_DEF1 node counts every following call, whatever its readers.
std::vector<LOC> REG_Call_Clobbered_Vector_Registers(const VN* vn) {
  uint64_t used = 0;
  auto add_calls = [&](const VN* from, const VN* upto) {
    for (const VN* call = from; call && call != upto; call = call->following_call)
      if (const intrinsic_registers* usage = VN_Call_Register_Usage(call)) used |= usage->vector;
  };
  if (vn->is(VN_DEF1)) {
    add_calls(vn->following_call, nullptr);
  } else {
    for (auto reader = vn->reading.end(); reader != vn->reading.begin();)
      if (const VN* last = *--reader; last->following_call != vn->following_call)
        add_calls(vn->following_call, last->following_call);
  }
  std::vector<LOC> registers;
  for (int number = 0; number < VOM_Bank_Size(REG_BANK_VECTOR); number++)
    if (used & (uint64_t(1) << number)) registers.push_back(LOC_Make_Register(REG_BANK_VECTOR, number));
  return registers;
}

// The scalar order comes first because build_orders copies it.
void REG_Process_Init() {
  scalars = {};
  REG_Build_Scalar_Order();
  build_orders();
}

// The new rotation shows only if the scalar order is rebuilt here; with the same frame alignment
// the old list stays. Preassignment comes last, since build_orders would clear its picks and put
// the registers back into the vector order.
void REG_Routine_Init() {
  // Below every register number, so that the maximum taken in REG_Hold_For_Vn also records
  // register 0.
  for (ME& bank : ME_Register_Banks()) bank.max_register_used = -1;
  REG_Set_Call_Cycle(NO_CYCLE);
  scalars.rotation = ROUTINE_SCALAR_ROTATION;
  if (GLOB_auto_align != scalars.built_for_align) REG_Build_Scalar_Order();
  build_orders();
  CG_Routine().CG_vreg_registers.reset();
  CG_Routine().REG_vregs_preassigned = !vreg_temps.empty() && vreg_temps.size() <= MAX_PREASSIGNED_VREGS;
  if (CG_Routine().REG_vregs_preassigned) preassign_vector_registers();
}

uint64_t REG_Usable_Registers(const ME* bank) { return orders.usable[bank->bank_number]; }

void REG_Note_Mask_Joining(bool joins) { orders.joins_masks = joins; }

// The answer refers to the working list itself: moving a vector register to the end reorders it
// under a caller that is still walking it. Masks and scalars have lists for one or two registers
// only. While the trace joins masks, just the OP_MCOMB groups are offered the highest masks.
const std::vector<LOC>& REG_Candidates(const VN* vn) {
  const int size = VN_Register_Count(vn) - 1;
  if (VN_Value_Is_Vector_Temp(vn)) return orders.vectors;
  if (!VN_Value_Is_Mask(vn)) return orders.scalars[size];
  return orders.joins_masks && !VN_Is_Group(vn, OP_MCOMB) ? orders.low_masks[size] : orders.masks[size];
}

void REG_Rotate_Vector_Register(LOC loc) {
  if (P3OPT_assign_vr_continually) REG_Move_Vector_Register_To_End(loc);
}

// The others keep their order: moving 4 in 5, 4, 3, 2 gives 5, 3, 2, 4. A register that is not in
// the list, such as a preassigned one, changes nothing.
void REG_Move_Vector_Register_To_End(LOC loc) {
  if (!LOC_Is_Vector_Bank(loc)) return;
  const auto at = std::find(orders.vectors.begin(), orders.vectors.end(), loc);
  if (at != orders.vectors.end()) std::rotate(at, at + 1, orders.vectors.end());
}

const std::vector<LOC>& REG_Working_Vector_Order() { return orders.vectors; }

bool REG_Mask_Joining() { return orders.joins_masks; }

// Goes upwards and does not consult the usable set, so reserved registers can be among the
// answers.
std::vector<LOC> REG_Aligned_Candidates(const ME* bank, int n) {
  std::vector<LOC> list;
  for (int i = 0; i < bank->register_count - 1; i += n) list.push_back(LOC_Make_Register_Of_Bank(bank, i, n));
  return list;
}

// The registers do not return to the vector order until the next build_orders.
void REG_Clear_Preassigned_Registers() { orders.preassigned.clear(); }

// A value that is not a vreg temp gets the index one past the last temp, which has no entry, and
// so the answer is LOC_NULL.
LOC REG_Preassigned_Entry_Of_Value(const VALUE* value) {
  const size_t index = std::find(vreg_temps.begin(), vreg_temps.end(), value) - vreg_temps.begin();
  return index < orders.preassigned.size() ? orders.preassigned[index] : LOC_NULL;
}

bool REG_Is_Preassigned_Register(LOC loc) {
  return std::find(orders.preassigned.begin(), orders.preassigned.end(), loc) != orders.preassigned.end();
}

// Scalars are listed in the order in which they are handed out, vectors by number.
void REG_Print_Pressure(int cycle) {
  fprintf(info_output_file, "scalar register:cycle is %d%s\nvector register:cycle is %s\n", cycle,
          listing(orders.scalars[0], &cycle).c_str(), listing(all_vectors(), &cycle).c_str());
}

void REG_Print_Busy() {
  fprintf(info_output_file, "scalar register:%s\nvector register:%s\n", listing(orders.scalars[0]).c_str(),
          listing(all_vectors()).c_str());
}

void REG_Print_Preserved() {
  fprintf(info_output_file, "scalar perserved register:%s\n", listing(scalars.preserved).c_str());
}

void REG_Print_Location(LOC loc) { fprintf(info_output_file, "%s\n", entry_text(loc, "s").c_str()); }

void REG_Print_Vn_Register(const VN* vn) {
  VN_Print_Json(vn);
  REG_Print_Location(vn->location);
}
