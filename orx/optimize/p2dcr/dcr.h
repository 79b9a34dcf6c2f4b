// What other phases ask of dead-code removal. The phases themselves are declared in il/phase.h.
#pragma once

struct STAT;

// Set by a caller whose next phase reads the definitions and uses: dead-code removal then keeps them, where it can
// leave them exactly as they would be built again, rather than dropping them. Those that it finds at hand it keeps
// in any case.
inline bool DCR_keep_def_use = false;

// Whether the statement must stay even if nothing uses what it defines.
bool DCR_Is_Essential(const STAT* stat);
