// The ".trace" section, which lets the run-time library turn a code address into a routine, a file and a line.
// A label is planted after every line directive, and the section lists them routine by routine.
#pragma once

void TSCG_Begin_Routine_Trace_Labels();
void TSCG_Emit_Trace_Label(int file, int line);
void TSCG_End_Routine_Trace_Labels();
// Writes the routines since the last call.
void TSCG_Emit_Trace_Section();
