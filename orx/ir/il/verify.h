// Checks that every operation of the routine is well formed for a level of the IL. The first one that is not is
// printed, and ends the compilation as an internal error.
#pragma once

struct STAT;

void IL_Verify_IL1();
void IL_Verify_IL2();
void IL_Verify_IL3();
// IL-1 arithmetic and control over IL-2 entries, returns and memory accesses, as the vectoriser reads them, and calls
// halfway between the two.
void IL_Verify_Vectorizer_Input();

// Checks a load or store of level 2 or 3 against its variable.
void IL_Verify_Stat(const STAT* stat, int level);
