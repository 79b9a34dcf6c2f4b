// Where the front end's macro handling reports to: the predefined macros together, then each definition and removal
// as the front end meets it.

#include "cfei/macro.h"
#include "option/settings.h"

void CFEI_Report_Predefined_Macros() {
  if (!P1OPT_output_defined_macros) return;
  write_macro_marker("predefined");
  for (const kit::a_macro* macro = kit::macro_list(); macro; macro = macro->next)
    if (macro->is_predefined && !macro->is_undefined) print_defined_macro(macro);
}

void CFEI_Install_Macro_Hooks() {
  kit::a_macro_hook_table& hooks = kit::macro_hooks();
  // The predefined macros are reported together where the command line's begin.
  hooks.defined = [](kit::a_macro* macro) {
    if (P1OPT_output_defined_macros && !macro->is_predefined) print_defined_macro(macro);
  };
  hooks.undefined = [](const char* name, kit::a_source_position) { CFEI_Report_Undef(name); };
  hooks.command_line_marker = [](const char*, uint32_t) {
    // The reduced set of predefined macros is the standard's, and no report of them is made.
    if (kit::predefinition_mode().undefine_system_and_gcc_specific_macros) return;
    CFEI_Report_Predefined_Macros();
    CFEI_Report_Command_Line_Marker();
  };
}
