// The debug information's place in a module: the routine collector runs inside each end_routine, and the unit ends
// in the module-end step, after what was there before it (the file-scope asm) and before the pools are released.

#include "dwarf/unit_driver.h"

#include "dwarf/die_store.h"
#include "phase2/life_cycle.h"
#include "source_info/position.h"
#include "vom/directives.h"

namespace {

void (*module_end_before_debug_information)() = nullptr;

void end_debug_information() {
  if (module_end_before_debug_information) module_end_before_debug_information();
  dwarf_unit_end();
  // The line table and the declaration coordinates name their files by these numbers.
  POSITION_Emit_File_Directives();
  dwarf_store_finish();
  module_end_writer = module_end_before_debug_information;
  routine_debug_info_collector = nullptr;
}

}  // namespace

void DWARF_Begin_Module() {
  dwarf_store_init();
  routine_debug_info_collector = dwarf_collect_unit;
  module_end_before_debug_information = module_end_writer;
  module_end_writer = end_debug_information;
}

void DWARF_Set_Current_Routine(kit::a_routine* routine) { dwarf_current_routine = routine; }
