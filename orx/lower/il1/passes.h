// The passes over a routine's IL-1, in the order in which they run.
#pragma once

void IL1_Structure_Assign();
void IL1_Split_Complex_Values();
void IL1_Lower_Level1_Operations();
void IL1_Inline_Intrinsics();
void IL1_Lower_Level2_Operations();
void IL1_Lower_Level0();

// Turns the producers' generic vector operations into calls of the vector builtins, which is the form that the later
// phases expect of vectors written in the source.
void IL_Lower_Vector_Ops();
