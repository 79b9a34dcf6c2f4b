// A lower layer that calls functions of the layer above it: the link succeeds, and the layer test must object to each.
#include "il/phase.h"

// Declared by hand, which no include root can stop.
void service_above();

void service_below() { service_above(); }

// A phase of the layer above, declared by hand as that layer's header of phases would: its record names the function,
// so running it needs the layer above as much as a call does.
void phase_above();
inline constexpr phase_record PHASE_phase_above{"phase_above", phase_above, RESET_none};

void run_phase_above() { run_phase(PHASE_phase_above); }
