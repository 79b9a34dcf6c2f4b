// The vectoriser's phases and its reset, for the pipeline; and those of the layers below, which it runs itself.
#pragma once

#include "optimize_phases.h"

#define PHASE_ENTRIES_vectorize(...) __VA_ARGS__
#include "il/phase_entries.h"
