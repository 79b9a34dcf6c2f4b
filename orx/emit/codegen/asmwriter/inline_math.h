// The square root and the logarithm that stand in place of a call under P3OPT_inline.
#pragma once

#include <string>

struct RDECL;

// The section of the routine that the next copies go into; their tables go beside it.
void ASM_Inline_Routine_In(const RDECL* routine);

// The whole text of one copy, its labels made from the routine's index in the module and the count of copies before
// it in the routine. Argument and result are in %s0, as for the call.
std::string ASM_Inline_Sqrt_Text(int routine_index, int inline_count);
std::string ASM_Inline_Log_Text(int routine_index, int inline_count);

// Puts the 64-bit value of a named constant into a register: the low word sign-extended, cut to the low word, and
// the high word added. The caller ends the line.
std::string ASM_Load_Constant_Text(const std::string& reg, const std::string& name);
