// Keeps the optimiser and the scheduler away from a routine that is too large for them.

#include "il/flow_graph.h"
#include "option/settings.h"
#include "phase2/steps.h"
#include "report/report.h"
#include "symtab/routine_state.h"

namespace {

bool routine_is_too_large() {
  int64_t statements = 0, calls = 0, branches = 0;
  for (const STAT* stat : routine_stats()) {
    statements++;
    calls += OPER_Is_Call(stat->oper);
    branches += OPER_Is_Branch(stat->oper);
  }
  return statements > P2OPT_limit_num_of_stats || BBLOCK_Table_Live_Count() > P2OPT_limit_num_of_bblocks ||
         calls > P2OPT_limit_num_of_calls || branches > P2OPT_limit_num_of_if_branches;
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

void check_routine_size_limits() {
  bool reorders = P3OPT_compact && !P3OPT_constrain_in_sequence;
  if ((GLOB_opt_level == 0 && !reorders) || !routine_is_too_large()) return;

  GLOB_opt_level = 0;
  P2OPT_opt_level = 0;
  P2OPT_suppress_vector = true;
  if (P3OPT_compact) schedule_in_sequence();

  const compiled_routine& routine = compile_list.back();
  if (routine.position && routine.name) REPORT_Vector_Diag(MSG_TOO_LARGE_TO_OPTIMIZE, routine.position);
}
