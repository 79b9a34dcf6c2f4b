// Makes the nodes of an extended asm statement. To the scheduler it is a call whose arguments and results lie in
// registers that are chosen here: a different one for each operand, unless two are tied, and none that it clobbers.

#include <algorithm>
#include <iterator>
#include <numeric>

#include "codegen/valuenodes/builder.h"
#include "codegen/valuenodes/loc_set.h"
#include "util/fatal.h"
#include "vom/vom_asm.h"

namespace {

// The scalar registers in the order in which operands take them. It turns, so that successive statements do not wait
// for one another's registers.
std::vector<int> dag_asm_queue = [] {
  std::vector<int> registers(VOM_Bank_Size(REG_BANK_SCALAR) - REG_FIRST_PRESERVED);
  std::iota(registers.rbegin(), registers.rend(), int(REG_FIRST_PRESERVED));
  return registers;
}();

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

class operand_registers {
 public:
  explicit operand_registers(const OPER* op) : free_(DAG_Routine_Registers().dag_general_regs) {
    for (asm_operand_flags clobber : op->asm_clobbers())
      if (clobber.kind != asm_operand_flags::no_register) LOC_SET_Remove_Location(free_, LOC_Scalar(clobber.reg));
    for (const VALUE* value : op->values()) LOC_SET_Remove_Location(free_, fixed_register(value));
    for (auto flags : {op->asm_output_flags(), op->asm_inout_flags(), op->asm_input_flags()})
      for (asm_operand_flags operand : flags) LOC_SET_Remove_Location(free_, named_register(operand));
  }

  // A preserved register costs a save and a restore, so those come last.
  LOC take(const VALUE* value, asm_operand_flags flags) {
    if (const LOC named = named_register(flags)) return named;
    if (const LOC fixed = fixed_register(value)) return fixed;
    return take_free(value);
  }

  LOC take_free(const VALUE* value) {
    const machine_register shape = VOM_Register_Shape(value);
    if (shape.bank != REG_BANK_SCALAR) return LOC_SET_Find_Group(free_, ME_Bank(shape.bank), shape.count);
    for (bool preserved : {false, true}) {
      for (int reg : dag_asm_queue) {
        const LOC location = shape.count == 2 ? LOC_Register_Pair(LOC_Scalar(reg)) : LOC_Scalar(reg);
        if (LOC_Is_Callee_Saved_Scalar(location) != preserved || !REG_Location_Free_In_Set(free_, location)) continue;
        LOC_SET_Remove_Location(free_, location);
        return location;
      }
    }
    restriction_exit("An asm statement needs more registers than there are.");
  }

 private:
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

// `written` lists the outputs, then the input-outputs.
// A value that is read twice in one register (the same register variable twice) is read there once, and the second
// time from a register of its own: no two arguments can wait for one register.
void dag_SetVnOperands(trace_dag& dag, VN* vn, const std::vector<placed_output>& written,
                       operand_registers& registers) {
  const OPER* op = VN_Oper(vn);
  const int outputs = op->asm_outputs().size();
  std::vector<LOC> read_from;
  for (int i = outputs; i < int(written.size()); i++) read_from.push_back(written[i].location);
  for (int i = 0; i < op->asm_inputs().size(); i++) {
    VALUE* value = op->asm_inputs()[i];
    const asm_operand_flags flags = op->asm_input_flags()[i];
    if (flags.matching) {
      dag_AddArgumentVn(dag, vn, value, tied_location(written, value, flags), PLACED_dag_CreateEasmVn);
    } else {
      LOC location = ASM_Is_Immediate(value, flags) ? LOC_NULL : registers.take(value, flags);
      if (location && std::find(read_from.begin(), read_from.end(), location) != read_from.end())
        location = registers.take_free(value);
      read_from.push_back(location);
      dag_AddArgumentVn(dag, vn, value, location, PLACED_dag_SetVnOperands_EASM);
      note_overwritten(location);
    }
  }
  for (int i = outputs; i < int(written.size()); i++)
    dag_AddArgumentVn(dag, vn, written[i].value, written[i].location, PLACED_dag_SetVnOperands_EASM_1);
  for (int i = 0; i < outputs; i++)
    if (!ASM_Is_Written(written[i].flags))
      dag_AddArgumentVn(dag, vn, written[i].value, written[i].location, PLACED_dag_SetVnOperands_EASM);
}

void dag_SetVnReadings(trace_dag& dag, VN* vn, const std::vector<placed_output>& written) {
  int outputs = VN_Oper(vn)->asm_outputs().size();
  for (const auto& [flags, value, location] : written) {
    const bool is_output = outputs-- > 0;
    dag_AddResultVn(dag, vn, value, location,
                    is_output ? PLACED_dag_SetVnReadings_EASM : PLACED_dag_SetVnReadings_EASM_1);
    note_overwritten(location);
    if (is_output) DAG_Postpone_Asm_Register(location);
  }
}

}  // namespace

void DAG_Postpone_Asm_Register(LOC reg) {
  if (!LOC_Is_Scalar_Bank(reg)) return;
  // The same registers are postponed trace after trace, so each is sought from the back, where the last ones went.
  const auto at = std::find(dag_asm_queue.rbegin(), dag_asm_queue.rend(), LOC_Hardware_Register_Number(reg));
  if (at != dag_asm_queue.rend()) std::rotate(std::prev(at.base()), at.base(), dag_asm_queue.end());
}

void dag_CreateEasmVn(trace_dag& dag, trace_stat* tstat) {
  const OPER* op = tstat->stat->oper;
  ASM_Check_Named_Registers(op);
  VN* vn = dag_NewStatVn(dag, VN_ASM, tstat);
  note_clobbers(vn);

  operand_registers registers(op);
  std::vector<placed_output> written;
  for (int i = 0; i < op->asm_outputs().size(); i++)
    written.push_back({op->asm_output_flags()[i], op->asm_outputs()[i],
                       registers.take(op->asm_outputs()[i], op->asm_output_flags()[i])});
  for (int i = 0; i < op->asm_inouts().size(); i++)
    written.push_back(
        {op->asm_inout_flags()[i], op->asm_inouts()[i], registers.take(op->asm_inouts()[i], op->asm_inout_flags()[i])});

  dag_SetVnOperands(dag, vn, written, registers);
  dag_FinishStatVn(dag, vn);
  dag_SetVnReadings(dag, vn, written);
}
