// The square root and the logarithm that stand in place of a call under P3OPT_inline.
#pragma once

struct RDECL;

// How many the routine in hand has so far.
inline int inline_math_count = 0;

// False, with nothing written, for any other callee. Argument and result are in %s0, as for the call.
bool ASM_Emit_Inline_Routine(const RDECL* callee);

// Defines the constants that they load.
extern const char inline_math_constants_text[];
