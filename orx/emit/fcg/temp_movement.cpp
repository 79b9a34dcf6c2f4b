#include "fcg/temp_movement.h"

#include "const/const.h"
#include "const/ltconst.h"
#include "fcg/general_support.h"
#include "oper/oper.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "vom/instructions.h"
#include "vom/loads.h"
#include "vom/moves.h"

namespace {

machine_register all_lanes(const VALUE* mask) {
  require(CONST_Is_Int(mask, 0), "Illegal value type");
  return mask_reg(REG_ALL_LANES);
}

bool is_register_bank(REG_BANK bank) {
  return bank == REG_BANK_SCALAR || bank == REG_BANK_VECTOR || bank == REG_BANK_MASK;
}

// A register given is the caller's to keep; one that is not is reserved for the statement.
machine_register target(REG_BANK bank, int width, int reg) {
  if (reg == FCG_ANY_REGISTER) return FCG_Get_Scratch_Register(FCG_Register_Shape(bank, width));
  machine_register dest = FCG_Register_Shape(bank, width);
  dest.number = reg;
  return dest;
}

// A temp that is reloaded or copied without a register given gets one of its own from the allocator; it is an operand
// of the statement, so its lock keeps the register until the statement ends.
machine_register own_target(REG_BANK bank, int width, int reg, const VALUE* value) {
  if (reg != FCG_ANY_REGISTER) return target(bank, width, reg);
  return FCG_Allocate_Register(bank, width, VALUE_As_Temp(value));
}

// Without a register given, the operation always binds.
void record(VALUE* value, machine_register dest, int reg, bool bind) {
  if (bind || reg == FCG_ANY_REGISTER) FCG_Set_Binding(VALUE_As_Temp(value), dest.number);
}

machine_register load_constant(REG_BANK bank, VALUE* value, int width, int reg) {
  const machine_register dest = reg == FCG_ANY_REGISTER ? FCG_Get_Scratch_Salu(width) : target(bank, width, reg);
  if (dest.bank == REG_BANK_MASK) {
    for (int i = 0; i < dest.count; ++i) VOM_Emit_Register_Move(dest.part(i), all_lanes(value));
    return dest;
  }
  require(dest.bank == REG_BANK_SCALAR && dest.count == VOM_Register_Shape(value).count, "Bad bank");
  if (const LTCONST* address = VALUE_As_Ltconst(value)) {
    require(!VOM_Is_Thread_Local(address), "A thread-local address needs an operation of its own.");
    VOM_Emit_Load_Address(dest.number, address);
  } else {
    require(DTYPE_Btype(value->dtype) <= BTYPE_F, "Bad BTYPE in oper");
    VOM_Emit_Load_Constant(dest.number, value);
  }
  return dest;
}

machine_register broadcast(VALUE* scalar) {
  const machine_operand source = FCG_Form_Operand(scalar, FORM_Y);
  const machine_register vector = FCG_Get_Scratch_Register({REG_BANK_VECTOR});
  VOM_Set_Full_Vector_Length();
  VOM_Emit_Instruction("vbrd", {vector, source});
  return vector;
}

}  // namespace

std::optional<machine_register> FCG_Use_Operand(REG_BANK bank, VALUE* value, int width, bool bind) {
  if (VALUE_Is_Const(value) || VALUE_Is_Ltconst(value)) return std::nullopt;
  require(VALUE_Is_Temp(value), "Illegal value type");
  if (const auto fixed = FCG_Fixed_Register(value)) {
    FCG_Bind_Fixed_Register(fixed->bank, FCG_Register_Width(*fixed), value, fixed->number);
    return FCG_Load_Operand(bank, value, width, fixed->number, bind);
  }
  return FCG_Load_Operand(bank, value, width, FCG_ANY_REGISTER, bind);
}

machine_register FCG_Use_Register(VALUE* value) {
  const machine_register shape = VOM_Register_Shape(value);
  if (VALUE_Is_Temp(value)) return *FCG_Use_Operand(shape.bank, value, FCG_Register_Width(shape), /*bind=*/true);
  return FCG_Load_Operand(shape.bank, value, DTYPE_Width(value->dtype), FCG_ANY_REGISTER, /*bind=*/true);
}

machine_operand FCG_Form_Operand(VALUE* value, operand_form form) {
  if (const auto immediate = VOM_Immediate(value, form)) return *immediate;
  if (form == FORM_M && !VALUE_Is_Temp(value)) return all_lanes(value);
  if (form == FORM_V && !VALUE_Is_Vector_Temp(value)) return broadcast(value);
  const machine_register reg = FCG_Use_Register(value);
  require(reg.bank == (form == FORM_V   ? REG_BANK_VECTOR
                       : form == FORM_M ? REG_BANK_MASK
                                        : REG_BANK_SCALAR),
          "Bad bank");
  return reg;
}

// %fp and the like hold their registers already.
machine_register FCG_Bound_Result_Register(TEMP* temp) {
  const fcg_binding& binding = FCG_Binding(temp);
  const machine_register reg = FCG_Get_Register(binding.reg.bank, FCG_Register_Width(binding.reg), temp);
  if (!binding.in_register() || binding.reg != reg) FCG_Set_Binding(temp, reg.number);
  return reg;
}

// A vector result that keeps elements finds the temp's old value in its register, reloaded if it was stored.
machine_register FCG_Result_Register(const OPER* op) {
  TEMP* dest = VALUE_As_Temp(op->dest());
  require(dest, "Illegal value type");
  FCG_Record_Width(dest, FCG_Result_Width(op));
  const bool keeps = dest->vector_reg && FCG_Keeps_Destination(*op) && FCG_Binding(dest).state != FCG_UNBOUND;
  if (!op->has(OPER_PROP_UPDATES_DEST) && !keeps) return FCG_Bound_Result_Register(dest);
  // An operand without a value is reloaded from its slot, but a destination has nothing there worth reading.
  if (FCG_Binding(dest).state != FCG_UNBOUND) return FCG_Use_Register(dest);
  if (FCG_Fixed_Register(dest)) return FCG_Bound_Result_Register(dest);
  const machine_register shape = VOM_Register_Shape(dest);
  const machine_register reg = target(shape.bank, FCG_Register_Width(shape), FCG_ANY_REGISTER);
  record(dest, reg, FCG_ANY_REGISTER, /*bind=*/true);
  return reg;
}

// A temp in a register that is not the one given, or in another bank, is moved; its own register stays as it is.
// Any other temp is reloaded from its slot, also one that has no value yet: what the slot holds is as good as any.
machine_register FCG_Load_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind) {
  TEMP* temp = VALUE_As_Temp(value);
  if (!temp) return load_constant(bank, value, width, reg);
  const fcg_binding& binding = FCG_Binding(temp);
  if (!binding.in_register()) return FCG_Restore_Operand(bank, value, width, reg, bind);
  if (reg == FCG_ANY_REGISTER || binding.reg == target(bank, width, reg)) return binding.reg;
  return FCG_Move_Operand(bank, value, width, reg, bind);
}

machine_register FCG_Restore_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind) {
  const fcg_binding& binding = FCG_Binding(VALUE_As_Temp(value));
  require(is_register_bank(bank), "Bad bank to restore into");
  const machine_register dest = own_target(bank, width, reg, value);
  require(dest.bank == binding.reg.bank && dest.count == binding.reg.count, "Bad bank to restore into");
  VOM_Emit_Register_Restores(dest, FCG_Spill_Slot(VALUE_As_Temp(value)));
  record(value, dest, reg, bind);
  return dest;
}

machine_register FCG_Move_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind) {
  const fcg_binding& binding = FCG_Binding(VALUE_As_Temp(value));
  require(binding.in_register(), "Bad location to move operand from.");
  require(is_register_bank(bank), "Bad bank");
  const machine_register dest = own_target(bank, width, reg, value);
  require(dest.bank == binding.reg.bank && dest.count == binding.reg.count, "Bad bank");
  VOM_Emit_Register_Move(dest, binding.reg);
  record(value, dest, reg, bind);
  return dest;
}

void FCG_Load_Into_Register(REG_BANK bank, VALUE* value, int width, int reg) {
  const machine_register dest = target(bank, width, reg);
  if (FCG_Holder(dest) == value && FCG_Binding(VALUE_As_Temp(value)).reg == dest) return;
  FCG_Evict_Register(dest);
  FCG_Load_Operand(bank, value, width, reg, /*bind=*/false);
}

void FCG_Take_Result(VALUE* result, machine_register reg) {
  TEMP* temp = VALUE_As_Temp(result);
  require(temp, "Illegal value type");
  const bool is_odd_pair = reg.count == 2 && reg.number % 2 != 0;
  if (!is_odd_pair && !FCG_Binding(temp).dedicated) return FCG_Set_Binding(temp, reg.number);
  FCG_Set_Unbound(temp);
  VOM_Emit_Register_Move(FCG_Bound_Result_Register(temp), reg);
}

void FCG_Bind_Fixed_Registers(const OPER* op) {
  for (VALUE* value : op->values())
    if (const auto reg = FCG_Fixed_Register(value)) {
      TEMP* temp = VALUE_As_Temp(value);
      if (FCG_Holder(*reg) == temp && FCG_Binding(temp).reg == *reg) continue;
      FCG_Use_Operand(reg->bank, value, FCG_Register_Width(*reg), /*bind=*/true);
    }
}

void FCG_Set_Vector_Length(const OPER* op) {
  VALUE* length = op->vector_length();
  if (!length)
    VOM_Set_Full_Vector_Length();
  else if (!VOM_Vector_Length_Is(length))
    VOM_Set_Vector_Length(length, FCG_Form_Operand(length, FORM_LENGTH));
}

void FCG_Save_Caller_Saved(const OPER* op) {
  for (TEMP* temp : FCG_Temps_In_Registers())
    if (const fcg_binding& binding = FCG_Binding(temp);
        FCG_Is_Live_After(temp) && !FCG_Survives_Calls(temp) && !op->defs().contains(temp))
      FCG_Spill_Temp(binding.reg.number, binding.reg.bank, temp, true);
}
