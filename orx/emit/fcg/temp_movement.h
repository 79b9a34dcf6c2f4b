// Brings values into the registers and forms that instructions take.
//
// Any of this may spill a vector, which changes the vector length: a generator sets the length last.
#pragma once

#include "fcg/registers.h"
#include "vom/operands.h"

// For an operand that must be in a register of the bank: a temp goes to its fixed register if the program has tied it
// to one, else to whichever the allocator gives; `bind` records it there. A constant is left to the generator, which
// encodes or loads it itself, and gives nothing.
std::optional<machine_register> FCG_Use_Operand(REG_BANK bank, VALUE* value, int width, bool bind);
// The register that holds the value from now to the end of the statement. A temp that has no value gets one too.
machine_register FCG_Use_Register(VALUE* value);
// An immediate where the form has room for the value, else a register.
machine_operand FCG_Form_Operand(VALUE* value, operand_form form);

// The register of a temp that is about to be written, which the temp holds from now on.
machine_register FCG_Bound_Result_Register(TEMP* temp);
// An operation that keeps part of its destination finds the old value there.
machine_register FCG_Result_Register(const OPER* op);

// A temp that nothing on the way here has written. Storing it is left out.
inline bool FCG_Is_Undefined(const VALUE* value) {
  return VALUE_Is_Temp(value) && FCG_Binding(VALUE_As_Temp(value)).state == FCG_UNBOUND;
}

// The register argument that leaves the choice to the allocator.
constexpr int FCG_ANY_REGISTER = int(0xBAD0BAD0);
// Puts the value into register `reg` of the bank, a pair at a width of 128, and gives the register. With `bind` the
// temp is bound there; without a register given, it gets one of its own for the statement and is always bound. As a
// mask, the constant zero stands for all lanes.
machine_register FCG_Load_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind);
// The two cases of a temp with a value: reloaded from its slot, or copied from the register that it is in.
machine_register FCG_Restore_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind);
machine_register FCG_Move_Operand(REG_BANK bank, VALUE* value, int width, int reg, bool bind);
// Copies the value into the register after evicting whatever else it holds, and changes no binding; the copy lasts
// while nothing is allocated.
void FCG_Load_Into_Register(REG_BANK bank, VALUE* value, int width, int reg);
// The temp's new value has turned up in a register that holds nothing else.
void FCG_Take_Result(VALUE* result, machine_register reg);

// Puts each operand that the program has tied to a register there.
void FCG_Bind_Fixed_Registers(const OPER* op);

// Places the operation's vector length and sets it.
void FCG_Set_Vector_Length(const OPER* op);

// Before a call that `op` makes: stores what lives through it in registers that it may destroy.
void FCG_Save_Caller_Saved(const OPER* op);
