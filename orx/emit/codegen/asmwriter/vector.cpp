// Prints vector and mask operations.

#include <algorithm>
#include <optional>
#include <vector>

#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/printers.h"
#include "vom/directives.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"
#include "vom/moves.h"

namespace {

// Runs `emit` on all lanes, and leaves the length as it was.
void on_all_lanes(const std::function<void()>& emit) {
  const machine_register saved = scalar_reg(REG_SECOND_SCRATCH);
  VOM_Emit_Instruction("svl", {saved});
  emit();
  VOM_Emit_Instruction("lvl", {saved});
}

// `emit` writes the instruction for a destination. That must hold the lanes which the operation keeps: they are copied
// there, or, if that would destroy an operand, their own register is borrowed.
void print_merging(VN* vn, const std::function<void(machine_register)>& emit) {
  const machine_register dest = VN_Register(vn);
  const VN* old = VN_Operand_In(vn, SLOT_dest);
  const machine_register kept = old ? VN_Register(old) : dest;
  const bool borrows = kept != dest && std::any_of(vn->operands.begin(), vn->operands.end(), [&](const VN* operand) {
                         return operand->location == vn->location;
                       });
  const VAR* slot = borrows ? VOM_New_Spill_Slot(kept) : nullptr;
  VN_Print(vn, [&] {
    if (kept != dest)
      on_all_lanes([&] { borrows ? VOM_Emit_Register_Saves(kept, slot) : VOM_Emit_Register_Move(dest, kept); });
    VN_Emit_Length(vn);
    emit(borrows ? kept : dest);
    if (borrows)
      on_all_lanes([&] {
        VOM_Emit_Register_Move(dest, kept);
        VOM_Emit_Register_Restores(kept, slot, LANES_BELOW_LENGTH);
      });
  });
}

std::string register_text(const VN* vn) {
  const REG_BANK bank = VN_Register(vn).bank;
  if (bank == REG_BANK_VECTOR) return VN_Vector_Register_Text(vn);
  return bank == REG_BANK_MASK ? VN_Mask_Register_Text(vn) : VN_Register_Text(vn);
}

// The node's own register, when the operation writes that one.
std::optional<std::string> dest_text(const VN* vn, machine_register dest) {
  if (!VN_In_Register(vn) || dest != VN_Register(vn) || dest.count != 1) return std::nullopt;
  return register_text(vn);
}

// A mask-immediate position takes its constant in that form.
std::optional<std::string> slot_text(const VN* vn, slot_id slot, operand_form form) {
  return VN_Standing_Operand_Text(VN_Operand_In(vn, slot), form,
                                  form == FORM_Z ? VN_Bank_Operand_Text_Mimm : VN_Bank_Operand_Text);
}

// The line of the operation's mnemonic and operands, with the name of the variable that it accesses; nothing unless
// every operand stands where it is read.
std::optional<std::string> line_of(const OPER* op, const std::vector<std::optional<std::string>>& operands) {
  std::string line = "\t" + std::string(opcode_mnemonic(OC_Number(*op)));
  char separator = '\t';
  for (const std::optional<std::string>& operand : operands) {
    if (!operand) return std::nullopt;
    (line += std::exchange(separator, ',')) += *operand;
  }
  VOM_Append_Memory_Comment(line, op);
  return line + "\n";
}

// The line of an operation of instruction_forms.def into `dest` whose operands all stand where it reads them, by the
// operand texts: a mask-immediate position takes its constant in that form. Nothing where an operand has to be
// loaded first, or the operation writes another register than its node's.
std::optional<std::string> plain_line(const VN* vn, machine_register dest) {
  const OPER* op = VN_Oper(vn);
  const instruction_form* form = VOM_Instruction_Form(op->group());
  if (!form || op->is(OP_VSLD, OP_VSRD)) return std::nullopt;
  std::vector<std::optional<std::string>> operands;
  if (op->has(SLOT_dest)) operands.push_back(dest_text(vn, dest));
  for (operand_position position : form->positions)
    operands.push_back(slot_text(vn, position.slot, VOM_Position_Form(op, position)));
  if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
  return line_of(op, operands);
}

// One instruction of instruction_forms.def, after the length that it needs.
void print_plain(VN* vn) {
  print_merging(vn, [&](machine_register dest) {
    if (const std::optional<std::string> line = plain_line(vn, dest)) return VOM_Text(*line);
    VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction(dest));
  });
}

}  // namespace

// One instruction each, in the line form that instruction_forms.def gives its operation: the arithmetic of two sources
// (a divisor may be a scalar), logic with a mask immediate, merges with their sources reversed, shuffles, shifts and
// double shifts, fused multiply-adds, the unary operations (reductions, conversions, roots, counts, compress and
// expand), broadcasts, sequences, moves, shift-and-add, and the iterations with their scalar last.
void ASM_Print_Vector_Arith(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Logical(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Merge(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shuffle(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shift(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Double_Shift(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Fused(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Unary(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Broadcast(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Sequence(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Move(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shift_Add(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Iterate(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Iterate_Multiply(VN* vn) { print_plain(vn); }

// The forming, combining and counting of masks: "vfmk.l.gt" and "pvfmk.w.lo.eq", "andm" to "nndm", "negm", and
// "pcvm", "lzvm" and "tovm".
void ASM_Print_Vector_Form_Mask(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Logical(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Unary(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Count(VN* vn) { print_plain(vn); }

// "svl" or "smvl" into the node's own register.
void ASM_Print_Save_Vector_Length(VN* vn) {
  VN_Print(vn, MOP_NORMAL, OC_NULL, [&] { VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn)}); });
}

void ASM_Print_Vector_Assign(VN* vn) {
  VN_Print(vn, [&] {
    VN_Emit_Length(vn);
    const machine_register dest = VN_Register(vn);
    if (dest.bank != REG_BANK_VECTOR) return VN_Load_Into(dest, vn->operands[0]);
    const machine_register source = operand_reader(vn)(SLOT_src1, FORM_V).reg;
    if (dest != source) VOM_Emit_Vector_Move(dest.number, source.number);
  });
}

// Both forms write the vector register first, then the distance between the elements, then the base address.
void ASM_Print_Vector_Load_Store(VN* vn) {
  if (!OPER_Is_Store(VN_Oper(vn))) return print_plain(vn);
  const OPER* op = VN_Oper(vn);
  std::vector<std::optional<std::string>> operands = {
      slot_text(vn, SLOT_src1, FORM_V), slot_text(vn, SLOT_stride, FORM_Y), slot_text(vn, SLOT_base, FORM_S)};
  if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
  const std::optional<std::string> line = line_of(op, operands);
  VN_Print(vn, [&] {
    VN_Emit_Length(vn);
    if (line) return VOM_Text(*line);
    operand_reader read(vn);
    const machine_operand stride = read(SLOT_stride, FORM_Y), base = read(SLOT_base, FORM_S);
    VOM_Emit_Vector_Store(VN_Oper(vn), read(SLOT_src1, FORM_V), stride, base.reg, read(SLOT_mask, FORM_M).reg);
  });
}

namespace {

// The addresses are in a vector register, or all at one scalar address.
machine_register gather_scatter_addresses(operand_reader& read, const OPER* op) {
  return read(SLOT_base, VALUE_Is_Vector_Temp(op->base()) ? FORM_V : FORM_S).reg;
}
std::optional<std::string> address_text(const VN* vn, const OPER* op) {
  return slot_text(vn, SLOT_base, VALUE_Is_Vector_Temp(op->base()) ? FORM_V : FORM_S);
}

}  // namespace

// The lanes outside a gather's mask are cleared, unless they hold its addresses.
void ASM_Print_Vector_Gather(VN* vn) {
  const OPER* op = VN_Oper(vn);
  VN_Print(vn, [&] {
    VN_Emit_Length(vn);
    operand_reader read(vn);
    const machine_register addresses = gather_scatter_addresses(read, op), data = VN_Register(vn);
    const machine_operand zero(0);
    const std::optional<std::string> texts[] = {dest_text(vn, data), address_text(vn, op)};
    if (!OPER_Is_Masked(op)) {
      if (const auto line = line_of(op, {texts[0], texts[1], "0", "0"})) return VOM_Text(*line);
      return VOM_Emit_Operation(op, {data, addresses, zero, zero});
    }
    if (data != addresses) VOM_Emit_Instruction("vbrd", {data, zero});
    if (const auto line = line_of(op, {texts[0], texts[1], "0", "0", slot_text(vn, SLOT_mask, FORM_M)}))
      return VOM_Text(*line);
    VOM_Emit_Operation(op, {data, addresses, zero, zero, read(SLOT_mask, FORM_M)});
  });
}

void ASM_Print_Vector_Scatter(VN* vn) {
  const OPER* op = VN_Oper(vn);
  VN_Print(vn, [&] {
    VN_Emit_Length(vn);
    operand_reader read(vn);
    std::vector<std::optional<std::string>> operands = {slot_text(vn, SLOT_src1, FORM_V), address_text(vn, op), "0",
                                                        "0"};
    if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
    if (const auto line = line_of(op, operands)) return VOM_Text(*line);
    const machine_register addresses = gather_scatter_addresses(read, op), data = read(SLOT_src1, FORM_V).reg;
    const machine_operand zero(0);
    if (!OPER_Is_Masked(op)) return VOM_Emit_Operation(op, {data, addresses, zero, zero});
    VOM_Emit_Operation(op, {data, addresses, zero, zero, read(SLOT_mask, FORM_M)});
  });
}

// The distance, then the address; a prefetch sets no vector length.
void ASM_Print_Vector_Prefetch(VN* vn) {
  VN_Print(vn, [&] { VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction({})); });
}

void ASM_Print_Element_To_Scalar(VN* vn) {
  VN_Print(vn, [&] {
    operand_reader read(vn);
    VOM_Emit_Reg_Address(*VN_Oper(vn), read(SLOT_src1, FORM_V).reg, read(SLOT_element, FORM_N), VN_Register(vn));
  });
}

void ASM_Print_Scalar_To_Element(VN* vn) {
  print_merging(vn, [&](machine_register dest) {
    operand_reader read(vn);
    const machine_operand element = read(SLOT_element, FORM_N);
    VOM_Emit_Reg_Address(*VN_Oper(vn), dest, element, read(SLOT_src1, FORM_Z));
  });
}

// A word to an operation, each with its own line; all of them share the node's cycles. The words of a pair of masks
// follow those of its first register.
void ASM_Print_Load_Mask(VN* vn) {
  operand_reader read(vn);
  for (int i = 0; i < vn->operands.size(); i++)
    VN_Print_Part(vn, vn->scheduled_cycle, vn->final_cycle, true, [&] {
      VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn).part(i / MASK_WORDS), machine_operand(i % MASK_WORDS),
                                       read(vn->operands[i], FORM_Z)});
    });
}

// A node has one result, so each word of a mask is read by an operation of its own.
void ASM_Print_Store_Mask(VN* vn) {
  const Span<VALUE*> words = VN_Oper(vn)->mask_words();
  const int i = std::find(words.begin(), words.end(), vn->value) - words.begin();
  VN_Print(vn, [&] {
    const machine_register mask = operand_reader(vn)(SLOT_src1, FORM_M).reg;
    VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn), mask.part(i / MASK_WORDS), machine_operand(i % MASK_WORDS)});
  });
}

// The cycle of a length set on its own stands on a line of its own, an empty one without the setting.
void ASM_Print_Load_Vector_Length(VN* vn) {
  VN_Print(vn, [&] {
    VOM_Emit_Operation(VN_Oper(vn), {operand_reader(vn)(SLOT_src1, FORM_LENGTH)});
    VOM_Text("\n");
  });
}

void ASM_Print_Load_Vector_Index(VN* vn) {
  VN_Print(vn, [&] { VOM_Emit_Operation(VN_Oper(vn), {operand_reader(vn)(SLOT_src1, FORM_Y)}); });
}

void ASM_Print_Vob(VN* vn) {
  VN_Print_Without_Cycle(vn, [] { VOM_Instruction("svob"); });
}
