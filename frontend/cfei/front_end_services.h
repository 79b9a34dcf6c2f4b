// What the listings, the diagnostics and the symbol tables ask of the front end: the file and line of a position, the
// back-end name of a routine, and whether a routine takes part in the per-routine reports. Without a front end (on
// the LLVM IR road) every position is 0 and gives empty names.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "report/report.h"

// For a position the front end cannot place, and for 0: two empty names and line 0.
void CFEI_Get_Source_File_And_Line(uint32_t sequence, const char** file_name, const char** full_name, uint32_t* line);
// The same with the file's number; for 0 only the number and the line are written.
void CFEI_Get_Source_Position(uint32_t sequence, const char** file_name, const char** full_name, int* file_number,
                              uint32_t* line);

// The name under which the back end declares the routine; for none, one made from the module's identifier.
const char* CFEI_Routine_Symbol_Name(const kit::a_routine* routine);
// True when the routine gets no diagnostic block, listing entry or source lines.
bool CFEI_Skip_Routine_Report(const kit::a_routine* routine);

// Walks every routine region and then the file scope, with no callbacks.
void CFEI_Walk_Translation_Unit_IL(kit::a_scope* scope);
bool CFEI_IL_Left_Unlowered();
