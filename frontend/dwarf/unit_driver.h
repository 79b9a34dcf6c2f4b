// How the C front end's compilation drives the debug information under -g: the store opens after the module's
// symbols begin, each routine is described once its code is written, and the unit's sections follow the module's
// data and code.

#pragma once

namespace kit {
struct a_routine;
}

// After SYM_Begin_Module: opens the store, starts the unit and installs the routine and module-end steps.
void DWARF_Begin_Module();
// Before the routine's end_routine, which describes it.
void DWARF_Set_Current_Routine(kit::a_routine* routine);
