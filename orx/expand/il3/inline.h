// Replaces calls of the builtins that need machine operations, or the final shape of the frame.
#pragma once

#include "intrin/builtin.h"

struct OPER;
struct STAT;

// For an LCALL_AU or LCALL_AU_V, once every call of the routine has its argument slots. Other callees stay calls.
void IL3_Expand_Inline_Calls(STAT* stat);

// The argument slots that a call of __builtin_apply passes on.
int IL3_Applied_Slots(const OPER* call);

// classify.cpp: isnan, isinf, isinf_sign and isfinite. Any other builtin is left alone.
void IL3_Inline_Classification(STAT* stat, builtin_kind builtin);

// vector_refinement.cpp: vector division and square roots. Any other routine is left alone.
void IL3_Inline_Refinement(STAT* stat, builtin_kind routine);
