#include "fcg/registers.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <optional>

#include "const/temp_set.h"
#include "const/value.h"
#include "fcg/general_support.h"
#include "fcg/generators.h"
#include "oper/oper.h"
#include "p3mem/p3mem.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "vom/linkage.h"
#include "vom/moves.h"

namespace {

constexpr int MOST_REGISTERS = 64;
// The widths that name a single register and a pair.
constexpr int NARROW_VALUE_BITS = 64, WIDE_VALUE_BITS = 128;
constexpr REG_BANK BANKS[] = {REG_BANK_SCALAR, REG_BANK_VECTOR, REG_BANK_MASK};

// An entry of a register table: the number of the temp in the register, or one of these.
enum register_entry : int {
  FCG_REGISTER_FREE = -1,
  FCG_REGISTER_UNTOUCHED = -3,  // a preserved register that the routine has not written, and so need not restore
  FCG_REGISTER_RESERVED = -4,   // %s18, while it keeps the frame pointer from before the frame was aligned
};

struct register_bank {
  int first = 0, end = 0;   // what the allocator hands out
  int victim_position = 0;  // evictions go round the pairs below it, downward
  std::array<int, MOST_REGISTERS> entries;
  std::bitset<MOST_REGISTERS> reserved;  // for the statement in hand
};

// The temps of the operation in hand, repeated to fill the words; they last until the next operation sets them.
constexpr int OPERAND_LOCKS = 6;
constexpr int32_t NO_LOCKED_TEMP = int32_t(0xBAD0BAD0);
std::array<int32_t, OPERAND_LOCKS> fcg_operand_locks = [] {
  std::array<int32_t, OPERAND_LOCKS> locks;
  locks.fill(NO_LOCKED_TEMP);
  return locks;
}();

struct {
  std::array<register_bank, REG_BANK_MASK + 1> fcg_register_tables;
  std::vector<fcg_binding> bindings;  // by temp number
  std::vector<TEMP*> with_values;     // at least all that are not unbound
  bit_set* live_after = nullptr;      // of the statement in hand
  // Every temp of the operation in hand: the lock words keep the first six, and an operation may have more.
  std::vector<int32_t> locked;
  uint64_t fcg_asm_clobbers = 0;  // bit n for %sn
} tables;

register_bank& table_of(REG_BANK bank) { return tables.fcg_register_tables[bank]; }

bool is_excluded(REG_BANK bank, int number) {
  return bank == REG_BANK_SCALAR && (tables.fcg_asm_clobbers >> number & 1) != 0;
}

// Counts as free for the allocator.
bool is_free_entry(int entry) { return entry == FCG_REGISTER_FREE || entry == FCG_REGISTER_UNTOUCHED; }

TEMP* holder_of(const register_bank& bank, int number) {
  return bank.entries[number] >= 0 ? TEMP_Get(bank.entries[number]) : nullptr;
}

// The victim position goes on where the last routine left it.
void init_bank(REG_BANK bank, int first) {
  register_bank& table = table_of(bank);
  const int victim_position = table.victim_position;
  table = {};
  table.entries.fill(FCG_REGISTER_FREE);
  table.first = first;
  table.end = VOM_Bank_Size(bank);
  table.victim_position = victim_position ? victim_position : table.end;
}

std::optional<int> dedicated_register(const TEMP* temp) {
  if (temp->frame_ptr) return REG_FP;
  if (temp->stack_ptr) return REG_SP;
  if (temp->global_frame_ptr) return REG_GLOBAL_FP;
  const bool is_special = temp->reg_bank == REG_BANK_SCALAR && temp->reg_number >= ARGUMENT_REGISTERS &&
                          temp->reg_number < REG_FIRST_PRESERVED;
  return is_special ? std::optional(temp->reg_number) : std::nullopt;
}

// A register that is given up is free, and a preserved one stays written.
void set_holder(machine_register reg, TEMP* temp) {
  for (int i = 0; i < reg.count; ++i)
    table_of(reg.bank).entries[reg.number + i] = temp ? temp->number : FCG_REGISTER_FREE;
}

void mark_used(machine_register reg) {
  for (int i = 0; i < reg.count; ++i)
    if (int& entry = table_of(reg.bank).entries[reg.number + i]; entry == FCG_REGISTER_UNTOUCHED)
      entry = FCG_REGISTER_FREE;
}

void set_state(TEMP* temp, binding_state state) {
  fcg_binding& binding = FCG_Binding(temp);
  if (binding.dedicated) return;
  if (binding.in_register())
    FCG_Release_Register(binding.reg.bank, binding.reg.number, FCG_Register_Width(binding.reg), temp);
  if (binding.state == FCG_UNBOUND && state != FCG_UNBOUND) tables.with_values.push_back(temp);
  binding.state = state;
}

bool is_needed(const TEMP* temp) { return FCG_Is_Live_After(temp) || FCG_Is_Locked(temp); }

// Whether the register lies in the pool and is not kept for the statement, whatever an asm statement clobbers, and
// `test` holds for the number of each of its parts.
template <class Test>
bool is_open(machine_register reg, Test test) {
  const register_bank& bank = table_of(reg.bank);
  for (int number = reg.number; number < reg.number + reg.count; ++number)
    if (number < bank.first || bank.reserved[number] || bank.entries[number] == FCG_REGISTER_RESERVED || !test(number))
      return false;
  return true;
}

int excluded_parts(machine_register reg) {
  int excluded = 0;
  for (int number = reg.number; number < reg.number + reg.count; ++number) excluded += is_excluded(reg.bank, number);
  return excluded;
}

// Whether the allocator may have the register, and `test` holds for the number of each of its parts.
template <class Test>
bool is_available(machine_register reg, Test test) {
  return is_open(reg, test) && excluded_parts(reg) == 0;
}

// A register of the shape that holds nothing, searched from the top or the bottom of the bank. One that has been
// written comes first: a preserved register that has not would have to be restored.
std::optional<machine_register> take_free_register(machine_register shape, bool downward) {
  const register_bank& bank = table_of(shape.bank);
  auto is_free = [&](int number) { return is_free_entry(bank.entries[number]); };
  auto is_written = [&](int number) { return bank.entries[number] == FCG_REGISTER_FREE; };

  for (int i = 0; i < bank.end; i += shape.count) {
    shape.number = downward ? bank.end - 1 - i : i;
    if (is_available(shape, is_written)) return shape;
  }
  for (shape.number = 0; shape.number < bank.end; shape.number += shape.count)
    if (is_available(shape, is_free)) return shape;
  return std::nullopt;
}

// Gives back the registers of the bank whose holders are not live before the current statement, and tells which they
// were. A temp that the statement locks stays as well: a statement of several results (the words of a mask, an asm
// statement's outputs) has written those placed before the next one, and none of them is live before it.
std::bitset<MOST_REGISTERS> release_dead_holders(REG_BANK bank) {
  std::bitset<MOST_REGISTERS> freed;
  register_bank& table = table_of(bank);
  const bit_set* live_before = FCG_Live_Temps_Before();
  for (int number = table.first; number < table.end; number++)
    if (TEMP* temp = holder_of(table, number); temp && !TEMP_Set_Member(live_before, temp) && !FCG_Is_Locked(temp)) {
      const machine_register reg = FCG_Binding(temp).reg;
      for (int i = 0; i < reg.count; i++) freed.set(reg.number + i);
      FCG_Set_Unbound(temp);
    }
  return freed;
}

std::optional<machine_register> take_freed_register(machine_register shape) {
  const int number = FCG_Free_Dead_Registers(shape.bank, shape.count == 2 ? WIDE_VALUE_BITS : NARROW_VALUE_BITS);
  if (number == FCG_NO_REGISTER) return std::nullopt;
  shape.number = number;
  return shape;
}

// An operation with more temps than there are lock words still keeps the rest: its binding says so.
bool is_unlocked(const register_bank& bank, int number) {
  const TEMP* holder = holder_of(bank, number);
  if (!holder) return true;
  const bool in_lock_words =
      std::find(fcg_operand_locks.begin(), fcg_operand_locks.end(), holder->number) != fcg_operand_locks.end();
  return !in_lock_words && !FCG_Is_Locked(holder);
}

// How many registers of a victim pair an asm statement may clobber: a scratch register needs only one of the two.
enum class clobbered_parts { NONE, ONE };

// The pairs are taken in turn: downward from the last one taken, then from the top of the bank down to it. Taking the
// lowest pair of the pool sends the position back to the top. The position goes on into the next routine.
std::optional<machine_register> choose_victim_pair(REG_BANK bank_code,
                                                   clobbered_parts allowed = clobbered_parts::NONE) {
  register_bank& bank = table_of(bank_code);
  const int most_excluded = allowed == clobbered_parts::ONE ? 1 : 0;
  const int lowest_pair = (bank.first + 1) / 2 * 2, start = bank.victim_position;
  auto take = [&](int number) -> std::optional<machine_register> {
    const machine_register pair = {bank_code, number, 2};
    if (!is_open(pair, [&](int part) { return is_unlocked(bank, part); }) || excluded_parts(pair) > most_excluded)
      return std::nullopt;
    bank.victim_position = number == lowest_pair ? bank.end : number;
    return pair;
  };
  for (int number = start - 2; number >= lowest_pair; number -= 2)
    if (auto pair = take(number)) return pair;
  if (start < bank.end)
    for (int number = bank.end - 2; number >= start; number -= 2)
      if (auto pair = take(number)) return pair;
  return std::nullopt;
}

// The highest register whose holder the statement does not need. An asm statement can lock half of every pair.
std::optional<machine_register> choose_victim_register(machine_register shape) {
  const register_bank& bank = table_of(shape.bank);
  if (shape.count == 1)
    for (shape.number = bank.end - 1; shape.number >= 0; --shape.number)
      if (is_available(shape, [&](int number) { return is_unlocked(bank, number); })) return shape;
  return std::nullopt;
}

machine_register evict_for(machine_register shape, std::optional<machine_register> victim) {
  if (!victim) restriction_exit("A statement needs more registers than there are.");
  if (victim->bank == REG_BANK_VECTOR)
    FCG_Clear_Valu_Register(victim->number);
  else if (victim->count == 2)
    victim->bank == REG_BANK_SCALAR ? FCG_Clear_Salu_Pair(victim->number) : FCG_Clear_Vmask_Pair(victim->number);
  else
    FCG_Evict_Register(*victim);
  return {shape.bank, victim->number, shape.count};
}

int free_entries(REG_BANK bank) {
  const register_bank& table = table_of(bank);
  return int(std::count_if(table.entries.begin() + table.first, table.entries.begin() + table.end, is_free_entry));
}

// The holder leaves for its slot, and whatever it held is free.
void spill_register(REG_BANK bank, int reg, int width) {
  TEMP* temp = holder_of(table_of(bank), reg);
  require(temp, "Spilling a temp not in a register");
  const machine_register held = FCG_Binding(temp).reg;
  require(width != WIDE_VALUE_BITS || (held.count == 2 && held.number == reg), "Spilling a temp not in a register");
  FCG_Spill_Temp(held.number, bank, temp, true);
}

// A pair whose two registers hold one value is stored as one.
void evict_pair(REG_BANK bank, int reg, void (*spill)(REG_BANK, int, int)) {
  const register_bank& table = table_of(bank);
  if (const TEMP* low = holder_of(table, reg); low && low == holder_of(table, reg + 1))
    return spill(bank, reg, WIDE_VALUE_BITS);
  for (int number : {reg, reg + 1})
    if (holder_of(table, number)) spill(bank, number, NARROW_VALUE_BITS);
}

// Only the occupied registers of the pair are spilled.
void clear_pair(REG_BANK bank, int reg, void (*spill)(REG_BANK, int, int), void (*evict)(REG_BANK, int)) {
  const register_bank& table = table_of(bank);
  const bool low = holder_of(table, reg), high = holder_of(table, reg + 1);
  if (low && high) return evict(bank, reg);
  if (low || high) spill(bank, low ? reg : reg + 1, NARROW_VALUE_BITS);
}

// The temp, if any, becomes the holder of what it is given.
machine_register take(machine_register reg, const TEMP* temp) {
  if (temp) {
    set_holder(reg, const_cast<TEMP*>(temp));
    mark_used(reg);
  }
  return reg;
}

machine_register find_salu_register(machine_register shape) {
  if (auto reg = take_free_register(shape, /*downward=*/shape.count == 1)) return *reg;
  if (auto reg = take_freed_register(shape)) return *reg;
  if (auto pair = choose_victim_pair(REG_BANK_SCALAR)) return evict_for(shape, pair);
  return evict_for(shape, choose_victim_register(shape));
}

// A single register from the top, a pair from the bottom; the victim is a pair.
machine_register FCG_Get_Salu_Register(int width, const TEMP* temp) {
  return take(find_salu_register(FCG_Register_Shape(REG_BANK_SCALAR, width)), temp);
}

machine_register find_valu_register(machine_register shape) {
  if (auto reg = take_free_register(shape, /*downward=*/true)) return *reg;
  if (auto reg = take_freed_register(shape)) return *reg;
  return evict_for(shape, choose_victim_register(shape));
}

// From the top, and the victim is the highest register that the statement does not need.
machine_register FCG_Get_Valu_Register(int width, const TEMP* temp) {
  return take(find_valu_register(FCG_Register_Shape(REG_BANK_VECTOR, width)), temp);
}

machine_register find_vmask_register(machine_register shape) {
  if (auto reg = take_free_register(shape, /*downward=*/false)) return *reg;
  if (auto reg = take_freed_register(shape)) return *reg;
  if (auto pair = choose_victim_pair(REG_BANK_MASK)) return evict_for(shape, pair);
  return evict_for(shape, choose_victim_register(shape));
}

// From the bottom, singles and pairs alike; the victim is a pair.
machine_register FCG_Get_Vmask_Register(int width, const TEMP* temp) {
  return take(find_vmask_register(FCG_Register_Shape(REG_BANK_MASK, width)), temp);
}

void dump_bank(REG_BANK bank, const char* name, int left, const char* prefix, char letter) {
  const register_bank& table = table_of(bank);
  printf("FCG_regs_left_%s = %d\n", name, left);
  for (int number = 0; number < table.end; ++number) {
    const int entry = table.entries[number];
    printf("# %%%s%d - %c%d  %s", prefix, number, letter, entry, number % 2 ? "\n" : "");
  }
}

// The trace of a failed spill gives the bank by its code, counted from the scalar bank; a value in memory has the
// memory's code, and no register.
constexpr int TRACED_NO_REGISTER = -1;

int traced_bank(const fcg_binding& binding) {
  const REG_BANK bank = binding.state == FCG_BOUND_IN_MEMORY ? REG_BANK_MEMORY : binding.reg.bank;
  return int(bank) - int(REG_BANK_SCALAR);
}

int traced_register(const fcg_binding& binding) {
  return binding.state == FCG_BOUND_IN_MEMORY ? TRACED_NO_REGISTER : binding.reg.number;
}

// A holder whose binding names another register means that the tables no longer say where values are.
void check_holder(REG_BANK bank, int number, const TEMP* temp) {
  static constexpr const char* MESSAGES[] = {"FCG Bad internal binding state: bank SALU",
                                             "FCG Bad internal binding state: bank VALU",
                                             "FCG Bad internal binding state: bank VMASK"};
  const fcg_binding& binding = FCG_Binding(temp);
  const machine_register& reg = binding.reg;
  const bool holds =
      binding.in_register() && reg.bank == bank && number >= reg.number && number < reg.number + reg.count;
  if (!holds) internal_error(MESSAGES[bank - REG_BANK_SCALAR]);
}

}  // namespace

int FCG_Register_Width(machine_register reg) { return reg.count == 2 ? WIDE_VALUE_BITS : NARROW_VALUE_BITS; }

// The vector bank has no pairs.
machine_register FCG_Register_Shape(REG_BANK bank, int width) {
  return {bank, 0, bank != REG_BANK_VECTOR && width == WIDE_VALUE_BITS ? 2 : 1};
}

// A long jump or an exception comes back into a routine compiled without optimisation with nothing in the preserved
// registers, so there a call destroys them too.
bool FCG_Survives_Calls(const TEMP* temp) {
  return !PHASE2_routine_no_optimize && VOM_Is_Preserved(FCG_Binding(temp).reg);
}

// After a call, the tables keep the temps of the preserved registers, and also the binding of every other temp that
// they held says that it has no value there: a binding left to name a register that the call has destroyed would
// read whatever the allocator puts there next.
void FCG_Init_Registers(bool full) {
  if (!full) {
    for (TEMP* temp : FCG_Temps_In_Registers())
      if (!FCG_Survives_Calls(temp)) FCG_Set_Unbound(temp);
    return;
  }
  init_bank(REG_BANK_SCALAR, REG_FIRST_PRESERVED);
  init_bank(REG_BANK_VECTOR, 0);
  init_bank(REG_BANK_MASK, REG_ALL_LANES + 1);
  register_bank& scalars = table_of(REG_BANK_SCALAR);
  std::fill(scalars.entries.begin() + REG_FIRST_PRESERVED, scalars.entries.begin() + VOM_Preserved_End(),
            FCG_REGISTER_UNTOUCHED);
  if (routine_realigns_frame()) scalars.entries[REG_GLOBAL_FP] = FCG_REGISTER_RESERVED;
  tables.fcg_asm_clobbers = 0;
}

// The epilogue that all entries share restores what any of them wrote, so those marks outlive the reset.
void FCG_Init_Entry_Registers() {
  register_bank& scalars = table_of(REG_BANK_SCALAR);
  std::bitset<MOST_REGISTERS> written;
  for (int number = REG_FIRST_PRESERVED; number < VOM_Preserved_End(); ++number)
    written[number] =
        scalars.entries[number] != FCG_REGISTER_UNTOUCHED && scalars.entries[number] != FCG_REGISTER_RESERVED;
  FCG_Init_Registers(/*full=*/true);
  for (int number = REG_FIRST_PRESERVED; number < VOM_Preserved_End(); ++number)
    if (written[number]) scalars.entries[number] = FCG_REGISTER_FREE;
}

void FCG_Init_Bindings() {
  tables.bindings.assign(TEMP_Count(), {});
  tables.with_values.clear();
  tables.live_after = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  tables.locked.clear();
}

bool FCG_Is_Live_After(const TEMP* temp) { return TEMP_Set_Member(tables.live_after, temp); }

bool FCG_Set_Live_After(const TEMP* temp, bool live) {
  const bool was = FCG_Is_Live_After(temp);
  live ? TEMP_Set_Add(tables.live_after, temp) : TEMP_Set_Remove(tables.live_after, temp);
  return was;
}

bool FCG_Is_Locked(const TEMP* temp) {
  return std::find(tables.locked.begin(), tables.locked.end(), temp->number) != tables.locked.end();
}

void FCG_Forget_Bindings() {
  for (TEMP* temp : std::exchange(tables.with_values, {})) FCG_Set_Unbound(temp);
}

// The table may hold temps that no statement mentions, of types that no register takes, so a record is filled in late.
fcg_binding& FCG_Binding(const TEMP* temp) {
  fcg_binding& binding = tables.bindings[temp->number];
  if (binding.reg.bank != REG_BANK_NONE) return binding;
  binding.reg = VOM_Register_Shape(temp);
  binding.width = FCG_Register_Width(binding.reg);
  if (const auto number = dedicated_register(temp)) {
    binding.state = FCG_BOUND_IN_REGISTER;
    binding.reg.number = *number;
    binding.dedicated = true;
  }
  return binding;
}

TEMP* FCG_Holder(machine_register reg) { return holder_of(table_of(reg.bank), reg.number); }

std::vector<TEMP*> FCG_Temps_In_Registers() {
  std::vector<TEMP*> temps;
  for (REG_BANK bank : BANKS)
    for (int number = 0; number < MOST_REGISTERS; ++number)
      if (TEMP* temp = holder_of(table_of(bank), number); temp && (temps.empty() || temps.back() != temp))
        temps.push_back(temp);
  return temps;
}

bool FCG_Register_Is_Used(int scalar) { return table_of(REG_BANK_SCALAR).entries[scalar] != FCG_REGISTER_UNTOUCHED; }

void FCG_Set_Binding(TEMP* temp, int reg) {
  fcg_binding& binding = FCG_Binding(temp);
  require(!binding.dedicated);
  set_state(temp, FCG_BOUND_IN_REGISTER);
  binding.reg.number = reg;
  for (int i = 0; i < binding.reg.count; ++i)
    require(!FCG_Holder(binding.reg.part(i)) || FCG_Holder(binding.reg.part(i)) == temp,
            "FCG Bad internal binding state");
  set_holder(binding.reg, temp);
  mark_used(binding.reg);
}

void FCG_Set_In_Memory(TEMP* temp) { set_state(temp, FCG_BOUND_IN_MEMORY); }

void FCG_Set_Unbound(TEMP* temp) { set_state(temp, FCG_UNBOUND); }

void FCG_Record_Width(TEMP* temp, int width) {
  if (fcg_binding& binding = FCG_Binding(temp); !binding.dedicated) binding.width = width;
}

// A pair is a pair in the scalar and the mask bank only.
void FCG_Release_Register(REG_BANK bank, int reg, int width, [[maybe_unused]] const TEMP* temp) {
  require(bank == REG_BANK_SCALAR || bank == REG_BANK_VECTOR || bank == REG_BANK_MASK, "Unknown register bank name");
  machine_register released = FCG_Register_Shape(bank, width);
  released.number = reg;
  set_holder(released, nullptr);
}

machine_register FCG_Allocate_Register(REG_BANK bank, int width, const TEMP* temp) {
  switch (bank) {
    case REG_BANK_SCALAR: return FCG_Get_Salu_Register(width, temp);
    case REG_BANK_VECTOR: return FCG_Get_Valu_Register(width, temp);
    case REG_BANK_MASK: return FCG_Get_Vmask_Register(width, temp);
    case REG_BANK_MEMORY: internal_error("Bad register allocation bank");
    default: internal_error("Unknown register bank name");
  }
}

VAR* FCG_Spill_Slot(TEMP* temp) {
  fcg_binding& binding = FCG_Binding(temp);
  if (!binding.slot) binding.slot = VOM_New_Spill_Slot(binding.reg);
  return binding.slot;
}

void FCG_Spill_Temp(int reg, REG_BANK bank, TEMP* temp, bool mark) {
  const fcg_binding& binding = FCG_Binding(temp);
  if (!binding.in_register()) {
    fprintf(info_output_file, "TEMP t%d\nLOC: %x \nREG: %d \nBNK: %d \n", temp->number, unsigned(binding.state),
            traced_register(binding), traced_bank(binding));
    internal_error("Spilling a temp not in a register");
  }
  VOM_Emit_Register_Saves({bank, reg, binding.reg.count}, FCG_Spill_Slot(temp));
  if (mark) FCG_Set_In_Memory(temp);
}

void FCG_Evict_Register(machine_register reg) {
  for (int i = 0; i < reg.count; ++i)
    if (TEMP* temp = FCG_Holder(reg.part(i))) {
      const machine_register held = FCG_Binding(temp).reg;
      is_needed(temp) ? FCG_Spill_Temp(held.number, held.bank, temp, true) : FCG_Set_Unbound(temp);
    }
}

// The register is reserved first, so that the allocator does not hand it back for the value that leaves it. A value
// that another temp keeps there moves, needed or not; the temp then holds the register, and the caller binds it.
machine_register FCG_Bind_Fixed_Register(REG_BANK bank, int width, VALUE* value, int number) {
  TEMP* temp = VALUE_As_Temp(value);
  require(temp, "Illegal value type");
  machine_register reg = FCG_Register_Shape(bank, width);
  reg.number = number;
  TEMP* holder = FCG_Holder(reg);
  if (!holder) {
    FCG_Save_Before_First_Write(number);
    return take(reg, temp);
  }
  const machine_register held = FCG_Binding(holder).reg;
  if (holder == temp && held == reg && FCG_Binding(holder).in_register()) return reg;
  // A pair cannot move into one register, nor a temp that the table names at a register its binding does not: what
  // they hold is stored instead.
  if (holder == temp || held != reg || held.count != 1 || reg.count != 1) {
    FCG_Evict_Register(reg);
    return take(reg, temp);
  }
  FCG_Reserve_Register(reg);
  const machine_register moved = FCG_Get_Salu_Register(FCG_Register_Width(held), holder);
  VOM_Emit_Register_Move(moved, held);
  // Finding a register may have found the holder dead and unbound it already.
  FCG_Set_Unbound(holder);
  FCG_Set_Binding(holder, moved.number);
  return take(reg, temp);
}

// A preserved register that the routine has not written yet still holds its caller's value, which the epilogue
// restores. Once the frame is realigned %fp no longer reaches the save area, and the prologue has saved it already.
void FCG_Save_Before_First_Write(int reg) {
  if (VOM_Is_Preserved(scalar_reg(reg)) && !FCG_Register_Is_Used(reg) && !routine_realigns_frame())
    VOM_Emit_Save_Register(reg);
}

std::optional<machine_register> FCG_Fixed_Register(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp || temp->reg_number == 0) return std::nullopt;
  const fcg_binding& binding = FCG_Binding(temp);
  if (binding.dedicated || binding.reg.bank != REG_BANK_SCALAR) return std::nullopt;
  return machine_register{REG_BANK_SCALAR, temp->reg_number, binding.reg.count};
}

void FCG_Lock_Operands(const OPER* op) {
  std::vector<int32_t>& temps = tables.locked;
  temps.clear();
  auto lock = [&](const VALUE* value) {
    if (const TEMP* temp = VALUE_As_Temp(value); temp && !FCG_Is_Locked(temp)) temps.push_back(temp->number);
  };
  for (const VALUE* value : op->uses()) lock(value);
  if (FCG_Protects_Destination(*op))
    for (const VALUE* value : op->defs()) lock(value);
  for (int i = 0; i < OPERAND_LOCKS; ++i)
    fcg_operand_locks[i] = temps.empty() ? NO_LOCKED_TEMP : temps[std::min<size_t>(i, temps.size() - 1)];
}

void FCG_Reserve_Register(machine_register reg) {
  for (int i = 0; i < reg.count; ++i) table_of(reg.bank).reserved.set(reg.number + i);
  mark_used(reg);
}

void FCG_Exclude_Scalar_Register(int reg) {
  tables.fcg_asm_clobbers |= uint64_t(1) << reg;
  mark_used(scalar_reg(reg));
}

void FCG_Clear_Excluded_Registers() { tables.fcg_asm_clobbers = 0; }

void FCG_Unlock_Operands([[maybe_unused]] const OPER* op) {
  tables.locked.clear();
  for (register_bank& bank : tables.fcg_register_tables) bank.reserved.reset();
}

machine_register FCG_Get_Scratch_Register(machine_register shape) {
  const machine_register reg = FCG_Allocate_Register(shape.bank, FCG_Register_Width(shape), nullptr);
  FCG_Reserve_Register(reg);
  return reg;
}

// A temp that holds a register of another bank gives it up first.
machine_register FCG_Get_Register(REG_BANK bank, int width, VALUE* value) {
  if (VALUE_Is_Const(value)) return FCG_Get_Scratch_Salu(width);
  TEMP* temp = VALUE_As_Temp(value);
  require(temp, "Illegal value type");
  if (const auto fixed = FCG_Fixed_Register(value))
    return FCG_Bind_Fixed_Register(fixed->bank, FCG_Register_Width(*fixed), value, fixed->number);
  const fcg_binding& binding = FCG_Binding(temp);
  if (binding.in_register() && binding.reg.bank == bank) return binding.reg;
  if (binding.in_register()) FCG_Set_Unbound(temp);
  return FCG_Allocate_Register(bank, width, temp);
}

// Of the registers that dead temps give back, the highest scalar, the lowest vector or mask register. A pair is found
// when its first register was freed and the second is free now.
int FCG_Free_Dead_Registers(REG_BANK bank, int width) {
  require(bank == REG_BANK_SCALAR || bank == REG_BANK_VECTOR || bank == REG_BANK_MASK,
          "Undeveloped Register freeing code");
  const std::bitset<MOST_REGISTERS> freed = release_dead_holders(bank);
  const register_bank& table = table_of(bank);
  machine_register shape = {bank, 0, bank != REG_BANK_VECTOR && width == WIDE_VALUE_BITS ? 2 : 1};
  auto is_free = [&](int part) { return is_free_entry(table.entries[part]); };
  const bool highest = bank == REG_BANK_SCALAR;
  const int last = (table.end - shape.count) / shape.count * shape.count;
  for (int i = 0; i <= last; i += shape.count) {
    shape.number = highest ? last - i : i;
    if (shape.number >= table.first && freed[shape.number] && is_available(shape, is_free)) return shape.number;
  }
  return FCG_NO_REGISTER;
}

void FCG_Free_Registers_Not_Live(const bit_set* live) {
  for (REG_BANK bank : BANKS) {
    const register_bank& table = table_of(bank);
    for (int number = 0; number < table.end; number++)
      if (TEMP* temp = holder_of(table, number)) {
        check_holder(bank, number, temp);
        if (!TEMP_Set_Member(live, temp)) FCG_Set_Unbound(temp);
      }
  }
}

// The register stays free: the instruction that follows consumes the constant before anything else is placed, so the
// next request may get the same register. An evicted pair may hold one register that an asm statement clobbers; the
// other one is the scratch register then, since a constant put where the statement writes first would be lost.
machine_register FCG_Get_Scratch_Salu(int width) {
  const register_bank& bank = table_of(REG_BANK_SCALAR);
  const machine_register shape = FCG_Register_Shape(REG_BANK_SCALAR, width);
  if (shape.count == 2) return FCG_Get_Scratch_Register(shape);
  auto is_free = [&](int number) { return is_free_entry(bank.entries[number]); };
  machine_register reg = shape;
  for (reg.number = bank.end - 1; reg.number >= bank.first; --reg.number)
    if (is_available(reg, is_free)) break;
  if (reg.number < bank.first) {
    if (auto freed = take_freed_register(shape)) {
      reg = *freed;
    } else {
      const auto pair = choose_victim_pair(REG_BANK_SCALAR, clobbered_parts::ONE);
      reg = evict_for(shape, pair ? pair : choose_victim_register(shape));
      if (is_excluded(REG_BANK_SCALAR, reg.number)) ++reg.number;
    }
  }
  mark_used(reg);
  return reg;
}

void FCG_Spill_Salu_Register(REG_BANK bank, int reg, int width) {
  require(bank == REG_BANK_SCALAR, "Bad bank");
  spill_register(bank, reg, width);
}

void FCG_Spill_Valu_Register(REG_BANK bank, int reg, int width) {
  require(bank == REG_BANK_VECTOR, "Bad bank");
  spill_register(bank, reg, width);
}

void FCG_Spill_Vmask_Register(REG_BANK bank, int reg, int width) {
  require(bank == REG_BANK_MASK, "Bad bank");
  spill_register(bank, reg, width);
}

void FCG_Evict_Scalar_Pair(REG_BANK bank, int reg) {
  require(bank == REG_BANK_SCALAR, "Bank bank to dump an f128 form");
  evict_pair(bank, reg, FCG_Spill_Salu_Register);
}

void FCG_Evict_Vector_Or_Mask(REG_BANK bank, int reg) {
  require(bank == REG_BANK_VECTOR || bank == REG_BANK_MASK, "Invalid Bank");
  if (bank == REG_BANK_VECTOR) return FCG_Spill_Valu_Register(bank, reg, NARROW_VALUE_BITS);
  evict_pair(bank, reg, FCG_Spill_Vmask_Register);
}

void FCG_Clear_Salu_Pair(int reg) { clear_pair(REG_BANK_SCALAR, reg, FCG_Spill_Salu_Register, FCG_Evict_Scalar_Pair); }

void FCG_Clear_Valu_Register(int reg) {
  if (holder_of(table_of(REG_BANK_VECTOR), reg)) FCG_Evict_Vector_Or_Mask(REG_BANK_VECTOR, reg);
}

void FCG_Clear_Vmask_Pair(int reg) {
  clear_pair(REG_BANK_MASK, reg, FCG_Spill_Vmask_Register, FCG_Evict_Vector_Or_Mask);
}

int FCG_regs_left_salu() { return free_entries(REG_BANK_SCALAR); }
int FCG_regs_left_valu() { return free_entries(REG_BANK_VECTOR); }
int FCG_regs_left_vmask() { return free_entries(REG_BANK_MASK); }

void FCG_Dump_Salu_Registers() { dump_bank(REG_BANK_SCALAR, "salu", FCG_regs_left_salu(), "s", 't'); }
void FCG_Dump_Valu_Registers() { dump_bank(REG_BANK_VECTOR, "valu", FCG_regs_left_valu(), "v", 'v'); }
void FCG_Dump_Vmask_Registers() { dump_bank(REG_BANK_MASK, "vmask", FCG_regs_left_vmask(), "vm", 'm'); }
