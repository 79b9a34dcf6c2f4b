// Replaces calls of some builtins by what they compute. Any other call is left alone.
#pragma once

struct STAT;

// For a TCALL: early, so that the optimiser can fold the result. Whether the call was replaced.
bool IL2_Expand_Intrinsic_Call(STAT* stat);
// For an LCALL_XA: after the arithmetic has been expanded, so what it makes is final IL-2.
void IL2_Inline_Intrinsic_Call(STAT* stat);
// The share of that for the builtins that stand for vector instructions (vector_builtins.cpp).
void IL2_Inline_Vector_Builtin(STAT* stat);
