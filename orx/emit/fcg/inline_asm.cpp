// Places the operands of an extended asm statement.
//
// Every output is written to a register of its own and only then becomes its temp's value. So it overlaps no input,
// whether or not the statement writes it early, and an input that is tied to it is copied in and survives.

#include <algorithm>

#include "const/const.h"
#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "vom/linkage.h"
#include "vom/moves.h"
#include "vom/vom_asm.h"

namespace {

using placed_operands = std::vector<asm_placed_operand>;

// A value that lives through the statement in a register that the text destroys.
struct vacated_value {
  TEMP* temp;
  machine_register reg;  // the whole of what it held
};

// A preserved register that the routine has not written yet is saved again before the text destroys it, so that the
// epilogue restores what the caller left there. An aligned frame has moved the frame pointer that the save is
// relative to, and there the prologue's save, which every preserved register has, must do.
void vacate(asm_operand_flags clobber, std::vector<vacated_value>& vacated) {
  const machine_register reg = ASM_Clobbered_Register(clobber);
  if (reg.bank == REG_BANK_NONE) return;
  for (int i = 0; i < reg.count; ++i) {
    TEMP* holder = FCG_Holder(reg.part(i));
    if (holder && FCG_Is_Live_After(holder) && !FCG_Binding(holder).dedicated)
      vacated.push_back({holder, FCG_Binding(holder).reg});
  }
  FCG_Evict_Register(reg);
  if (reg.bank != REG_BANK_SCALAR) return FCG_Reserve_Register(reg);
  for (int i = 0; i < reg.count; ++i) {
    const int number = reg.number + i;
    FCG_Save_Before_First_Write(number);
    FCG_Exclude_Scalar_Register(number);
  }
}

bool is_written_by(const TEMP* temp, const OPER* op) {
  auto names = [&](Span<VALUE* const> values) {
    return std::any_of(values.begin(), values.end(), [&](const VALUE* value) { return VALUE_As_Temp(value) == temp; });
  };
  return names(op->asm_outputs()) || names(op->asm_inouts());
}

// The value goes back where it was, from the copy that was stored before the text. One that the statement has given a
// new value keeps that.
void restore_vacated(const vacated_value& vacated, const OPER* op) {
  const auto& [temp, reg] = vacated;
  if (!FCG_Is_Live_After(temp) || is_written_by(temp, op)) return;
  for (int i = 0; i < reg.count; ++i)
    if (FCG_Holder(reg.part(i)) && FCG_Holder(reg.part(i)) != temp) return;
  FCG_Set_Unbound(temp);
  VOM_Emit_Register_Restores(reg, FCG_Spill_Slot(temp));
  FCG_Set_Binding(temp, reg.number);
}

// A register variable's register is emptied before any operand is placed, so that no other operand comes to lie there.
void claim(asm_operand_flags operand) {
  const machine_register reg = ASM_Named_Register(operand);
  if (reg.bank == REG_BANK_NONE) return;
  FCG_Evict_Register(reg);
  FCG_Reserve_Register(reg);
}

machine_register output_register(VALUE* output) {
  const TEMP* temp = VALUE_As_Temp(output);
  return temp && temp->reg_number != 0 ? FCG_Use_Register(output)
                                       : FCG_Get_Scratch_Register(VOM_Register_Shape(output));
}

asm_placed_operand place_tied_input(VALUE* value, asm_operand_flags flags, const placed_operands& placed) {
  const auto output = std::find_if(placed.begin(), placed.end(), [&](const asm_placed_operand& operand) {
    return operand.flags.number + 1u == flags.matching;
  });
  if (output == placed.end() || !ASM_Is_Written(output->flags) || output->reg.count != VOM_Register_Shape(value).count)
    restriction_exit("Input and output operand constraints are inconsistent.");
  FCG_Load_Operand(output->reg.bank, value, FCG_Register_Width(output->reg), output->reg.number, /*bind=*/false);
  asm_placed_operand input = *output;
  input.flags.number = flags.number;
  return input;
}

// A named input is only copied into its register, which stays free for an output. An integer constant that the text
// would read from a register is written into the text instead; one of another type still needs a register, since its
// decimal text would not be its bits.
asm_placed_operand place_input(VALUE* value, asm_operand_flags flags) {
  if (const machine_register named = ASM_Named_Register(flags); named.bank != REG_BANK_NONE) {
    FCG_Load_Operand(named.bank, value, FCG_Register_Width(named), named.number, /*bind=*/false);
    return {flags, value, named};
  }
  if (flags.in_register && !flags.immediate && CONST_Is_Int(value)) flags.immediate = true;
  return {flags, value, ASM_Is_Immediate(value, flags) ? machine_register{} : FCG_Use_Register(value)};
}

// The text updates an input and output where it lies, so a named one becomes its temp's value there.
asm_placed_operand place_inout(VALUE* value, asm_operand_flags flags) {
  const machine_register named = ASM_Named_Register(flags);
  if (named.bank == REG_BANK_NONE) return place_input(value, flags);
  FCG_Load_Operand(named.bank, value, FCG_Register_Width(named), named.number, /*bind=*/true);
  return {flags, value, named};
}

}  // namespace

void FCG_Gen_ASM(const STAT* stat) { ASM_Emit_Plain(stat->oper->asm_text()); }

void FCG_Gen_EASM(const OPER* op) {
  ASM_Check_Named_Registers(op);
  std::vector<vacated_value> vacated;
  for (asm_operand_flags clobber : op->asm_clobbers()) vacate(clobber, vacated);
  for (auto flags : {op->asm_output_flags(), op->asm_inout_flags(), op->asm_input_flags()})
    for (asm_operand_flags operand : flags) claim(operand);

  placed_operands placed;
  const int outputs = op->asm_outputs().size();
  for (int i = 0; i < outputs; ++i) {
    VALUE* value = op->asm_outputs()[i];
    const asm_operand_flags flags = op->asm_output_flags()[i];
    const machine_register named = ASM_Named_Register(flags);
    placed.push_back({flags, value,
                      named.bank != REG_BANK_NONE ? named
                      : ASM_Is_Written(flags)     ? output_register(value)
                                                  : FCG_Use_Register(value)});
  }
  for (int i = 0; i < op->asm_inouts().size(); ++i)
    placed.push_back(place_inout(op->asm_inouts()[i], op->asm_inout_flags()[i]));
  for (int i = 0; i < op->asm_inputs().size(); ++i) {
    VALUE* value = op->asm_inputs()[i];
    const asm_operand_flags flags = op->asm_input_flags()[i];
    placed.push_back(flags.matching ? place_tied_input(value, flags, placed) : place_input(value, flags));
  }

  ASM_Emit_Extended(op->asm_text(), placed);
  FCG_Clear_Excluded_Registers();
  for (int i = 0; i < outputs; ++i)
    if (ASM_Is_Written(placed[i].flags)) FCG_Take_Result(op->asm_outputs()[i], placed[i].reg);
  for (const vacated_value& each : vacated) restore_vacated(each, op);
}
