// Every phase, reset and analysis of the back end, which only the pipeline sees, and the registry of the phases.
#pragma once

#include "emit_phases.h"
#include "vectorize_phases.h"

#define PHASE_ENTRIES_pipeline(...) __VA_ARGS__
#include "il/phase_entries.h"

inline constexpr const phase_record* phase_table[] = {
#define PHASE(name, reset, layer) &PHASE_##name,
#include "il/phases.def"
};
