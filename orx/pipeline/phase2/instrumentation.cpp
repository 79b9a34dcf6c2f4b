// Makes a routine call the run-time hooks of the profilers and tracers when it is entered and before it returns.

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

namespace {

enum class hook_arguments { routine_and_caller, name_and_frame };

struct facility {
  RDECL* enter;
  RDECL* exit;             // may be null
  bool RDECL::*exemption;  // the mark of a routine that is left alone; may be null
  hook_arguments arguments;
};

// Those that are on, innermost first: the first is called last on entry and first on exit.
std::vector<facility> facilities;

RDECL* declare_hook(const char* name) {
  RDECL* hook = RDECL_Create(name);
  hook->ex = hook->nma = hook->nse = hook->ar = true;
  hook->user_defined_name = name;
  return hook;
}

class instrumenter {
 public:
  void apply(const facility& hooks) {
    bool entered = false, exempt = false;
    for (BBLOCK* block : entry_bblocks) {
      STAT* stat = entry_stat(block);
      if (!stat) continue;
      entry = stat->oper;
      exempt |= hooks.exemption && entry->routine()->*hooks.exemption;
      if (exempt) continue;
      entered = true;
      STAT* place = stat;
      for (OPER* op : call_sequence(hooks, hooks.enter)) place = STAT_Insert_After(place, at(stat, op));
    }
    if (!entered || exempt || !hooks.exit) return;
    for (STAT* stat : routine_stats())
      if (OPER_Is_Return(stat->oper))
        for (OPER* op : call_sequence(hooks, hooks.exit)) STAT_Insert_Before(stat, at(stat, op));
  }

 private:
  static STAT* entry_stat(BBLOCK* block) {
    for (STAT* stat : block->stats())
      if (OPER_Is_Entry(stat->oper)) return stat;
    return nullptr;
  }

  static STAT* at(const STAT* model, OPER* op) { return new_stat(OPER_Inherit(op, model->oper)); }

  static VAR* pointer_template() { return IL1_Generate_Internal_Variable_Template(DTYPE_P64); }

  TEMP* new_temp() { return TEMP_Create(DTYPE_P64, SYMTAB_Make_Unique_Name("prof", ++temp_count)); }

  OPER* call(RDECL* hook, VALUE* first, VALUE* second) const {
    const std::vector<call_argument> arguments = {{first, pointer_template()}, {second, pointer_template()}};
    OPER* op = OPER_New_Call(operation_word(OP_LCALL_XA).with_saves(HYBRID_SAVES),
                             LTCONST_Rdecl_Address(DTYPE_P64, hook), {}, arguments);
    op->stack_pointer() = il2_stack_pointer_temp;
    return op;
  }

  std::vector<OPER*> call_sequence(const facility& hooks, RDECL* hook) {
    if (hooks.arguments == hook_arguments::name_and_frame) {
      if (!name) name = LTCONST_Var_Address_Taken(DTYPE_P64, IL1_Pack_String_Literal(GLOB_routine_name));
      return {call(hook, name, il2_frame_pointer_temp)};
    }
    TEMP* routine = new_temp();
    TEMP* caller = new_temp();
    memory_address return_address(pointer_template(), il2_frame_pointer_temp, CONST_Int(DTYPE_SI64, RETURN_ADDRESS));
    return {OPER_New_Assign(routine, LTCONST_Rdecl_Address(DTYPE_P64, entry->routine())),
            OPER_New_Load({OP_LD, TC_P64}, caller, return_address), call(hook, routine, caller)};
  }

  const OPER* entry = nullptr;
  VALUE* name = nullptr;
  int temp_count = 0;
};

}  // namespace

bool instrumentation_is_wanted() { return !facilities.empty(); }

void declare_instrumentation_routines() {
  facilities.clear();
  if (P2OPT_profile_instrument_functions)
    facilities.push_back({declare_hook(P2OPT_profile_func_enter), declare_hook(P2OPT_profile_func_exit),
                          &RDECL::no_instrument, hook_arguments::routine_and_caller});
  if (P2OPT_profile_instrument_cprobe_functions)
    facilities.push_back({declare_hook(P2OPT_profile_cprobe_enter), declare_hook(P2OPT_profile_cprobe_exit),
                          &RDECL::no_cprobe, hook_arguments::routine_and_caller});
  if (GLOB_generate_prof_interface)
    facilities.push_back({declare_hook("mcount"), nullptr, nullptr, hook_arguments::routine_and_caller});
  if (GLOB_trace_function)
    facilities.push_back({declare_hook("__trace_func_enter"), declare_hook("__trace_func_exit"), nullptr,
                          hook_arguments::name_and_frame});
}

void insert_function_instrumentation() {
  instrumenter routine;
  for (const facility& hooks : facilities) routine.apply(hooks);
}
