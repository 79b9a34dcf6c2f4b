// Prints entries, returns and calls. What depends on the frame, or on the registers that the routine uses, gets an
// operation without text, which is filled in when the routine is written.

#include "vom/linkage.h"

#include <algorithm>
#include <cinttypes>
#include <optional>

#include "codegen/asmwriter/inline_math.h"
#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/asmwriter/texts.h"
#include "codegen/traces/mi.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "fcg/registers.h"
#include "intrin/builtin.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "vom/directives.h"
#include "vom/instructions.h"
#include "vom/loads.h"
#include "vom/moves.h"

namespace {

bool saves_tables() { return P3OPT_generate_pic_object || !CG_Routine().routine_is_leaf; }

void mark_used(std::initializer_list<int> registers) {
  for (int reg : registers) cg_scalar_registers_used().set(reg);
}

std::string frame_text(frame_line line) {
  return VOM_Captured_Text([&] { VOM_Emit_Frame_Line(line); });
}

// A realigned frame keeps the caller's frame pointer in the first preserved register, which is saved with the others.
void for_each_saved_register(void (*emit)(int reg)) {
  for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); reg++)
    if (CG_Routine().callee_saved_used[reg] || (reg == REG_GLOBAL_FP && routine_realigns_frame())) emit(reg);
}

void EMIT_Callee_Saves() { for_each_saved_register(VOM_Emit_Save_Register); }

void EMIT_Callee_Restores() {
  VOM_Emit_Epilogue_Start();
  for_each_saved_register(VOM_Emit_Load_Saved_Register);
}

void emit_frame_allocation(uint64_t size) {
  const uint64_t offset = -size;
  if (VOM_Fits_Displacement(offset)) return VOM_Emit_Line("lea     %%sp,-%" PRIu64 "(,%%fp)", size);
  // The lower half is sign-extended, and the upper makes up for that.
  const int32_t low = int32_t(offset);
  VOM_Emit_Line("lea.sl\t%%s13,0x%x(,%%fp)", uint32_t((offset - low) >> 32));
  VOM_Emit_Line("lea\t%%sp,0x%x(,%%s13)\t# 0x%" PRIx64 " %" PRIu64 " Bytes", uint32_t(low), offset, size);
}

void emit_prologue_end(uint64_t frame_size) {
  if (frame_size != 0) {
    VOM_Emit_Stack_Limit_Check();
    VOM_Emit_Stack_Extend_Call();
    mark_used({REG_MONITOR_AREA, REG_KEPT_S0, REG_MONITOR_REQUEST});
  }
  VOM_Emit_Prologue_End();
}

// The mask goes to %vm1, a pair of masks to %vm2 and %vm3, each ANDed with all lanes; a mask in no register stands
// for all lanes.
std::string call_mask_text(const VN* call) {
  const std::optional<machine_register> dest = VOM_Mask_Argument(VN_Oper(call));
  if (!dest) return {};
  const VN* mask = VN_Operand_In(call, SLOT_mask);
  const bool in_register = mask && VN_In_Mask_Register(mask);
  // A mask that is a temp is never read from anywhere but its register.
  if (!in_register && mask && VN_Has_Temp_Value(mask)) return VOM_Captured_Text([&] { VN_Load_Into(*dest, mask); });
  require(!in_register || VN_Register(mask).count == dest->count, "A mask argument changes its shape.");
  std::string text;
  for (int part = 0; part < dest->count; part++)
    text += "\tandm\t%vm" + string_of_int(dest->number + part) + ",%vm0," +
            (!in_register ? std::string("%vm0")
             : part == 0  ? VN_Mask_Register_Text(mask)
                          : "%vm" + string_of_int(LOC_Hardware_Register_Number(LOC_Resolve(mask->location)) + 1)) +
            "\n";
  return text;
}

// A routine's address by its relocations; any other address or constant as the loader writes it.
std::string callee_address_text(const VALUE* callee) {
  const LTCONST* address = VALUE_As_Ltconst(callee);
  if (address && address->lttype == LTCONST_RDECL)
    return ASM_Symbol_Address_Lines(address->rdecl->name, "%s12", address->rdecl->ex, /*plt=*/false, /*call=*/true);
  return VOM_Captured_Text([&] {
    if (address)
      VOM_Emit_Load_Address(REG_CALLEE, address);
    else
      VOM_Emit_Load_Constant(REG_CALLEE, callee);
  });
}

// An indirect call names the routines whose addresses its operands form.
std::string called_routine_names(const VN* call) {
  const LTCONST* address = VALUE_As_Ltconst(VN_Oper(call)->callee());
  if (address && address->lttype == LTCONST_RDECL) return std::string("\t# ") + address->rdecl->name;
  std::string names;
  for (const VN* operand : call->operands) {
    const LTCONST* formed = VN_Is_Group(operand, OP_LEA) ? VALUE_As_Ltconst(VN_Oper(operand)->base()) : nullptr;
    if (formed && formed->lttype == LTCONST_RDECL) names.append("\t# ").append(formed->rdecl->name);
  }
  return names;
}

}  // namespace

// The saves, the frame and the stack-limit check are known only once the routine is scheduled whole.
std::string EMIT_Mop_Text(const MOP* mop) {
  const uint64_t frame_size = CG_Routine().frame_sizes.total;
  switch (mop->kind) {
    case MOP_OPTIMIZE_SAVE: return VOM_Captured_Text(EMIT_Callee_Saves);
    case MOP_SET_STACK_SIZE:
      return frame_size ? VOM_Captured_Text([&] { emit_frame_allocation(frame_size); }) : std::string();
    case MOP_END_OF_PROLOGUE: return VOM_Captured_Text([&] { emit_prologue_end(frame_size); });
    case MOP_OPTIMIZE_RESTORE: return VOM_Captured_Text(EMIT_Callee_Restores);
    default: return std::string(MOP_Text(mop));
  }
}

namespace {

// One operation of a prologue or an epilogue, one cycle after those that `placed` counts; the last of a sequence also
// takes the rest of the node's cycles.
MOP* place(VN* vn, MOP_KIND kind, OPCODE opcode, int& placed, std::string_view text, bool to_last_cycle = false) {
  const int cycle = vn->scheduled_cycle + placed++;
  MOP* mop =
      text.empty() ? MOP_New_Without_Text(kind, opcode, VN_Get_Stat(vn)) : MOP_New(kind, opcode, VN_Get_Stat(vn), text);
  return SCH_Record_Cycles(vn, cycle, to_last_cycle ? std::max(cycle, vn->final_cycle) : cycle, mop);
}

}  // namespace

namespace {

MOP* with_access(MOP* mop, const frame_access& access) {
  auto record = [](const operand_record* r) { return const_cast<operand_record*>(r); };
  return MOP_Set_Operands(mop, record(access.reg),
                          MOP_Make_Register_Copy_Operand(record(access.location), record(access.base), access.value),
                          OPERAND_NONE);
}

operand_record* register_record(int number) {
  return const_cast<operand_record*>(Scalar_Bank_Register_Operand(number));
}

// A register at a displacement from another, or only in it when `displacement` is none.
frame_access access_at(int reg, int base, std::optional<int64_t> displacement) {
  return {register_record(reg), OPERAND_NONE, register_record(base),
          displacement ? CONST_Int(DTYPE_SI64, *displacement) : OPERAND_NO_VALUE};
}

}  // namespace

MOP* VN_Emit_Save_Line(VN* vn, const frame_access& access, int& placed, std::string_view text) {
  return with_access(place(vn, MOP_SAVE, OC(ST2_I64), placed, text), access);
}
MOP* VN_Emit_Optimize_Save(VN* vn, int& placed) { return place(vn, MOP_OPTIMIZE_SAVE, OC(ST2_I64), placed, {}); }
MOP* VN_Emit_Move_Line(VN* vn, const operand_record* result, const operand_record* source, int& placed,
                       std::string_view text) {
  return MOP_Set_Operands(place(vn, VN_Mop_Kind(vn), OC(BANDOR_OR_NN), placed, text),
                          const_cast<operand_record*>(result), const_cast<operand_record*>(Fixed_Register_Operand(0)),
                          const_cast<operand_record*>(source));
}
MOP* VN_Emit_Prologue_End_Line(VN* vn, const frame_access& access, int& placed, std::string_view text) {
  return with_access(place(vn, MOP_END_OF_PROLOGUE, OC_NULL, placed, text, /*to_last_cycle=*/true), access);
}
MOP* VN_Emit_Return_Line(VN* vn, const frame_access& access, int& placed, std::string_view text) {
  return with_access(place(vn, MOP_RETURN, OC_NULL, placed, text, /*to_last_cycle=*/true), access);
}
MOP* VN_Emit_Restore_Line(VN* vn, const frame_access& access, int& placed, std::string_view text) {
  return with_access(place(vn, MOP_RESTORE, OC(LD2_ND_I64), placed, text), access);
}
MOP* VN_Emit_Optimize_Restore(VN* vn, int& placed) {
  return place(vn, MOP_OPTIMIZE_RESTORE, OC(LD2_ND_I64), placed, {});
}

// The header of the routine goes with the first save, so that it comes out at the routine's first cycle. The saves of
// the preserved registers, the frame and the stack-limit check wait for the routine's end, when they are known.
void ASM_Print_Function_Entry(VN* vn) {
  // The routine begins with the level-1 pool as that generator begins it: all free, the preserved ones untouched.
  FCG_Init_Registers(/*full=*/true);
  int placed = 0;
  const std::string header =
      VOM_Captured_Text([&] { VOM_Emit_Routine_Header(VN_Oper(vn)->routine(), VOM_Block_Label(0)); });
  VN_Emit_Save_Line(vn, access_at(REG_FP, REG_SP, 0), placed, header + frame_text(FRAME_SAVE_FP));
  mark_used({REG_LR, REG_SP});
  VN_Emit_Save_Line(vn, access_at(REG_LR, REG_SP, 8), placed, frame_text(FRAME_SAVE_LR));
  if (saves_tables()) {
    mark_used({REG_GOT});
    VN_Emit_Save_Line(vn, access_at(REG_GOT, REG_SP, 24), placed, frame_text(FRAME_SAVE_GOT));
    mark_used({REG_PLT});
    VN_Emit_Save_Line(vn, access_at(REG_PLT, REG_SP, 32), placed, frame_text(FRAME_SAVE_PLT));
  }
  if (P3OPT_generate_pic_object) {
    mark_used({REG_GOT, REG_PLT});
    place(vn, MOP_ENTRY, OC(LI_S), placed, frame_text(FRAME_SET_UP_GOT));
  }
  mark_used({REG_FP, REG_SL});
  VN_Emit_Move_Line(vn, register_record(REG_FP), register_record(REG_SP), placed, frame_text(FRAME_SET_FP));
  VN_Emit_Optimize_Save(vn, placed);
  if (routine_realigns_frame())
    place(vn, MOP_ENTRY, OC(ADD_I64), placed, VOM_Captured_Text(VOM_Emit_Frame_Realignment));
  place(vn, MOP_SET_STACK_SIZE, OC(LEA), placed, {});
  // Its record: %s63, and the word at -88 from %s12.
  VN_Emit_Prologue_End_Line(
      vn, {register_record(63), OPERAND_NONE, register_record(REG_CALLEE), CONST_Int(DTYPE_SI32, -88)}, placed, {});
}

void ASM_Print_Function_Return(VN* vn) {
  int placed = 0;
  VN_Emit_Optimize_Restore(vn, placed);
  VN_Emit_Move_Line(vn, register_record(REG_SP), register_record(REG_FP), placed, frame_text(FRAME_RESET_SP));
  if (saves_tables()) {
    VN_Emit_Restore_Line(vn, access_at(REG_GOT, REG_SP, 24), placed, frame_text(FRAME_LOAD_GOT));
    VN_Emit_Restore_Line(vn, access_at(REG_PLT, REG_SP, 32), placed, frame_text(FRAME_LOAD_PLT));
  }
  VN_Emit_Restore_Line(vn, access_at(REG_LR, REG_SP, 8), placed, frame_text(FRAME_LOAD_LR));
  VN_Emit_Restore_Line(vn, access_at(REG_FP, REG_SP, 0), placed, frame_text(FRAME_LOAD_FP));
  std::string jump = frame_text(FRAME_RETURN_JUMP);
  if (P3OPT_inline) jump += inline_math_constants_text;
  VN_Emit_Return_Line(vn, {Fixed_Register_Operand(0), OPERAND_NONE, register_record(REG_LR), OPERAND_NO_VALUE}, placed,
                      jump);
}

namespace {

const RDECL* routine_in_hand() {
  const auto& entries = MI_Routine_Graph().entry_dummies;
  return entries.empty() ? nullptr : entries.front()->stat->oper->routine();
}

bool is_call_opcode(OPCODE opcode) {
  return opcode >= OC_LCALL_AU_ARGS_REGS_CALLER_SAVES && opcode <= OC_LCALL_AU_V_ARGS_BOTH_HYBRID_SAVES;
}

// The square root and the logarithm that have an inline routine. Without fast math these numbers name the exact
// library routines, which the inline ones do not stand for.
std::string (*inline_routine_text(const RDECL* callee))(int, int) {
  if (!callee || !GLOB_fast_math) return nullptr;
  if (callee->intrinsic == BFK_log) return ASM_Inline_Log_Text;
  return callee->intrinsic == BFK_sqrt ? ASM_Inline_Sqrt_Text : nullptr;
}

}  // namespace

// The call of a routine that the inline square root or logarithm stands for is their text alone.
void ASM_Print_Call(VN* vn) {
  const OPER* op = VN_Oper(vn);
  MOP* mop = MOP_Make_Call(OC_NULL, const_cast<operand_record*>(Scalar_Bank_Register_Operand(REG_LR)),
                           const_cast<operand_record*>(Scalar_Bank_Register_Operand(REG_CALLEE)), OPERAND_NONE,
                           VN_Get_Stat(vn));
  require(is_call_opcode(MOP_Get_Opcode(mop)), "A call without a call opcode.");
  SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
  const RDECL* callee = VN_Stat_Result_Symbol(vn);
  std::string text;
  if (OPER_Is_Vector(op)) text += ASM_Vector_Length_Prefix(vn) + call_mask_text(vn);
  cg_scalar_registers_used().set(REG_CALLEE);
  if (VALUE_Is_Temp(op->callee())) {
    const VN* address = vn->operands[0];
    text += VN_In_Register(address) ? "\tor\t%s12,0," + VN_Register_Text(address) + "\n"
                                    : VOM_Captured_Text([&] { VN_Load_Into(scalar_reg(REG_CALLEE), address); });
  } else {
    text += callee_address_text(op->callee());
  }
  text.append("\t").append(opcode_mnemonic(MOP_Get_Opcode(mop))).append("\t%lr,(,%s12)");
  text += called_routine_names(vn) + "\n";
  if (P3OPT_inline) {
    if (const auto inline_text = inline_routine_text(callee)) {
      ASM_Inline_Routine_In(routine_in_hand());
      const std::string routine = inline_text(cg_routine_index, inline_math_count);
      inline_math_count++;
      return void(MOP_Set_Text_Index(mop, MOP_Append_Text(routine)));
    }
  }
  VOM_Reset_Vector_Length();
  MOP_Set_Text_Index(mop, MOP_Append_Text(std::move(text)));
}
