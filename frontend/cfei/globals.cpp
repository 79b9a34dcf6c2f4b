// The program's hooks in the front end, and the file-scope asm statements written at the module's end.

#include "cfei/globals.h"

#include <string>

#include "cfei/c_gen_be.h"
#include "cfei/il_display.h"
#include "cfei/macro.h"
#include "kit/init_lowering.h"
#include "kit/operations.h"
#include "kit/startup.h"
#include "option/opp.h"
#include "option/options.h"
#include "option/settings.h"
#include "phase2/life_cycle.h"
#include "vom/directives.h"

void CFEI_Output_Asm_Entries_In_File_Scope() {
  const kit::a_scope* scope = kit::il_header().primary_scope;
  for (const kit::an_asm_entry* entry = scope ? scope->asm_entries : nullptr; entry; entry = entry->next) {
    // Only a file-scope asm has no operands of its own.
    if (entry->gnu_asm_form) kit::kit_assertion_failed(__FILE__, __LINE__, "CFEI_Output_Asm_Entries_In_File_Scope");
    VOM_Instruction(entry->asm_string ? entry->asm_string : "");
  }
}

namespace {

// Under OpenMP the high-level optimiser hears of each object that C++ initialisation constructs or destroys.
void tell_of_dynamic_init(kit::an_insertion_location location, kit::a_variable* variable) {
  if (P1OPT_openmp) opp_dummy_lower_dynamic_init(location, variable);
}
void tell_of_destructor_dynamic_init(kit::an_insertion_location location, kit::a_variable* variable) {
  if (P1OPT_openmp) opp_dummy_destructor_dynamic_init(location, variable);
}

}  // namespace

void CFEI_Install_Init_Lowering_Hooks() {
  kit::init_lowering_hooks() = {tell_of_dynamic_init, tell_of_destructor_dynamic_init};
}

void CFEI_Install_Front_End_Hooks() {
  // The command line sets the front end's switch.
  kit::front_end_switches().remove_unneeded_entities = OPT_VAR_fremove_unneeded_entities;
  CFEI_Install_Macro_Hooks();
  CFEI_Install_Init_Lowering_Hooks();
  CFEI_Install_Display_Hooks();
  CFEI_Install_C_Output_Hooks();
  module_end_writer = CFEI_Output_Asm_Entries_In_File_Scope;
}
