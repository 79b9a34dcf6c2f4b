// A debugging aid: each statement's directives, as the high-level optimiser's getters report them, printed on
// standard output as `#pragma _ORX` lines.
#pragma once

#include "kit/il.h"

void dump_directives_in_all_routines();
// Prints the lines of an entry that is a statement; other entries print nothing.
void dump_direcitve_by_opp_interface(void* entry, kit::an_il_entry_kind kind);
