// The routines behind __builtin_setjmp and __builtin_longjmp, written into each module that calls them.
#pragma once

// Writes those of the two that the module's code has called.
void VOM_Emit_Long_Jump_Routines();
