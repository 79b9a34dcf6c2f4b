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
// there, or, if that would destroy an operand, their own register is borrowed. The lines become the text of `mop`.
void print_merging(VN* vn, MOP* mop, const std::function<void(machine_register)>& emit) {
  const machine_register dest = VN_Register(vn);
  const VN* old = VN_Operand_In(vn, SLOT_dest);
  const machine_register kept = old ? VN_Register(old) : dest;
  const bool borrows = kept != dest && std::any_of(vn->operands.begin(), vn->operands.end(), [&](const VN* operand) {
                         return operand->location == vn->location;
                       });
  const VAR* slot = borrows ? VOM_New_Spill_Slot(kept) : nullptr;
  auto lines = [&] {
    if (kept != dest)
      on_all_lanes([&] { borrows ? VOM_Emit_Register_Saves(kept, slot) : VOM_Emit_Register_Move(dest, kept); });
    VN_Emit_Length(vn);
    emit(borrows ? kept : dest);
    if (borrows)
      on_all_lanes([&] {
        VOM_Emit_Register_Move(dest, kept);
        VOM_Emit_Register_Restores(kept, slot, LANES_BELOW_LENGTH);
      });
  };
  VN_Print_Scalar(vn, mop, true, lines);
}

// The constructors of vector operations: one of three sources, one that keeps a record more, for three sources and a
// mask or for gathers and scatters, and one of shifts.
enum vector_maker { VECTOR_PLAIN, VECTOR_WIDE, VECTOR_SHIFT };

// The node's vector operation, of its statement and its speculative-load flag, with the records of its result and its
// operands; entered from its scheduled to its final cycle.
MOP* make_vector(VN* vn, vector_maker maker = VECTOR_PLAIN, const mop_vector_fields& fields = {}) {
  auto source = [&](int position) {
    return VN_Source_Operand(position < int(vn->operands.size()) ? vn->operands[position] : nullptr, position);
  };
  operand_record* const result = VN_Result_Operand(vn);
  STAT* stat = vn->is(VN_COPY) ? nullptr : VN_Get_Stat(vn);
  const bool speculative = ASM_Load_Is_Speculative(vn);
  MOP* mop = nullptr;
  switch (maker) {
    case VECTOR_PLAIN:
      mop = MOP_Make_Vector(OC_NULL, result, source(0), source(1), stat, speculative, 0, false, source(2), fields);
      break;
    case VECTOR_WIDE:
      mop = MOP_Make_Vector_Wide(OC_NULL, result, source(0), source(1), stat, speculative, 0, false, source(2),
                                 source(3), fields);
      break;
    case VECTOR_SHIFT: mop = MOP_Make_Vector_Shift(OC_NULL, result, source(0), source(1), stat, source(2), fields); break;
  }
  return SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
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

// The operation's mnemonic and operands; nothing unless every operand stands where it is read.
std::optional<std::string> instruction_of(const MOP* mop, const std::vector<std::optional<std::string>>& operands) {
  std::string line = "\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop)));
  char separator = '\t';
  for (const std::optional<std::string>& operand : operands) {
    if (!operand) return std::nullopt;
    (line += std::exchange(separator, ',')) += *operand;
  }
  return line;
}

// The line of an access: the instruction, then the comment with the note of its operation, or its cycle.
std::optional<std::string> access_line_of(const VN* vn, const MOP* mop,
                                          const std::vector<std::optional<std::string>>& operands) {
  std::optional<std::string> line = instruction_of(mop, operands);
  if (line) *line += VN_Asm_Comment(vn) + "\n";
  return line;
}

// The line of an operation of instruction_forms.def into `dest` whose operands all stand where it reads them, by the
// operand texts: a mask-immediate position takes its constant in that form. Nothing where an operand has to be
// loaded first, or the operation writes another register than its node's.
std::optional<std::string> plain_instruction(const VN* vn, const MOP* mop, machine_register dest) {
  const OPER* op = VN_Oper(vn);
  const instruction_form* form = VOM_Instruction_Form(op->group());
  if (!form || op->is(OP_VSLD, OP_VSRD)) return std::nullopt;
  std::vector<std::optional<std::string>> operands;
  if (op->has(SLOT_dest)) operands.push_back(dest_text(vn, dest));
  for (operand_position position : form->positions)
    operands.push_back(slot_text(vn, position.slot, VOM_Position_Form(op, position)));
  if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
  return instruction_of(mop, operands);
}

// One instruction of instruction_forms.def, after the length that it needs.
void print_plain(VN* vn, MOP* mop) {
  print_merging(vn, mop, [&](machine_register dest) {
    if (const std::optional<std::string> line = plain_instruction(vn, mop, dest)) return VOM_Text(*line + "\n");
    VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction(dest));
  });
}
void print_plain(VN* vn, vector_maker maker = VECTOR_PLAIN) { print_plain(vn, make_vector(vn, maker)); }

}  // namespace

// One instruction each, in the line form that instruction_forms.def gives its operation: the arithmetic of two sources
// (a divisor may be a scalar), logic with a mask immediate, merges with their sources reversed, shuffles, shifts and
// double shifts, fused multiply-adds, the unary operations (reductions, conversions, roots, counts, compress and
// expand), broadcasts, sequences, moves, shift-and-add, and the iterations with their scalar last.
void ASM_Print_Vector_Arith(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Logical(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Merge(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shuffle(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shift(VN* vn) { print_plain(vn, VECTOR_SHIFT); }
void ASM_Print_Vector_Double_Shift(VN* vn) { print_plain(vn, VECTOR_WIDE); }
void ASM_Print_Vector_Fused(VN* vn) { print_plain(vn, VECTOR_WIDE); }
void ASM_Print_Vector_Unary(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Broadcast(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Sequence(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Move(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Shift_Add(VN* vn) { print_plain(vn, VECTOR_WIDE); }
void ASM_Print_Vector_Iterate(VN* vn) { print_plain(vn); }
void ASM_Print_Vector_Iterate_Multiply(VN* vn) { print_plain(vn); }

// The forming, combining and counting of masks: "vfmk.l.gt" and "pvfmk.w.lo.eq", "andm" to "nndm", "negm", and
// "pcvm", "lzvm" and "tovm".
void ASM_Print_Vector_Form_Mask(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Logical(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Unary(VN* vn) { print_plain(vn); }
void ASM_Print_Mask_Count(VN* vn) { print_plain(vn); }

// A vector register's copy, "vor" with all lanes, for a node of that machine opcode; any other copy is a load of the
// value or a move, which the destination needs all the same.
void ASM_Print_Vector_Assign(VN* vn) {
  MOP* mop = make_vector(vn);
  const std::optional<std::string> dest = VN_In_Register(vn) && VN_Register(vn).bank == REG_BANK_VECTOR
                                              ? dest_text(vn, VN_Register(vn))
                                              : std::nullopt;
  const std::optional<std::string> source = slot_text(vn, SLOT_src1, FORM_V);
  const bool copies = vn->opcode == OC(VASSIGN);
  VN_Print_Scalar(vn, mop, true, [&] {
    VN_Emit_Length(vn);
    if (copies && dest && source) return VOM_Text("\tvor\t" + *dest + ",(0)1," + *source + "\n");
    const machine_register reg = VN_Register(vn);
    if (reg.bank != REG_BANK_VECTOR) return VN_Load_Into(reg, vn->operands[0]);
    const machine_register from = operand_reader(vn)(SLOT_src1, FORM_V).reg;
    if (reg != from) VOM_Emit_Vector_Move(reg.number, from.number);
  });
}

// Both forms write the vector register first, then the distance between the elements, then the base address, and end
// in the comment of an access. A load that keeps the lanes of an old value goes by the plain instructions.
void ASM_Print_Vector_Load_Store(VN* vn) {
  const OPER* op = VN_Oper(vn);
  MOP* mop = make_vector(vn);
  std::optional<std::string> line;
  if (OPER_Is_Store(op)) {
    std::vector<std::optional<std::string>> operands = {
        slot_text(vn, SLOT_src1, FORM_V), slot_text(vn, SLOT_stride, FORM_Y), slot_text(vn, SLOT_base, FORM_S)};
    if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
    line = access_line_of(vn, mop, operands);
  } else {
    const VN* old = VN_Operand_In(vn, SLOT_dest);
    if (old && VN_Register(old) != VN_Register(vn)) return print_plain(vn, mop);
    line = plain_instruction(vn, mop, VN_Register(vn));
    if (line) *line += VN_Asm_Comment(vn) + "\n";
  }
  VN_Print_Scalar(vn, mop, !line, [&] {
    VN_Emit_Length(vn);
    if (line) return VOM_Text(*line);
    operand_reader read(vn);
    if (!OPER_Is_Store(op)) return VOM_Emit_Operation(op, read.of_plain_instruction(VN_Register(vn)));
    const machine_operand stride = read(SLOT_stride, FORM_Y), base = read(SLOT_base, FORM_S);
    VOM_Emit_Vector_Store(op, read(SLOT_src1, FORM_V), stride, base.reg, read(SLOT_mask, FORM_M).reg);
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

// The lanes outside a gather's mask are cleared, unless they hold its addresses. A mask that must first go into a
// scratch mask register masks lanes there as well.
void ASM_Print_Vector_Gather(VN* vn) {
  const OPER* op = VN_Oper(vn);
  MOP* mop = make_vector(vn, VECTOR_WIDE);
  const std::optional<std::string> dest = dest_text(vn, VN_Register(vn)), addresses = address_text(vn, op);
  std::vector<std::optional<std::string>> operands = {dest, addresses, "0", "0"};
  if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
  const std::optional<std::string> line = access_line_of(vn, mop, operands);
  VN_Print_Scalar(vn, mop, !line, [&] {
    VN_Emit_Length(vn);
    operand_reader read(vn);
    const machine_register address_register = gather_scatter_addresses(read, op), data = VN_Register(vn);
    const machine_operand zero(0);
    if (line) {
      const VN* mask = OPER_Is_Masked(op) ? VN_Operand_In(vn, SLOT_mask) : nullptr;
      if (mask && VN_In_Mask_Register(mask) && *dest != *addresses) VOM_Text("\tvbrd\t" + *dest + ",0\n");
      return VOM_Text(*line);
    }
    if (OPER_Is_Masked(op) && data != address_register) VOM_Emit_Instruction("vbrd", {data, zero});
    if (!OPER_Is_Masked(op)) return VOM_Emit_Operation(op, {data, address_register, zero, zero});
    VOM_Emit_Operation(op, {data, address_register, zero, zero, read(SLOT_mask, FORM_M)});
  });
}

void ASM_Print_Vector_Scatter(VN* vn) {
  const OPER* op = VN_Oper(vn);
  MOP* mop = make_vector(vn, VECTOR_WIDE);
  std::vector<std::optional<std::string>> operands = {slot_text(vn, SLOT_src1, FORM_V), address_text(vn, op), "0", "0"};
  if (OPER_Is_Masked(op)) operands.push_back(slot_text(vn, SLOT_mask, FORM_M));
  const std::optional<std::string> line = access_line_of(vn, mop, operands);
  VN_Print_Scalar(vn, mop, !line, [&] {
    VN_Emit_Length(vn);
    operand_reader read(vn);
    if (line) return VOM_Text(*line);
    const machine_register addresses = gather_scatter_addresses(read, op), data = read(SLOT_src1, FORM_V).reg;
    const machine_operand zero(0);
    if (!OPER_Is_Masked(op)) return VOM_Emit_Operation(op, {data, addresses, zero, zero});
    VOM_Emit_Operation(op, {data, addresses, zero, zero, read(SLOT_mask, FORM_M)});
  });
}

// The distance, then the address; a prefetch sets no vector length.
void ASM_Print_Vector_Prefetch(VN* vn) {
  MOP* mop = make_vector(vn);
  const std::optional<std::string> line = plain_instruction(vn, mop, {});
  VN_Print_Scalar(vn, mop, true, [&] {
    if (line) return VOM_Text(*line + "\n");
    VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction({}));
  });
}

namespace {

// The element's index where it stands: its scalar register, or a constant that the position takes as it is.
std::optional<std::string> element_text(const VN* vn) {
  return VN_Standing_Operand_Text(VN_Operand_In(vn, SLOT_element), FORM_N, VN_Operand_Text);
}

// The mask register of a word: a pair's second register holds the words from the fifth on.
std::string mask_word_register_text(const VN* mask, int word) {
  if (word < MASK_WORDS) return VN_Mask_Register_Text(mask);
  return "%vm" + string_of_int(VN_Register(mask).number + word / MASK_WORDS);
}

const operand_record* mask_word_register_operand(const VN* mask, int word) {
  return Mask_Bank_Register_Operand(VN_Register(mask).number + word / MASK_WORDS);
}

// An operation of the vector length, of the scalar constructor: its first record is `first`, and it has no sources.
MOP* make_length_operation(VN* vn, operand_record* first) {
  return VN_Make_Scalar(vn, first, OPERAND_NONE, OPERAND_NONE);
}

operand_record* first_operand_record(const VN* vn) {
  return VN_Source_Operand(vn->operands.empty() ? nullptr : vn->operands[0], 0);
}

}  // namespace

// "lvs": the scalar result, then the vector with the element's index in parentheses straight after it. Neither element
// transfer sets a vector length.
void ASM_Print_Element_To_Scalar(VN* vn) {
  MOP* mop = make_vector(vn);
  const std::optional<std::string> dest = dest_text(vn, VN_Register(vn));
  const std::optional<std::string> vector = slot_text(vn, SLOT_src1, FORM_V), element = element_text(vn);
  VN_Print_Scalar(vn, mop, true, [&] {
    if (dest && vector && element)
      return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + *dest + "," + *vector + "(" +
                      *element + ")\n");
    operand_reader read(vn);
    VOM_Emit_Reg_Address(*VN_Oper(vn), read(SLOT_src1, FORM_V).reg, read(SLOT_element, FORM_N), VN_Register(vn));
  });
}

// "lsv": the vector with the element's index in parentheses, then the scalar. A scalar constant stands in the
// mask-immediate form of its position.
void ASM_Print_Scalar_To_Element(VN* vn) {
  MOP* mop = make_vector(vn);
  print_merging(vn, mop, [&](machine_register dest) {
    const std::optional<std::string> vector = dest_text(vn, dest), element = element_text(vn);
    const std::optional<std::string> scalar =
        VN_Standing_Operand_Text(VN_Operand_In(vn, SLOT_src1), FORM_Z, VN_Operand_Text_Mimm);
    if (vector && element && scalar)
      return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + *vector + "(" + *element +
                      ")," + *scalar + "\n");
    operand_reader read(vn);
    const machine_operand index = read(SLOT_element, FORM_N);
    VOM_Emit_Reg_Address(*VN_Oper(vn), dest, index, read(SLOT_src1, FORM_Z));
  });
}

// A word to an operation, each with its own line and entry; all of them share the node's cycles. The words of a pair
// of masks follow those of its first register.
void ASM_Print_Load_Mask(VN* vn) {
  operand_reader read(vn);
  for (int word = 0; word < int(vn->operands.size()); word++) {
    const VN* source = vn->operands[word];
    MOP* mop = MOP_Make_Vector(OC_NULL, const_cast<operand_record*>(mask_word_register_operand(vn, word)),
                               VN_Source_Operand(source, word), OPERAND_NONE, VN_Get_Stat(vn),
                               ASM_Load_Is_Speculative(vn), 0, false, OPERAND_NONE, {});
    SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
    const std::optional<std::string> scalar = VN_Standing_Operand_Text(source, FORM_Z, VN_Operand_Text_Mimm);
    VN_Print_Scalar(vn, mop, true, [&] {
      if (scalar)
        return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" +
                        mask_word_register_text(vn, word) + "," + string_of_int(word % MASK_WORDS) + "," + *scalar +
                        "\n");
      VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn).part(word / MASK_WORDS), machine_operand(word % MASK_WORDS),
                                       read(source, FORM_Z)});
    });
  }
}

// A node has one result, so each word of a mask is read by an operation of its own, which names that word: the word
// of the node's value among the mask's words.
void ASM_Print_Store_Mask(VN* vn) {
  const Span<VALUE*> words = VN_Oper(vn)->mask_words();
  const int word = std::find(words.begin(), words.end(), vn->value) - words.begin();
  const VN* mask = VN_Operand_In(vn, SLOT_src1);
  MOP* mop = make_vector(vn);
  VN_Print_Scalar(vn, mop, true, [&] {
    if (mask && VN_In_Mask_Register(mask) && VN_In_Register(vn))
      return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + VN_Register_Text(vn) + "," +
                      mask_word_register_text(mask, word) + "," + string_of_int(word % MASK_WORDS) + "\n");
    const machine_register reg = operand_reader(vn)(SLOT_src1, FORM_M).reg;
    VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn), reg.part(word / MASK_WORDS), machine_operand(word % MASK_WORDS)});
  });
}

// The cycle of a length set on its own stands on a line of its own, an empty one without the setting; its first
// record is that of the length.
void ASM_Print_Load_Vector_Length(VN* vn) {
  MOP* mop = make_length_operation(vn, first_operand_record(vn));
  const VN* length = VN_Operand_In(vn, SLOT_src1);
  const bool stands = !vn->operands.empty() && length == vn->operands[0] &&
                      VN_Standing_Operand_Text(length, FORM_LENGTH, VN_Operand_Text);
  VN_Print_Scalar(vn, mop, true, [&] {
    stands ? VOM_Text(VN_Lvl_Line(vn, 0))
           : VOM_Emit_Operation(VN_Oper(vn), {operand_reader(vn)(SLOT_src1, FORM_LENGTH)});
    VOM_Text("\n");
  });
}

// The index, a scalar or a constant; no vector length.
void ASM_Print_Load_Vector_Index(VN* vn) {
  MOP* mop = make_length_operation(vn, first_operand_record(vn));
  const VN* index = VN_Operand_In(vn, SLOT_src1);
  const std::optional<std::string> text = VN_Standing_Operand_Text(index, FORM_Y, VN_Operand_Text);
  VN_Print_Scalar(vn, mop, true, [&] {
    if (text && index == vn->operands[0])
      return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + *text + "\n");
    VOM_Emit_Operation(VN_Oper(vn), {operand_reader(vn)(SLOT_src1, FORM_Y)});
  });
}

// "svob" alone, never with a cycle: its operation has no operand records, and the invert flag of the node's trace
// statement. The opcode is its own, not the statement's, which need not be the barrier.
void ASM_Print_Vob(VN* vn) {
  mop_vector_fields fields;
  fields.vector_class = MOP_VCLASS_VOB;
  MOP* mop = MOP_Make_Vector(OC(SVOB), OPERAND_NONE, OPERAND_NONE, OPERAND_NONE, VN_Get_Stat(vn),
                             ASM_Load_Is_Speculative(vn), 0, VN_Is_Inverted(vn), OPERAND_NONE, fields);
  SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
  MOP_Set_Text_Index(mop, MOP_Append_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\n"));
}

// "svl" or "smvl" into the node's own register.
void ASM_Print_Save_Vector_Length(VN* vn) {
  MOP* mop = make_length_operation(vn, VN_Result_Operand(vn));
  VN_Print_Scalar(vn, mop, true, [&] {
    if (VN_In_Register(vn) && VN_Register(vn).bank == REG_BANK_SCALAR)
      return VOM_Text("\t" + std::string(opcode_mnemonic(MOP_Get_Opcode(mop))) + "\t" + VN_Register_Text(vn) + "\n");
    VOM_Emit_Operation(VN_Oper(vn), {VN_Register(vn)});
  });
}
