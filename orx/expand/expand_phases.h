// The expansions from IL-1 to IL-3, as phases, with those of the layers below.
#pragma once

#include "optimize_phases.h"

#define PHASE_ENTRIES_expand(...) __VA_ARGS__
#include "il/phase_entries.h"
