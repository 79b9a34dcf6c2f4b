// The passes over a routine's IL-1, in the order in which they run.
#pragma once

#include <cstdint>
#include <vector>

struct STAT;

void IL1_Structure_Assign();
void IL1_Split_Complex_Values();
// Returns the direct calls that it leaves, in the order of the statements, for IL1_Inline_Intrinsics.
std::vector<STAT*> IL1_Lower_Level1_Operations();
// Without the list of the routine's direct calls, it finds them itself.
void IL1_Inline_Intrinsics();
void IL1_Inline_Intrinsics(const std::vector<STAT*>& calls);
void IL1_Lower_Level2_Operations();
void IL1_Lower_Level0();

// Turns the producers' generic vector operations into calls of the vector builtins, which is the form that the later
// phases expect of vectors written in the source.
void IL_Lower_Vector_Ops();
