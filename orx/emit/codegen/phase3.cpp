// Hands each routine to the code generator, and writes what belongs to the module.

#include "codegen/phase3.h"

#include "codegen/traceback.h"
#include "fcg/fcg.h"
#include "il/phase.h"
#include "option/settings.h"
#include "symtab/data_output.h"
#include "vom/directives.h"
#include "vom/linkage.h"

void PHASE3_Process_Begin() { VOM_trace_label_hook = TSCG_Emit_Trace_Label; }

void PHASE3_Process_End() { VOM_trace_label_hook = nullptr; }

void PHASE3_Module_Begin() { routine_range_list.clear(); }

void PHASE3_Module_End() {
  RDECL_Output_Level();
  if (P3OPT_emit_traceback_info) TSCG_Emit_Trace_Section();
}

void PHASE3_Routine_Begin() {
  if (P3OPT_emit_traceback_info) TSCG_Begin_Routine_Trace_Labels();
}

void PHASE3_Routine_End() {
  FCG_Routine_End();
  if (P3OPT_emit_traceback_info) TSCG_End_Routine_Trace_Labels();
}

void PHASE2_Output_Routine_Symbols() {
  SYMTAB_Finish_Level();
  RDECL_Output_Level();
}
