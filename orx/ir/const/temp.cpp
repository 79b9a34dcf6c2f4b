// Makes and numbers the temps of a routine.

#include <vector>

#include "const/value.h"
#include "il/flow_graph.h"
#include "p2mem/p2mem.h"
#include "symtab/level.h"
#include "util/fatal.h"

slot_table<TEMP> temp_table;

namespace {

// These stand for registers that the code generator uses whether or not a statement mentions them.
bool is_always_needed(const TEMP* temp) {
  return temp->frame_ptr || temp->stack_ptr || temp->linkage_reg || temp->vreg || temp->global_frame_ptr;
}

}  // namespace

bool TEMP_Has_Flags(const TEMP* temp) {
  return is_always_needed(temp) || temp->reg_bank != REG_BANK_NONE || temp->parameter_reg || temp->argument_reg ||
         temp->return_reg || temp->vector_reg || temp->mask_reg || temp->func_ptr || temp->real || temp->imaginary ||
         temp->short_lived;
}

void TEMP_Table_Init(int capacity, int growth_percent) {
  slot_table_init(temp_table, capacity, TEMP_number_table_pool, growth_percent);
}
void TEMP_Table_Reset() { slot_table_reset(temp_table); }

TEMP* TEMP_Create(DTYPE dtype, const char* name) {
  TEMP* temp = SYMTAB_New<TEMP>();
  temp->dtype = dtype;
  temp->name = name;
  TEMP_Add_Number(temp);
  return temp;
}

void TEMP_Add_Number(TEMP* temp) { slot_table_add(temp_table, temp, &TEMP::number); }

void TEMP_Free_Number(TEMP* temp) {
  // A dropped temp still carries its old number, and the slot may since have gone to another temp,
  // so the test compares the occupant instead of asking whether the slot is filled.
  require(TEMP_Get(temp->number) == temp, "A temp's number is freed twice.");
  slot_table_remove(temp_table, temp->number);
}

TEMP* TEMP_Get(int number) { return number >= 0 && number < TEMP_Count() ? temp_table[number] : nullptr; }

void TEMP_Note_Mentioned(std::vector<bool>& mentioned, const TEMP* temp) {
  require(TEMP_Get(temp->number) == temp, "A statement uses a temp that has been dropped.");
  // The index is not checked against the vector's length, so the vector has to cover the number of
  // the newest temp.
  mentioned[temp->number] = true;
}

void TEMP_Remove_Unused() {
  // Sized by the highest number, not by the live count: with temps 0, 2 and 5 live it needs six
  // entries.
  std::vector<bool> used(TEMP_Count());
  for (const STAT* stat : routine_stats())
    for (const VALUE* value : stat->oper->values())
      if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Note_Mentioned(used, temp);
  TEMP_Remove_Unmentioned(used);
}

void TEMP_Remove_Unmentioned(const std::vector<bool>& mentioned) {
  // By number, so that the records of the temps in use, nearly all of them, are not read again.
  for (int number = 0; number < TEMP_Count(); number++) {
    TEMP* temp = temp_table[number];
    // Freeing a slot leaves the other numbers alone, so `mentioned` matches the table until the
    // renumbering after the loop.
    if (!mentioned[number] && temp && !is_always_needed(temp)) TEMP_Free_Number(temp);
  }
  TEMP_Renumber();
}

// Live temps 0, 2 and 5 end up sharing the numbers 0 to 2, and TEMP_Count() falls from 6 to 3. A
// `mentioned` vector filled earlier no longer fits the table.
void TEMP_Renumber() {
  if (TEMP_Live_Count() == 0) TEMP_Table_Reset();
  slot_table_compact_and_renumber(temp_table);
}
