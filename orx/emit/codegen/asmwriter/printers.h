// The printers of the machine's elements. Each turns a scheduled node into machine operations with their text, and
// enters them into the schedule record.
#pragma once

#include <string>
#include <string_view>

struct MOP;
struct operand_record;
struct VALUE;

struct VN;

void ASM_Print_Scalar_Operation(VN* vn);
void ASM_Print_Scalar_Load_Store(VN* vn);
void ASM_Print_Lea(VN* vn);
void ASM_Print_Li(VN* vn);
void ASM_Print_Bit_Byte_Reverse(VN* vn);
void ASM_Print_Conditional_Move(VN* vn);
void ASM_Print_Branch(VN* vn);
void ASM_Print_Branch_Zero(VN* vn);
void ASM_Print_Asm_Statement(VN* vn);

void ASM_Print_Function_Entry(VN* vn);
void ASM_Print_Function_Return(VN* vn);
void ASM_Print_Call(VN* vn);

// The operations of a prologue and an epilogue, one to a cycle from the node's first: `placed` counts those already
// entered, and each of these adds one. The last of an entry or a return takes the rest of the node's cycles. The
// placeholders get their text when the routine is written, as the frame and the registers used are known then.
// A save, a restore, the end of the prologue and the return name their register and their address: a first record
// or none, the base register and the displacement or none. A move names its result and its source.
struct frame_access {
  const operand_record* reg;
  const operand_record* location;
  const operand_record* base;
  VALUE* value;
};
MOP* VN_Emit_Save_Line(VN* vn, const frame_access& access, int& placed, std::string_view text);
MOP* VN_Emit_Optimize_Save(VN* vn, int& placed);
MOP* VN_Emit_Move_Line(VN* vn, const operand_record* result, const operand_record* source, int& placed,
                       std::string_view text);
MOP* VN_Emit_Prologue_End_Line(VN* vn, const frame_access& access, int& placed, std::string_view text);
MOP* VN_Emit_Return_Line(VN* vn, const frame_access& access, int& placed, std::string_view text);
MOP* VN_Emit_Restore_Line(VN* vn, const frame_access& access, int& placed, std::string_view text);
MOP* VN_Emit_Optimize_Restore(VN* vn, int& placed);

// The first chooses among the next ones, by the table of copy printers.
void ASM_Print_Register_Bank_Copy(VN* vn);
void ASM_Print_Scalar_Copy(VN* vn);
void ASM_Print_Scalar_Pair_Copy(VN* vn);
void ASM_Print_Vector_Copy(VN* vn);
void ASM_Print_Mask_Copy(VN* vn);
void ASM_Print_Load_Small_Immediate(VN* vn);
void ASM_Print_Load_Address(VN* vn);
void ASM_Print_Load_Immediate(VN* vn);
void ASM_Print_Load_Mask_Immediate(VN* vn);
void ASM_Print_Scalar_Combine(VN* vn);
void ASM_Print_Scalar_Get_High(VN* vn);
void ASM_Print_Scalar_Get_Low(VN* vn);
void ASM_Print_Mask_Combine(VN* vn);
void ASM_Print_Mask_Get_High(VN* vn);
void ASM_Print_Mask_Get_Low(VN* vn);
void ASM_Print_Scalar_Shift(VN* vn);
void ASM_Print_Scalar_Count(VN* vn);
void ASM_Print_Frame_Slot_Copy(VN* vn);
// Of pairs: spills and restores, and the plain loads and stores that they pass on.
void ASM_Print_F128_Store_Spill(VN* vn);
void ASM_Print_F128_Load_Restore(VN* vn);
void ASM_Print_Vector_Mask_Spill_Restore(VN* vn);
// The reason of a spill or restore for the spill-restore listing, then the dumps of its operands, itself and its
// readers.
std::string ASM_Spill_Reason_Text(bool restores, const VN* vn);
// Whether a vector restore is written as a copy from the register that holds the value for the whole routine.
bool ASM_Restore_From_Global_Register(const VN* vn);

void ASM_Print_Vector_Arith(VN* vn);
void ASM_Print_Vector_Logical(VN* vn);
void ASM_Print_Vector_Merge(VN* vn);
void ASM_Print_Vector_Shuffle(VN* vn);
void ASM_Print_Vector_Shift(VN* vn);
void ASM_Print_Vector_Double_Shift(VN* vn);
void ASM_Print_Vector_Fused(VN* vn);
void ASM_Print_Vector_Unary(VN* vn);
void ASM_Print_Vector_Broadcast(VN* vn);
void ASM_Print_Vector_Sequence(VN* vn);
void ASM_Print_Vector_Move(VN* vn);
void ASM_Print_Vector_Shift_Add(VN* vn);
void ASM_Print_Vector_Iterate(VN* vn);
void ASM_Print_Vector_Iterate_Multiply(VN* vn);
void ASM_Print_Vector_Form_Mask(VN* vn);
void ASM_Print_Mask_Logical(VN* vn);
void ASM_Print_Mask_Unary(VN* vn);
void ASM_Print_Mask_Count(VN* vn);
void ASM_Print_Vector_Assign(VN* vn);
void ASM_Print_Vector_Load_Store(VN* vn);
void ASM_Print_Vector_Gather(VN* vn);
void ASM_Print_Vector_Scatter(VN* vn);
void ASM_Print_Vector_Prefetch(VN* vn);
void ASM_Print_Element_To_Scalar(VN* vn);
void ASM_Print_Scalar_To_Element(VN* vn);
void ASM_Print_Load_Mask(VN* vn);
void ASM_Print_Store_Mask(VN* vn);
void ASM_Print_Load_Vector_Length(VN* vn);
void ASM_Print_Save_Vector_Length(VN* vn);
void ASM_Print_Load_Vector_Index(VN* vn);
void ASM_Print_Vob(VN* vn);
