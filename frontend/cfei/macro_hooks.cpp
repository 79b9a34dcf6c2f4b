// Where the front end's macro handling reports to: the predefined macros together, then each definition and removal
// as the front end meets it.

#include <string>
#include <unordered_map>

#include "cfei/macro.h"
#include "option/settings.h"

void CFEI_Report_Predefined_Macros() {
  if (!P1OPT_output_defined_macros) return;
  write_macro_marker("predefined");
  for (const kit::a_macro* macro = kit::macro_list(); macro; macro = macro->next)
    if (macro->is_predefined && !macro->is_undefined) print_defined_macro(macro);
}

namespace {

// The definitions in force, as the hooks see them come and go: a definition the same as the one in force is no new
// definition, and the report has no line for it.
std::unordered_map<std::string, std::string> definitions_in_force;

std::string definition_text(const kit::a_macro* macro) {
  return std::string(macro->parameters ? macro->parameters : "") + '\n' + (macro->body ? macro->body : "");
}

bool is_new_definition(const kit::a_macro* macro) {
  const std::string text = definition_text(macro);
  auto [entry, added] = definitions_in_force.emplace(macro->name, text);
  if (added) return true;
  const bool changed = entry->second != text;
  entry->second = text;
  return changed;
}

}  // namespace

void CFEI_Install_Macro_Hooks() {
  definitions_in_force.clear();
  kit::a_macro_hook_table& hooks = kit::macro_hooks();
  // The predefined macros are reported together where the command line's begin.
  hooks.defined = [](kit::a_macro* macro) {
    const bool is_new = is_new_definition(macro);
    if (P1OPT_output_defined_macros && !macro->is_predefined && is_new) print_defined_macro(macro);
  };
  hooks.undefined = [](const char* name, kit::a_source_position) {
    if (name) definitions_in_force.erase(name);
    CFEI_Report_Undef(name);
  };
  hooks.command_line_marker = [](const char*, uint32_t) {
    // The reduced set of predefined macros is the standard's, and no report of them is made.
    if (kit::predefinition_mode().undefine_system_and_gcc_specific_macros) return;
    CFEI_Report_Predefined_Macros();
    CFEI_Report_Command_Line_Marker();
  };
}
