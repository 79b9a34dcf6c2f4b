// Generates entries, calls and returns.
//
// The values that cross a call are moved into their registers one by one. Whatever such a register holds goes to its
// slot first, so no move destroys the source of a later one; and nothing is allocated until the call has been made.

#include "fcg/generators.h"
#include "fcg/temp_movement.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "vom/instructions.h"
#include "vom/linkage.h"
#include "vom/loads.h"

namespace {

void pass_in_registers(Span<VALUE* const> values) {
  register_sequence registers;
  for (VALUE* value : values) {
    const machine_register reg = registers.next(value);
    FCG_Load_Into_Register(reg.bank, value, FCG_Register_Width(reg), reg.number);
  }
}

// A vector has the width of its type; a scalar fills its register, or a pair.
void take_from_registers(Span<VALUE* const> values) {
  register_sequence registers;
  for (VALUE* value : values) {
    const machine_register reg = registers.next(value);
    FCG_Take_Result(value, reg);
    FCG_Record_Width(VALUE_As_Temp(value),
                     reg.bank == REG_BANK_VECTOR ? DTYPE_Width(value->dtype) : FCG_Register_Width(reg));
  }
}

// The symbol's directives and label, which the trace scheduler's prologue writes alike; under GLOB_emit_dwarf_info
// the routine's code range too, which the entry block's label begins.
void FCG_Emit_Routine_Header(const STAT* entry) {
  VOM_Emit_Routine_Header(entry->oper->routine(), VOM_Block_Label(entry->bblock->number));
}

// What the routine will use is not known yet, so it saves all.
void FCG_Emit_Prologue(const STAT* entry) {
  FCG_Emit_Routine_Header(entry);
  VOM_Emit_Frame_Setup(/*with_tables=*/true);
  for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); ++reg) VOM_Emit_Save_Register(reg);
  VOM_Emit_Frame_Realignment();
  VOM_Emit_Stack_Allocate(entry->oper->frame_size());
  VOM_Emit_Stack_Extend_Call();
  VOM_Emit_Prologue_End();
}

// Code that comes later in the text may have run before this return, and so may the unwinder.
void FCG_Emit_Epilogue() {
  const bool knows_all_uses = FCG_In_Last_Block() && !PHASE2_routine_no_optimize;
  VOM_Emit_Epilogue_Start();
  for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); ++reg)
    if (!knows_all_uses || FCG_Register_Is_Used(reg)) VOM_Emit_Load_Saved_Register(reg);
  VOM_Emit_Return(/*with_tables=*/true);
}

// The callee's register is still free, and serves for a length that is in no other.
void pass_vector_length(VALUE* length) {
  if (!length) return VOM_Set_Full_Vector_Length();
  if (VOM_Vector_Length_Is(length)) return;
  if (VALUE_Is_Temp(length) && FCG_Binding(VALUE_As_Temp(length)).in_register())
    return VOM_Set_Vector_Length(length, FCG_Use_Register(length));
  FCG_Load_Operand(REG_BANK_SCALAR, length, FCG_Register_Width(scalar_reg(REG_CALLEE)), REG_CALLEE, /*bind=*/false);
  VOM_Set_Vector_Length(length, scalar_reg(REG_CALLEE));
}

void FCG_Emit_Call_Instruction(VALUE* callee) {
  if (!VALUE_Is_Temp(callee)) return VOM_Emit_Call(callee);
  FCG_Load_Operand(REG_BANK_SCALAR, callee, FCG_Register_Width(scalar_reg(REG_CALLEE)), REG_CALLEE, /*bind=*/false);
  VOM_Emit_Indirect_Call(REG_CALLEE);
}

// Moves each argument into the register that the convention gives it.
void FCG_Pass_Arguments(const OPER* call) { pass_in_registers(VOM_Register_Arguments(call)); }

// A vector function that takes a mask finds it, or all lanes, in its mask register or pair. The caller's masks have
// been stored by then, and a mask moves without the vector length.
void pass_mask(const OPER* call) {
  if (const auto mask = VOM_Mask_Argument(call))
    FCG_Load_Into_Register(mask->bank, call->mask(), FCG_Register_Width(*mask), mask->number);
}

// An argument that nothing reads after the call gives its register back at once.
void FCG_Release_Dead_Arguments(const OPER* call) {
  for (VALUE* argument : VOM_Register_Arguments(call))
    if (TEMP* temp = VALUE_As_Temp(argument); temp && !FCG_Is_Live_After(temp)) FCG_Set_Unbound(temp);
}

// The call has destroyed every register that does not survive calls; the results are in the first of them.
void FCG_Bind_Call_Results(const OPER* call) {
  FCG_Init_Registers(/*full=*/false);
  take_from_registers(VOM_Call_Results(call));
}

void FCG_Place_Return_Values(const OPER* ret) {
  FCG_Free_Registers_Not_Live(FCG_Live_Temps_Before());
  pass_in_registers(ret->returned());
}

// Nothing reads a returned value after the return, so its register is free for the epilogue.
void FCG_Release_Return_Values(const OPER* ret) {
  for (VALUE* value : ret->returned())
    if (TEMP* temp = VALUE_As_Temp(value)) FCG_Set_Unbound(temp);
}

void FCG_Bind_Entry_Arguments(const OPER* entry) { take_from_registers(VOM_Register_Arguments(entry)); }

// Calls that differ only in how they end.
void FCG_Make_Call(const OPER* call) {
  FCG_Emit_Call_Instruction(call->callee());
  PHASE2_routine_has_calls = true;
  FCG_Release_Dead_Arguments(call);
  FCG_Bind_Call_Results(call);
}

}  // namespace

// The arguments are bound before the prologue is written, but a move that one of them needs goes after it: before the
// routine's label it would never run, and a preserved register that it wrote would be saved with the argument in it.
void FCG_Gen_Entry(const STAT* stat) {
  const std::string moves = VOM_Captured_Text([&] { FCG_Bind_Entry_Arguments(stat->oper); });
  FCG_Emit_Prologue(stat);
  asm_write(moves);
}

void FCG_Gen_Call(const OPER* op) {
  FCG_Free_Registers_Not_Live(FCG_Live_Temps_Before());
  FCG_Pass_Arguments(op);
  FCG_Save_Caller_Saved(op);
  FCG_Make_Call(op);
}

// The length is set last, as saving the caller's vectors may have set another.
void FCG_Gen_Vector_Call(const OPER* op) {
  FCG_Free_Registers_Not_Live(FCG_Live_Temps_Before());
  FCG_Pass_Arguments(op);
  FCG_Save_Caller_Saved(op);
  pass_vector_length(op->vector_length());
  pass_mask(op);
  FCG_Make_Call(op);
}

void FCG_Gen_Return(const OPER* op) {
  FCG_Place_Return_Values(op);
  FCG_Release_Return_Values(op);
  FCG_Emit_Epilogue();
}
