// Puts a VN_DEF1 between a value that enters the trace and its readers for each way in which they take it (register,
// memory, a kind of immediate), and a VN_USE1 before each place in which a value leaves. Those whose location is forced
// get it here, and a value that only passes through gets one delayed binding for both ends.

#include <algorithm>

#include "codegen/machine/me_services.h"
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

bool has_real_location(const VN* def) {
  return find_location(def, LOC_Is_Register) || VN_Has_Memory_Location_Choice(def);
}

bool passes_on(const VN* reader) {
  return reader->is(VN_USE) || (reader->is(VN_USE1) && LOC_Is_Delayed_Binding(reader->location));
}

// ---- Calls

bool keeps_registers(const VN* call) {
  if (!call->is(VN_CALL)) return true;
  return !P3OPT_force_caller_saves && !PHASE2_routine_no_optimize && VN_Oper(call)->saves() != CALLER_SAVES;
}

// Whether the value can lie in a register of its bank during `last` and all calls before it.
bool BankSafeAcrossCalls(const VN* def, const VN* last) {
  for (const VN* call = last; call; call = call->preceding_call) {
    if (!keeps_registers(call)) return false;
    const bool keeps_bank = ME_Count_Fixed_Registers(VN_Value_Bank(def)) || call->is(VN_ASM) ||
                            (call->is(VN_CALL) && VN_Oper(call)->saves() == CALLEE_SAVES) ||
                            (P3OPT_bug_set_vector_me && VN_Is_Intrinsic_Call_With_Usage(call));
    if (!keeps_bank) return false;
  }
  return true;
}

// In a loop, a value that is never changed meets all the calls on its way round.
const VN* last_call_crossed(const trace_dag& dag, const VN* def, const VN* reader) {
  if (TSCG_Trace().TSCG_loop_trace && VN_Record(def)->def_count == 0) return dag.dag_last_call;
  return reader ? reader->preceding_call : nullptr;
}

// ---- Entries

// The reader is null for the paths that only keep the value alive.
ME* ReaderBank(const trace_dag& dag, const VN* def, const VN* reader, int slot) {
  if (def->constant) return DAG_Constant_Generator(def, reader, slot);
  ME* bank = VN_Value_Bank(def);
  if (VN_Special_Register(def)) return bank;

  const bool wants_memory = reader && LOC_Is_Memory(reader->location);
  const bool is_safe = BankSafeAcrossCalls(def, last_call_crossed(dag, def, reader));
  if (!has_real_location(def)) return wants_memory || !is_safe ? ME_MEMORY : bank;
  if (!VN_Has_Memory_Location_Choice(def)) return bank;
  return find_location(def, LOC_Is_Register) && is_safe && !wants_memory ? bank : ME_MEMORY;
}

VN* new_def1(const trace_dag& dag, VN* def, ME* bank) {
  VN* def1 = splice_new_reading_vn(def, VN_DEF1);
  def1->following_call = dag.dag_first_call;
  def1->me = bank == ME_MEMORY ? nullptr : bank;
  return def1;
}

VN* SpliceNewReadingDef1(const trace_dag& dag, VN* def, ME* bank) {
  VN* def1 = new_def1(dag, def, bank);
  def1->where_to_location = PLACED_bug_SpliceNewReadingDef1_first;
  if (def->constant) return def1;

  if (const LOC fixed = VN_Special_Register(def)) {
    VN_Set_Location(def1, fixed, PLACED_bug_ProcessDelayedBindings_def1_1);
  } else if (has_real_location(def)) {
    const LOC location = find_location(def, bank == ME_MEMORY ? LOC_Is_Memory : LOC_Is_Register);
    VN_Set_Location(def1, location, PLACED_bug_SpliceNewReadingDef1_3);
    def1->reason_spill_restore = REASON_bug_SpliceNewReadingDef1_3;
  } else if (bank == ME_MEMORY) {
    VN_Set_Location(
        def1, VN_Value_Memory_Location(def1),
        P3OPT_mem_to_var ? PLACED_bug_SpliceNewReadingDef1_2 : PLACED_bug_SpliceNewReadingDef1_no_mem_to_var);
    def1->reason_spill_restore = REASON_bug_SpliceNewReadingDef1;
  } else {
    VN_Set_Open(def1, true);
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

void move_reader(const trace_dag& dag, VN* def, VN* def1, VN* reader, int slot) {
  move_operand(def, def1, reader, slot);
  def1->need_preserved_loc |= !def->constant && last_call_crossed(dag, def, reader);
}

// A value with a vector register of its own is in it from the trace's start, and the first call of the trace may
// destroy it: the call waits for the node that brings it in.
void hold_first_call(VN* def1) {
  if (VN_Is_Vreg_Value(def1) && def1->following_call && VN_Constraint_Kind(def1, def1->following_call) < NOT_BEFORE)
    VN_Add_Constraint(def1->following_call, def1, NOT_BEFORE);
}

void SplitDefByReaderBank(const trace_dag& dag, VN* def) {
  ME_MARK_Begin();
  auto def1_in = [&](ME* bank) {
    if (!ME_MARK_Is_Set(bank)) ME_MARK_Set(bank, SpliceNewReadingDef1(dag, def, bank));
    return ME_MARK_Get(bank);
  };

  VN* common = nullptr;
  static std::vector<VN*> passing;  // kept for its capacity: this runs for every value that enters a trace
  passing.clear();
  const Span<VN*> readers = def->reading.snapshot();
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    VN* reader = *at;
    if (passes_on(reader)) {
      passing.push_back(reader);
      continue;
    }
    const int slot = VN_Find_Operand(reader, def);
    VN* def1 = def1_in(ReaderBank(dag, def, reader, slot));
    move_reader(dag, def, def1, reader, slot);
    hold_first_call(def1);
    if (!common || def1->me) common = def1;
  }
  if (passing.empty() && def->off_live_reading.empty()) return;

  const VN* furthest = passing.empty() ? def->off_live_reading.back() : passing.front();
  // A value that nothing here reads will get a delayed binding, whatever lies on its way.
  if (!common && !has_real_location(def))
    common = def1_in(VN_Value_Bank(def));
  else if (!common || !BankSafeAcrossCalls(def, furthest->preceding_call))
    common = def1_in(ReaderBank(dag, def, furthest, 0));
  for (VN* reader : passing) move_reader(dag, def, common, reader, VN_Find_Operand(reader, def));
  VN_Move_Off_Live_Readings(def, common, FIRST_CYCLE);
}

// The reader expected to issue first decides between a register and memory; the latest of those that pass the value
// on stands in when nothing else reads it.
void make_del_bind_def1(const trace_dag& dag, VN* def) {
  const Span<VN*> readers = def->reading.snapshot();
  const VN* first = nullptr;
  for (auto at = std::make_reverse_iterator(readers.end()); at != std::make_reverse_iterator(readers.begin()); ++at) {
    const VN* reader = *at;
    const bool passes = reader->is(VN_USE, VN_USE1);
    if (!first ||
        (passes ? first->is(VN_USE, VN_USE1) : first->is(VN_USE, VN_USE1) || reader->bug_cycle < first->bug_cycle))
      first = reader;
  }

  VN* def1 = new_def1(dag, def, ReaderBank(dag, def, first, first ? VN_Find_Operand(first, def) : 0));
  VN_Set_Location(def1, def->locations.front(), PLACED_make_del_bind_def1);
  DELAYED_Note_Trace(def1->location);
  for (VN* reader : readers) move_reader(dag, def, def1, reader, VN_Find_Operand(reader, def));
  VN_Move_Off_Live_Readings(def, def1, FIRST_CYCLE);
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
    if (const LOC fixed = VN_Special_Register(use); fixed && LOC_Is_Delayed_Binding(use1->location))
      Loc_Bind(use1->location, fixed, use1);
    use1->me = LOC_Bank(use1->location);
  }
}

// The scheduler closes it when the VN_DEF1 has its location.
void MatchOpenDef1Use1(const VN* def1, VN* use1) {
  use1->me = def1->me;
  if (!def1->me) VN_Set_Location(use1, def1->location, PLACED_bug_MatchOpenDef1Use1_has_location);
}

void MakeExitUse1(const trace_dag& dag, VN* use) {
  VN* source = use->operands[0];
  const VN* def = VN_Record(use)->entry_def;
  const bool goes_round =
      TSCG_Trace().TSCG_loop_trace && def && !def->dead && def->locations.empty() && !VN_Special_Register(use);
  if (!source->is(VN_DEF1) && !goes_round) {
    VN_Set_Open(add_use1(dag, use, source), true);
    return;
  }
  for (VN* def1 : def->reading.snapshot()) {
    VN* use1 = add_use1(dag, use, source->is(VN_DEF1) ? def1 : source);
    VN_Set_Open(use1, true);
    if (goes_round) MatchOpenDef1Use1(def1, use1);
  }
}

// ---- Locations that are decided before scheduling

// A value that must leave in a register that survives the calls may as well enter in it.
void FixDef1LocToUse1PreservedReg(const trace_dag& dag, VN* def1) {
  if (dag.dag_entry_vn || !def1->following_call || !def1->me) return;
  for (const VN* use1 : def1->reading.reversed()) {
    const LOC location = use1->location;
    if (!use1->is(VN_USE1) || use1->open || !LOC_Is_Register(location)) continue;
    if (VN_Location_Conflicts_Call(def1, use1, location)) continue;
    if (LOC_Is_Delayed_Binding(def1->location)) {
      DAG_Bind_If_Allowed(def1, location);
    } else if (def1->open && REG_Free_At(location, NO_CYCLE)) {
      VN_Set_Location(def1, location, PLACED_bug_FixDef1LocToUse1PreservedReg);
      DAG_Trace_Remove_Location(location);
      VN_Set_Open(def1, false);
    }
  }
}

// For a value that passes through the trace untouched.
void ProcessDelayedBindings(VN* def1) {
  auto only_leaves = [](const VN* reader) { return reader->is(VN_USE1) && !LOC_Is_Memory(reader->location); };
  if (def1->operands[0]->constant || !std::all_of(def1->reading.begin(), def1->reading.end(), only_leaves)) return;

  if (def1->open && !DAG_Needs_Location(def1)) {
    VN_Set_Location(def1, DELAYED_New(), PLACED_bug_ProcessDelayedBindings_def1_5);
    DELAYED_Note_Trace(def1->location);
    VN_Set_Open(def1, false);
  }
  for (VN* use1 : def1->reading.reversed()) {
    const bool is_delayed = LOC_Is_Delayed_Binding(def1->location);
    if (!LOC_Is_Delayed_Binding(use1->location)) {
      if (is_delayed) DAG_Bind_If_Allowed(def1, use1->location);
    } else if (is_delayed) {
      VN_Set_Location(def1, DELAYED_Union(def1->location, use1->location), PLACED_bug_ProcessDelayedBindings_def1);
      VN_Set_Location(use1, def1->location, PLACED_bug_ProcessDelayedBindings_use1);
    } else {
      DAG_Bind_If_Allowed_Numbered(use1, def1->location);
    }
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
  for (VN* use : dag.dag_leaves)
    if (use->is(VN_USE) && !use->locations.empty()) make_close_use1(dag, use);

  for (VN* def : dag.dag_roots) {
    if (!def->is(VN_DEF)) continue;
    const bool is_delayed = !def->locations.empty() && !has_real_location(def);
    is_delayed && !def->constant && !VN_Special_Register(def) ? make_del_bind_def1(dag, def)
                                                              : SplitDefByReaderBank(dag, def);
  }

  for (VN* use : dag.dag_leaves)
    if (use->is(VN_USE) && use->locations.empty()) MakeExitUse1(dag, use);

  for_each_def1(dag, [&](VN* def1) { FixDef1LocToUse1PreservedReg(dag, def1); });
  for_each_def1(dag, ProcessDelayedBindings);
}
