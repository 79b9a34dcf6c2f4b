// Spill slots are kept on free lists by memory bank and size class. A spill takes a slot in a bank that the memory
// accesses of the last cycles leave alone, so that its store does not stall; a slot once bound keeps the value that
// was put in it for the routine, since later traces restore from it.

#include "codegen/valuenodes/spill_slots.h"

#include <algorithm>

#include "codegen/scheduler/membank.h"
#include "codegen/valuenodes/dag_record.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "p3mem/p3mem.h"
#include "symtab/var.h"
#include "util/bit_set.h"
#include "vom/moves.h"

namespace {

enum size_class { CLASS_WORD, CLASS_PAIR, CLASS_MASK, CLASS_VECTOR, SIZE_CLASS_COUNT };

constexpr int NO_BANK = -1;

struct bank_sets {
  int banks = 0;
  bit_set* even_banks = nullptr;
  bit_set* free_banks[SIZE_CLASS_COUNT] = {};
  bit_set* allowed = nullptr;
  bit_set* candidates = nullptr;
  int banks_per_card = 1, card_mask = 0, card_shift = 0;
};

struct routine_slots {
  memory_location* records = nullptr;  // every one of the routine, newest first
  std::vector<memory_location*> free_lists;  // the head of each, by bank and size class
};

bank_sets sets;
routine_slots slots;

memory_location*& free_list(int bank, int size_class) { return slots.free_lists[bank * SIZE_CLASS_COUNT + size_class]; }

int slot_size_class(uint64_t bytes) {
  switch (bytes) {
    case 16: return CLASS_PAIR;
    case 32: case 64: return CLASS_MASK;
    case 2048: case 4096: return CLASS_VECTOR;
    default: return CLASS_WORD;
  }
}

// Banks interleave, so an offset past the last bank lands in the first again. Taken as it stands, the bank of a slot
// past the last would never be allowed, and the search for a slot in an allowed bank would not end.
int slot_bank(const VAR* slot) {
  const VALUE* word_offset = CONST_Shift_Right(CONST_Int(DTYPE_SI64, slot->offset), 2);
  const int64_t offset = word_offset ? CONST_Int_Value(word_offset) : slot->offset >> 2;
  return int((offset % sets.banks + sets.banks) % sets.banks);
}

void put_on_free_list(memory_location* record) {
  const int size_class = slot_size_class(record->slot->size), bank = slot_bank(record->slot);
  memory_location*& head = free_list(bank, size_class);
  if (!head) BITSET_Add(sets.free_banks[size_class], bank);
  record->next_free = head;
  head = record;
}

memory_location* new_record(machine_register shape) {
  VAR* slot = VOM_New_Spill_Slot(shape);
  memory_location* record = pool_new<memory_location>(P3MEM_Work_Pool, slot, LTCONST_Var_Address(DTYPE_P64, slot));
  record->next = std::exchange(slots.records, record);
  return record;
}

// A spill stores to its slot now only if no access of the window may share its bank.
bool slot_bank_is_free(const VAR* slot, int now) {
  int wait = 0;
  return MEMBANK_Check_Slot(slot, /*checks_spill_entries=*/true, /*is_store=*/true, &wait, now);
}

void free_from_occupant(memory_location* record, int now) {
  if (VN* occupant = std::exchange(record->occupant, nullptr)) occupant->final_register_cycle = now - 1;
}

// Every bank that a spill or restore of the window occupies is left out: in the cycle of the store the whole card,
// before it the bank alone. A 128-bit slot occupies two banks; a 128-bit request only looks at even banks.
void exclude_recent_banks(bool is128, int now) {
  int window_start = now - membank_window + 1;
  for (const MEMBANK_SLOT_ACCESS& access : MEMBANK_Recent_Spill_Accesses()) {
    if (access.cycle < window_start) break;
    if (access.slot) {
      int bank = slot_bank(access.slot);
      if (is128) bank &= ~1;
      const int width = access.slot->esize > WORD_BYTES ? 2 : 1;
      for (int occupied = bank; occupied < bank + width && occupied < sets.banks; occupied++) {
        if (access.cycle == now) {
          for (int i = 0; i < sets.banks_per_card; i++)
            BITSET_Remove(sets.allowed, (i << sets.card_shift) | (occupied & sets.card_mask));
        } else {
          BITSET_Remove(sets.allowed, occupied);
        }
      }
    }
    if (access.stalled) window_start = access.cycle;
  }
}

void bind(VN* vn, memory_location* record) {
  record->occupant = vn;
  DAG_Record_Set_Memory_Location(VN_Record(vn), record->own);
  vn->final_register_cycle = LAST_CYCLE;
}

// The size that a new slot for the node would have; a slot on the free lists serves the node if it is as large.
uint64_t needed_bytes(machine_register shape) {
  const int words = shape.bank == REG_BANK_VECTOR ? VECTOR_REGISTER_ELEMENTS : shape.bank == REG_BANK_MASK ? MASK_WORDS : 1;
  return uint64_t(words) * shape.count * WORD_BYTES;
}

}  // namespace

void SPILL_Process_Init() {
  sets = {};
  sets.banks = std::max(GLOB_mem_banks, 1);
  for (bit_set*& each : sets.free_banks) each = BITSET_New_Empty(sets.banks, P3MEM_Code_Pool_A);
  sets.allowed = BITSET_New_Empty(sets.banks, P3MEM_Code_Pool_A);
  sets.candidates = BITSET_New_Empty(sets.banks, P3MEM_Code_Pool_A);
  sets.even_banks = BITSET_New_Full(sets.banks, P3MEM_Code_Pool_A);
  for (int bank = 1; bank < sets.banks; bank += 2) BITSET_Remove(sets.even_banks, bank);
  const int cards = std::max(GLOB_mem_cards, 1);
  sets.banks_per_card = std::max(sets.banks / cards, 1);
  sets.card_mask = cards - 1;
  while ((1 << sets.card_shift) < cards) sets.card_shift++;
}

void SPILL_Routine_Init() {
  if (sets.banks != std::max(GLOB_mem_banks, 1) || !sets.allowed) SPILL_Process_Init();
  for (bit_set* each : sets.free_banks) BITSET_Clear(each);
  slots = {};
  slots.free_lists.assign(size_t(sets.banks) * SIZE_CLASS_COUNT, nullptr);
}

// The occupants were nodes of the trace before, and are gone with it.
void SPILL_Trace_Init() {
  for (memory_location* record = slots.records; record; record = record->next) record->occupant = nullptr;
}

bool SPILL_Allocate(VN* vn, LOC* out, int now) {
  const bool is128 = VN_Get_Value_Width(vn) == 128;
  const bool is_copy = VN_Get_Type(vn) == VN_COPY && now != NO_CYCLE;
  const machine_register shape = VOM_Register_Shape(VN_Get_Value(vn));
  // The class is that of the slot that the node would be given: taken from the value's width alone, a vector or a
  // mask would be handed a word's slot that a scalar passed over.
  const uint64_t bytes = needed_bytes(shape);
  const int size_class = slot_size_class(bytes);

  if (is128)
    BITSET_Assign(sets.allowed, sets.even_banks);
  else
    BITSET_Fill(sets.allowed, sets.banks);
  if (is_copy && P3OPT_bank_stall_heuristic != CG_ALLOW_STALLS) exclude_recent_banks(is128, now);
  if (BITSET_Is_Empty(sets.allowed)) return false;

  BITSET_Assign(sets.candidates, sets.allowed);
  BITSET_Intersect(sets.candidates, sets.free_banks[size_class]);
  memory_location** link = nullptr;
  int bank = NO_BANK;
  for (int each : *sets.candidates) {
    for (memory_location** at = &free_list(each, size_class); *at && !link; at = &(*at)->next_free)
      if ((*at)->slot->size >= bytes) link = at, bank = each;
    if (link) break;
  }

  memory_location* record;
  if (!link) {
    // Slots of one size fall into a few banks only; once a bank comes round again no new slot would be allowed.
    // A copy may fail and wait; any other node takes the last slot made.
    bit_set* tried = BITSET_New_Empty(sets.banks, P3MEM_Work_Pool);
    for (;;) {
      record = new_record(shape);
      free_from_occupant(record, now);
      const int made_in = slot_bank(record->slot);
      if (BITSET_Member(sets.allowed, made_in) || (!is_copy && BITSET_Member(tried, made_in))) break;
      put_on_free_list(record);
      if (BITSET_Member(tried, made_in)) return false;
      BITSET_Add(tried, made_in);
    }
    if (is_copy && !slot_bank_is_free(record->slot, now)) {
      put_on_free_list(record);
      return false;
    }
    bind(vn, record);
  } else {
    record = *link;
    if (is_copy && !slot_bank_is_free(record->slot, now)) return false;
    bind(vn, record);
    *link = record->next_free;
    if (!free_list(bank, size_class)) BITSET_Remove(sets.free_banks[size_class], bank);
  }
  *out = record->own;
  return true;
}

LOC VN_Memory_Location_Ref(VN* vn) {
  dag_record* record = VN_Record(vn);
  record->memory_use_count++;
  return record->memory_location;
}

LOC VN_Value_Memory_Location(VN* vn) {
  LOC home = VN_Memory_Location_Ref(vn);
  const int busy_until = vn->final_register_cycle;
  if (!home && SPILL_Allocate(vn, &home, NO_CYCLE)) {
    LOC_Memory_Slot(home)->occupant = nullptr;
    vn->final_register_cycle = busy_until;
  }
  return home;
}

LOC VN_Acquire_Memory_Location(VN* vn) {
  LOC home = VN_Memory_Location_Ref(vn);
  if (home)
    VN_Bind_Memory_Location(vn, home);
  else
    SPILL_Allocate(vn, &home, NO_CYCLE);
  return home;
}

LOC VN_Reuse_Or_Allocate_Memory_Location(VN* vn, int now) {
  const bool is_copy = VN_Get_Type(vn) == VN_COPY;
  LOC home = VN_Memory_Location_Ref(vn);
  if (!home) return SPILL_Allocate(vn, &home, is_copy ? now : NO_CYCLE) ? home : LOC_NULL;
  if (is_copy && !slot_bank_is_free(LOC_Memory_Slot(home)->slot, now)) return LOC_NULL;
  VN_Bind_Memory_Location(vn, home);
  return home;
}

void VN_Bind_Memory_Location(VN* vn, LOC loc) { bind(vn, LOC_Memory_Slot(loc)); }

void VN_Release_Memory_Location_Occupant(VN* vn, int now) {
  if (const LOC home = VN_Record(vn)->memory_location) free_from_occupant(LOC_Memory_Slot(home), now);
}
