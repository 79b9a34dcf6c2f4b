// Makes the value nodes of one statement, and ties arguments and results to the registers of the calling convention.

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

namespace {

LOC next_location(register_sequence& registers, const VALUE* value) {
  const machine_register reg = registers.next(value);
  if (reg.number % reg.count) restriction_exit("A long double result follows an odd number of other results.");
  return LOC_Make_Register(reg.bank, reg.number, reg.count);
}

// The old destination of a merging operation, if anything of it has to be kept.
void add_merge_operand(const trace_dag& dag, VN* vn) {
  if (!VN_Is_Merging_Op(vn) || VN_Should_Use_Maxvl(vn)) return;
  VALUE* dest = VN_Oper(vn)->dest();
  VN* old =
      CG_Routine().TS_heuristic == TS_BASIC_BLOCK ? DAG_Value_Producer(dest) : DAG_Value_Producer_If_Live(dag, dest);
  if (old) VN_Add_Operand(vn, old);
}

void add_off_live_values(VN* branch) {
  if (!branch->trace_stat->off_live) return;
  for (TEMP* temp : temp_table.members(branch->trace_stat->off_live)) {
    const dag_record* record = DAG_Record_Of_Value(temp);
    if (record->saved_by_prologue) continue;
    VN_Add_Off_Live(branch, DAG_Value_Producer(temp));
    if (record->location) REG_Claim_Read_Home(record->location);
  }
}

void dag_CreateOperationVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* vn = dag_NewStatVn(dag, op->is(OP_ASSIGN) ? VN_COPY : VN_OPERATION, tstat);
  add_merge_operand(dag, vn);
  for (VALUE* result : op->defs()) {
    require(!vn->value, "An operation with several results cannot be scheduled.");
    vn->value = result;
  }
  if (OPER_Is_Branch(op)) add_off_live_values(vn);
  dag_FinishStatVn(dag, vn);

  if (OPER_Is_Branch(op)) dag.dag_last_branch = vn;
  if (VN_Is_Tls_Address(vn)) {
    VN_Set_Location(vn, LOC_tls_result, PLACED_dag_CreateOperationVn_tls);
    PHASE2_routine_has_calls = true;
  }
  dag.dag_float_op_count += op->has(OPER_PROP_TYPED) && (op->type() == TC_F32 || op->type() == TC_F64);
  dag.dag_memref_op_count += OPER_Is_Memref(op);
  dag.dag_mcomb_seen |= op->is(OP_MCOMB);
}

void dag_CreateCallVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  PHASE2_routine_has_calls = true;
  VN* call = dag_NewStatVn(dag, VN_CALL, tstat);
  register_sequence arguments, results;
  for (VALUE* value : VOM_Register_Arguments(op))
    dag_AddArgumentVn(dag, call, value, next_location(arguments, value), PLACED_dag_CreateCallVn_arg);
  dag_FinishStatVn(dag, call);
  for (VALUE* value : VOM_Call_Results(op))
    dag_AddResultVn(dag, call, value, next_location(results, value), PLACED_dag_CreateCallVn_rv);
}

// A parameter gets no node here: it enters the trace like any other value, in its register.
void dag_CreateEntryVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* entry = dag_NewStatVn(dag, VN_ENTRY, tstat);
  entry->value = op->stack_pointer();
  dag_FinishStatVn(dag, entry);
  dag.dag_entry_vn = entry;

  register_sequence registers;
  for (VALUE* value : VOM_Register_Arguments(op)) {
    dag_record* record = DAG_Record_Of_Value(value);
    LIST_Push(record->entry_locations, next_location(registers, value), P3MEM_Scheduler_Pool);
    LIST_Push(record->entry_ready_cycles, 0, P3MEM_Scheduler_Pool);
    if (P2OPT_init_stack && !TSCG_Trace().dag_estimating) CG_Routine().CG_parameter_values.push_back(value);
  }

  // The unwinder, and a long jump, come back with other contents in these.
  if (PHASE2_routine_has_landing_pads || PHASE2_no_optimization)
    for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); reg++) CG_Routine().CG_scalar_regs_used.set(reg);
}

void dag_CreateReturnVn(trace_dag& dag, trace_stat* tstat) {
  dag_FinishStatVn(dag, dag_NewStatVn(dag, VN_RETURN, tstat));
  register_sequence registers;
  for (VALUE* value : tstat->stat->oper->returned()) DAG_Count_Exit_Location(value);
  for (VALUE* value : tstat->stat->oper->returned()) dag_CreateExitUseVn(value, next_location(registers, value));
}

// An assembly statement without operands: it only destroys what any call may.
void dag_CreateAsmVn(trace_dag& dag, trace_stat* tstat) { dag_FinishStatVn(dag, dag_NewStatVn(dag, VN_ASM, tstat)); }

void dag_CreateAssertVn(trace_stat* tstat) {
  tstat->vn = DC_CreateVn(VN_PSEUDO_OP, 0);
  tstat->vn->trace_stat = tstat;
}

}  // namespace

VN* dag_NewStatVn(const trace_dag& dag, VN_TYPE type, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* vn = tstat->vn = DC_CreateVn(type, STAT_Used_Operand_Count(tstat->stat));
  vn->trace_stat = tstat;
  if (type != VN_COPY) vn->opcode = OC_Number(op->word());
  vn->preceding_call = dag.dag_last_call;
  if (!vn->is(VN_CALL, VN_ASM)) vn->preceding_branch = dag.dag_last_branch;
  for (const slot_operand& operand : VN_Slot_Operands(op)) DAG_Add_Value_Operand(vn, operand.value);
  return vn;
}

int STAT_Used_Operand_Count(const STAT* stat) { return VN_Slot_Operands(stat->oper).size(); }

void dag_FinishStatVn(trace_dag& dag, VN* vn) {
  dag_OrderNewVn(dag, vn);
  DAG_Track_Node(dag, vn);
  if (!VN_Is_Call_Like(vn)) return;
  dag.dag_last_call = vn;
  if (!dag.dag_first_call) dag.dag_first_call = vn;
}

VN* dag_AddArgumentVn(trace_dag& dag, VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where) {
  VN* argument = DC_CreateVn(call->is(VN_ASM) ? VN_ASM_ARG : VN_CALL_ARG, 1);
  argument->value = value;
  argument->preceding_call = dag.dag_last_call;
  if (location) VN_Set_Location(argument, location, where);
  DAG_Add_Value_Operand(argument, value);
  DAG_Node_Array_Append(dag, argument);
  VN_Add_Operand(call, argument);
  return argument;
}

VN* dag_AddResultVn(trace_dag& dag, VN* call, VALUE* value, LOC location, WHERE_TO_LOCATION_TYPE where) {
  VN* result = DC_CreateVn(call->is(VN_ASM) ? VN_ASM_RV : VN_CALL_RV, 1);
  result->value = value;
  result->preceding_call = call;
  VN_Set_Location(result, location, where);
  VN_Add_Operand(result, call);
  DAG_Track_Node(dag, result);
  return result;
}

void dag_CreateStatVns(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  if (OPER_Is_Call(op)) return dag_CreateCallVn(dag, tstat);
  if (OPER_Is_Entry(op)) return dag_CreateEntryVn(dag, tstat);
  if (OPER_Is_Return(op)) return dag_CreateReturnVn(dag, tstat);
  if (op->has(OPER_PROP_ASSERTION)) return dag_CreateAssertVn(tstat);
  if (op->is(OP_EASM)) return dag_CreateEasmVn(dag, tstat);
  if (op->is(OP_ASM)) return dag_CreateAsmVn(dag, tstat);
  if (!OPER_Is_Pseudo(op)) dag_CreateOperationVn(dag, tstat);
}
