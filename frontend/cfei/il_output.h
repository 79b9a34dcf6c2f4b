// The front end's IL shown for debugging: printed on standard output, or written back as C source.
#pragma once

// Prints the file scope and then each routine's region.
void CFEI_Display_IL();
// Writes the unit as C into a file named from the primary source with `suffix` (".opt.c") in the current directory.
void CFEI_Set_Input_File(const char* suffix);
