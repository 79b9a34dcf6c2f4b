// Writes the scheduled routine, region by region, with the labels, line markers and jumps that its layout needs.
#pragma once

void EMIT_Process_Begin();
void EMIT_Routine();
