// The assembly text that is made outside the printers: what waits for the frame, and what joins two traces.
#pragma once

#include <cstdint>
#include <string>

#include "codegen/machine/loc.h"
#include "codegen/machine/mop.h"

// Writes the text of any operation, once all traces are scheduled and the frame's size is known. The header of a
// routine comes with its first operation, but its section and alignment are the caller's to write.
void EMIT_Mop_Text(const MOP* mop, uint64_t frame_size);

// Sets the vector length to a constant, or to a temp that is in that register or slot.
std::string ASM_Lvl_Line(const VALUE* length, LOC location);
inline constexpr char vector_length_restore_text[] = "\tsmvl\t%s13\n\tlvl\t%s13\n";
