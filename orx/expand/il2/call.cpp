/*
 * Takes entries, calls and returns to IL-2 by changing the group in the operation word of the
 * existing statement, and builds calls of runtime routines directly in their final form. Calls of
 * both kinds receive the shared il2_stack_pointer_temp, which must be set before they are made.
 */
#include "il2/call.h"

#include <vector>

#include "il/flow_graph.h"
#include "il1/symbol.h"
#include "il2/state.h"
#include "intrin/intrin.h"
#include "util/fatal.h"

namespace {

OPER* regroup(STAT* stat, operation_group group) { return STAT_Change_Word(stat, stat->oper->with_group(group)); }

}  // namespace

void IL2_New_Tentry_Xa(STAT* stat) {
  regroup(stat, OP_TENTRY_XA);
  // Noted before the unlinking, because the entry goes back into the same block, at its front.
  BBLOCK* block = stat->bblock;
  STAT_Unlink(stat);
  BBLOCK_Prepend_Stat(block, stat);
}

void IL2_New_Lentry_Xa(STAT* stat) { regroup(stat, OP_LENTRY_XA); }

void IL2_New_Tcall(STAT* stat) {
  const OPER* old = stat->oper;
  require(old->is(OP_CALL, OP_PCALL, OP_CALL_V), "Expected CALL or PCALL stat");
  // Direct and indirect calls are alike from here on: a routine's address becomes a constant in
  // the place where a PCALL has its pointer. Only a target held in a temp can be marked as a
  // function pointer.
  VALUE* target = old->is(OP_PCALL) ? old->callee() : LTCONST_Rdecl_Address(DTYPE_P64, old->routine());
  if (TEMP* pointer = VALUE_As_Temp(target)) pointer->func_ptr = true;

  OPER* call = regroup(stat, old->is(OP_CALL_V) ? OP_TCALL_V : OP_TCALL);
  call->callee() = target;
  call->stack_pointer() = il2_stack_pointer_temp;
}

void IL2_New_Lcall_Xa(STAT* stat) {
  // Any group other than TCALL_V becomes the scalar form.
  regroup(stat, stat->oper->is(OP_TCALL_V) ? OP_LCALL_XA_V : OP_LCALL_XA)->stack_pointer() = il2_stack_pointer_temp;
}

void IL2_New_Tret(STAT* stat) { regroup(stat, OP_TRET); }

void IL2_New_Lret(STAT* stat) { regroup(stat, OP_LRET); }

builtin_kind IL2_Called_Builtin(const STAT* stat) { return INTRIN_Kind(STAT_Callee(stat)); }

// The symbols in use have been noted by the time that most of these calls are made.
VALUE* IL2_Runtime_Address(builtin_kind routine) {
  LTCONST* address = LTCONST_Rdecl_Address(DTYPE_P64, INTRIN_Routine(routine));
  LTCONST_Mark_Seen(address, /*raddr=*/false);
  return address;
}

// Makes only the operation; the caller puts it into a statement. Each argument is described by a
// template variable of its own type, a null result gives an empty result list, and a nonzero
// length selects the vector form.
OPER* IL2_New_Call(VALUE* callee, VALUE* result, Span<VALUE* const> arguments, vector_lanes lanes) {
  std::vector<call_argument> passed;
  for (VALUE* argument : arguments) passed.emplace_back(argument, Internal_Variable_Template(argument->dtype));
  const operation_word word = operation_word(lanes.length ? OP_LCALL_XA_V : OP_LCALL_XA).with_saves(HYBRID_SAVES);
  OPER* call = OPER_New_Call(word.with_args(ARGS_REGS), callee, {&result, result ? 1u : 0u}, passed, lanes);
  call->stack_pointer() = il2_stack_pointer_temp;
  return call;
}
