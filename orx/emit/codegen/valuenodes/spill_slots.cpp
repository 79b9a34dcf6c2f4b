#include "codegen/valuenodes/spill_slots.h"

#include <algorithm>

#include "codegen/scheduler/membank.h"
#include "codegen/valuenodes/dag_record.h"
#include "const/ltconst.h"
#include "disamb/disamb.h"
#include "symtab/var.h"
#include "vom/moves.h"

namespace {

// Slots of some sizes all fall into a few banks, so the search for a better one has to end.
constexpr int MAX_NEW_SLOTS_PER_REQUEST = 2;

struct slot_tables {
  std::vector<memory_location*> occupied;  // in the trace in hand
  // Slots that were made and then passed over, by bank of registers and by single or pair.
  memory_location* free_lists[ME_BANK_COUNT][2] = {};
} slots;

int64_t bank_of(const VAR* slot) {
  const int64_t banks = std::max(GLOB_mem_banks, 1);
  return (slot->offset / DIS_WORD_BYTES % banks + banks) % banks;
}

memory_location* new_slot(machine_register shape) {
  VAR* slot = VOM_New_Spill_Slot(shape);
  return pool_new<memory_location>(P3MEM_Work_Pool, slot, LTCONST_Var_Address(DTYPE_P64, slot));
}

void free_from_occupant(memory_location* record, int now) {
  if (VN* occupant = std::exchange(record->occupant, nullptr)) occupant->final_register_cycle = now - 1;
}

// Gives the node's value its home. For a spill that is to issue in `store_cycle`, that is a slot in a bank that no
// recent spill or restore has used, and it is null when the store would have to wait; NO_CYCLE for any other node.
LOC SPILL_Allocate(const VN* vn, int store_cycle) {
  const bool stores_now = store_cycle != NO_CYCLE;
  std::vector<const VAR*> recent;
  if (stores_now && P3OPT_bank_stall_heuristic != CG_ALLOW_STALLS) recent = MEMBANK_Recent_Spill_Slots();
  auto is_in_busy_bank = [&](const memory_location* record) {
    return std::any_of(recent.begin(), recent.end(),
                       [&](const VAR* other) { return bank_of(other) == bank_of(record->slot); });
  };

  const machine_register shape = VOM_Register_Shape(vn->value);
  memory_location** link = &slots.free_lists[shape.bank - REG_BANK_SCALAR][shape.count - 1];
  for (int made = 0;; link = &(*link)->next_free) {
    if (!*link) *link = new_slot(shape), made++;
    if (made == MAX_NEW_SLOTS_PER_REQUEST || !is_in_busy_bank(*link)) break;
  }
  if (stores_now && !MEMBANK_Check_Slot((*link)->slot, store_cycle)) return LOC_NULL;
  return VN_Record(vn)->memory_location = MEMLOC_Tag(std::exchange(*link, (*link)->next_free));
}

}  // namespace

void SPILL_Routine_Init() { slots = {}; }

// The occupants were nodes of the trace before, and are gone.
void SPILL_Trace_Init() {
  for (memory_location* record : slots.occupied) record->occupant = nullptr;
  slots.occupied.clear();
}

LOC VN_Memory_Location_Ref(VN* vn) {
  dag_record* record = VN_Record(vn);
  record->memory_use_count++;
  return record->memory_location;
}

LOC VN_Value_Memory_Location(VN* vn) {
  const LOC home = VN_Memory_Location_Ref(vn);
  return home ? home : SPILL_Allocate(vn, NO_CYCLE);
}

LOC VN_Acquire_Memory_Location(VN* vn) {
  const LOC home = VN_Value_Memory_Location(vn);
  VN_Bind_Memory_Location(vn, home);
  return home;
}

LOC VN_Reuse_Or_Allocate_Memory_Location(VN* vn, int now) {
  const bool stores_now = vn->is(VN_COPY);
  LOC home = VN_Memory_Location_Ref(vn);
  if (!home)
    home = SPILL_Allocate(vn, stores_now ? now : NO_CYCLE);
  else if (stores_now && !MEMBANK_Check_Slot(LOC_Memory_Slot(home)->slot, now))
    return LOC_NULL;
  if (home) VN_Bind_Memory_Location(vn, home);
  return home;
}

void VN_Bind_Memory_Location(VN* vn, LOC loc) {
  memory_location* record = LOC_Memory_Slot(loc);
  record->occupant = vn;
  slots.occupied.push_back(record);
  VN_Record(vn)->memory_location = loc;
  vn->final_register_cycle = LAST_CYCLE;
}

void VN_Release_Memory_Location_Occupant(VN* vn, int now) {
  if (const LOC home = VN_Record(vn)->memory_location) free_from_occupant(LOC_Memory_Slot(home), now);
}
