#include "codegen/scheduler/registers.h"

#include <algorithm>
#include <unordered_map>

#include "codegen/scheduler/register_choice.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/queries.h"
#include "intrin/register_usage.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

namespace {

struct register_state {
  VN* occupant = nullptr;
  int busy_until = NO_CYCLE;
};

// REG_Trace_Reset clears each member in turn: a new one needs its line there.
struct machine_state {
  register_state registers[LOC_REGISTER_COUNT];
  VN* last_call = nullptr;
  int call_cycle = NO_CYCLE;  // of the last call point
  std::unordered_map<int, LOC_SET> destroyed;  // by the number of a call
} state;

Span<register_state> registers_of(LOC loc) { return {&state.registers[loc.index()], size_t(loc.count())}; }

// The n-th distinct holder of the registers, and how many there are: a register without one keeps the run going.
std::pair<VN*, int> distinct_holders(LOC loc, int n) {
  VN *nth = nullptr, *previous = nullptr;
  int count = 0;
  for (int i = 0; i < loc.count(); i++) {
    VN* vn = REG_Holder(LOC_Of_Index(loc.index() + i));
    if (vn && std::exchange(previous, vn) != vn && count++ == n) nth = vn;
  }
  return {nth, count};
}

// Every register of the location, not only the distinct occupants as counted: a pair whose first register is empty
// still has the occupant of its second.
bool only_occupant_is(LOC loc, const VN* vn) {
  for (const register_state& reg : registers_of(loc))
    if (reg.occupant && reg.occupant != vn) return false;
  return true;
}

// With one register of a pair, its occupant loses the other too.
void overwrite(LOC loc, int now) {
  for (register_state& reg : registers_of(loc)) {
    VN* lost = std::exchange(reg.occupant, nullptr);
    if (!lost) continue;
    lost->final_register_cycle = now - 1;
    for (register_state& other : registers_of(lost->location))
      if (other.occupant == lost) other.occupant = nullptr;
  }
}

// Whether a register of the bank from `first` on, `count` of them, is marked in the table.
bool bank_range_in(uint64_t table, int first, int count) {
  const uint64_t range = count >= 64 ? ~uint64_t(0) : ((uint64_t(1) << count) - 1) << first;
  return count > 0 && first < 64 && (table & range);
}

// A hold that begins or ends other than through REG_Hold_For_Vn and VN_Release_Location keeps the count of registers
// left: otherwise a register held again for a re-issue, or lost to a call, would be counted twice.
void hold_counted(LOC loc) {
  if (!REG_Is_Held(loc) && !LOC_Is_Special_Register(loc)) REG_Acquire_Register_Ref(loc);
}
void release_counted(LOC loc) {
  if (REG_Is_Held(loc) && !LOC_Is_Special_Register(loc)) REG_Release_Register_Ref(loc);
}

// Until the last call has returned, only the registers that it preserves can be counted on.
int call_shadow_end(LOC loc) {
  return state.last_call && !REG_Location_Has_Preserved(loc) ? state.last_call->register_cycle : NO_CYCLE;
}

}  // namespace

VN* REG_Occupant(LOC loc) {
  for (const register_state& reg : registers_of(loc))
    if (reg.occupant) return reg.occupant;
  return nullptr;
}

// A run of registers counts another occupant only where two non-null ones meet.
int REG_Distinct_Occupant_Count(LOC loc) {
  const Span<register_state> regs = registers_of(loc);
  if (regs.size() <= 1) return regs.size();
  int count = 1;
  VN* run = regs[0].occupant;
  for (const register_state& reg : regs.drop_front())
    if (run && reg.occupant && reg.occupant != run) count++, run = reg.occupant;
  return count;
}

// Counted from the first register, whose occupant is the 0th even when it is null; each change from one register to
// the next begins another.
VN* REG_Nth_Distinct_Occupant(LOC loc, int n) {
  const Span<register_state> regs = registers_of(loc);
  if (regs.empty()) return nullptr;
  if (n == 0) return regs[0].occupant;
  for (int i = 1, position = 0; i < regs.size(); i++)
    if (regs[i].occupant != regs[i - 1].occupant && ++position == n) return regs[i].occupant;
  return nullptr;
}

bool REG_Is_Held(LOC loc) { return REG_Busy_Until(loc) == LAST_CYCLE; }
VN* REG_Holder(LOC loc) { return REG_Is_Held(loc) ? REG_Occupant(loc) : nullptr; }
int REG_Distinct_Holder_Count(LOC loc) { return distinct_holders(loc, 0).second; }
VN* REG_Nth_Distinct_Holder(LOC loc, int n) { return distinct_holders(loc, n).first; }

void REG_Set_Occupant(LOC loc, VN* vn) {
  if (const VN* old = state.registers[loc.index()].occupant; old && old->location.count() > loc.count())
    REG_Set_Occupant(old->location, nullptr);
  for (register_state& reg : registers_of(loc)) reg.occupant = vn;
}

// Over every register: the distinct occupants as counted leave out the occupant of a pair's second register when its
// first is empty, and that value would keep a register that it has lost.
void REG_Set_Occupants_Final_Cycle(LOC loc, int cycle) {
  for (const register_state& reg : registers_of(loc))
    if (reg.occupant) reg.occupant->final_register_cycle = cycle;
}

void REG_Hold_For_Vn(VN* vn, LOC loc, int now) {
  require(!REG_Is_Held(loc) || LOC_Is_Special_Register(loc), "A register is given to two values at once.");
  REG_Set_Occupants_Final_Cycle(loc, now - 1);
  REG_Set_Occupant(loc, vn);
  for (register_state& reg : registers_of(loc)) reg.busy_until = LAST_CYCLE;
  if (!LOC_Is_Special_Register(loc)) REG_Acquire_Register_Ref(loc);
  vn->final_register_cycle = LAST_CYCLE;

  ME* bank = LOC_Bank(loc);
  bank->max_register_used = std::max(bank->max_register_used, LOC_Hardware_Register_Number(loc) + loc.count() - 1);
  if (LOC_Is_Scalar_Bank(loc)) CG_Routine().callee_saved_used |= LOC_Register_Bits(loc);
  if (dag_record* record = VN_Record(vn); !DAG_Record_Get_Location(record) && ME_Can_Reach_Register_Bank(bank))
    DAG_Record_Set_Location(record, loc);
  DAG_Trace_Remove_Location(loc);
}

void REG_Release(LOC loc, int cycle) { REG_Set_Busy_Until(loc, cycle); }

std::vector<int> ME_Get_Free_Cycles(const ME* bank) {
  std::vector<int> cycles;
  for (int number = 0; number < bank->register_count; number++)
    cycles.push_back(state.registers[LOC_Make_Register_Of_Bank(bank, number).index()].busy_until);
  return cycles;
}

void ME_Set_Free_Cycle_Range(const ME* bank, int number, int count, int cycle) {
  const LOC loc = LOC_Make_Register_Of_Bank(bank, number, count);
  cycle == LAST_CYCLE ? hold_counted(loc) : release_counted(loc);
  for (register_state& reg : registers_of(loc)) reg.busy_until = cycle;
}

void REG_Mark_Held(const VN* vn) {
  hold_counted(vn->location);
  for (register_state& reg : registers_of(vn->location)) reg.busy_until = LAST_CYCLE;
}

// The value is still in its registers, whether or not they are held for it: no call has destroyed them and no other
// value has taken them.
bool REG_Vn_Still_Holds(const VN* vn) {
  const LOC loc = vn->location;
  if (!LOC_Is_Register(loc)) return false;
  for (const VN* call = vn->following_call; call && call->scheduled; call = call->following_call)
    if (!REG_Location_Has_Preserved(loc)) return false;
  if (!REG_Occupant(loc) && !REG_Is_Held(loc)) return false;
  return only_occupant_is(loc, vn);
}

int REG_Busy_Until(LOC loc) {
  int cycle = NO_REGISTERS_BUSY;
  for (const register_state& reg : registers_of(loc)) cycle = std::max(cycle, reg.busy_until);
  return cycle;
}

void REG_Set_Busy_Until(LOC loc, int cycle) {
  for (register_state& reg : registers_of(loc)) reg.busy_until = cycle;
}

// A value that was there when the last call issued is lost to it, unless the call preserves the register: the
// register is busy until the call has returned.
int REG_Busy_Until_Before_Call(LOC loc) {
  const int busy = REG_Busy_Until(loc);
  if (busy > state.call_cycle || !state.last_call || state.last_call->register_cycle <= busy) return busy;
  if (REG_Location_Has_Preserved(loc)) return busy;
  REG_Set_Busy_Until(loc, state.last_call->register_cycle);
  return state.last_call->register_cycle;
}

void REG_Busy_Until_Max(LOC loc, int cycle) {
  if (!LOC_Is_Register(loc)) return;
  REG_Set_Busy_Until(loc, std::max(REG_Busy_Until_Before_Call(loc), cycle));
}

// Until the results of the last call arrive, a register that the call destroys is not free.
bool REG_Free_At(LOC loc, int cycle) {
  const int busy = REG_Busy_Until(loc);
  if (call_shadow_end(loc) > cycle) return false;
  return busy <= cycle;
}

void REG_Set_Claim(LOC loc, REG_CLAIM claim) {
  if (!LOC_Is_Register(loc)) return;
  ME* bank = LOC_Bank(loc);
  for (int k = 0, first = LOC_Hardware_Register_Number(loc); k < loc.count(); k++)
    ME_Set_Register_State(bank, first + k, claim);
}

void REG_Claim_Read_Home(LOC loc) { REG_Set_Claim(loc, CLAIM_READ_HOME); }
void REG_Claim_Use_Location(LOC loc) { REG_Set_Claim(loc, CLAIM_USE_LOCATION); }

REG_CLAIM REG_Max_Claim(LOC loc) {
  if (!LOC_Is_Register(loc)) return CLAIM_NONE;
  return REG_CLAIM(ME_Register_State_Range(LOC_Bank(loc), LOC_Hardware_Register_Number(loc), loc.count()));
}

bool REG_Has_Argument_Mark(LOC loc) {
  if (!LOC_Is_Register(loc)) return false;
  const ME* bank = LOC_Bank(loc);
  for (int k = 0, first = LOC_Hardware_Register_Number(loc); k < loc.count(); k++)
    if (ME_Get_Register_State2(bank, first + k)) return true;
  return false;
}

void REG_Set_Argument_Mark(LOC loc, int mark) {
  if (!LOC_Is_Register(loc)) return;
  ME* bank = LOC_Bank(loc);
  for (int k = 0, first = LOC_Hardware_Register_Number(loc); k < loc.count(); k++)
    ME_Set_Register_State2(bank, first + k, mark);
}

bool REG_Bank_Preserved_In_Range(const ME* bank, int first, int count) {
  return bank_range_in(bank->preserved_registers, first, count);
}
bool REG_Bank_Reserved_In_Range(const ME* bank, int first, int count) {
  return bank_range_in(bank->reserved_registers, first, count);
}
bool REG_Bank_In_Parameter_Registers(const ME* bank, int first, int count) {
  return bank_range_in(bank->parameter_registers, first, count);
}
bool REG_Bank_In_Argument_Registers(const ME* bank, int first, int count) {
  return bank_range_in(bank->argument_registers, first, count);
}
bool REG_Bank_In_Result_Registers(const ME* bank, int first, int count) {
  return bank_range_in(bank->result_registers, first, count);
}
bool REG_Bank_In_Volatile_Registers(const ME* bank, int first, int count) {
  return bank_range_in(bank->volatile_registers, first, count);
}

bool REG_Location_Has_Reserved(LOC loc) {
  return LOC_Is_Register(loc) &&
         REG_Bank_Reserved_In_Range(LOC_Bank(loc), LOC_Hardware_Register_Number(loc), loc.count());
}

bool REG_Bit_Of_Location(LOC loc, const intrinsic_registers& row) {
  uint64_t set = 0;
  switch (LOC_Bank_Kind(loc)) {
    case REG_BANK_SCALAR: set = row.scalar; break;
    case REG_BANK_VECTOR: set = row.vector; break;
    case REG_BANK_MASK: set = row.mask; break;
    default: return false;
  }
  return set >> LOC_Hardware_Register_Number(loc) & 1;
}

LOC REG_Hold_Own_Location(VN* vn, int now) {
  REG_Hold_For_Vn(vn, vn->location, now);
  return vn->location;
}

bool REG_Only_Holder_Until_Call(const VN* reader, const VN* vn) {
  const LOC loc = vn->location;
  for (const VN* call : VN_Following_Calls(vn)) {
    if (!call->scheduled) break;
    if (call != reader && !REG_Location_Has_Preserved(loc)) return false;
  }
  return only_occupant_is(loc, vn);
}

const LOC_SET& REG_Destroyed_By(const VN* call) {
  const auto [at, is_new] = state.destroyed.try_emplace(call->number);
  if (is_new) at->second = VN_Call_Destroyed_Registers(call);
  return at->second;
}

void REG_Mark_Call_Arguments(VN* call) {
  ME_Clear_Register_States(true);
  if (!call) return;
  for (const VN* operand : call->operands)
    if (VN_Is_Argument(operand)) REG_Set_Argument_Mark(operand->location, 1);
  if (call->is(VN_ASM)) {
    ME* scalar = ME_Bank(REG_BANK_SCALAR);
    for (uint64_t regs = call->asm_regs_1; regs; regs &= regs - 1)
      ME_Set_Register_State2(scalar, __builtin_ctzll(regs), 1);
  }
}

void REG_Set_Call_Cycle(int cycle) { state.call_cycle = cycle; }

// The registers that the call destroys lose their values in the cycle of the call.
void REG_Set_Call_Point(VN* call) {
  const int now = state.call_cycle;
  const LOC_SET& destroyed = REG_Destroyed_By(call);
  for (int index = 0; index < LOC_REGISTER_COUNT; index++) {
    const LOC loc = LOC_Of_Index(index);
    if (!destroyed[index] || LOC_Is_Special_Register(loc)) continue;
    // Nothing but the call itself reads what is still held here.
    if (const VN* holder = REG_Holder(loc)) {
      release_counted(holder->location);
      REG_Release(holder->location, now);
    }
    overwrite(loc, now);
  }
  DAG_Trace_Remove_Registers(destroyed);
  state.last_call = call;
  REG_Mark_Call_Arguments(call->following_call);
}

VN* REG_Last_Call() { return state.last_call; }

ME* VN_Value_Bank(const VN* vn) { return ME_Bank(VOM_Register_Shape(vn->value).bank); }
int VN_Register_Count(const VN* vn) { return VOM_Register_Shape(vn->value).count; }

// A mask register counts in 64-bit units, whatever it holds.
constexpr int MASK_REGISTER_UNIT_BITS = 64;

int ME_Registers_For_Bits(const ME* bank, int bits) {
  int registers = 1;
  for (int unit = bank->bank_kind == REG_BANK_MASK ? MASK_REGISTER_UNIT_BITS : bank->width; unit < bits; unit *= 2)
    registers *= 2;
  return registers;
}

// Part by part, for a fresh machine state built and copied in every trace costs more than the trace's own work on
// registers.
void REG_Trace_Reset() {
  std::fill(std::begin(state.registers), std::end(state.registers), register_state{});
  ME_Clear_Register_States();
  state.last_call = nullptr;
  state.call_cycle = NO_CYCLE;
  if (!state.destroyed.empty()) state.destroyed = {};
}

void REG_Trace_Fini() {}
void REG_Routine_Fini() {}
void REG_Noop() {}

void REG_Acquire_Register_Ref(LOC loc) { ME_Sub_Registers_Left(LOC_Bank(loc), loc.count()); }
void REG_Release_Register_Ref(LOC loc) { ME_Add_Registers_Left(LOC_Bank(loc), loc.count()); }

// The registers that no value can take are counted out first: the reserved ones, the fixed ones (which include the
// reserved again), the code generator's own scalar and vector register 0, and gfp while it keeps the frame as it came.
void REG_Schedule_Begin(VN* first_call) {
  for (ME& bank : ME_Register_Banks()) ME_Set_Registers_Left(&bank, bank.register_count);
  const ME* scalar = ME_Bank(REG_BANK_SCALAR);
  for (int number = 0; number < scalar->register_count; number++)
    if (LOC_Has_Reserved_Register(LOC_Make_Register_Of_Bank(scalar, number)))
      REG_Acquire_Register_Ref(LOC_Make_Register_Of_Bank(scalar, number));
  for (int number = REG_SL; number < REG_FIRST_PRESERVED; number++) REG_Acquire_Register_Ref(LOC_Scalar(number));
  REG_Acquire_Register_Ref(LOC_Scalar(0));
  REG_Acquire_Register_Ref(LOC_va0);
  if (routine_realigns_frame()) REG_Acquire_Register_Ref(LOC_gfp);
  REG_Mark_Call_Arguments(first_call);
}

