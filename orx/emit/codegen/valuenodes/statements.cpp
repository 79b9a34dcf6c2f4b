// Makes the value nodes of one statement, and ties arguments and results to the registers of the calling convention.

#include <algorithm>
#include <cstdio>

#include "codegen/scheduler/registers.h"
#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/calls.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/dag_record.h"
#include "codegen/valuenodes/edit.h"
#include "codegen/valuenodes/loc_set.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"

namespace {

// What a value of this type takes of the convention's registers.
enum register_need { NEEDS_NONE, NEEDS_ONE, NEEDS_PAIR };

register_need register_need_of(operand_type_code type) {
  if (type == TC_F128) return NEEDS_PAIR;
  return TC_Is_Integer(type) || type == TC_F32 || type == TC_F64 ? NEEDS_ONE : NEEDS_NONE;
}

// The aligned pair that holds `reg`, which must not reach below `free_from`, the first register that no value before
// has taken.
LOC aligned_pair_at(LOC reg, int free_from) {
  const LOC pair = LOC_Register_Pair(reg);
  if (LOC_Hardware_Register_Number(pair) < free_from)
    restriction_exit("A long double result follows an odd number of other results.");
  return pair;
}

// A call's or an entry's registers, from copies of the parameter queues. A vector value takes the next vector
// register, a scalar the next scalar one or, wide, the pair that holds it. A kind without a register stops the
// compilation: sharing the register of the argument before would pass a wrong value.
class parameter_registers {
 public:
  LOC take(const VALUE* value, operand_type_code kind) {
    if (VALUE_Is_Vector_Temp(value)) return take_from(vectors_);
    const register_need need = register_need_of(kind);
    if (need == NEEDS_NONE) {
      printf("operand_j%d\n", int(kind));
      require(false, "An argument of this kind is not passed in a register.");
    }
    if (need == NEEDS_ONE) return take_from(scalars_);
    const int free_from = scalars_taken_;
    const LOC pair = aligned_pair_at(take_from(scalars_), free_from);
    take_from(scalars_);
    return pair;
  }

 private:
  LOC take_from(register_queue& queue) {
    if (queue.empty()) restriction_exit("Too many values are passed in registers.");
    scalars_taken_ += &queue == &scalars_;
    return queue.take();
  }

  register_queue scalars_ = DAG_Param_Queue(), vectors_ = DAG_Vparam_Queue();
  int scalars_taken_ = 0;
};

constexpr const char* MASK_RESULT_REFUSAL = "Not supported yet: a mask as a routine's or a call's result.";

// Results, from positions in the result arrays. A wide one skips a register first where no scalar result came before
// it, and so starts at the even register.
class result_registers {
 public:
  explicit result_registers(Span<const LOC> scalars) : scalars_(scalars) {}

  LOC take(const VALUE* value, register_need need) {
    // The convention has no register for a mask: by its 64-bit type it would take a scalar one, which holds a
    // quarter of its lanes and which no mask can reach, so the scheduler would copy it between memory and the mask
    // registers without end.
    if (VALUE_Is_Mask_Temp(value)) restriction_exit(MASK_RESULT_REFUSAL);
    if (VALUE_Is_Vector_Temp(value)) return at(DAG_Vector_Result_Regs(), vector_position_++);
    require(need != NEEDS_NONE, "A result of this type is not returned in a register.");
    if (need == NEEDS_ONE) return note_taken(at(scalars_, scalar_position_++));
    if (scalar_position_ == 0) scalar_position_++;
    const LOC pair = aligned_pair_at(at(scalars_, scalar_position_), free_from_);
    scalar_position_ += 2;
    return note_taken(pair);
  }

 private:
  static LOC at(Span<const LOC> registers, size_t position) {
    if (position >= registers.size()) restriction_exit("Too many values are returned in registers.");
    return registers[position];
  }

  LOC note_taken(LOC location) {
    free_from_ = std::max(free_from_, LOC_Hardware_Register_Number(location) + location.count());
    return location;
  }

  Span<const LOC> scalars_;
  size_t scalar_position_ = 0, vector_position_ = 0;
  int free_from_ = 0;
};

// A returned value by its width: besides the integers, pointers and floating values of the convention, the 128-bit
// integers and the complex values come back in registers too, in a pair where they are wide.
register_need register_need_of(const VALUE* value) { return DTYPE_Width(value->dtype) > 64 ? NEEDS_PAIR : NEEDS_ONE; }

// The old destination of a merging operation that reads it, if anything of it has to be kept.
void add_merge_operand(VN* vn) {
  if (!VN_Has_Property(vn, OPER_PROP_UPDATES_DEST) || !VN_Is_Merging_Op(vn) || VN_Should_Use_Maxvl(vn)) return;
  VALUE* dest = VN_Oper(vn)->dest();
  VN* old = CG_Routine().TS_heuristic == TS_BASIC_BLOCK ? DAG_Value_Producer(dest) : DAG_Value_Producer_If_Live(dest);
  if (old) VN_Add_Operand(vn, old);
}

void add_off_live_values(VN* branch) {
  if (!branch->trace_stat->off_live) return;
  for (TEMP* temp : temp_table.members(branch->trace_stat->off_live)) {
    const dag_record* record = DAG_Record_Of_Value(temp);
    if (record->saved_by_prologue) continue;
    VN_Add_Off_Live(branch, DAG_Value_Producer(temp));
    if (const LOC home = DAG_Record_Get_Location(record)) REG_Claim_Read_Home(home);
  }
}

void dag_CreateOperationVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* vn = dag_NewStatVn(dag, op->is(OP_ASSIGN) ? VN_COPY : VN_OPERATION, tstat);
  add_merge_operand(vn);
  dag_OrderStatVn(dag, vn);
  if (OPER_Is_Branch(op)) {
    add_off_live_values(vn);
    dag.dag_last_branch = vn;
  }
  for (VALUE* result : op->defs()) {
    require(!vn->value, "An operation with several results cannot be scheduled.");
    vn->value = result;
  }
  dag_TrackStatVn(dag, vn);

  if (VN_Is_Tls_Address(vn)) {
    VN_Set_Location(vn, LOC_tls_result, PLACED_dag_CreateOperationVn_tls);
    PHASE2_routine_has_calls = true;
  }
  dag.dag_float_op_count += op->has(OPER_PROP_TYPED) && (op->type() == TC_F32 || op->type() == TC_F64);
  dag.dag_memref_op_count += OPER_Is_Memref(op);
  if (op->is(OP_VGT, OP_VSC)) DAG_Gather_Scatter_Append(vn);
  if (op->is(OP_VST)) DAG_Vector_Store_Append(vn);
  dag.dag_mcomb_seen |= op->is(OP_MCOMB);
}

void dag_CreateCallVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  PHASE2_routine_has_calls = true;
  VN* call = dag_NewStatVn(dag, VN_CALL, tstat);
  parameter_registers arguments;
  const Span<VALUE* const> passed = VOM_Register_Arguments(op);
  for (size_t i = 0; i < passed.size(); i++)
    dag_AddArgumentVn(dag, call, passed[i], arguments.take(passed[i], op->argument_types()[i]),
                      PLACED_dag_CreateCallVn_arg);
  dag_FinishStatVn(dag, call);
  result_registers results(DAG_Result_Regs());
  const Span<VALUE* const> returned = VOM_Call_Results(op);
  for (size_t i = 0; i < returned.size(); i++)
    dag_AddResultVn(dag, call, returned[i], results.take(returned[i], register_need_of(op->result_types()[i])),
                    PLACED_dag_CreateCallVn_rv);
}

// The frame-size value that the routine's entry and returns read, remembered by whichever of them came last.
VALUE* dag_routine_linkage = nullptr;

// The linkage value of an entry or a return: its frame size, where its group has one.
VALUE* remember_linkage(const OPER* op) { return dag_routine_linkage = op->value_in(SLOT_frame_size); }

// A parameter gets no node here: it enters the trace like any other value, in its register.
void dag_CreateEntryVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* entry = dag_NewBareStatVn(dag, VN_ENTRY, tstat, 1);
  if (VALUE* linkage = remember_linkage(op)) DAG_Add_Value_Operand(entry, linkage);
  dag_OrderStatVn(dag, entry);
  entry->value = op->stack_pointer();
  dag_TrackStatVn(dag, entry);
  dag.dag_entry_vn = entry;

  parameter_registers registers;
  const Span<VALUE* const> parameters = VOM_Register_Arguments(op);
  for (size_t i = 0; i < parameters.size(); i++) {
    VALUE* value = parameters[i];
    dag_record* record = DAG_Record_Of_Value(value);
    LIST_Push(record->entry_locations, registers.take(value, op->argument_types()[i]), P3MEM_Scheduler_Pool);
    LIST_Push(record->entry_ready_cycles, 0, P3MEM_Scheduler_Pool);
    if (P2OPT_init_stack && !TSCG_Trace().dag_estimating) CG_Routine().CG_parameter_values.push_back(value);
  }

  // The unwinder, and a long jump, come back with other contents in these.
  if (PHASE2_routine_has_landing_pads || PHASE2_routine_no_optimize)
    for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); reg++) CG_Routine().callee_saved_used.set(reg);
}

// The node reads the stack pointer and the linkage value; the returned values leave through exit uses instead.
void dag_CreateReturnVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  VN* ret = dag_NewBareStatVn(dag, VN_RETURN, tstat, STAT_Slot_Operand_Count(op) - int(op->returned().size()));
  VALUE* linkage = remember_linkage(op);
  for (VALUE* value : {op->value_in(SLOT_stack_pointer), linkage})
    if (value) DAG_Add_Value_Operand(ret, value);
  dag_FinishStatVn(dag, ret);
  result_registers registers(DAG_Volatile_Regs());
  for (VALUE* value : op->returned()) DAG_Count_Exit_Location(value);
  for (VALUE* value : op->returned()) dag_CreateExitUseVn(value, registers.take(value, register_need_of(value)));
}

// An assembly statement without operands: it only destroys what any call may.
void dag_CreateAsmVn(trace_dag& dag, trace_stat* tstat) {
  constexpr int ASM_NODE_CAPACITY = 1;
  dag_FinishStatVn(dag, dag_NewBareStatVn(dag, VN_ASM, tstat, ASM_NODE_CAPACITY));
}

void dag_CreateAssertVn(trace_stat* tstat) {
  tstat->cg_ptr = DC_CreateVn(VN_PSEUDO_OP, 0);
  tstat->cg_ptr->trace_stat = tstat;
}

}  // namespace

VN* dag_NewBareStatVn(const trace_dag& dag, VN_TYPE type, trace_stat* tstat, int capacity) {
  VN* vn = tstat->cg_ptr = DC_CreateVn(type, capacity);
  vn->trace_stat = tstat;
  if (type != VN_COPY) vn->opcode = OC_Number(tstat->stat->oper->word());
  vn->preceding_call = dag.dag_last_call;
  if (!vn->is(VN_CALL, VN_ASM)) vn->preceding_branch = dag.dag_last_branch;
  return vn;
}

VN* dag_NewStatVn(const trace_dag& dag, VN_TYPE type, trace_stat* tstat) {
  VN* vn = dag_NewBareStatVn(dag, type, tstat, STAT_Used_Operand_Count(tstat->stat));
  for (const slot_operand& operand : VN_Slot_Operands(tstat->stat->oper)) DAG_Add_Value_Operand(vn, operand.value);
  return vn;
}

int STAT_Slot_Operand_Count(const OPER* op) {
  int count = 0;
  for (slot_id slot : op->properties().used)
    count += slot_places[slot].is_array() ? int(op->array<VALUE*>(slot).size()) : op->value_in(slot) != nullptr;
  return count;
}

void DAG_Routine_Reset_Linkage() { dag_routine_linkage = nullptr; }

int STAT_Used_Operand_Count(const STAT* stat) { return VN_Slot_Operands(stat->oper).size(); }

void dag_OrderStatVn(trace_dag& dag, VN* vn) {
  // The loop's directive lets these gathers and scatters run in any order: their operands order them.
  if (!VN_Is_Rd_Vector_Memory_Op(vn)) dag_OrderNewVn(dag, vn);
}

void dag_FinishStatVn(trace_dag& dag, VN* vn) {
  dag_OrderStatVn(dag, vn);
  dag_TrackStatVn(dag, vn);
}

void dag_TrackStatVn(trace_dag& dag, VN* vn) {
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
  DAG_Node_Array_Append(argument);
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
