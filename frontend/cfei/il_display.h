// The IL display of the program's records: a loop's directives, the directive marks of statements and variables.
#pragma once

#include "directive/loop_directives.h"

// Fills the kit display's hooks.
void CFEI_Install_Display_Hooks();

// A loop's record: what differs from the default, or a reference to the default when nothing does.
void CFEI_Display_Directive_Set(const loop_directive_set* set);
