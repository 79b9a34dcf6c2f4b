// The loop of a hand-built graph, given the records that the vectoriser keeps for it.
#pragma once

#include "analysis/loop_nest.h"
#include "optimize_phases.h"
#include "p2vec/analysis/analysis.h"
#include "p2vec/records/pools.h"
#include "tdu/tdu.h"

// The temps named are all that the loop defines.
inline QLOOP* vector_loop(std::initializer_list<const TEMP*> defined) {
  for (const phase_info* info :
       {&INFO_DFO_Compute, &INFO_DOM_Compute, &INFO_DOM_Compute_Immediates, &INFO_QLOOP_Compute})
    require_phase_info(*info);
  require_def_use_chains();
  VEC_Begin_Pools();
  QLOOP* loop = QLOOP_first;
  loop->info = QLOOP_INFO_New(loop, LoopStatements());
  loop->info->invariant_temps = TempsExcept(TEMP_vec_set_pool);
  for (const TEMP* temp : defined) loop->info->invariant_temps.remove(temp);
  return loop;
}
