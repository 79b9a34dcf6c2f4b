// Starts the alias groups afresh. It stands here, above their store, because it asks for analyses of the optimiser.

#include "disamb/alias_group.h"
#include "il/phase.h"
#include "symtab/level.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"

void ALIAS_Compute_Groups() {
  for (int level = MODULE_LEVEL; level <= current_pool_level; ++level)
    for (PACK* pack : symbol_levels[level].packs)
      for (VAR* var : PACK_All_Vars(pack))
        if (var->info) SYM_Set_Alias_Group(var->info, nullptr);
  ALIAS_Reset_Groups();

  require_phase_info(INFO_TDU_Create_Tdefs_And_Tuses);
  require_phase_info(INFO_TDEF_Compute_Reaching_Tdefs);
  require_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
  invalidate_all_infos();
}
