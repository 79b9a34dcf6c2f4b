// What other phases ask of dead-code removal. The phases themselves are declared in il/phase.h.
#pragma once

struct STAT;

// Whether the statement must stay even if nothing uses what it defines.
bool DCR_Is_Essential(const STAT* stat);
