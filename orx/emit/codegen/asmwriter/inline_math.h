// The square root and the logarithm that stand in place of a call under P3OPT_inline.
#pragma once

struct RDECL;

// Their labels are numbered from 0 in each routine.
void ASM_Inline_Routine_Begin();

// False, with nothing written, for any other callee. Argument and result are in %s0, as for the call.
bool ASM_Emit_Inline_Routine(const RDECL* callee);

// Defines the constants that they load.
extern const char inline_math_constants_text[];
