// Answers about the front end's IL for the listings and diagnostics.

#include "cfei/front_end_services.h"

#include <cstdio>

#include "kit/operations.h"
#include "kit/startup.h"
#include "option/settings.h"

namespace {

// Shared by the names made here; a made name is copied into IL memory.
char scratch[4096];

// Follows the primary_ctor_or_dtor links from the routine itself, so one marked link anywhere on
// the chain marks the routine. A null routine gives false.
bool is_copied_from_secondary_unit(const kit::a_routine* routine) {
  // The constructor and destructor variants chain to the routine they were made from.
  for (const kit::a_routine* r = routine; r; r = r->primary_ctor_or_dtor) {
    if (r->copied_from_secondary_trans_unit) return true;
    // A chain that leads back to the routine it began with ends here; without this test such a
    // ring would be walked without end.
    if (r->primary_ctor_or_dtor == routine) break;
  }
  return false;
}

}  // namespace

void CFEI_Get_Source_File_And_Line(uint32_t sequence, const char** file_name, const char** full_name, uint32_t* line) {
  *file_name = *full_name = "";
  *line = 0;
  if (sequence == 0) return;
  kit::a_source_file* file = nullptr;
  uint32_t found_line = 0;
  kit::conv_seq_to_file_and_line(sequence, &file, &found_line);
  if (!file) return;
  *file_name = file->file_name;
  *full_name = file->full_name;
  *line = found_line;
}

void CFEI_Get_Source_Position(uint32_t sequence, const char** file_name, const char** full_name, int* file_number,
                              uint32_t* line) {
  *file_number = 0;
  *line = 0;
  if (sequence == 0) return;
  *file_name = *full_name = "";
  // The file, and with it the number, comes from source_file_for_seq; the conversion below
  // supplies the line alone and its own file is dropped.
  kit::a_source_file* file = kit::source_file_for_seq(sequence);
  if (!file) return;
  kit::a_source_file* line_file = nullptr;
  kit::conv_seq_to_file_and_line(sequence, &line_file, line);
  *file_name = file->file_name;
  *full_name = file->full_name;
  *file_number = file->fileno;
}

// Takes the first name there is: the asm name, then the routine's own name, then a made one. A
// nameless routine with scope number 12 in a module whose identifier is m becomes _m_12; without a
// scope the number is 0.
const char* CFEI_Routine_Symbol_Name(const kit::a_routine* routine) {
  if (routine && routine->supplement && routine->supplement->asm_name) return routine->supplement->asm_name;
  if (routine && routine->name) return routine->name;
  if (routine)
    snprintf(scratch, sizeof scratch, "_%s_%d", kit::make_module_id(),
             routine->assoc_scope ? routine->assoc_scope->number : 0);
  else
    snprintf(scratch, sizeof scratch, "_%s", kit::make_module_id());
  return kit::il_string(scratch);
}

// The tests run in order and the first that applies decides, so a routine that is not needed can
// be skipped at line level before definition_needed is looked at.
bool CFEI_Skip_Routine_Report(const kit::a_routine* routine) {
  if (!routine || routine->is_prototype_instantiation || routine->is_consteval) return true;
  if (is_copied_from_secondary_unit(routine)) return true;
  // An always_inline routine is reported only where its inlining failed.
  if (routine->always_inline && !routine->inlining_failed) return true;
  const bool remove_unneeded = kit::front_end_switches().remove_unneeded_entities;
  if (!routine->needed && remove_unneeded && GLOB_opt_level > 0) return true;
  // From here on, definition_needed or a cleared removal switch is enough to have the routine
  // reported.
  if (routine->definition_needed || !remove_unneeded) return false;
  if (GLOB_opt_level > 0) return true;
  // Reached only with removal on and an optimisation level of 0 or less. Skipped here is just the
  // inline routine that is neither referenced nor failed to inline; an unreferenced routine that
  // is not inline is still reported.
  return !(routine->referenced || !routine->is_inline || routine->inlining_failed);
}

// Routines without a scope, or whose scope number is 0, are passed over in the first loop.
void CFEI_Walk_Translation_Unit_IL(kit::a_scope* scope) {
  const auto ignore = [](void*, kit::an_il_entry_kind) {};
  for (kit::a_routine* routine = scope->routines; routine; routine = routine->next)
    if (routine->assoc_scope && routine->assoc_scope->number != 0)
      kit::walk_routine_scope_il(routine->assoc_scope->number, ignore, nullptr, nullptr, nullptr, nullptr, 0);
  kit::walk_file_scope_il(ignore, nullptr, nullptr, nullptr, nullptr, 0);
}

bool CFEI_IL_Left_Unlowered() {
  const kit::FrontEndSwitches& switches = kit::front_end_switches();
  return P1OPT_output_il_file || switches.no_il_lowering || switches.no_code_gen;
}
