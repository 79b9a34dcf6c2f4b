// The code generator's phase, with those of the layers below.
#pragma once

#include "expand_phases.h"

#define PHASE_ENTRIES_emit(...) __VA_ARGS__
#include "il/phase_entries.h"
