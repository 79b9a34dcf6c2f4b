// What the phase sequence needs to know of the induction-variable phases.
#pragma once

// Set by a phase that changed something; the sequence clears it, and repeats the phase while it is set.
inline bool IVR_changed = false;
