/*
 * Writes the assembly text around a routine: its header and labels, the prologue and epilogue of
 * its frame, and the records of its address range. VOM_Emit_Frame_Setup and VOM_Emit_Return string
 * together lines from VOM_Emit_Frame_Line, and need the same with_tables so that what one stores
 * the other loads. Preserved registers are saved relative to %fp, so their saves belong after the
 * setup and before VOM_Emit_Frame_Realignment, which can move %fp. Labels are built from
 * PHASE2_module_routine_count, which has to stay the same from a routine's header to its end.
 */
#include "vom/linkage.h"

#include <utility>

#include "const/value_text.h"
#include "symtab/data_output.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "vom/directives.h"
#include "vom/operands.h"

namespace {

routine_range_chain routine_range_list;

constexpr int CODE_ALIGN = 16;
constexpr int USUAL_PRESERVED_REGISTERS = 16;

// With any but the usual number of preserved registers, the save area has one more word after %lr.
int save_area_shift() { return GLOB_preserved_scalar_regs == USUAL_PRESERVED_REGISTERS ? 0 : REGISTER_BYTES; }

int save_offset(int reg) {
  constexpr int FIRST_PRESERVED_OFFSET = 48;
  // %s20 lies at 48 + 2 * 8 = 64, or at 72 with the extra word.
  return FIRST_PRESERVED_OFFSET + save_area_shift() + (reg - REG_FIRST_PRESERVED) * REGISTER_BYTES;
}

// None of the saved registers has a name of its own, so each prints as "%s" and its number.
void move_saved_register(std::string_view mnemonic, int reg) {
  std::string address = ",";
  VOM_Append_Address(address, save_offset(reg), {}, scalar_reg(REG_FP));
  VOM_Emit_Instruction(mnemonic, {scalar_reg(reg)}, address);
}

// Where a routine keeps its caller's table pointers, next to the frame pointer and the return address.
constexpr int GOT_OFFSET = 0x18, PLT_OFFSET = 0x20;

void move_table_pointer(const char* mnemonic, const char* reg, int offset) {
  // The offset counts from %sp as it was on entry, so this belongs before the new frame is
  // allocated or after FRAME_RESET_SP. With the extra word, %got moves from 0x18 to 0x20.
  VOM_Emit_Pieces(mnemonic, "\t", reg, ",0x", hex_digits{uint64_t(offset + save_area_shift())}, "(,%sp)");
}

void describe_frame(CFI_DIRECTIVE directive, int first = 0, int second = 0) {
  if (P3OPT_emit_cfi_directive) VOM_Emit_Cfi(directive, first, second);
}

std::string prologue_end_label() { return format_text(".L_%d.EoP", PHASE2_module_routine_count); }

}  // namespace

routine_range_chain& VOM_Routine_Ranges() { return routine_range_list; }

// The chain owns the record until clear(), and keeps the order in which records were appended.
void routine_range_chain::append(std::string name, std::string begin_label, std::string end_label,
                                 std::string section) {
  routine_range* record =
      new routine_range{nullptr, std::move(name), std::move(begin_label), std::move(end_label), std::move(section)};
  (tail ? tail->next : head) = record;
  tail = record;
}

void routine_range_chain::clear() {
  while (head) delete std::exchange(head, head->next);
  // A tail left behind would make the next append write into a deleted record.
  tail = nullptr;
}

void VOM_Begin_Routine_Text(const RDECL* routine) {
  if (routine->section)
    VOM_Section(routine->section, "\"ax\",@progbits");
  else
    VOM_Text_Section();
  VOM_Balign(CODE_ALIGN);
  if (routine->alignment != 0) VOM_Balign_Unindented(routine->alignment);
  if (P3OPT_cfi_sections) VOM_Emit_Cfi_Sections(P3OPT_cfi_sections);
}

void VOM_Emit_Routine_Header(const RDECL* routine, const std::string& begin_label) {
  if (routine->ex) VOM_Globl(routine->name);
  if (routine->we) VOM_Weak(routine->name);
  SYMTAB_Output_Visibility(routine->name, routine->visibility);
  VOM_Type_Function(routine->name);
  // With an alignment of 32 the loop writes three nops, 24 bytes, which together with the 8-byte
  // word fill 32 and bring the label back to a multiple of 32.
  if (GLOB_emit_func_name_in_text) {
    // The word lies just before the label, which keeps the alignment that was asked for.
    for (int padded = REGISTER_BYTES; padded < routine->alignment; padded += REGISTER_BYTES) VOM_Instruction("nop");
    VOM_Long_Symbol(format_text(".L_FE.%d-8-.", PHASE2_module_routine_count).c_str());
  }
  VOM_Local_Label(routine->name);

  if (GLOB_emit_dwarf_info) {
    if (routine_range_list.empty()) routine_range_list.append(begin_label, begin_label, "", "");
    routine_range_list.append(routine->name, begin_label, VOM_Routine_End_Label(),
                              routine->section ? routine->section : "");
  }
  describe_frame(CFI_STARTPROC);
}

std::string VOM_Routine_End_Label() { return format_text(".L_%d.EoE", PHASE2_module_routine_count); }

void VOM_End_Routine_Text() {
  VOM_Local_Label(VOM_Routine_End_Label().c_str());
  describe_frame(CFI_ENDPROC);
}

void VOM_Emit_Frame_Line(frame_line line) {
  switch (line) {
    case FRAME_SAVE_FP:
      VOM_Emit_Pieces("st\t%fp,0x", hex_digits{CALLERS_FRAME}, "(,%sp)");
      describe_frame(CFI_DEF_CFA_OFFSET, 0);
      return describe_frame(CFI_OFFSET, REG_FP, CALLERS_FRAME);
    case FRAME_SAVE_LR: return VOM_Emit_Pieces("st\t%lr,0x", hex_digits{RETURN_ADDRESS}, "(,%sp)");
    case FRAME_SAVE_GOT: return move_table_pointer("st", "%got", GOT_OFFSET);
    case FRAME_SAVE_PLT: return move_table_pointer("st", "%plt", PLT_OFFSET);
    case FRAME_SET_UP_GOT:
      // sic puts an instruction address in %plt, to which the two halves of the table's offset are
      // added. lea extends the sign of the low half, so the upper 32 bits are cleared before
      // lea.sl adds the high half. The offsets depend on where the instructions stand, so nothing
      // may go between them. Both registers are overwritten, so a caller's values that are to be
      // kept must be stored before.
      return VOM_Text(
          "\tlea\t%got,_GLOBAL_OFFSET_TABLE_@PC_LO(-0x18)\n"
          "\tand\t%got,%got,(32)0\n"
          "\tsic\t%plt\n"
          "\tlea.sl\t%got,_GLOBAL_OFFSET_TABLE_@PC_HI(%plt,%got)\n");
    case FRAME_SET_FP:
      VOM_Instruction("or\t%fp,0,%sp");
      return describe_frame(CFI_DEF_CFA_REGISTER, REG_FP);
    case FRAME_RESET_SP:
      VOM_Instruction("or\t%sp,0,%fp");
      return describe_frame(CFI_DEF_CFA, REG_SP, REGISTER_BYTES);
    case FRAME_LOAD_GOT: return move_table_pointer("ld", "%got", GOT_OFFSET);
    case FRAME_LOAD_PLT: return move_table_pointer("ld", "%plt", PLT_OFFSET);
    case FRAME_LOAD_LR: return VOM_Emit_Pieces("ld\t%lr,0x", hex_digits{RETURN_ADDRESS}, "(,%sp)");
    case FRAME_LOAD_FP: return VOM_Emit_Pieces("ld\t%fp,0x", hex_digits{CALLERS_FRAME}, "(,%sp)");
    case FRAME_RETURN_JUMP: return VOM_Instruction("b.l.t\t(,%lr)");
  }
}

void VOM_Emit_Frame_Setup(bool with_tables) {
  VOM_Emit_Frame_Line(FRAME_SAVE_FP);
  VOM_Emit_Frame_Line(FRAME_SAVE_LR);
  if (with_tables) {
    VOM_Emit_Frame_Line(FRAME_SAVE_GOT);
    VOM_Emit_Frame_Line(FRAME_SAVE_PLT);
  }
  if (P3OPT_generate_pic_object) VOM_Emit_Frame_Line(FRAME_SET_UP_GOT);
  VOM_Emit_Frame_Line(FRAME_SET_FP);
}

void VOM_Emit_Save_Register(int reg) { move_saved_register("st", reg); }

void VOM_Emit_Frame_Realignment() {
  // Subtracting and shifting down and up again rounds to a multiple of GLOB_auto_align, which must
  // be a power of two: with 64, 0x1030 - 63 = 0xff1 becomes 0xfc0. REG_GLOBAL_FP is a preserved
  // register too, so its old value has to be saved before this.
  if (!routine_realigns_frame()) return;
  const machine_register fp = scalar_reg(REG_FP);
  const machine_operand shift(__builtin_ctz(GLOB_auto_align));
  VOM_Emit_Instruction("or", {scalar_reg(REG_GLOBAL_FP), machine_operand(0), fp});
  VOM_Emit_Instruction("subu.l", {fp, fp, machine_operand(GLOB_auto_align - 1, /*mask_form=*/true)});
  VOM_Emit_Instruction("srl", {fp, fp, shift});
  VOM_Emit_Instruction("sll", {fp, fp, shift});
}

void VOM_Emit_Stack_Allocate(const VALUE* frame_size) {
  const std::string size = VALUE_Asm_Text(frame_size);
  // The size is added to %fp as it stands, so a frame below it needs a negative one. In the long
  // form, -0x100 has the low half 0xffffff00 once the and has cleared the sign extension, and
  // lea.sl adds -1 shifted up by 32, which gives -0x100 again.
  if (P3OPT_large_stack) {
    VOM_Emit_Pieces("lea\t%s13,", size, "&0xffffffff");
    VOM_Instruction("and\t%s13,%s13,(32)0");
    VOM_Emit_Pieces("lea.sl\t%sp,", size, ">>32(%fp,%s13)");
  } else {
    VOM_Emit_Pieces("lea\t%sp,", size, "(,%fp)");
  }
  VOM_Emit_Stack_Limit_Check();
}

// Jumps past the stack extension when %sp is not below the limit. The label is written by
// VOM_Emit_Stack_Extend_Call, which has to follow.
void VOM_Emit_Stack_Limit_Check() { VOM_Emit_Pieces("brge.l.t\t%sp,%sl,", prologue_end_label()); }

// Puts the request, the limit and the new stack pointer into the thread's monitor area. The monitor destroys %s0.
void VOM_Emit_Stack_Extend_Call() {
  constexpr int MONITOR_AREA_OFFSET = 0x18;  // from %tp
  constexpr int GROW_STACK_REQUEST = 0x13b;
  constexpr int REQUEST_OFFSET = 0x0, LIMIT_OFFSET = 0x8, STACK_POINTER_OFFSET = 0x10;
  const scalar_number area{REG_MONITOR_AREA}, kept{REG_KEPT_S0}, request{REG_MONITOR_REQUEST};
  VOM_Emit_Pieces("ld\t", area, ",0x", hex_digits{MONITOR_AREA_OFFSET}, "(,%tp)");
  // %s0 can hold the first argument, so it is kept in another register across monc.
  VOM_Emit_Pieces("or\t", kept, ",0,%s0");
  VOM_Emit_Pieces("lea\t", request, ",0x", hex_digits{GROW_STACK_REQUEST});
  VOM_Emit_Pieces("shm.l\t", request, ",0x", hex_digits{REQUEST_OFFSET}, "(", area, ")");
  VOM_Emit_Pieces("shm.l\t%sl,0x", hex_digits{LIMIT_OFFSET}, "(", area, ")");
  VOM_Emit_Pieces("shm.l\t%sp,0x", hex_digits{STACK_POINTER_OFFSET}, "(", area, ")");
  VOM_Instruction("monc");
  VOM_Emit_Pieces("or\t%s0,0,", kept);
  VOM_Label(prologue_end_label().c_str(), LABEL_STATIC);
}

void VOM_Emit_Prologue_End() { VOM_Comment("End of prologue codes"); }

void VOM_Emit_Epilogue_Start() {
  VOM_Comment("Start of epilogue codes");
  // The saved registers are loaded relative to the %fp from before the realignment, so it is put
  // back first. REG_GLOBAL_FP is itself one of the preserved registers, and loading it earlier
  // would lose that pointer.
  if (routine_realigns_frame()) VOM_Emit_Pieces("or\t%fp,0,", scalar_number{REG_GLOBAL_FP});
}

void VOM_Emit_Load_Saved_Register(int reg) { move_saved_register("ld", reg); }

void VOM_Emit_Return(bool with_tables) {
  // The loads below go by %sp, so it is set back first, while %fp still points to this frame.
  VOM_Emit_Frame_Line(FRAME_RESET_SP);
  if (with_tables) {
    VOM_Emit_Frame_Line(FRAME_LOAD_GOT);
    VOM_Emit_Frame_Line(FRAME_LOAD_PLT);
  }
  VOM_Emit_Frame_Line(FRAME_LOAD_LR);
  VOM_Emit_Frame_Line(FRAME_LOAD_FP);
  VOM_Emit_Frame_Line(FRAME_RETURN_JUMP);
}
