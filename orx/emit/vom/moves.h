// Moves between registers, and between registers and spill slots. All may overwrite the two scratch registers.
#pragma once

#include "vom/convention.h"

struct VAR;

void VOM_Emit_Scalar_Move(int dest, int source);
// Of the lanes below the vector length.
void VOM_Emit_Vector_Move(int dest, int source);
// `note` ends the line, and may be empty or begin with "\t# ".
void VOM_Emit_Mask_Move(int dest, int source, const char* note = "");

// All of a register or pair, within its bank; a vector move leaves the full length set.
void VOM_Emit_Register_Move(machine_register dest, machine_register source);

// A new slot in the frame, large enough for such a register.
VAR* VOM_New_Spill_Slot(machine_register reg);
// Puts the address of a frame offset that no displacement reaches into the scratch register, in three lines. Both code
// generators write it so.
void VOM_Emit_Far_Frame_Address(int reg, int64_t offset);
// These too leave the full length set when they move all lanes of a vector.
enum vector_extent { ALL_LANES, LANES_BELOW_LENGTH };
void VOM_Emit_Register_Saves(machine_register reg, const VAR* slot, vector_extent extent = ALL_LANES);
void VOM_Emit_Register_Restores(machine_register reg, const VAR* slot, vector_extent extent = ALL_LANES);
// The scheduled code's spill or restore of a mask or a pair of masks: each register's words from an offset of its own,
// the second register's 32 bytes on, as the displacement of a %fp address whenever it fits there.
void VOM_Emit_Mask_Slot_Words(machine_register reg, const VAR* slot, bool to_memory);
// The two halves of a vector's save or restore of the lanes below the length, for a writer that places them apart: the
// first points the scratch register at the slot, and the second moves the lanes through it.
void VOM_Emit_Vector_Slot_Address(const VAR* slot);
void VOM_Emit_Vector_Slot_Lanes(machine_register reg, bool to_memory);
