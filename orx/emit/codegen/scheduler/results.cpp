// Finds the register for the result of a node that is otherwise ready to issue.

#include <algorithm>

#include "codegen/machine/me_services.h"
#include "codegen/scheduler/bindings.h"
#include "codegen/scheduler/handlers.h"
#include "codegen/scheduler/membank.h"
#include "codegen/scheduler/queues.h"
#include "codegen/scheduler/register_choice.h"
#include "codegen/scheduler/registers.h"
#include "codegen/scheduler/release.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/queries.h"
#include "codegen/valuenodes/search.h"
#include "codegen/valuenodes/spill_slots.h"

namespace {

bool has_delayed_exit_location(const VN* vn) {
  return vn->is(VN_USE1) && !vn->open && LOC_Is_Delayed_Binding(vn->location);
}

// A bank of one register that another operand of a reader needs is no place for the result.
bool SCH_Bank_Conflicts_With_Dest(const ME* bank, const VN* vn) {
  if (bank->register_count != 1 || !vn->dest_vn) return false;
  const VN* dest = vn->dest_vn;
  const int slot = VN_Find_Operand(dest, vn);
  if (dest->me && slot >= 0 && slot < dest->me->ports.size() && ME_Port_Holds_Only_Bank(bank, dest->me->ports[slot]))
    return false;
  for (const VN* reader : vn->reading)
    for (int i = 0; i < reader->operands.size(); i++) {
      const VN* operand = reader->operands[i];
      if (operand == vn) continue;
      if (operand->scheduled
              ? LOC_Is_Register(operand->location) && LOC_Bank(operand->location) == bank
              : reader->me && i < reader->me->ports.size() && ME_Port_Holds_Only_Bank(bank, reader->me->ports[i]))
        return true;
    }
  return false;
}

// The banks that a unit writes, each once, with the widest value that it takes there.
template <class Visit>
void for_each_result_bank(const ME* unit, int bits, Visit visit) {
  std::vector<const ME*> seen;
  for (int i = 0; i < unit->result_banks.size(); i++) {
    ME* bank = unit->result_banks[i];
    if (unit->result_widths[i] < bits || bank->register_count == 0 ||
        std::find(seen.begin(), seen.end(), bank) != seen.end())
      continue;
    seen.push_back(bank);
    if (!visit(bank)) return;
  }
}

}  // namespace

ME* VN_Result_Unit(const VN* vn) {
  if (!vn->is(VN_COPY)) return vn->me;
  if (VN_Is_Copy_From_Memory(vn)) return VN_Load_Unit(vn);
  return VN_Get_Holding_Me(vn->operands[0]);
}

// The bank nearest to the one that the value leaves, that has registers left and needs none that a reader needs.
ME* VN_Vacate_Target_Bank(const VN* vn) {
  const ME* source = VN_Get_Holding_Me(vn->operands[0]);
  if (!source) return nullptr;
  const int bits = VN_Value_Bits(vn->operands[0]);
  ME* best = nullptr;
  int least = NO_PATH;
  for_each_result_bank(source, bits, [&](ME* target) {
    if (target->registers_left > 0 && ME_Accepts(target, vn) && ME_Can_Reach_Register_Bank(target) &&
        !SCH_Bank_Conflicts_With_Dest(target, vn)) {
      const int delay = ME_Port_Delay(source, target->ports[0], bits);
      if (!best || delay < least) best = target, least = delay;
    }
    return true;
  });
  return best;
}

namespace {

// The port that the result is to reach, and a bank that an operand frees for it; null where nothing asks for one.
struct wanted_port {
  const me_port* port = nullptr;
  const ME* pinned = nullptr;
};

// An operand that dies here and leaves a register free that is not reserved.
const ME* freed_bank(const VN* vn) {
  for (const VN* operand : vn->operands)
    if (operand->readers_left == 1 && LOC_Is_Register(operand->location) &&
        !LOC_Has_Reserved_Register(operand->location))
      return LOC_Bank(operand->location);
  return nullptr;
}

// The port through which the value goes to memory. The vector store unit takes only copies: a value that must reach
// memory goes there by a spill of it, whose port is the one to aim for.
const me_port* store_port(const VN* vn) {
  const ME* unit = VN_Store_Unit(vn);
  if (!unit) {
    VN spill;
    spill.type = VN_COPY;
    spill.value = vn->value;
    unit = VN_Store_Unit(&spill);
  }
  return unit ? unit->ports[0] : nullptr;
}

int64_t path_cost(const ME* from, const me_port* to, int bits) { return to ? ME_Port_Delay(from, to, bits) : 0; }

// Of two banks that cost the same: the pinned one, the value's home.
// Then a bank of a class without preference, then one of the unit's own resources, then the one with more registers
// left.
bool wins_tie(const ME* bank, const ME* best, const ME* unit, const ME* pinned, const ME* home) {
  if (bank == pinned) return true;
  if (best == pinned) return false;
  if (bank == home) return true;
  if (!best || best == home) return false;
  if (ME_Class_Entry_Value(best) != 0 && ME_Class_Entry_Value(bank) == 0) return true;
  if (bank->resource_index == unit->resource_index && best->resource_index != unit->resource_index) return true;
  return bank->registers_left > best->registers_left;
}

}  // namespace

int SCH_Choose_Result_Bank(const sch_cycle_state& clock, VN* vn, VN* reader, int slot, ME** bank) {
  *bank = nullptr;
  if (reader && has_delayed_exit_location(reader)) DAG_Location_From_Record(reader);
  if (vn->is(VN_CALL, VN_ASM)) {
    *bank = LOC_Bank(vn->location);
    return SCH_PLACED;
  }
  const ME* unit = VN_Result_Unit(vn);
  const int bits = VN_Value_Bits(vn);
  wanted_port wanted;
  if (vn->spill) {
    if (vn->pseudo_vmad) {
      vn->pseudo_vmad = vn->vacate = false;
      return SCH_RETRY;
    }
    if (const ME* target = vn->vacate ? VN_Vacate_Target_Bank(vn) : nullptr) {
      wanted.port = target->ports[0];
    } else {
      wanted.port = VN_Store_Unit(vn)->ports[0];
      vn->vacate = false;
      if (unit && ME_Port_Path_Open(unit, wanted.port, bits)) return SCH_PLACED;
      vn->me = nullptr;
    }
  } else if (reader) {
    const bool to_memory = (reader->is(VN_USE1) && !reader->open && LOC_Is_Memory(reader->location)) ||
                           reader->preceding_call != vn->preceding_call;
    if (to_memory) {
      wanted.port = store_port(vn);
    } else if (VN_Is_Argument(reader)) {
      if (LOC_Is_Register(reader->location)) wanted.port = LOC_Bank(reader->location)->ports[0];
    } else if (reader->me) {
      if (slot < reader->me->ports.size()) wanted.port = reader->me->ports[slot];
      if (ME* preferred = SCH_Va0_Bank_Preference(vn)) {
        *bank = preferred;
        return SCH_PLACED;
      }
      wanted.pinned = freed_bank(vn);
    }
  }
  if (!unit) return SCH_PLACED;

  const LOC home_location = DAG_Record_Get_Location(VN_Record(vn));
  const ME* home = home_location ? LOC_Bank(home_location) : nullptr;
  const me_port* port = wanted.port;
  const bool reach_waived = port && (VN_Is_Added_Copy(vn) || !VN_Off_Live_Reading_Pending(vn, clock.SCH_current_cycle));
  ME *best = nullptr, *only = nullptr;
  int candidates = 0;
  int64_t least = INT64_MAX;
  for_each_result_bank(unit, bits, [&](ME* candidate) {
    if (!ME_Accepts(candidate, vn) || (!reach_waived && !ME_Can_Reach_Register_Bank(candidate))) return true;
    if (port && ME_Port_Delay(candidate, port, bits) == NO_PATH && port->owner != candidate) return true;
    candidates++;
    only = candidate;
    if (port == candidate->ports[0]) return *bank = candidate, false;
    if (port && port->owner->type == ME_FUNCTIONAL_UNIT && ME_Port_Path_Open(candidate, port, bits)) {
      if (!VN_Value_Is_Vector_Temp(vn)) return *bank = candidate, false;
      if (SCH_Bank_Conflicts_With_Dest(candidate, vn)) return true;
      if (!best || candidate->registers_left > best->registers_left) best = candidate;
    }
    const int64_t cost = path_cost(unit, candidate->ports[0], bits) + path_cost(candidate, port, bits);
    if (cost < least) {
      best = candidate, least = cost;
    } else if (cost == least && wins_tie(candidate, best, unit, wanted.pinned, home)) {
      best = candidate;
    }
    return true;
  });
  if (*bank) return SCH_PLACED;
  *bank = !best && candidates == 1 ? only : best;
  return SCH_PLACED;
}

int SCH_Choose_Dest(const sch_cycle_state& clock, VN* vn) {
  VN* reader = P3OPT_vox_compiler_performance && vn->dest_vn ? vn->dest_vn : VN_Choose_Dest_Reader(vn);
  const int slot = reader ? std::max(VN_Find_Operand(reader, vn), 0) : 0;
  ME* bank = nullptr;
  const int code = SCH_Choose_Result_Bank(clock, vn, reader, slot, &bank);
  vn->dest_me = bank;
  return code;
}

// Larger than the rd number of any node of a trace.
constexpr int LATEST_RD_NUMBER = 32767;

// When the node is next needed: its own turn, or that of the first node that waits for it.
int VN_Min_Reader_Rd_Number(const VN* vn) {
  if (vn->rd_number != NO_RD_NUMBER) return vn->rd_number;
  if (vn->is(VN_USE) || vn->spill) return 0;
  int least = LATEST_RD_NUMBER;
  for (const VN* reader : vn->reading) least = std::min(least, VN_Min_Reader_Rd_Number(reader));
  for (VN_EDGE edge : vn->constrained) least = std::min(least, VN_Min_Reader_Rd_Number(edge.vn()));
  return least;
}

namespace {

// The port through which the reader takes the node: that of the first bank with registers that can deliver it.
const me_port* feeding_port(const VN* vn, const VN* reader) {
  const int slot = VN_Find_Operand(reader, vn);
  if (!reader->me || slot < 0 || slot >= reader->me->ports.size()) return nullptr;
  for (const ME* bank : reader->me->ports[slot]->suppliers)
    if (ME_Is_Bank(bank) && bank->register_count > 0 && ME_Accepts(bank, vn)) return bank->ports[0];
  return nullptr;
}

const me_port* first_port(const VN* vn) { return vn->me && !vn->me->ports.empty() ? vn->me->ports[0] : nullptr; }

// Whether the value goes from `source` to `port` at all, and how long it takes.
int delay_to(const ME* source, const me_port* port, int bits) {
  return port && ME_Port_Path_Open(source, port, bits) ? ME_Port_Delay(source, port, bits) : NO_PATH;
}

const ME* operand_bank(const VN* vn) { return vn->operands.empty() ? nullptr : VN_Get_Holding_Me(vn->operands[0]); }

// Of two operations that read the node, a floating or vector value favours the one needed first, and a copy the one
// that its source reaches sooner.
bool is_better_operation(const VN* vn, const VN* reader, const VN* held) {
  if ((DTYPE_Btype(vn->value->dtype) == BTYPE_F || VN_Value_Is_Vector_Temp(vn)) &&
      VN_Min_Reader_Rd_Number(reader) < VN_Min_Reader_Rd_Number(held))
    return true;
  const ME* source = VN_Is_Added_Copy(vn) ? operand_bank(vn) : nullptr;
  if (!source) return false;
  const int bits = VN_Value_Bits(vn);
  const int to_reader = delay_to(source, feeding_port(vn, reader), bits);
  return to_reader != NO_PATH && delay_to(source, feeding_port(vn, held), bits) > to_reader;
}

// Of two exits bound to registers: the one whose bank the node's source reaches sooner, the less busy at equal delays,
// and at equal business the one whose bank already holds an operand.
bool is_better_exit(const VN* vn, const VN* reader, const VN* held) {
  if (!LOC_Is_Register(reader->location)) return false;
  if (!LOC_Is_Register(held->location)) return true;
  if (!ME_Can_Reach_Register_Bank(reader->me)) return false;
  if (!ME_Can_Reach_Register_Bank(held->me)) return true;
  const ME* source = vn->is(VN_COPY) ? operand_bank(vn) : vn->me;
  if (!source) return false;
  const int bits = VN_Value_Bits(vn);
  const int to_reader = delay_to(source, first_port(reader), bits), to_held = delay_to(source, first_port(held), bits);
  if (to_reader == NO_PATH) return false;
  if (to_held != to_reader) return to_held == NO_PATH || to_reader < to_held;
  const int reader_load = SCH_Class_Queued_Count(reader->me), held_load = SCH_Class_Queued_Count(held->me);
  if (reader_load != held_load) return reader_load < held_load;
  const ME* bank = LOC_Bank(reader->location);
  return std::any_of(vn->operands.begin(), vn->operands.end(), [&](const VN* operand) {
    return LOC_Is_Register(operand->location) && LOC_Bank(operand->location) == bank;
  });
}

}  // namespace

// The readers are seen from the last to the first; in each kind the earliest in the list stands, unless a rule of the
// kind says otherwise. An operation, an argument or a copy steers the result and is kept for later attempts.
VN* VN_Choose_Dest_Reader(VN* vn) {
  VN *operation = nullptr, *argument = nullptr, *copy = nullptr, *exit = nullptr, *loose = nullptr, *store = nullptr,
     *beyond_call = nullptr;
  for (VN* reader : vn->reading.reversed()) {
    if (reader->dead) continue;
    if (!VN_Same_Preceding_Branch(vn, reader) && !(reader->is(VN_USE1) && LOC_Is_Memory(reader->location))) {
      beyond_call = reader;
    } else if (reader->trace_stat) {
      if (reader->is(VN_COPY))
        copy = reader;
      else if (VN_Has_Property(reader, OPER_PROP_STORE) && VN_Find_Operand(reader, vn) == 0)
        store = reader;
      else if (!operation || is_better_operation(vn, reader, operation))
        operation = reader;
    } else if (reader->is(VN_USE1) && !reader->open) {
      if (!exit || is_better_exit(vn, reader, exit)) exit = reader;
    } else if (VN_Is_Argument(reader)) {
      if (!argument) argument = reader;
    } else {
      loose = reader;
    }
  }
  if (VN* steering = operation ? operation : argument ? argument : copy) return vn->dest_vn = steering;
  return exit ? exit : loose ? loose : store ? store : beyond_call;
}

namespace {

// The earliest cycle from which a holder of the location has its value in it.
int earliest_holder_register_cycle(LOC location) {
  int least = LAST_CYCLE;
  for (int i = 0; i < REG_Distinct_Holder_Count(location); i++)
    least = std::min(least, REG_Nth_Distinct_Holder(location, i)->register_cycle);
  return least;
}

// The register that the node should have is taken: it waits for the value in it to arrive, or wakes its holder.
// Free, it is taken unless a call is still to destroy it.
int SCH_Take_Wanted_Register(sch_context& sch, VN* vn, LOC location) {
  const int now = sch.clock.SCH_current_cycle;
  if (REG_Distinct_Holder_Count(location) > 0) {
    const int arrives = earliest_holder_register_cycle(location);
    if (arrives > now) {
      vn->cycle = std::max(vn->cycle, arrives);
      return SCH_RETRY;
    }
    VN_Wake_Location_Occupant(sch, vn, location);
    return SCH_REQUEUED;
  }
  if (REG_Busy_Until_Before_Call(location) > now) return SCH_RETRY;
  REG_Hold_For_Vn(vn, location, now);
  assign_vn_location(vn, location);
  return SCH_PLACED;
}

// A vector value that waits for a register is not tried again before the readers of the registers' values are ready.
void wait_for_readers_of_held_vectors(const sch_cycle_state& clock, VN* vn, const ME* bank) {
  if (!VN_Value_Is_Vector_Temp(vn) || bank->bank_kind != REG_BANK_VECTOR || !vn->enqueued) return;
  const int step = ME_Registers_For_Bits(bank, VN_Value_Bits(vn));
  for (int number = 0; number + step <= bank->register_count; number += step) {
    const VN* holder = REG_Holder(LOC_Make_Register_Of_Bank(bank, number, step));
    if (!holder) continue;
    int ready = vn->cycle;
    for (const VN* reader : holder->reading)
      if (!reader->is(VN_USE1)) ready = std::max(ready, reader->cycle);
    if (ready == vn->cycle) continue;
    SCH_Remove_From_Queue(vn);
    SCH_Enqueue_Vn(clock, vn, ready);
  }
}

}  // namespace

LOC VN_Preferred_Location(const VN* vn, const VN* reader, const ME* bank) {
  if (VN_Is_Call_Result(vn) || VN_Is_Tls_Address(vn)) return vn->location;
  if (vn->is(VN_COPY) && vn->spill) return LOC_NULL;
  const bool issues_at_once = vn->me && VN_Me_Cycle_Offset(vn) == 0;
  const bool unreachable_bank = bank && ME_Is_Bank(bank) && !ME_Can_Reach_Register_Bank(bank);
  if (!(vn->is(VN_COPY) || issues_at_once || unreachable_bank) || !reader) return LOC_NULL;

  LOC location;
  if (reader->is(VN_USE1)) {
    if (reader->open || reader->me != bank || vn->vacate) return LOC_NULL;
    location = reader->location;
  } else if (VN_Is_Argument(reader)) {
    if (reader->me != bank) return LOC_NULL;
    location = reader->location;
  } else {
    return LOC_NULL;
  }
  auto is_real_reader = [](const VN* other) { return other->trace_stat && !other->dead; };
  if (LOC_Is_Register(location) && LOC_Occupant_Count(location) > 0 &&
      std::any_of(vn->reading.begin(), vn->reading.end(), is_real_reader))
    return LOC_NULL;
  for (const VN* operand : vn->operands)
    if (LOC_Equal(operand->location, location)) return LOC_NULL;
  return location;
}

int SCH_Use_Location(sch_context& sch, VN* vn, LOC location) {
  if (LOC_Is_Register(location)) return SCH_Take_Wanted_Register(sch, vn, location);
  if (VN* occupant = LOC_Occupant(location)) {
    SCH_Merge_Into_Occupant(sch, vn, occupant);
    return SCH_REQUEUED;
  }
  if (!MEMBANK_Check_Store_Location(sch.clock, vn, LOC_Memory_Slot(location)->slot)) return SCH_REQUEUED;
  VN_Bind_Memory_Location(vn, location);
  assign_vn_location(vn, location);
  return SCH_PLACED;
}

int SCH_Find_Memory_Location(const sch_cycle_state& clock, VN* vn, LOC* location) {
  *location = VN_Memory_Location_Ref(vn);
  if (*location) {
    if (!MEMBANK_Check_Store_Location(clock, vn, LOC_Memory_Slot(*location)->slot)) return SCH_REQUEUED;
    VN_Bind_Memory_Location(vn, *location);
    return SCH_PLACED;
  }
  *location = VN_Reuse_Or_Allocate_Memory_Location(vn, clock.SCH_current_cycle);
  return *location ? SCH_PLACED : SCH_RETRY;
}

int SCH_Assign_Memory_Location(const sch_context& sch, VN* vn) {
  LOC location;
  const int code = SCH_Find_Memory_Location(sch.clock, vn, &location);
  if (code == SCH_PLACED) assign_vn_location(vn, location);
  return code;
}

int SCH_Assign_Result_Location(sch_context& sch, VN* vn, ME* bank) {
  VN* reader = P3OPT_vox_compiler_performance && vn->dest_vn ? vn->dest_vn : VN_Choose_Dest_Reader(vn);
  if (const LOC preferred = VN_Preferred_Location(vn, reader, bank); preferred && !LOC_Is_Special_Register(preferred))
    return SCH_Use_Location(sch, vn, preferred);
  if (!bank) return SCH_Assign_Memory_Location(sch, vn);
  if (vn->spill && vn->vacate && vn->pseudo_vmad) {
    vn->pseudo_vmad = vn->vacate = false;
    return SCH_RETRY;
  }

  const register_choice choice = REG_Reserve_For_Vn_Now(vn, bank, sch.clock.SCH_current_cycle);
  if (choice.code == REG_CHOSEN) {
    assign_vn_location(vn, choice.location);
    return SCH_PLACED;
  }
  // While the memory banks wait out a stall, an access would only be put off again: no register is taken from another
  // value for it.
  if (vn->trace_stat && VN_Has_Property(vn, OPER_PROP_MEMREF) && MEMBANK_Stall_Pending()) return SCH_RETRY;
  if (vn->vacate) {
    vn->vacate = false;
    return SCH_RETRY;
  }
  if (choice.code == REG_FREES_ITSELF) return SCH_RETRY;
  if (choice.code == REG_WANTED_BUSY) return SCH_Take_Wanted_Register(sch, vn, choice.location);
  SCH_Rollback();
  VN_Choose_Register(sch, vn, bank);
  wait_for_readers_of_held_vectors(sch.clock, vn, bank);
  return SCH_REQUEUED;
}

// Whether the result has its place; if not, the node has been requeued.
bool SCH_Place_Result(sch_context& sch, VN* vn, ME* bank, int& failures) {
  const int code = SCH_Assign_Result_Location(sch, vn, bank);
  if (code == SCH_PLACED) return true;
  failures++;
  if (code == SCH_REQUEUED)
    SCH_Rollback();
  else
    SCH_Retry_Next_Cycle(sch.clock, vn);
  return false;
}

void assign_vn_location(VN* vn, LOC location) {
  VN_Set_Location(vn, location, PLACED_assign_vn_location);
  if (VN_Is_Copy_From_Memory(vn) && vn->operands[0]->is(VN_DEF1))
    vn->reason_spill_restore = REASON_operand_is_def1_memloc;
  if (vn->is(VN_DEF1) && LOC_Is_Memory(location)) vn->me = nullptr;
  if (LOC_Is_Delayed_Binding(location)) return;

  for (VN* reader : vn->reading.reversed())
    if (has_delayed_exit_location(reader)) {
      DAG_Fix_Register_Location(reader, location);
      break;
    }
  if ((vn->trace_stat && VN_Has_Temp_Value(vn)) || VN_Is_Call_Result(vn)) DAG_Record_Set_Owner_Vn(VN_Record(vn), vn);
  VN_Prepare_Spill_Search(vn);
}

bool VN_Needs_Register_Soon(const VN* vn, const ME* bank) {
  if (ME_Get_Registers_Left(bank) == 0) return false;
  for (const VN* reader : vn->reading.reversed()) {
    if (reader->is(VN_OPERATION, VN_CALL, VN_RETURN, VN_IGOTO, VN_ASM) && !VN_Preceding_Call_Pending(reader))
      return true;
    if (reader->is(VN_COPY) && VN_Needs_Register_Soon(reader, bank)) return true;
  }
  return false;
}
