// The IL display of the program's records: a loop's directives, the directive marks of statements and variables.
#pragma once

#include "directive/loop_directives.h"
#include "kit/il.h"

// Fills the kit display's hooks.
void CFEI_Install_Display_Hooks();

// A loop's record: what differs from the default, or a reference to the default when nothing does.
void CFEI_Display_Directive_Set(const loop_directive_set* set);

// The program's pragma records: the clause entries, the lines of a pragma entry, and the clauses behind it.
void CFEI_Display_Clause(void* entry, int kind);
void CFEI_Display_Pragma_Variant(const kit::a_pragma* pragma);
void CFEI_Pragma_Clause_Entries(const kit::a_pragma* pragma, void (*visit)(void* entry, int kind));
