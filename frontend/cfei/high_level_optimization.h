// The step between the parse and IL-1 generation: the optional high-level optimiser, the recovery of the directives
// after it, the simplification of expressions, the C output and the IL display, each as the settings ask.
#pragma once

// Once per translation unit, after the parse. Returns what the IL display returned, 0 without it.
int run_high_level_optimization();
