// The state of the two symbol levels and of the routine in hand.

#include "symtab/level.h"

#include "symtab/frame.h"
#include "symtab/names.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"

SymbolLevel symbol_levels[LEVEL_COUNT];
int32_t PHASE2_module_routine_count = 0;
RoutineFrame routine_frame;

bool routine_uses_vector_regs = false;
bool PHASE2_routine_has_calls = false;
bool PHASE2_routine_has_asm = false;
bool PHASE2_routine_no_optimize = false;
bool PHASE2_routine_has_landing_pads = false;
std::vector<TEMP*> vreg_temps;
int64_t PHASE2_register_save_area_size = 0;

void PHASE2_Reset_Routine_State() {
  GLOB_auto_align = DEFAULT_STACK_ALIGN;
  // routine_uses_vector_regs stays set for the rest of the module: the vector phases it enables find nothing to do in a
  // routine without vector operations.
  PHASE2_routine_has_calls = PHASE2_routine_has_asm = false;
  PHASE2_routine_no_optimize = PHASE2_routine_has_landing_pads = false;
  vreg_temps.clear();
}

void SYMTAB_Begin_Level() {
  SymbolLevel& level = current_symbol_level();
  level.packs = {};
  level.bss_queue = level.data_queue = level.auto_queue = level.template_queue = level.delayed_queue = {};
  level.frame_laid_out = false;
  if (current_pool_level != ROUTINE_LEVEL) return;

  routine_frame = {};
  routine_frame.auto_size_name = SYMTAB_Make_Label_Name("auto_size");
}
