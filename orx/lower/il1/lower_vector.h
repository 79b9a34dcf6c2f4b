// Turns the producers' generic vector operations into calls of the vector builtins, which is the form that the later
// phases expect of vectors written in the source.
#pragma once

void IL_Lower_Vector_Ops();
