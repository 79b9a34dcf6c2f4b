// Runs phases, and computes analyses on demand until a phase says that it has spoilt them:
//
//   run_phase(PHASE_DCR_Remove_Dead_Code);
//   require_phase_info(INFO_QLOOP_Compute);
//
// The records are constants that exist only where they are named, so the manager itself links against no phase. This
// header declares only the analyses of this layer; each layer above that owns phases has a header that declares its
// own (optimize_phases.h and the like), and only the pipeline sees them all.
#pragma once

enum class reset_id {
#define RESET(name, per_routine, layer) name,
#include "il/phases.def"
  none
};

enum class info_id {
#define INFO(name, reset, destroy, layer) name,
#include "il/phases.def"
  count
};

struct phase_reset_record {
  reset_id id;
  const char* name;
  void (*reset)();
};

struct phase_destroy_record {
  const char* name;
  void (*destroy)();
};

struct phase_info {
  info_id id;
  const char* name;
  void (*compute)();
  phase_reset_record reset;
  phase_destroy_record destroy;
};

struct phase_record {
  const char* name;
  void (*run)();
  phase_reset_record reset;
};

inline constexpr phase_reset_record RESET_none{reset_id::none, nullptr, nullptr};
inline constexpr phase_destroy_record DESTROY_none{nullptr, nullptr};

#define PHASE_ENTRIES_ir(...) __VA_ARGS__
#include "il/phase_entries.h"

// Starts a routine: no analysis is valid and no family has been reset.
void reset_phase_infos();

// A phase invalidates what it changes itself.
void run_phase(const phase_record& phase);

// When set, called with the name of each phase that the sequence runs, not those that run inside another, once it has
// returned: it checks the analyses that the phase left valid.
inline void (*phase_check_kept_infos)(const char* phase) = nullptr;

void require_phase_info(const phase_info& info);
// For an analysis that another one builds on its way: valid from here on, as if it had been asked for.
void provide_phase_info(const phase_info& info);
bool phase_info_valid(info_id id);
inline bool phase_info_valid(const phase_info& info) { return phase_info_valid(info.id); }

void invalidate_phase_info(const phase_info& info);
void invalidate_flow_infos();  // depth-first order, dominators, reachability and the loop nest
void invalidate_order_infos();  // what is built on the depth-first order: all but the order itself
void invalidate_loop_infos();  // live temps, available definitions and the lists kept on temps
void invalidate_loop_infos_but_defining_lists();  // for a phase that kept the temps' lists of definitions current
void invalidate_tdu_infos();   // definitions, uses and what reaches what
void invalidate_data_infos();  // the last two: after a change to statements
void invalidate_all_infos();   // after a change to blocks or edges

// One entry of the dependency trace; `format` has one %s for the name.
void trace_phase_step(const char* format, const char* name);
