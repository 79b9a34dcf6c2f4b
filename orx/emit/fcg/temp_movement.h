// Brings values into the registers and forms that instructions take.
//
// Any of this may spill a vector, which changes the vector length: a generator sets the length last.
#pragma once

#include "fcg/registers.h"
#include "vom/operands.h"

// The register that holds the value from now to the end of the statement. A temp that has no value gets one too.
machine_register FCG_Use_Register(VALUE* value);
// An immediate where the form has room for the value, else a register.
machine_operand FCG_Use_Operand(VALUE* value, operand_form form);

// An operation that keeps part of its destination finds the old value there.
machine_register FCG_Result_Register(const OPER* op);

// A temp that nothing on the way here has written. Storing it is left out.
inline bool FCG_Is_Undefined(const VALUE* value) {
  return VALUE_Is_Temp(value) && FCG_Binding(VALUE_As_Temp(value)).state == FCG_UNBOUND;
}

// Copies the value into a register, and changes no binding. As a mask, the constant zero stands for all lanes.
void FCG_Load_Operand(machine_register dest, VALUE* value);
// Reloads a temp whose value is in its slot. No binding changes.
void FCG_Restore_Operand(machine_register dest, TEMP* temp);
// FCG_Load_Operand after evicting whatever else the register holds; the copy lasts while nothing is allocated.
void FCG_Move_Operand(machine_register dest, VALUE* value);
// The temp's new value has turned up in a register that holds nothing else.
void FCG_Take_Result(VALUE* result, machine_register reg);

// Puts each operand that the program has tied to a register there.
void FCG_Bind_Fixed_Registers(const OPER* op);

// Places the operation's vector length and sets it.
void FCG_Set_Vector_Length(const OPER* op);

// Before a call that `op` makes: stores what lives through it in registers that it may destroy.
void FCG_Save_Caller_Saved(const OPER* op);
