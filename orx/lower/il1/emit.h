// How IL-1 code builds and edits the flow graph: with a current block, a current source position, and the temps' lists
// of definitions and references (def_ref.h) kept true.
#pragma once

#include <cstdint>

struct BBLOCK;
struct OPER;
struct POSITION;
struct STAT;
struct temp_def_ref;

// The current block, into which IL1_Emit appends. Nothing resets it between routines.
void IL1_Begin_Flow_Graph();  // a new block, as the routine's only entry
BBLOCK* IL1_New_Current_Bblock();
BBLOCK* IL1_Current_Bblock();
void IL1_Set_Current_Bblock(BBLOCK* block);
void IL1_Clear_Current_Bblock();
// No edge is made when either block is null.
void IL1_Edge_To_Current(BBLOCK* from);
void IL1_Edge_From_Current(BBLOCK* to);

// New statements and their operations get this position. Inserting next to a statement makes that one's current.
void IL1_Set_Position(POSITION* position);

// The producer's answer about a statement: whether it lies in an innermost loop. The record is copied.
struct il1_stat_callback {
  int64_t (*answer)(STAT* stat);
};
void IL1_Set_Stat_Hook(il1_stat_callback callback);
int64_t IL1_Call_Stat_Hook(STAT* stat);

// These keep the temps' lists.
STAT* IL1_Emit(OPER* op);
STAT* IL1_Emit_Before(STAT* at, OPER* op);
void IL1_Replace_Oper(STAT* stat, OPER* op);  // deletes the old operation, whose position the new one takes
void IL1_Remove_Stat(STAT* stat);
// Removes the statement unless a temp that it defines is referenced, and then gives null. Otherwise it gives the lists
// of the first such temp, or IL1_unknown_readers for a temp that keeps none: whoever reads it is not known, so it
// stays. Side effects are the caller's concern.
temp_def_ref* IL1_Remove_Stat_If_Unused(STAT* stat);
extern temp_def_ref IL1_unknown_readers;

// These leave the lists alone.
STAT* IL1_New_Stat_Here(OPER* op);  // in no block yet
void IL1_Append_Stat(STAT* stat);
STAT* IL1_Insert_After(STAT* at, OPER* op);
STAT* IL1_Insert_Before(STAT* at, OPER* op);
void IL1_Set_Stat_Oper(STAT* stat, OPER* op);

void IL1_Link_Stat_Temps(STAT* stat);
void IL1_Unlink_Stat_Temps(STAT* stat);

// A copy without a position.
OPER* IL1_Copy_Oper(const OPER* op);
