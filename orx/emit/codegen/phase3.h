// The code generator's side of the life cycle. PHASE3_Routine_End, which generates the routine, is a phase.
#pragma once

void PHASE3_Process_Begin();
void PHASE3_Process_End();
void PHASE3_Module_Begin();
void PHASE3_Module_End();
void PHASE3_Routine_Begin();

// Writes the static data and the routine directives of the routine level.
void PHASE2_Output_Routine_Symbols();
