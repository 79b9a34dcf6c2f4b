// Hands each routine to the code generator, and writes what belongs to the module.

#include "codegen/phase3.h"

#include "codegen/listings/listings.h"
#include "codegen/machine/mop.h"
#include "codegen/scheduler/registers.h"
#include "codegen/state.h"
#include "codegen/traceback.h"
#include "codegen/traces/driver.h"
#include "codegen/traces/picker.h"
#include "emit_phases.h"
#include "fcg/fcg.h"
#include "option/settings.h"
#include "p3mem/p3mem.h"
#include "p3p4oc/opcode.h"
#include "symtab/data_output.h"
#include "symtab/routine_state.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

// Chooses at each process, module and routine boundary between the trace scheduler and the FCG
// functions. The choice is not stored: schedules_traces() is asked again at each boundary, so its
// two settings must keep their values from a begin to the matching end, or one generator would be
// opened and the other closed. With traces, beginning a routine only prepares state, and its end
// does the scheduling and writes the listings. Trace labels and the traceback section are handled
// alike for both generators.
bool schedules_traces() { return P3OPT_compact && GLOB_compaction_allowed; }

void PHASE3_Set_Machine_Parameters() {
  GLOB_arg_floating_regs = 1;
  GLOB_arg_integer_regs = 8;
  GLOB_floating_regs_width = 64;
  GLOB_preserved_integer_regs = routine_realigns_frame() ? 15 : 16;
  GLOB_machine_type = GLOB_MACHINE_TYPE(1);
  GLOB_mem_cards = 4;
  P3OPT_max_vlds_or_vsts_per_trace = 10000;
  P3OPT_mcu_packing_mode = -1;
  P3OPT_move_vector_above_if = 0;
  P3OPT_vox_avoid_varreadbusy = 1;
}

// Whatever the options have said.
void PHASE3_Force_Routine_Settings() {
  // Runs again for each routine, just before scheduling, so a value that an option gave one of
  // these settings lasts only until the first routine ends.
  GLOB_auto_preserved = false;
  GLOB_code_section_align = 128;
  P3OPT_inter_cluster_move_penalty = 40;
  // The list holds pointers to bool, so a setting with a number or the value false has to be
  // assigned separately, as above.
  for (bool* setting : {&GLOB_mask_division_by_zero,
                        &GLOB_mask_floating_overflow,
                        &GLOB_mask_inexact,
                        &GLOB_mask_invalid_operation,
                        &P3OPT_bug_cluster,
                        &P3OPT_bug_cluster_loads,
                        &P3OPT_emit_trace_labels,
                        &P3OPT_generate_partial_schedule_for_fall_through_split,
                        &P3OPT_move_add_above_if,
                        &P3OPT_move_mul_above_if,
                        &P3OPT_move_sub_above_if,
                        &P3OPT_node_split_for_register_allocation,
                        &P3OPT_node_split_for_register_transfers,
                        &P3OPT_node_split_for_write_resources,
                        &P3OPT_reduce_heap_size,
                        &P3OPT_reduce_stack_size,
                        &P3OPT_stores_constrain_loop_exits,
                        &P3OPT_stores_constrain_splits,
                        &P3OPT_vox_compiler_performance,
                        &P3OPT_trace_schedule})
    *setting = true;
}

// The settings are forced before the dump, so the dump shows the values that the scheduling starts
// with.
void generate_by_traces() {
  PHASE3_Force_Routine_Settings();
  if (P3OPT_dump_option) dumpPhase3Options();
  TSCG_Schedule_Routine();
  TSCG_Write_Routine_Listings();
}

}  // namespace

void PHASE3_Process_Begin() {
  // Set before the early return, so that the hook is in place for either generator; the process
  // end clears it for both.
  VOM_trace_label_hook = TSCG_Emit_Trace_Label;
  if (!schedules_traces()) return FCG_Process_Begin();
  // The machine model is built over the opcodes, so they are numbered first.
  OC_Init_Bases();
  PHASE3_Set_Machine_Parameters();
  cg_process_init();
  EMIT_Process_Begin();
  MOP_Process_Begin();
}

void PHASE3_Process_End() {
  VOM_trace_label_hook = nullptr;
  if (schedules_traces()) {
    EMIT_Process_End();
    MOP_Process_End();
  } else {
    FCG_Process_End();
  }
  pool_release(P3MEM_Code_Pool_A);
}

void PHASE3_Module_Begin() {
  // Cleared ahead of the early return, so neither generator sees the ranges of the module before.
  VOM_Routine_Ranges().clear();
  if (!schedules_traces()) return FCG_Module_Begin();
  cg_routine_index = 0;
  MOP_Module_Begin();
}

void PHASE3_Module_End() {
  if (schedules_traces()) {
    MOP_Module_End();
    RDECL_Output_Level();
  } else {
    FCG_Module_End();
  }
  VOM_Emit_Long_Jump_Routines();
  if (P3OPT_emit_traceback_info) TSCG_Emit_Trace_Section();
}

namespace {

void TSCG_Routine_Begin() {
  TS_Choose_Heuristic();
  REG_Clear_Preassigned_Registers();
}

}  // namespace

void PHASE3_Routine_Begin() {
  if (schedules_traces()) {
    TSCG_Routine_Begin();
    MOP_Routine_Begin();
  } else {
    FCG_Routine_Begin();
  }
  // The routine end tests this option again to close the labels, so it must not change while the
  // routine is being generated.
  if (P3OPT_emit_traceback_info) TSCG_Begin_Routine_Trace_Labels();
}

void PHASE3_Routine_End() {
  if (schedules_traces()) {
    generate_by_traces();
    MOP_Routine_End();
  } else {
    FCG_Routine_End();
  }
  if (P3OPT_emit_traceback_info) TSCG_End_Routine_Trace_Labels();
}

void PHASE2_Output_Routine_Symbols() {
  SYMTAB_Finish_Level();
  RDECL_Output_Level();
}
