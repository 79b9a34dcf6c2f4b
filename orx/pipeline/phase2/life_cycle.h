// Opens and closes a module and each of its routines. An IL producer calls, in this order:
//
//   begin_module
//     begin_routine, <builds the IL>, runFunctionILPasses, end_routine     for each routine
//   end_module, PHASE2_End_Process
#pragma once

#include <string>

// Starts the back end on first use.
void begin_module();
void end_module();
void PHASE2_End_Process();

// Lays out and writes the module's storage that is in use so far.
void PHASE2_Output_Module_Symbols();

void begin_routine();
// Lowers the producer's IL to what the optimiser expects.
void runFunctionILPasses();
// Compiles the routine, writes it and closes it.
void end_routine();

// Called by end_routine under GLOB_emit_dwarf_info, when a producer has a collector.
extern void (*routine_debug_info_collector)();
// Called by end_module after the module's data and code, before its pools are released: a producer's last output.
extern void (*module_end_writer)();

// Appends a blank and the name of each routine that is being compiled.
void PHASE2_Append_Routine_Names(std::string& text);
// The same into a bounded buffer: returns the new position, or `end` when the buffer filled up.
char* PHASE2_Append_Routine_Names(char* position, char* end);
