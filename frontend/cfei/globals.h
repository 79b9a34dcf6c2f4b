// What the program adds to the front end's run: the hooks it fills before the source is read, and the module's end.
#pragma once

// Fills the hooks of the kit's macro handling, IL display and C output, and the back end's module end. To be called
// before the source is parsed.
void CFEI_Install_Front_End_Hooks();
// The part of it that concerns the lowering of C++ initialisation.
void CFEI_Install_Init_Lowering_Hooks();

// Writes the file-scope asm statements of the unit into the assembly output, in order.
void CFEI_Output_Asm_Entries_In_File_Scope();
