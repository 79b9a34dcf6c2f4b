#include "p2peephole/peephole.h"

#include "il/phase.h"

void PEEPHOLE_Require_Data_Flow() {
  require_phase_info(INFO_LT_Compute);
  require_def_use_chains();
}

bool STAT_Defs_Single_Use(const STAT* stat) {
  return std::all_of(stat->tdefs.begin(), stat->tdefs.end(),
                     [](const TDEF* def) { return def->reached_uses.size() <= 1; });
}

bool PEEPHOLE_Defined_Between(const STAT* first, const STAT* last, const VALUE* value) {
  for (const STAT* stat = first->next; stat != last; stat = stat->next)
    if (stat->oper->defs().contains(value)) return true;
  return false;
}

bool PEEPHOLE_Used_Between(const STAT* first, const STAT* last, const VALUE* value) {
  for (const STAT* stat = first->next; stat != last; stat = stat->next)
    if (stat->oper->uses().contains(value)) return true;
  return false;
}

void PEEPHOLE_Make_Copy(STAT* stat, VALUE* source) {
  STAT_Replace_Oper(stat, IL_New_Assign_Like(stat->oper->dest(), source, stat));
}
