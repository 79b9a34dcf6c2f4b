// Prints entries, returns and calls. What depends on the frame, or on the registers that the routine uses, gets an
// operation without text, which is filled in when the routine is written.

#include "vom/linkage.h"

#include <cinttypes>

#include "codegen/asmwriter/inline_math.h"
#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/asmwriter/texts.h"
#include "const/ltconst.h"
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
  for (int reg : registers) CG_Routine().CG_assigned_registers[ME_Bank(REG_BANK_SCALAR)->bank_number].set(reg);
}

// Enters operations one to a cycle; the last takes the rest of the node's cycles.
void enter_sequence(VN* vn, std::initializer_list<std::pair<MOP_KIND, std::string>> parts) {
  int cycle = vn->scheduled_cycle;
  for (const auto& part : parts) {
    const int last = &part == parts.end() - 1 ? vn->final_cycle : cycle;
    SCH_Record_Cycles(vn, cycle++, last, MOP_New(part.first, OC_NULL, VN_Get_Stat(vn), part.second));
  }
}

void for_each_saved_register(void (*emit)(int reg)) {
  for (int reg = REG_FIRST_PRESERVED; reg < VOM_Preserved_End(); reg++)
    if (CG_Routine().CG_scalar_regs_used[reg] || (reg == REG_GLOBAL_FP && routine_realigns_frame())) emit(reg);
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

void pass_lanes(const VN* call) {
  VN_Emit_Length(call);
  const auto dest = VOM_Mask_Argument(VN_Oper(call));
  if (dest) VN_Load_Into(*dest, VN_Operand_In(call, SLOT_mask));
}

void emit_indirect_call(const VN* call) {
  VN_Load_Into(scalar_reg(REG_CALLEE), call->operands[0]);
  std::string names;
  for (const VN* operand : call->operands) {
    const LTCONST* address = VN_Is_Group(operand, OP_LEA) ? VALUE_As_Ltconst(VN_Oper(operand)->base()) : nullptr;
    if (address && address->lttype == LTCONST_RDECL) names.append("\t# ").append(address->rdecl->name);
  }
  VOM_Emit_Line("bsic\t%%lr,(,%%s%d)%s", REG_CALLEE, names.c_str());
}

}  // namespace

void EMIT_Mop_Text(const MOP* mop, uint64_t frame_size) {
  switch (mop->kind) {
    case MOP_OPTIMIZE_SAVE: return for_each_saved_register(VOM_Emit_Save_Register);
    case MOP_SET_STACK_SIZE:
      if (frame_size) emit_frame_allocation(frame_size);
      return;
    case MOP_END_OF_PROLOGUE: return emit_prologue_end(frame_size);
    case MOP_OPTIMIZE_RESTORE:
      VOM_Emit_Epilogue_Start();
      return for_each_saved_register(VOM_Emit_Load_Saved_Register);
    default: return VOM_Text(MOP_Text(mop));
  }
}

void ASM_Print_Function_Entry(VN* vn) {
  mark_used({REG_SL, REG_FP, REG_LR, REG_SP});
  if (saves_tables()) mark_used({REG_GOT, REG_PLT});
  const std::string setup = VOM_Captured_Text([&] {
    VOM_Emit_Routine_Header(VN_Oper(vn)->routine(), VOM_Block_Label(0));
    VOM_Emit_Frame_Setup(saves_tables());
  });
  enter_sequence(vn, {{MOP_SAVE, setup},
                      {MOP_OPTIMIZE_SAVE, ""},
                      {MOP_ENTRY, VOM_Captured_Text(VOM_Emit_Frame_Realignment)},
                      {MOP_SET_STACK_SIZE, ""},
                      {MOP_END_OF_PROLOGUE, ""}});
}

void ASM_Print_Function_Return(VN* vn) {
  std::string text = VOM_Captured_Text([] { VOM_Emit_Return(saves_tables()); });
  if (P3OPT_inline) text += inline_math_constants_text;
  enter_sequence(vn, {{MOP_OPTIMIZE_RESTORE, ""}, {MOP_RETURN, text}});
}

void ASM_Print_Call(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const RDECL* callee = OPER_Get_Callee(op);
  mark_used({REG_CALLEE});
  VN_Print(vn, [&] {
    if (P3OPT_inline && callee && ASM_Emit_Inline_Routine(callee)) return;
    if (OPER_Is_Vector(op)) pass_lanes(vn);
    if (VALUE_Is_Temp(op->callee())) return emit_indirect_call(vn);
    VOM_Emit_Call(op->callee(), /*call_relocation=*/callee && callee->ex && GLOB_glibc_mode);
  });
}
