// Clean-ups that the IL-1 passes share.
#pragma once

// Set by whatever changes the routine while the level-2 lowering iterates.
inline bool il1_lower_changed = false;

// Lets the readers of a copy read its source, and removes the copies and address computations that nothing reads.
void IL1_Propagate_Copies();

// Leaves the temps' lists of definitions and references behind.
void IL1_Remove_Unreachable_Blocks();
