// Makes the nodes of an extended asm statement. To the scheduler it is a call whose arguments and results lie in
// registers that are chosen here: a different one for each operand, unless two are tied, and none that it clobbers.

#include <algorithm>

#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/loc_set.h"
#include "util/fatal.h"
#include "vom/vom_asm.h"

namespace {

LOC fixed_register(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  if (!temp || temp->reg_bank != REG_BANK_SCALAR) return LOC_NULL;
  return LOC_Make_Register(REG_BANK_SCALAR, temp->reg_number, VOM_Register_Shape(value).count);
}

// A register variable's operand lies in its register.
LOC named_register(asm_operand_flags operand) {
  const machine_register reg = ASM_Named_Register(operand);
  return reg.bank == REG_BANK_NONE ? LOC_NULL : LOC_Make_Register(reg.bank, reg.number, 1);
}

// The registers of one statement's operands, taken from the front of a copy of the inline-assembly queue. A register
// that a clobber of any bank names is passed over, and so is one that the routine keeps for itself, that a register
// variable of the statement is in, or that an operand took with its pair: none of them can hold an operand.
class operand_registers {
 public:
  explicit operand_registers(const OPER* op)
      : queue_copy_(DAG_Asm_Queue().begin(), DAG_Asm_Queue().end()),
        queue_(queue_copy_),
        free_(DAG_Routine_Registers().dag_general_regs) {
    for (asm_operand_flags clobber : op->asm_clobbers())
      if (clobber.kind != asm_operand_flags::no_register) LOC_SET_Remove_Location(free_, LOC_Scalar(clobber.reg));
    for (const VALUE* value : op->values()) LOC_SET_Remove_Location(free_, fixed_register(value));
    for (auto flags : {op->asm_output_flags(), op->asm_inout_flags(), op->asm_input_flags()})
      for (asm_operand_flags operand : flags) LOC_SET_Remove_Location(free_, named_register(operand));
  }

  // Whether the location came from the queue.
  LOC take(const VALUE* value, asm_operand_flags flags, bool* queued = nullptr) {
    if (const LOC named = named_register(flags)) return named;
    if (const LOC fixed = fixed_register(value)) return fixed;
    return take_free(value, queued);
  }

  // The queue holds scalar registers only: a vector or mask operand takes the first free group of its own bank.
  LOC take_free(const VALUE* value, bool* queued = nullptr) {
    const machine_register shape = VOM_Register_Shape(value);
    if (shape.bank != REG_BANK_SCALAR) return take_group(ME_Bank(shape.bank), shape.count);
    while (!queue_.empty()) {
      const LOC reg = queue_.take();
      const LOC location = shape.count == 2 ? LOC_Register_Pair(reg) : reg;
      if (!REG_Location_Free_In_Set(free_, location)) continue;
      LOC_SET_Remove_Location(free_, location);
      if (queued) *queued = true;
      return location;
    }
    restriction_exit("An asm statement needs more registers than there are.");
  }

 private:
  LOC take_group(const ME* bank, int count) {
    const LOC group = LOC_SET_Find_Group(free_, bank, count);
    if (!group) restriction_exit("An asm statement needs more registers than there are.");
    LOC_SET_Remove_Location(free_, group);
    return group;
  }

  // A copy, since outputs turn the queue while the statement still takes from it.
  std::vector<LOC> queue_copy_;
  register_queue queue_;
  LOC_SET free_;
};

struct placed_output {
  asm_operand_flags flags;
  VALUE* value;
  LOC location;
};

LOC tied_location(const std::vector<placed_output>& outputs, const VALUE* input, asm_operand_flags flags) {
  for (const placed_output& output : outputs)
    if (output.flags.number + 1u == flags.matching && ASM_Is_Written(output.flags) &&
        output.location.count() == VOM_Register_Shape(input).count)
      return output.location;
  restriction_exit("Input and output operand constraints are inconsistent.");
}

// The prologue must save it if it is preserved, and no value that merely passes through the trace may be bound to it.
void note_overwritten(LOC location) {
  if (!LOC_Is_Callee_Saved_Scalar(location) || TSCG_Trace().dag_estimating) return;
  CG_Routine().callee_saved_used |= LOC_Register_Bits(location);
  DAG_Trace_Remove_Location(location);
}

void note_clobbers(VN* vn) {
  for (asm_operand_flags clobber : VN_Oper(vn)->asm_clobbers()) {
    const machine_register reg = ASM_Clobbered_Register(clobber);
    if (reg.bank == REG_BANK_NONE) continue;
    const LOC location = LOC_Make_Register(reg.bank, reg.number);
    VN_Asm_Regs(vn, reg.bank) |= LOC_Register_Bits(location);
    note_overwritten(location);
  }
}

// What the statement reads, in registers taken in this order: the inputs, the input-outputs, and the addresses of
// the outputs in memory. A tied input takes its register like any other and is moved to its output's once that is
// known. A value that is read twice in one register (the same register variable twice) is read there once, and the
// second time from a register of its own: no two arguments can wait for one register.
struct asm_arguments {
  std::vector<VN*> inputs, inouts;
};

asm_arguments dag_SetVnOperands(trace_dag& dag, VN* vn, operand_registers& registers) {
  const OPER* op = VN_Oper(vn);
  asm_arguments arguments;
  std::vector<LOC> read_from;
  for (int i = 0; i < op->asm_inouts().size(); i++)
    for (const LOC named : {named_register(op->asm_inout_flags()[i]), fixed_register(op->asm_inouts()[i])})
      if (named) read_from.push_back(named);
  for (int i = 0; i < op->asm_inputs().size(); i++) {
    VALUE* value = op->asm_inputs()[i];
    const asm_operand_flags flags = op->asm_input_flags()[i];
    LOC location = ASM_Is_Immediate(value, flags) ? LOC_NULL : registers.take(value, flags);
    if (!flags.matching) {
      if (location && std::find(read_from.begin(), read_from.end(), location) != read_from.end())
        location = registers.take_free(value);
      read_from.push_back(location);
      note_overwritten(location);
    }
    arguments.inputs.push_back(dag_AddArgumentVn(dag, vn, value, location, PLACED_dag_SetVnOperands_EASM));
  }
  for (int i = 0; i < op->asm_inouts().size(); i++) {
    VALUE* value = op->asm_inouts()[i];
    const LOC location = registers.take(value, op->asm_inout_flags()[i]);
    note_overwritten(location);
    arguments.inouts.push_back(dag_AddArgumentVn(dag, vn, value, location, PLACED_dag_SetVnOperands_EASM_1));
  }
  for (int i = 0; i < op->asm_outputs().size(); i++)
    if (!ASM_Is_Written(op->asm_output_flags()[i]))
      dag_AddArgumentVn(dag, vn, op->asm_outputs()[i], registers.take(op->asm_outputs()[i], op->asm_output_flags()[i]),
                        PLACED_dag_SetVnOperands_EASM);
  return arguments;
}

// What the statement writes: each output in the next register, then each input-output where it was read. An output
// that took a register of the queue turns the queue itself. The results are listed as the statement's readers while
// it is built.
std::vector<placed_output> dag_SetVnReadings(trace_dag& dag, VN* vn, const asm_arguments& arguments,
                                             operand_registers& registers) {
  const OPER* op = VN_Oper(vn);
  VN_Grow_Reading(vn, int(op->asm_outputs().size() + op->asm_inouts().size()));
  std::vector<placed_output> written;
  for (int i = 0; i < op->asm_outputs().size(); i++) {
    const asm_operand_flags flags = op->asm_output_flags()[i];
    VALUE* value = op->asm_outputs()[i];
    if (!ASM_Is_Written(flags)) {
      written.push_back({flags, value, LOC_NULL});
      continue;
    }
    bool queued = false;
    const LOC location = registers.take(value, flags, &queued);
    if (queued) DAG_Turn_Asm_Queue();
    vn->reading.append(dag_AddResultVn(dag, vn, value, location, PLACED_dag_SetVnReadings_EASM));
    note_overwritten(location);
    written.push_back({flags, value, location});
  }
  for (int i = 0; i < op->asm_inouts().size(); i++) {
    const LOC location = arguments.inouts[i]->location;
    vn->reading.append(dag_AddResultVn(dag, vn, op->asm_inouts()[i], location, PLACED_dag_SetVnReadings_EASM_1));
    written.push_back({op->asm_inout_flags()[i], op->asm_inouts()[i], location});
  }
  return written;
}

// A tied input shares the place of its output.
void tie_inputs(const VN* vn, const asm_arguments& arguments, const std::vector<placed_output>& written) {
  const OPER* op = VN_Oper(vn);
  for (int i = 0; i < op->asm_inputs().size(); i++)
    if (const asm_operand_flags flags = op->asm_input_flags()[i]; flags.matching)
      VN_Set_Location(arguments.inputs[i], tied_location(written, op->asm_inputs()[i], flags),
                      PLACED_dag_CreateEasmVn);
}

// The results keep the statement as their operand, and the linking of the trace's lists lists each of them once
// among its readers, from the room that is left counted for them: the list built with them must not stay, or every
// result would be listed twice.
void empty_reading_list(VN* vn) {
  const int readers = vn->reading.size();
  vn->reading.items = nullptr;
  vn->reading.count = 0;
  vn->reading.capacity = readers;
}

}  // namespace

void dag_CreateEasmVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  ASM_Check_Named_Registers(op);
  operand_registers registers(op);
  // Room for the clobbers and the operands read; an output in memory, whose address is read, grows the array.
  const int capacity = int(op->asm_clobbers().size() + op->asm_inputs().size() + op->asm_inouts().size());
  VN* vn = dag_NewBareStatVn(dag, VN_ASM, tstat, capacity);
  note_clobbers(vn);
  const asm_arguments arguments = dag_SetVnOperands(dag, vn, registers);
  dag_FinishStatVn(dag, vn);
  tie_inputs(vn, arguments, dag_SetVnReadings(dag, vn, arguments, registers));
  empty_reading_list(vn);
}
