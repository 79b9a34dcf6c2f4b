// The phases, resets and analyses of the scalar optimiser, for it and the layers above it.
#pragma once

#include "il/phase.h"

#define PHASE_ENTRIES_optimize(...) __VA_ARGS__
#include "il/phase_entries.h"
