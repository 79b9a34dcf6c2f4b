// The assembly text that is made outside the printers: what waits for the frame, and what joins two traces.
#pragma once

#include <cstdint>
#include <string>

#include "codegen/machine/loc.h"
#include "codegen/machine/mop.h"

// The text of any operation, once all traces are scheduled and the frame's size is known. The header of a routine comes
// with its first operation, but its section and alignment are the caller's to write.
std::string EMIT_Mop_Text(const MOP* mop);

// Sets the vector length to a constant, or to a temp that is in that register or slot.
std::string ASM_Lvl_Line(const VALUE* length, LOC location);

// The texts that several printers share. ASM_Static_Texts_Init makes them before the program's main work starts; they
// do not change after.
void ASM_Static_Texts_Init();
// Sets the full vector length again, before vector register copies, spills and restores.
extern std::string vector_length_restore_text;
// The inline square root's tables lie in read-only data, and its code after them in the text section.
extern std::string rodata_switch_text;
extern std::string text_switch_text;
// Defines the constants that the inline square root and logarithm load; it follows every return under P3OPT_inline.
extern std::string inline_math_constants_text;

enum inline_math_group : int { INLINE_SQUARE_ROOT, INLINE_LOGARITHM };
struct inline_math_constant {
  inline_math_group group;
  const char* name;
  uint64_t value;
};
// In the order of their definitions. The logarithm defines its invalid result again, with the same value.
extern const inline_math_constant INLINE_MATH_CONSTANTS[];
extern const size_t INLINE_MATH_CONSTANT_COUNT;
