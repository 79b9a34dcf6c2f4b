// The linkage of IL-3. Arguments take slots of 8 bytes in an area at the bottom of the frame, which all the calls of a
// routine share; an F128 is passed and returned as its two words, the upper one first.
#pragma once

#include "const/value.h"
#include "il1/parameters.h"

struct STAT;
struct VAR;

// The temps that stand for the callee-saved registers, from the entry to every return.
void IL3_Make_Preserved_Temps();

void IL3_Expand_LENTRY_XA(STAT* stat);
void IL3_Expand_LCALL_XA(STAT* stat);
void IL3_Expand_LRET(STAT* stat);

// The statement, inserted before `stat`, that takes the upper or the lower word of an F128 into a new temp.
STAT* IL3_New_Gethi(STAT* stat, VALUE* value);
STAT* IL3_New_Getlo(STAT* stat, VALUE* value);

// Puts the store of an argument into its slot before the call, and brings it to IL-3.
void IL3_Insert_Argument_Store(STAT* call, STAT* store);
// Makes the argument area hold at least that many slots.
void IL3_Reserve_Argument_Area(int slots);
// The variable for a value of `dtype` in a slot that has been reserved.
VAR* IL3_Argument_Slot_Var(DTYPE dtype, int slot);

// stack_fill.cpp: fills the automatic storage with the pattern of -minit-stack, right after the entry.
void IL3_Initialize_Stack(STAT* entry);
