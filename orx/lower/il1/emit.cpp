/*
 * Makes IL-1 statements and adds, replaces and removes them in a routine's blocks. IL1_Emit,
 * IL1_Emit_Before, IL1_Replace_Oper and IL1_Remove_Stat keep the temps' lists in step; the plainer
 * insertions and IL1_Set_Stat_Oper do not, so their callers link and unlink themselves. The
 * current block and position are shared by all of them.
 */
#include "il1/emit.h"

#include "il/flow_graph.h"
#include "il1/def_ref.h"
#include "oper/oper.h"

namespace {

BBLOCK* il1_current_bblock = nullptr;
POSITION* il1_current_position = nullptr;
il1_stat_callback il1_stat_hook = {};

STAT* new_stat_at_position_of(const STAT* neighbour, OPER* op) {
  // The position stays changed, so statements emitted afterwards take it too until it is set
  // again.
  il1_current_position = neighbour->position;
  return IL1_New_Stat_Here(op);
}

}  // namespace

void IL1_Begin_Flow_Graph() {
  entry_bblocks = {};
  BBLOCK_Add_Entry(IL1_New_Current_Bblock());
}

BBLOCK* IL1_New_Current_Bblock() { return il1_current_bblock = new_bblock(); }
BBLOCK* IL1_Current_Bblock() { return il1_current_bblock; }
void IL1_Set_Current_Bblock(BBLOCK* block) { il1_current_bblock = block; }
void IL1_Clear_Current_Bblock() { il1_current_bblock = nullptr; }

void IL1_Edge_To_Current(BBLOCK* from) { add_flow_edge(from, il1_current_bblock); }
void IL1_Edge_From_Current(BBLOCK* to) { add_flow_edge(il1_current_bblock, to); }

void IL1_Set_Position(POSITION* position) { il1_current_position = position; }

void IL1_Set_Stat_Hook(il1_stat_callback callback) { il1_stat_hook = callback; }
int64_t IL1_Call_Stat_Hook(STAT* stat) { return il1_stat_hook.answer(stat); }

STAT* IL1_Emit(OPER* op) {
  STAT* stat = IL1_New_Stat_Here(op);
  IL1_Link_Stat_Temps(stat);
  IL1_Append_Stat(stat);
  return stat;
}

STAT* IL1_Emit_Before(STAT* at, OPER* op) {
  STAT* stat = IL1_Insert_Before(at, op);
  IL1_Link_Stat_Temps(stat);
  return stat;
}

void IL1_Replace_Oper(STAT* stat, OPER* op) {
  // Must precede the replacement, as it walks the operands of the old operation.
  IL1_Unlink_Stat_Temps(stat);
  IL1_Set_Stat_Oper(stat, op);
  IL1_Link_Stat_Temps(stat);
}

void IL1_Remove_Stat(STAT* stat) {
  IL1_Unlink_Stat_Temps(stat);
  STAT_Remove(stat);
}

temp_def_ref IL1_unknown_readers{};

// Gives null once the statement is removed, otherwise the lists of the first definition that may
// still be read, or IL1_unknown_readers if that temp keeps none. A statement that defines nothing
// is removed at once, so ask only where no other effect matters.
temp_def_ref* IL1_Remove_Stat_If_Unused(STAT* stat) {
  for (const VALUE* defined : stat->oper->defs())
    if (TEMP_May_Be_Referenced(defined)) {
      temp_def_ref* lists = VALUE_As_Temp(defined)->def_ref;
      return lists ? lists : &IL1_unknown_readers;
    }
  IL1_Remove_Stat(stat);
  return nullptr;
}

STAT* IL1_New_Stat_Here(OPER* op) {
  STAT* stat = new_stat(op);
  op->position = stat->position = il1_current_position;
  return stat;
}

void IL1_Append_Stat(STAT* stat) { BBLOCK_Append_Stat(il1_current_bblock, stat); }

STAT* IL1_Insert_After(STAT* at, OPER* op) {
  STAT* stat = new_stat_at_position_of(at, op);
  STAT_Insert_After(at, stat);
  return stat;
}

STAT* IL1_Insert_Before(STAT* at, OPER* op) {
  STAT* stat = new_stat_at_position_of(at, op);
  STAT_Insert_Before(at, stat);
  return stat;
}

void IL1_Set_Stat_Oper(STAT* stat, OPER* op) {
  // The new operation takes the old one's position, which has to be read before the replacement.
  op->position = stat->oper->position;
  STAT_Replace_Oper(stat, op);
}

void IL1_Link_Stat_Temps(STAT* stat) {
  for (VALUE* used : stat->oper->uses()) TEMP_Add_Ref(used, stat);
  for (VALUE* defined : stat->oper->defs()) TEMP_Add_Def(defined, stat);
}

void IL1_Unlink_Stat_Temps(STAT* stat) {
  for (VALUE* used : stat->oper->uses()) TEMP_Remove_Ref(used, stat);
  for (VALUE* defined : stat->oper->defs()) TEMP_Remove_Def(defined, stat);
}

OPER* IL1_Copy_Oper(const OPER* op) {
  OPER* copy = OPER_Copy(op);
  copy->position = nullptr;
  return copy;
}
