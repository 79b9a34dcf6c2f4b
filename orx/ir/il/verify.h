// Checks that every operation of the routine is well formed for a level of the IL. The first one that is not is
// printed, and ends the compilation as an internal error.
#pragma once

#include "util/span.h"

struct STAT;

// Each takes the routine's statements gathered block by block, as the walks of the def/use records gather them: a
// long routine's statements lie farther apart than the caches reach, and the checks ask ahead along the gathering.
void IL_Verify_IL1(Span<STAT* const> stats);
void IL_Verify_IL2(Span<STAT* const> stats);
void IL_Verify_IL3(Span<STAT* const> stats);
// IL-1 arithmetic and control over IL-2 entries, returns and memory accesses, as the vectoriser reads them, and calls
// halfway between the two.
void IL_Verify_Vectorizer_Input(Span<STAT* const> stats);

// Checks a load or store of level 2 or 3 against its variable.
void IL_Verify_Stat(const STAT* stat, int level);
