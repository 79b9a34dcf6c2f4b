// Makes a routine call the run-time hooks of the profilers and tracers when it is entered and before it returns.

#include <cctype>
#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "il1/support_symbols.h"
#include "il2/state.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "phase2/steps.h"
#include "symtab/frame.h"
#include "symtab/internal_variables.h"
#include "symtab/names.h"
#include "symtab/rdecl.h"
#include "util/fatal.h"

namespace {

// The declared hooks of the facilities that are on; null for those that are off.
struct hooks {
  RDECL* enter = nullptr;
  RDECL* exit = nullptr;
};
hooks instrument_functions, function_trace, profiling, trace_hook;

// A hook's name comes from a setting; one that is no symbol would give assembly that does not assemble.
bool is_symbol_name(const char* name) {
  if (!name || !*name || std::isdigit(static_cast<unsigned char>(*name))) return false;
  for (const char* c = name; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '.' && *c != '$') return false;
  return true;
}

RDECL* declare_hook(const char* name) {
  if (!is_symbol_name(name)) {
    print_message_arg("error: the name of an instrumentation hook is no symbol:", name ? name : "''");
    jump_to_recovery_point(RECOVERY_OPTION_ERROR);
  }
  RDECL* hook = RDECL_Create(name);
  hook->ex = hook->nma = hook->nse = hook->ar = true;
  hook->user_defined_name = name;
  return hook;
}

STAT* entry_stat(BBLOCK* block) {
  for (STAT* stat : block->stats())
    if (OPER_Is_Entry(stat->oper)) return stat;
  return nullptr;
}

// One routine's calls of the hooks. Entry calls go right after the entry statement, so the facility that inserts
// last is called first; exit calls go right before the return, so the one that inserts last is called last.
class instrumenter {
 public:
  void run() {
    if (instrument_functions.enter || function_trace.enter) entries_and_returns();
    if (profiling.enter) calls_on_entry();
    if (trace_hook.enter) named_calls();
  }

 private:
  // The two facilities that a routine's declaration can exempt it from, entry by entry; an exemption holds for the
  // later entries and for every return.
  void entries_and_returns() {
    for (BBLOCK* block : entry_bblocks) {
      STAT* stat = entry_stat(block);
      if (!stat) continue;
      const RDECL* declared = stat->oper->routine();
      no_function_trace |= declared->no_cprobe;
      if (declared->no_instrument)
        no_instrumentation = true;
      else if (instrument_functions.enter && !no_instrumentation)
        insert_after(stat, instrument_functions.enter);
      if (function_trace.enter && !no_function_trace) insert_after(stat, function_trace.enter);
    }
    if (!routine_address) return;
    for (STAT* stat : routine_stats()) {
      if (!OPER_Is_Return(stat->oper)) continue;
      if (instrument_functions.exit && !no_instrumentation) insert_before(stat, instrument_functions.exit);
      if (function_trace.exit && !no_function_trace) insert_before(stat, function_trace.exit);
    }
    routine_address = nullptr;
  }

  void calls_on_entry() {
    for (BBLOCK* block : entry_bblocks)
      if (STAT* stat = entry_stat(block)) insert_after(stat, profiling.enter);
  }

  // The routine's name and its frame, on entry and before every return.
  void named_calls() {
    VALUE* name = nullptr;
    for (BBLOCK* block : entry_bblocks) {
      STAT* stat = entry_stat(block);
      if (!stat) continue;
      name = LTCONST_Var_Address_Taken(DTYPE_P64, IL1_Pack_String_Literal(GLOB_routine_name));
      STAT_Insert_After(stat, at(stat, call(trace_hook.enter, name, il2_frame_pointer_temp)));
    }
    if (!name) return;
    for (STAT* stat : routine_stats())
      if (OPER_Is_Return(stat->oper))
        STAT_Insert_Before(stat, at(stat, call(trace_hook.exit, name, il2_frame_pointer_temp)));
  }

  // The routine's address and the return address of its caller, passed to the hook.
  std::vector<OPER*> call_sequence(const STAT* stat, RDECL* hook) {
    if (!routine_address) routine_address = LTCONST_Rdecl_Address(DTYPE_P64, stat->oper->routine());
    TEMP* routine = new_temp();
    TEMP* caller = new_temp();
    memory_address return_address(pointer_template(), il2_frame_pointer_temp, CONST_Int(DTYPE_SI64, RETURN_ADDRESS));
    return {OPER_New_Assign(routine, routine_address), OPER_New_Load({OP_LD, TC_P64}, caller, return_address),
            call(hook, routine, caller)};
  }

  void insert_after(STAT* stat, RDECL* hook) {
    STAT* place = stat;
    for (OPER* op : call_sequence(stat, hook)) place = STAT_Insert_After(place, at(stat, op));
  }

  void insert_before(STAT* stat, RDECL* hook) {
    for (OPER* op : call_sequence(stat, hook)) STAT_Insert_Before(stat, at(stat, op));
  }

  static STAT* at(const STAT* model, OPER* op) { return new_stat(OPER_Inherit(op, model->oper)); }

  static VAR* pointer_template() { return IL1_Generate_Internal_Variable_Template(DTYPE_P64); }

  TEMP* new_temp() { return TEMP_Create(DTYPE_P64, SYMTAB_Make_Unique_Name("prof", ++temp_count)); }

  static OPER* call(RDECL* hook, VALUE* first, VALUE* second) {
    const std::vector<call_argument> arguments = {{first, pointer_template()}, {second, pointer_template()}};
    OPER* op = OPER_New_Call(operation_word(OP_LCALL_XA).with_saves(HYBRID_SAVES),
                             LTCONST_Rdecl_Address(DTYPE_P64, hook), {}, arguments);
    op->stack_pointer() = il2_stack_pointer_temp;
    return op;
  }

  VALUE* routine_address = nullptr;
  int temp_count = 0;
  bool no_function_trace = false;
  bool no_instrumentation = false;
};

}  // namespace

bool instrumentation_is_wanted() {
  return instrument_functions.enter || function_trace.enter || profiling.enter || trace_hook.enter;
}

void declare_instrumentation_routines() {
  instrument_functions = function_trace = profiling = trace_hook = {};
  if (P2OPT_profile_instrument_cprobe_functions)
    function_trace = {declare_hook(P2OPT_profile_cprobe_enter), declare_hook(P2OPT_profile_cprobe_exit)};
  if (P2OPT_profile_instrument_functions)
    instrument_functions = {declare_hook(P2OPT_profile_func_enter), declare_hook(P2OPT_profile_func_exit)};
  if (GLOB_generate_prof_interface) profiling = {declare_hook("mcount")};
  if (GLOB_trace_function) trace_hook = {declare_hook("__trace_func_enter"), declare_hook("__trace_func_exit")};
}

void insert_function_instrumentation() { instrumenter().run(); }
