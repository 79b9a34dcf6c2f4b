// Puts a VN_DEF1 between a value that enters the trace and its readers for each way in which they take it (register,
// memory, a kind of immediate), and a VN_USE1 before each place in which a value leaves. Those whose location is forced
// get it here, and a value that only passes through gets one delayed binding for both ends.

#include <algorithm>

#include "codegen/machine/me_services.h"
#include "codegen/machine/mop.h"
#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/delayed_binding.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

namespace {

// Stands where a bank would for a value that is kept in memory.
ME memory_element = {"memory"};
ME* const ME_MEMORY = &memory_element;

template <class Test>
LOC find_location(const VN* vn, Test test) {
  const auto at = std::find_if(vn->locations.begin(), vn->locations.end(), test);
  return at == vn->locations.end() ? LOC_NULL : *at;
}

// What the pass keeps while it runs: the trace, and the last value asked for its default bank.
struct def1_use1_pass {
  const trace_dag* dag = nullptr;
  const VN* memo_def = nullptr;
  ME* memo_bank = nullptr;
} pass;

bool passes_on(const VN* reader) {
  return reader->is(VN_USE) || (reader->is(VN_USE1) && LOC_Is_Delayed_Binding(reader->location));
}

// ---- Calls

// A call keeps the registers of the bank that it is told to save; one that saves nothing, or a routine that a long jump
// may enter again at the return of a call, keeps none.
bool keeps_registers(const VN* call) {
  if (!call->is(VN_CALL)) return true;
  return !P3OPT_force_caller_saves && !PHASE2_routine_no_optimize && VN_Oper(call)->saves() != CALLER_SAVES;
}

bool keeps_all_registers(const VN* call) {
  return keeps_registers(call) && (!call->is(VN_CALL) || VN_Oper(call)->saves() == CALLEE_SAVES);
}

template <class Test>
bool every_call_before(const VN* reader, Test test) {
  for (const VN* call = reader ? reader->preceding_call : nullptr; call; call = call->preceding_call)
    if (!test(call)) return false;
  return true;
}

bool every_call_after(const VN* vn, bool (*test)(const VN*)) {
  for (const VN* call = vn->following_call; call; call = call->following_call)
    if (!test(call)) return false;
  return true;
}

bool every_trace_call(bool (*test)(const VN*)) {
  for (const VN* call = pass.dag->dag_first_call; call; call = call->following_call)
    if (!test(call)) return false;
  return true;
}

bool is_temp(const VN* def) { return !def->constant; }

bool is_special_temp(const VN* def) { return VN_Value_Is_Special_Register_Temp(def); }

ME* stack_pointer_bank() { return LOC_Bank(LOC_sp); }

// Whether the value may stay in the bank up to the reader.
bool BankSafeAcrossCalls(const VN* def, const VN* reader, const ME* bank) {
  if (VN_Special_Register_Bank(def, bank)) return true;
  if (!is_temp(def)) return false;
  if (bank != ME_MEMORY && ME_Count_Fixed_Registers(bank)) return true;
  return every_call_before(reader, keeps_all_registers);
}

// Whether the calls after the value's last definition in the trace leave it where it is.
bool CallsPreserveAfterDef(const VN* def) {
  if (is_special_temp(def)) return true;
  const dag_record* record = VN_Record(def);
  if (record->current_def && every_call_after(record->current_def, keeps_registers)) return true;
  return std::any_of(record->current_readers.begin(), record->current_readers.end(), [](const VN* reader) {
    return reader->is(VN_USE, VN_USE1) && every_call_after(reader, keeps_registers);
  });
}

bool loop_crosses_calls(const VN* def) { return TSCG_Trace().TSCG_loop_trace && !CallsPreserveAfterDef(def); }

// The reader is null for the paths that only keep the value alive.
bool NeedsPreservedLoc(const VN* def, const VN* reader) {
  if (!is_temp(def) || is_special_temp(def)) return false;
  return (reader && reader->preceding_call) || loop_crosses_calls(def);
}

// ---- Banks


// The bank that the value already occupies.
ME* DefaultDef1Bank(const VN* def) {
  if (pass.memo_def == def) return pass.memo_bank;
  ME* bank = nullptr;
  if (is_special_temp(def))
    bank = stack_pointer_bank();
  else if (def->locations.empty() || LOC_Is_Delayed_Binding(def->locations.front()) ||
           std::any_of(def->locations.begin(), def->locations.end(), LOC_Is_Memory))
    bank = ME_MEMORY;
  else
    bank = LOC_Bank(find_location(def, LOC_Is_Register));
  pass.memo_def = def;
  pass.memo_bank = bank;
  return bank;
}

bool can_hold_register(const ME* bank) { return bank != ME_MEMORY && ME_Can_Reach_Register_Bank(bank); }

bool has_register_in(const VN* def, const ME* bank) {
  return std::any_of(def->locations.begin(), def->locations.end(),
                     [&](LOC location) { return LOC_Bank(location) == bank; });
}

bool has_location(const VN* def, LOC location) {
  return std::find(def->locations.begin(), def->locations.end(), location) != def->locations.end();
}

Span<ME* const> port_elements(const VN* reader, int slot) {
  if (!reader->me || slot >= reader->me->ports.size()) return {};
  return reader->me->ports[slot]->suppliers;
}

bool is_register_bank(const ME* me) { return ME_Is_Bank(me) && me->register_count > 0; }

// With P3OPT_bug_set_vector_me, a vector may cross calls that say which registers they use.
bool calls_say_their_registers(const VN* def, const VN* reader) {
  return every_call_before(reader, VN_Is_Intrinsic_Call_With_Usage) && !loop_crosses_calls(def);
}

// A temp whose place in the trace is still open.
ME* open_temp_bank(const VN* def, const VN* reader, int slot) {
  if ((reader && !every_call_before(reader, keeps_registers)) ||
      (TSCG_Trace().TSCG_loop_trace && !every_trace_call(keeps_registers) && !CallsPreserveAfterDef(def)))
    return DefaultDef1Bank(def);
  const bool free = !NeedsPreservedLoc(def, reader);
  auto suits = [&](ME* bank) {
    return is_register_bank(bank) && ME_Accepts(bank, def) && can_hold_register(bank) &&
           (free || ME_Count_Fixed_Registers(bank));
  };

  if (reader && reader->me) {
    ME* me = reader->me;
    if (reader->is(VN_USE1)) {
      if (can_hold_register(me) && (free || ME_Count_Fixed_Registers(me))) return me;
    } else {
      if (VN_Has_Property(reader, OPER_PROP_VECTOR) && slot >= 2)
        for (int earlier = 0; earlier < slot; earlier++) {
          const VN* operand = reader->operands[earlier];
          if ((operand == def || (operand->is(VN_DEF1) && operand->operands[0] == def)) && operand->me)
            return operand->me;
        }
      for (ME* bank : port_elements(reader, slot)) {
        if (suits(bank)) return bank;
        if (P3OPT_bug_set_vector_me && is_register_bank(bank) && ME_Accepts(bank, def) &&
            bank->bank_kind == REG_BANK_VECTOR && calls_say_their_registers(def, reader))
          return bank;
      }
    }
  } else if (reader && reader->is(VN_USE1) && LOC_Is_Memory(reader->location)) {
    return ME_MEMORY;
  }

  if (is_special_temp(def)) return stack_pointer_bank();
  if (const LOC home = DAG_Record_Get_Location(VN_Record(def))) return LOC_Bank(home);
  for (const ME* const* banks = Value_Register_Banks(def->value); *banks; banks++)
    if (suits(const_cast<ME*>(*banks))) return const_cast<ME*>(*banks);
  for (ME& bank : ME_Register_Banks())
    if (suits(&bank)) return &bank;
  return DefaultDef1Bank(def);
}

// A temp that enters the trace in registers or in memory.
ME* located_temp_bank(const VN* def, const VN* reader, int slot) {
  if (reader && reader->me) {
    ME* me = reader->me;
    if (reader->is(VN_USE1)) {
      if (can_hold_register(me) && (has_location(def, reader->location) || has_register_in(def, me))) return me;
    } else {
      for (ME* bank : port_elements(reader, slot))
        if (is_register_bank(bank) && has_register_in(def, bank)) return bank;
    }
  } else if (reader && reader->is(VN_USE1) && LOC_Is_Memory(reader->location) &&
             has_location(def, reader->location)) {
    return ME_MEMORY;
  }
  if (is_special_temp(def) && has_register_in(def, stack_pointer_bank())) return stack_pointer_bank();
  const LOC first_register = find_location(def, LOC_Is_Register);
  if (first_register && can_hold_register(LOC_Bank(first_register))) return LOC_Bank(first_register);
  if (std::any_of(def->locations.begin(), def->locations.end(), [](LOC location) { return !LOC_Is_Register(location); }))
    return ME_MEMORY;
  return LOC_Bank(first_register);
}

// A trace that nothing above has been scheduled into yet: what it takes in, it may take in any register.
bool enters_freely() { return !DAG_Trace_Has_Entry_List() && !pass.dag->dag_entry_vn; }

// A constant or an address is made by a generator that the reader's port takes it from. Only a bank that keeps the
// value safe up to the reader, in a trace that is entered freely, would keep it in a register instead.
ME* constant_bank(const VN* def, const VN* reader, int slot) {
  if (!reader || !reader->me) {
    for (ME* generator : ME_Constant_Generators())
      if (ME_Accepts(generator, def) && ME_Can_Reach_Register_Bank(generator)) return generator;
    return DAG_Constant_Generator(def, nullptr, 0);
  }
  ME* me = reader->me;
  ME* remembered = nullptr;
  if (reader->is(VN_USE1)) {
    if (BankSafeAcrossCalls(def, reader, me)) {
      if (can_hold_register(me) && (has_location(def, reader->location) || has_register_in(def, me))) return me;
      remembered = me;
    }
  } else {
    const LOC home = DAG_Record_Get_Location(VN_Record(def));
    for (ME* bank : port_elements(reader, slot)) {
      if (!is_register_bank(bank) || !BankSafeAcrossCalls(def, reader, bank)) continue;
      if (has_register_in(def, bank)) return bank;
      if (!remembered || (home && LOC_Bank(home) == bank)) remembered = bank;
    }
  }
  bool reaches = false;
  ME* accepting = DAG_Port_Generator(def, reader, slot, &reaches);
  if (reaches) return accepting;
  if (remembered && enters_freely() && can_hold_register(remembered)) return remembered;
  return accepting ? accepting : DAG_Constant_Generator(def, reader, slot);
}

// The bank in which the reader wants the value.
ME* ReaderBank(const VN* def, const VN* reader, int slot) {
  if (def->constant) return constant_bank(def, reader, slot);
  if (def->locations.empty() || LOC_Is_Delayed_Binding(def->locations.front())) return open_temp_bank(def, reader, slot);
  return located_temp_bank(def, reader, slot);
}

// The bank's first fitting location among those in which the value enters: memory, a pointer's own register, or a
// register of the bank.
LOC LocationInBank(const VN* def, const ME* bank) {
  if (bank == ME_MEMORY) return find_location(def, LOC_Is_Memory);
  auto in_bank = [&](LOC location) { return LOC_Bank(location) == bank; };
  if (bank != stack_pointer_bank()) return find_location(def, in_bank);
  if (const LOC special = find_location(def, LOC_Is_Special_Register)) return special;
  LOC last;
  for (LOC location : def->locations)
    if (in_bank(location)) last = location;
  return last;
}

VN* new_def1(VN* def, ME* bank) {
  VN* def1 = splice_new_reading_vn(def, VN_DEF1);
  def1->following_call = pass.dag->dag_first_call;
  def1->me = bank == ME_MEMORY ? nullptr : bank;
  return def1;
}

VN* SpliceNewReadingDef1(VN* def, ME* bank) {
  VN* def1 = new_def1(def, bank);
  def1->where_to_location = PLACED_bug_SpliceNewReadingDef1_first;

  if (bank == ME_MEMORY && def->locations.empty()) {
    if (VN_Is_Vreg_Value(def1)) {
      // Its own register is bound once the scheduler knows where the readers take it.
      VN_Set_Location(def1, DELAYED_New(), PLACED_bug_SpliceNewReadingDef1_vreg);
    } else {
      VN_Set_Location(
          def1, VN_Value_Memory_Location(def1),
          P3OPT_mem_to_var ? PLACED_bug_SpliceNewReadingDef1_2 : PLACED_bug_SpliceNewReadingDef1_no_mem_to_var);
      def1->reason_spill_restore = REASON_bug_SpliceNewReadingDef1;
    }
    VN_Set_Open(def1, false);
  } else if (!def->locations.empty() && !ME_Is_Constant_Generator(bank)) {
    VN_Set_Location(def1, LocationInBank(def, bank), PLACED_bug_SpliceNewReadingDef1_3);
    def1->reason_spill_restore = REASON_bug_SpliceNewReadingDef1_3;
    VN_Set_Open(def1, false);
  } else {
    const bool is_temp = !def->constant;
    VN_Set_Open(def1, (!DAG_Trace_Has_Entry_List() && (is_temp || !pass.dag->dag_entry_vn)) ||
                          (is_temp && def->locations.empty()));
  }
  // No value whose place is decided later may get this register.
  if (LOC_Is_Register(def1->location)) DAG_Trace_Remove_Location(def1->location);
  return def1;
}

// The readers' predecessors were sorted for the placement just before; the order is kept where it can be.
void move_operand(VN* from, VN* to, VN* reader, int slot) {
  const bool was_built = reader->predecessors_built;
  VN_Move_Reader(from, to, reader, slot);
  VN_Rename_Predecessor(reader, from, to, was_built);
}

void move_reader(VN* def, VN* def1, VN* reader, int slot) {
  move_operand(def, def1, reader, slot);
  def1->need_preserved_loc |= NeedsPreservedLoc(def, reader);
}

// A value with a vector register of its own is in it from the trace's start, and the first call of the trace may
// destroy it: the call waits for the node that brings it in.
void hold_first_call(VN* def1) {
  if (VN_Is_Vreg_Value(def1) && def1->following_call && VN_Constraint_Kind(def1, def1->following_call) < NOT_BEFORE)
    VN_Add_Constraint(def1->following_call, def1, NOT_BEFORE);
}

// The bank shared by the paths that only keep the value alive: the first reader's, until one that can hold a register.
struct common_bank {
  ME* bank = nullptr;
  bool reachable = false;

  void consider(ME* candidate) {
    if (reachable) return;
    if (!bank) {
      bank = candidate;
      reachable = can_hold_register(candidate);
    } else if (can_hold_register(candidate)) {
      bank = candidate;
      reachable = true;
    } else if (candidate == ME_MEMORY) {
      bank = ME_MEMORY;
    }
  }
};

void SplitDefByReaderBank(VN* def) {
  ME* const fallback = DefaultDef1Bank(def);
  const int generation = ME_MARK_Begin();
  auto def1_in = [&](ME* bank) {
    if (!ME_MARK_Is_Set(bank, generation)) ME_MARK_Set(generation, bank, SpliceNewReadingDef1(def, bank));
    return ME_MARK_Get(generation, bank);
  };

  common_bank common;
  const VN* use_reader = nullptr;
  bool need_common = !def->off_live_reading.empty();
  const Span<VN*> readers = def->reading.snapshot();
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    VN* reader = *at;
    if (passes_on(reader)) {
      use_reader = reader;
      need_common = true;
      continue;
    }
    const int slot = VN_Find_Operand(reader, def);
    ME* bank = ReaderBank(def, reader, slot);
    if (is_temp(def) && !BankSafeAcrossCalls(def, reader, bank)) bank = fallback;
    VN* def1 = def1_in(bank);
    move_reader(def, def1, reader, slot);
    hold_first_call(def1);
    common.consider(bank);
  }
  if (!need_common) return ME_MARK_End(generation);

  ME* bank = common.bank;
  if (is_special_temp(def))
    bank = fallback;
  else if (!bank)
    bank = ReaderBank(def, nullptr, 0);
  if (bank != fallback && pass.dag->dag_first_call) {
    const bool is_unsafe =
        (use_reader && !BankSafeAcrossCalls(def, use_reader, bank)) ||
        std::any_of(def->off_live_reading.begin(), def->off_live_reading.end(),
                    [&](const VN* branch) { return !BankSafeAcrossCalls(def, branch, bank); });
    if (is_unsafe) bank = fallback;
  }
  VN* def1 = def1_in(bank);
  ME_MARK_End(generation);
  def1->need_preserved_loc |= NeedsPreservedLoc(def, nullptr);
  const Span<VN*> left = def->reading.snapshot();
  for (auto at = std::make_reverse_iterator(left.end()); at != std::make_reverse_iterator(left.begin()); ++at)
    if (passes_on(*at)) move_operand(def, def1, *at, 0);
  VN_Move_Off_Live_Readings(def, def1);
}

// The reader expected to issue first decides between a register and memory; the latest of those that pass the value
// on stands in when nothing else reads it.
void make_del_bind_def1(VN* def) {
  const Span<VN*> readers = def->reading.snapshot();
  const VN* first = nullptr;
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    const VN* reader = *at;
    const bool passes = reader->is(VN_USE, VN_USE1);
    if (!first ||
        (passes ? first->is(VN_USE, VN_USE1) : first->is(VN_USE, VN_USE1) || reader->bug_cycle < first->bug_cycle))
      first = reader;
  }

  VN* def1 = new_def1(def, first ? ReaderBank(def, first, VN_Find_Operand(first, def)) : nullptr);
  VN_Set_Location(def1, def->locations.front(), PLACED_make_del_bind_def1);
  VN_Set_Open(def1, false);
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at)
    move_operand(def, def1, *at, VN_Find_Operand(*at, def));
  VN_Move_Off_Live_Readings(def, def1);
  hold_first_call(def1);
}

// ---- Exits

// The first takes the place of the value's last node among the operands of the use.
VN* add_use1(const trace_dag& dag, VN* use, VN* source) {
  VN* use1 = splice_new_reading_vn(source, VN_USE1);
  use1->preceding_branch = dag.dag_last_branch;
  use1->preceding_call = dag.dag_last_call;
  if (use->operands[0]->is(VN_USE1))
    VN_Add_Reader(use1, use);
  else
    move_operand(use->operands[0], use1, use, 0);
  return use1;
}

void make_close_use1(const trace_dag& dag, VN* use) {
  VN* source = use->operands[0];
  for (LOC location : use->locations) {
    VN* use1 = add_use1(dag, use, source);
    VN_Set_Location(use1, LOC_Resolve(location), PLACED_make_close_use1);
    use1->me = LOC_Bank(use1->location);
  }
}

// The scheduler closes it when the VN_DEF1 has its location.
void MatchOpenDef1Use1(const VN* def1, VN* use1) {
  if (def1->me) {
    use1->me = def1->me;
  } else if (def1->location) {
    VN_Set_Location(use1, def1->location, PLACED_bug_MatchOpenDef1Use1_has_location);
  } else {
    VN_Set_Location(use1, VN_Value_Memory_Location(use1), PLACED_bug_MatchOpenDef1Use1_has_no_location);
    use1->reason_spill_restore = REASON_bug_MatchOpenDef1Use1;
  }
}

// A value that the loop defines leaves in the place where each of its entries was taken in; one that it only reads
// leaves from each of its entries, matched to it when it entered unplaced.
void MakeExitUse1(const trace_dag& dag, VN* use) {
  VN* source = use->operands[0];
  const dag_record* record = VN_Record(use);
  const VN* def = record->entry_def;
  const bool is_loop = TSCG_Trace().TSCG_loop_trace;
  const bool is_carried = is_loop && record->def_count > 0 && def && def->locations.empty() &&
                          std::any_of(def->reading.begin(), def->reading.end(),
                                      [](const VN* def1) { return !def1->reading.empty(); });
  if (is_carried) {
    for (VN* def1 : def->reading.reversed()) {
      VN* use1 = add_use1(dag, use, source);
      VN_Set_Open(use1, true);
      MatchOpenDef1Use1(def1, use1);
    }
    return;
  }
  VN* use1 = add_use1(dag, use, source);
  VN_Set_Open(use1, true);
  if (!source->is(VN_DEF1)) return;
  VN* entry = source->operands[0];
  const bool is_matched = is_loop && entry->locations.empty();
  if (is_matched) MatchOpenDef1Use1(source, use1);
  for (VN* def1 : entry->reading) {
    if (def1 == source) continue;
    VN* other = add_use1(dag, use, def1);
    VN_Set_Open(other, true);
    if (is_matched) MatchOpenDef1Use1(def1, other);
  }
}

// ---- Locations that are decided before scheduling

// A value that must leave in a register that survives the calls may as well enter in it. Whether it was placed.
bool FixDef1LocToUse1PreservedReg(const trace_dag& dag, VN* def1) {
  if (dag.dag_entry_vn || !def1->following_call) return false;
  // A constant is made where it is read: in a register from the trace's start, nothing would have put it there.
  if (def1->operands[0]->constant) return false;
  if (!def1->open && !LOC_Is_Delayed_Binding(def1->location)) return false;
  for (const VN* use1 : def1->reading.reversed()) {
    const LOC location = use1->location;
    if (!use1->is(VN_USE1) || use1->open || !LOC_Is_Register(location)) continue;
    if (VN_Location_Conflicts_Call(def1, use1, location)) continue;
    if (LOC_Is_Delayed_Binding(def1->location)) {
      DAG_Bind_If_Allowed(def1, location);
      if (LOC_Is_Delayed_Binding(def1->location)) continue;
      return true;
    }
    // A register that another value of the trace holds already stays its own.
    if (!REG_Free_At(location, NO_CYCLE)) continue;
    VN_Set_Location(def1, location, PLACED_bug_FixDef1LocToUse1PreservedReg);
    def1->me = use1->me;
    DAG_Trace_Remove_Location(location);
    VN_Set_Open(def1, false);
    return true;
  }
  return false;
}

// The fixed register of a pointer temp, with the code that says which it is.
WHERE_TO_LOCATION_TYPE special_register_code(LOC fixed) {
  if (fixed == LOC_sp) return PLACED_bug_ProcessDelayedBindings_def1_1;
  if (fixed == LOC_fp) return PLACED_bug_ProcessDelayedBindings_def1_2;
  if (fixed == LOC_lr) return PLACED_bug_ProcessDelayedBindings_def1_3;
  return PLACED_bug_ProcessDelayedBindings_def1_4;
}

// For a value that passes through the trace untouched: its entry and its exit take one place. The partner is the exit
// that is still to be placed, else the last one.
void ProcessDelayedBindings(VN* def1) {
  if (LOC_Is_Delayed_Binding(def1->location)) DELAYED_Note_Trace(def1->location);
  // A constant is made where it is read and has no place to carry.
  if (def1->operands[0]->constant) return;
  VN* partner = nullptr;
  for (VN* reader : def1->reading.reversed()) {
    if (!reader->is(VN_USE1) || LOC_Is_Memory(reader->location)) return;
    if (!partner || reader->open || LOC_Is_Delayed_Binding(reader->location)) partner = reader;
  }
  const bool def1_delayed = LOC_Is_Delayed_Binding(def1->location);
  const bool partner_delayed = partner && LOC_Is_Delayed_Binding(partner->location);
  if (def1_delayed && partner_delayed) {
    VN_Set_Location(def1, DELAYED_Union(def1->location, partner->location), PLACED_bug_ProcessDelayedBindings_def1);
    VN_Set_Location(partner, def1->location, PLACED_bug_ProcessDelayedBindings_use1);
  } else if (def1_delayed && partner && LOC_Is_Register(partner->location)) {
    DAG_Bind_If_Allowed(def1, partner->location);
  } else if (!def1->open) {
    if (LOC_Is_Register(def1->location) && partner_delayed) DAG_Bind_If_Allowed_Numbered(partner, def1->location);
  } else if (!partner || partner->open) {
    if (const LOC fixed = VN_Special_Register(def1)) {
      VN_Set_Location(def1, fixed, special_register_code(fixed));
    } else {
      VN_Set_Location(def1, DELAYED_New(), PLACED_bug_ProcessDelayedBindings_def1_5);
      DELAYED_Note_Trace(def1->location);
    }
    VN_Set_Open(def1, false);
  } else if (partner_delayed) {
    VN_Set_Location(def1, partner->location, PLACED_bug_ProcessDelayedBindings_def1_6);
    VN_Set_Open(def1, false);
    DELAYED_Note_Trace(def1->location);
  }
}

template <class Visit>
void for_each_def1(const trace_dag& dag, Visit visit) {
  for (const VN* def : dag.dag_roots)
    if (def->is(VN_DEF))
      for (VN* def1 : def->reading.reversed()) visit(def1);
}

}  // namespace

bool ME_Port_Reaches(const ME* generator, const VN* constant, const VN* reader, int slot) {
  if (reader->is(VN_ENTRY, VN_RETURN) || VN_Is_Tls_Address(reader) || slot >= reader->me->ports.size()) return true;
  return ME_Port_Path_Open(generator, reader->me->ports[slot], VN_Value_Bits(constant));
}

ME* DAG_Port_Generator(const VN* constant, const VN* reader, int slot, bool* reaches) {
  ME* accepting = nullptr;
  *reaches = false;
  if (!reader || !reader->me || slot >= reader->me->ports.size()) return nullptr;
  for (ME* generator : reader->me->ports[slot]->generators) {
    if (!ME_Accepts(generator, constant)) continue;
    if (ME_Port_Reaches(generator, constant, reader, slot)) return *reaches = true, generator;
    if (!accepting) accepting = generator;
  }
  return accepting;
}

ME* DAG_Constant_Generator(const VN* constant, const VN* reader, int slot) {
  const bool has_port =
      reader && reader->me && reader->me->type == ME_FUNCTIONAL_UNIT && slot < reader->me->ports.size();
  for (const me_port* port : {has_port ? reader->me->ports[slot] : nullptr, ME_Bank(REG_BANK_SCALAR)->ports[0]}) {
    if (!port) continue;
    for (ME* generator : port->generators)
      if (ME_Accepts(generator, constant) && ME_Port_Path_Open(generator, port, VN_Value_Bits(constant)))
        return generator;
  }
  internal_error("A constant cannot be loaded.");
}

void MakeDef1AndUse1Nodes(const trace_dag& dag) {
  pass = {&dag};
  for (VN* use : dag.dag_leaves)
    if (use->is(VN_USE) && !use->locations.empty()) make_close_use1(dag, use);

  for (VN* def : dag.dag_roots) {
    if (!def->is(VN_DEF)) continue;
    const bool is_delayed = !def->locations.empty() && LOC_Is_Delayed_Binding(def->locations.front());
    is_delayed ? make_del_bind_def1(def) : SplitDefByReaderBank(def);
  }

  for (VN* use : dag.dag_leaves)
    if (use->is(VN_USE) && use->locations.empty()) MakeExitUse1(dag, use);

  // One entry of a value is placed so; the others are left to the scheduler.
  if (!dag.dag_entry_vn)
    for (const VN* def : dag.dag_roots)
      if (def->is(VN_DEF))
        for (VN* def1 : def->reading.reversed())
          if (FixDef1LocToUse1PreservedReg(dag, def1)) break;
  for_each_def1(dag, ProcessDelayedBindings);
}
