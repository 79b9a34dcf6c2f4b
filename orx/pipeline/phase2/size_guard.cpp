// Keeps the optimiser and the scheduler away from a routine that is too large for them.

#include "il1/passes.h"
#include "option/settings.h"
#include "phase2/steps.h"
#include "report/report.h"
#include "symtab/routine_state.h"

namespace {

bool is_too_large(const IL1_Routine_Size& size) {
  return size.statements > P2OPT_limit_num_of_stats || size.blocks > P2OPT_limit_num_of_bblocks ||
         size.calls > P2OPT_limit_num_of_calls || size.branches > P2OPT_limit_num_of_if_branches;
}

void schedule_in_sequence() {
  constexpr int SHORT_TRACE = 100;
  P3OPT_constrain_in_sequence = true;
  P3OPT_max_trace_length = SHORT_TRACE;
  P3OPT_trace_length_extension = false;
  P3OPT_trace_picker_heuristic = TS_BASIC_BLOCK;
  P3OPT_use_location_disambiguation = false;
  P3OPT_use_resource_disambiguation = false;
}

}  // namespace

void check_routine_size_limits(const IL1_Routine_Size& size) {
  bool reorders = P3OPT_compact && !P3OPT_constrain_in_sequence;
  if ((GLOB_opt_level == 0 && !reorders) || !is_too_large(size)) return;

  GLOB_opt_level = 0;
  P2OPT_opt_level = 0;
  P2OPT_suppress_vector = true;
  if (P3OPT_compact) schedule_in_sequence();

  const compiled_routine& routine = compile_list.back();
  if (routine.position && routine.name) REPORT_Vector_Diag(MSG_TOO_LARGE_TO_OPTIMIZE, routine.position);
}
