// Alias groups made afresh for the open routine: the store lives below the analyses that the grouping reads, so the
// step that starts it over lives here.

#include "disamb/alias_groups.h"

#include "disamb/alias_group.h"
#include "optimize_phases.h"
#include "symtab/level.h"
#include "symtab/pack.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

void ALIAS_Compute_Groups() {
  for (int level = 0; level <= int(current_pool_level); ++level)
    for (PACK* pack : symbol_levels[level].packs)
      for (VAR* var : VarTree(pack->vars, nullptr))
        if (var->info) SYM_Set_Alias_Group(var->info, nullptr);
  ALIAS_Reset_Groups();
  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  require_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  invalidate_all_infos();
}
