// What the peephole phases share. Each is a small rewrite of its own, declared in il/phase.h.
#pragma once

#include "tdu/tdu.h"

struct LTCONST;

// Set by a rewrite, and cleared before each pass by the phases that repeat.
inline bool PEEPHOLE_changed = false;
// Set when a stack allocation, or a store, has left its loop. The phase sequence clears and reads them.
inline bool PEEPHOLE15_changed = false;
inline bool PEEPHOLE16_changed = false;

// Splits a vector sum of more than two operands into steps of two, as the expansion of vector arithmetic does. That
// expansion lies above the optimiser, so the phase sequence hands it in before the sums are regrouped.
inline void (*PEEPHOLE_expand_polynomial)(STAT* sum) = nullptr;

// Live temps, and the records of definitions and uses.
void PEEPHOLE_Require_Data_Flow();

// Whether each definition of the statement reaches at most one use.
bool STAT_Defs_Single_Use(const STAT* stat);

// Whether a statement strictly between the two, of one block, defines the value, or reads it.
bool PEEPHOLE_Defined_Between(const STAT* first, const STAT* last, const VALUE* value);
bool PEEPHOLE_Used_Between(const STAT* first, const STAT* last, const VALUE* value);

// Whether every path to `to` comes through `from`, and does not change the value after it. The second form asks this of
// the end of a block.
bool PEEPHOLE_Value_Holds(const STAT* from, const STAT* to, const VALUE* value);
bool PEEPHOLE_Value_Holds_To_End(const STAT* from, const BBLOCK* block, const VALUE* value);

// The two propagations of a vector copy d = a within its block: the uses below it read a, or the operation that
// computes a writes d. Each sets PEEPHOLE_changed when it changes something.
void PEEPHOLE_Forward_Vector_Assign(BBLOCK* block, STAT* copy);
void PEEPHOLE_Backward_Vector_Assign(BBLOCK* block, STAT* copy);

// Turns the statement into a copy of `source` to its destination.
void PEEPHOLE_Make_Copy(STAT* stat, VALUE* source);

// For the common address phase, at `s`, the first LEA of a routine's address or call of it not handled yet: those
// after it that it dominates load the address once with it.
void CLE_Commonize_Rdecl_Address(STAT* s, LTCONST* c);
