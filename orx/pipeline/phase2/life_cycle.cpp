/*
 * Drives a compilation through three nested spans: the process, its modules, and the routines of
 * each module. The first begin_module starts the process. Each module and each routine then opens
 * a memory level, with the symbol and value tables begun afresh, and ends it on closing, so
 * nothing allocated at a routine's level may be used after end_routine. That function runs the
 * whole phase sequence, while end_module lays out and writes the module's storage. Settings that
 * may be lowered for one routine are saved when it begins and put back once its phases are done.
 */
#include "phase2/life_cycle.h"

#include <tuple>

#include "codegen/phase3.h"
#include "const/ltconst.h"
#include "disamb/disamb.h"
#include "dump_graph/dump_graph.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "phase2/steps.h"
#include "symtab/data_output.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "util/numeric.h"
#include "util/streams.h"
#include "util/text.h"
#include "vom/convention.h"

void (*routine_debug_info_collector)() = nullptr;
void (*module_end_writer)() = nullptr;

namespace {

int PHASE2_module_count = 0;
int PHASE2_routine_count = 0;

// The settings that may be lowered for one routine.
auto routine_settings() {
  // The tuple holds references to the globals, so this one list serves both for reading them and
  // for assigning to them. A setting added here is saved and restored with no other change.
  return std::tie(GLOB_opt_level, P2OPT_opt_level, P2OPT_suppress_vector, P3OPT_compact, P3OPT_constrain_in_sequence,
                  P3OPT_max_trace_length, P3OPT_trace_length_extension, P3OPT_trace_picker_heuristic,
                  P3OPT_use_location_disambiguation, P3OPT_use_resource_disambiguation);
}

// The lambda takes its arguments by value, which makes the result a tuple of copies. The tuple of
// references itself would follow later changes and restore nothing.
auto routine_setting_values() {
  return std::apply([](auto... values) { return std::make_tuple(values...); }, routine_settings());
}

decltype(routine_setting_values()) saved_routine_settings;

void PHASE2_Begin_Process() {
  constexpr int LINKAGE_BYTES = 16;
  // A setting may ask for preserved registers past the end of the bank, or for fewer than none.
  if (GLOB_preserved_scalar_regs < 0 || VOM_Preserved_End() > VOM_Bank_Size(REG_BANK_SCALAR))
    restriction_exit("There is no machine with that number of preserved registers.");
  PHASE2_module_count = PHASE2_routine_count = 0;
  PHASE2_compilation_stage = STAGE_BETWEEN_MODULES;
  current_pool_level = NO_LEVEL;
  // The register count is made even before it is scaled: 15 registers take 16 slots, and the
  // linkage bytes come on top.
  PHASE2_register_save_area_size =
      round_up(GLOB_reserved_scalar_regs + GLOB_preserved_scalar_regs, 2) * REGISTER_BYTES + LINKAGE_BYTES;
  if (!P2OPT_suppress_phase3) PHASE3_Process_Begin();
}

void begin_level(pool_level level) {
  p2mem_begin_level(level);
  RDECL_Clear_Level();
  SYMTAB_Begin_Values();
  SYMTAB_Begin_Level();
}

// One count runs through the process and the other restarts with each module: after five routines
// in module 1, the third of module 2 is "routine 8 (3 relative to module 2)".
void trace_routine(const char* event) {
  trace_major_state(format_text("\n%s routine %d (%d relative to module %d).\n", event, PHASE2_routine_count,
                                PHASE2_module_routine_count, PHASE2_module_count));
}

}  // namespace

void trace_major_state(const std::string& text) {
  if (P2OPT_show_major_states) fputs(text.c_str(), info_output_file);
}

void show_graph(bool wanted, const std::string& point) {
  if (!wanted) return;
  fprintf(info_output_file, "\nFlow graph (%s):\n\n", point.c_str());
  dump_flow_graph();
}

void PHASE2_Append_Routine_Names(std::string& text) {
  for (const compiled_routine& routine : compile_list) append_format(text, " %s", routine.name);
}

char* PHASE2_Append_Routine_Names(char* position, char* end) {
  for (const compiled_routine& routine : compile_list) position = buf_printf(position, end, " %s", routine.name);
  return position;
}

void PHASE2_End_Process() {
  if (!P2OPT_suppress_phase3) PHASE3_Process_End();
  PHASE2_compilation_stage = STAGE_ENDED;
  current_pool_level = NO_LEVEL;
}

void begin_module() {
  if (PHASE2_compilation_stage == STAGE_NOT_STARTED) PHASE2_Begin_Process();
  PHASE2_module_routine_count = 0;
  PHASE2_module_count++;
  trace_major_state(format_text("%sBeginning module %d.\n", PHASE2_module_count > 1 ? "\n" : "", PHASE2_module_count));

  begin_level(MODULE_LEVEL);
  DIS_Set_Granules();
  declare_instrumentation_routines();
  if (!P2OPT_suppress_phase3) PHASE3_Module_Begin();
}

void PHASE2_Output_Module_Symbols() {
  SYMTAB_Resolve_Delayed_Packs();
  PACK_Layout_Level(/*fix_frame=*/true);
  SYMTAB_Finish_Level();
}

void end_module() {
  // Generating the last routine's code may have been the first use of a packet.
  PHASE2_Output_Module_Symbols();
  PACK_Output_Externals();
  PACK_Output_Sections();
  if (P2OPT_show_module_symtab) {
    fputs("\nSymbol table:\n\n", info_output_file);
    dump_symbol_record();
  }
  if (P2OPT_verify_module_symtab) {
    trace_major_state("\nVerifying symbol table.\n");
    PHASE2_Verify_Symbol_Table();
  }
  if (!P2OPT_suppress_phase3) PHASE3_Module_End();
  if (module_end_writer) module_end_writer();
  p2mem_end_level();
  trace_major_state(format_text("\nEnding module %d.\n", PHASE2_module_count));
}

void begin_routine() {
  PHASE2_Reset_Routine_State();
  PHASE2_routine_count++;
  PHASE2_module_routine_count++;
  trace_routine("Beginning");

  begin_level(ROUTINE_LEVEL);
  STAT_Table_Setup();
  BBLOCK_Table_Setup();
  // Saved before the producer builds the IL, so that what is lowered from then on, while building
  // or in a phase, is undone by end_routine.
  saved_routine_settings = routine_setting_values();
  if (!P2OPT_suppress_phase3) PHASE3_Routine_Begin();
}

void end_routine() {
  std::string compiling = "\nCompiling";
  PHASE2_Append_Routine_Names(compiling);
  trace_major_state(compiling + ".\n");

  PHASE2_Run_Routine_Phases();
  // Writes through the references into the globals. It has to follow the phases, which still read
  // the lowered values.
  routine_settings() = saved_routine_settings;
  if (GLOB_emit_dwarf_info && routine_debug_info_collector) routine_debug_info_collector();
  p2mem_end_level();
  trace_routine("Ending");
}
