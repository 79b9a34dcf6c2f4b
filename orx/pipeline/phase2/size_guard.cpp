// Keeps the optimiser and the scheduler away from a routine that is too large for them.

#include "il/flow_graph.h"
#include "option/settings.h"
#include "phase2/steps.h"
#include "report/report.h"
#include "symtab/routine_state.h"

namespace {

// What the routine holds now, before the level-0 lowering splits blocks after calls.
struct routine_size {
  // The counters start at zero because a fresh record is what the walk over the blocks adds to.
  int64_t blocks = 0;
  int64_t statements = 0;
  int64_t calls = 0;
  int64_t branches = 0;  // conditional ones
};

routine_size measure_routine() {
  routine_size size;
  for (BBLOCK* block : BBLOCK_table) {
    size.blocks++;
    for (STAT* stat : block->stats()) {
      size.statements++;
      size.calls += OPER_Is_Call(stat->oper);
      size.branches += OPER_Is_Branch(stat->oper);
    }
  }
  return size;
}

// One exceeded limit is enough, and the comparisons are strict: with a limit of 500 blocks, 500
// pass and 501 do not.
bool is_too_large(const routine_size& size) {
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

void check_routine_size_limits() {
  // At level 0 a routine is still measured if compaction is on and not held to source sequence,
  // since the scheduler then has work that grows with the size.
  bool reorders = P3OPT_compact && !P3OPT_constrain_in_sequence;
  if ((GLOB_opt_level == 0 && !reorders) || !is_too_large(measure_routine())) return;

  // These are global settings, so all that reads them after this call sees level 0 until
  // end_routine restores them.
  GLOB_opt_level = 0;
  P2OPT_opt_level = 0;
  P2OPT_suppress_vector = true;
  if (P3OPT_compact) schedule_in_sequence();

  const compiled_routine& routine = compile_list.back();
  // The lowering happens in any case; only the message needs both a position and a name.
  if (routine.position && routine.name) REPORT_Vector_Diag(MSG_TOO_LARGE_TO_OPTIMIZE, routine.position);
}
