/*
 * Turns the operands of a scheduled node into machine operands, and the lines printed for it into
 * a machine operation that is entered in the schedule. VN_Lines_Begin points the capture at the
 * routine's text and remembers where the node's lines start; the printer then emits, often with an
 * operand_reader, which may itself emit loads into scratch registers. A closing function has to
 * follow: it puts the outer capture back, notes the cycle if asked and gives the text from that
 * start on to an operation. Vector length settings, comments and operand records complete the
 * operation.
 */
#include "codegen/asmwriter/node_text.h"

#include <algorithm>
#include <cstring>

#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/texts.h"
#include "codegen/machine/me.h"
#include "codegen/traces/schedule_record.h"
#include "codegen/valuenodes/classify.h"
#include "codegen/valuenodes/spill_slots.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instruction_forms.h"
#include "vom/loads.h"
#include "vom/moves.h"

namespace {

// A mask destination takes an all-zero constant and nothing else, and each of its registers then
// gets REG_ALL_LANES: zero bits mean here that no lane is switched off, not that all are.
void load_constant(machine_register dest, const VALUE* value) {
  if (dest.bank == REG_BANK_MASK) {
    require(CONST_Is_All_Zero_Bits(value), "A constant mask stands for all lanes.");
    for (int i = 0; i < dest.count; i++) VOM_Emit_Mask_Move(dest.number + i, REG_ALL_LANES);
    return;
  }
  require(dest.bank == REG_BANK_SCALAR && dest.count == VOM_Register_Shape(value).count, "Bad bank");
  if (const LTCONST* address = VALUE_As_Ltconst(value))
    VOM_Emit_Load_Address(dest.number, address);
  else
    VOM_Emit_Load_Constant(dest.number, value);
}

// Whatever is neither FORM_V nor FORM_M counts as scalar, FORM_LENGTH included, so a new form of
// another bank needs its own case or the bank checks will reject its registers.
REG_BANK bank_of(operand_form form) {
  return form == FORM_V ? REG_BANK_VECTOR : form == FORM_M ? REG_BANK_MASK : REG_BANK_SCALAR;
}

MOP_KIND kind_of(const OPER* op) {
  const bool vector = OPER_Is_Vector(op);
  if (OPER_Is_Load(op)) return vector ? MOP_VLOAD : MOP_LOAD;
  if (OPER_Is_Store(op)) return vector ? MOP_VSTORE : MOP_STORE;
  if (OPER_Is_Call(op)) return MOP_CALL;
  if (op->is(OP_LSHIFT, OP_VLSHIFT, OP_PVLSHIFT)) return vector ? MOP_VSHIFT : MOP_SHIFT;
  return vector ? MOP_VNORMAL : MOP_NORMAL;
}

// The note starts with a space so that it can go straight behind an existing comment.
// VN_Asm_Cycle_Comment puts "\t# " in front of it, so cycle 7 reads "\t#  cycle:7" there, with two
// spaces.
std::string VN_Cycle_Note(const VN* vn) { return P3OPT_cycle ? format_text(" cycle:%d", vn->final_cycle) : ""; }

// Under the setting, the last line of what a node wrote into `text` from `start` on tells the node's cycle.
void note_cycle(const VN* vn, std::string& text, size_t start) {
  if (!P3OPT_cycle || text.size() == start) return;
  // The text has to end in a newline, which is taken off here and put back at the end. For
  // "a\nb\n" from start 0 this leaves "a\nb": the last newline is at 1 and the last line starts at
  // 2. A newline before `start` belongs to earlier text, so the line then starts at `start`.
  text.pop_back();
  const size_t last_line = text.rfind('\n');
  const size_t line_start = last_line == text.npos || last_line < start ? start : last_line + 1;
  const bool has_comment = text.find('#', line_start) != text.npos;
  text += has_comment ? VN_Cycle_Note(vn) : VN_Asm_Cycle_Comment(vn);
  text += '\n';
}

// The operand starts out as the scratch register. An immediate or the length's own register
// replaces it; otherwise the length is brought into the scratch register, from its spill slot or
// as a constant, before the "lvl" that reads it.
void emit_length(const VALUE* length, LOC location) {
  machine_operand operand = scalar_reg(REG_SCRATCH);
  if (const auto immediate = VOM_Immediate(length, FORM_LENGTH))
    operand = *immediate;
  else if (LOC_Is_Register(location))
    operand = LOC_Machine_Register(location);
  else if (LOC_Is_Memory(location))
    VOM_Emit_Register_Restores(operand.reg, LOC_Memory_Slot(location)->slot);
  else
    load_constant(operand.reg, length);
  VOM_Emit_Instruction("lvl", {operand});
}

}  // namespace

machine_register VN_Register(const VN* vn) {
  const LOC location = LOC_Resolve(vn->location);
  require(LOC_Is_Register(location), "An operand is in no register.");
  return LOC_Machine_Register(location);
}

// A node with a temp value takes the register path whatever its location says. If that location is
// no register, VN_Register stops with an error, and no constant is loaded in its place.
void VN_Load_Into(machine_register dest, const VN* vn) {
  if (VN_Has_Temp_Value(vn) || LOC_Is_Register(vn->location))
    VOM_Emit_Register_Move(dest, VN_Register(vn));
  else
    load_constant(dest, vn->value);
}

// %s13 comes last, as some sequences have a use of their own for it.
machine_register operand_reader::take_scratch(int count) {
  constexpr int ORDER[] = {REG_SECOND_SCRATCH, REG_CALLEE, REG_SCRATCH};
  // A pair starts at REG_CALLEE at the earliest and uses up two entries, which relies on
  // REG_SCRATCH being the next register number. Asked for first, it moves the count from 0 to 1
  // and then to 3, so a further request stops with an error.
  if (count == 2 && scratch_taken_ == 0) scratch_taken_ = 1;
  require(scratch_taken_ + count <= int(std::size(ORDER)), "Out of scratch registers.");
  return {REG_BANK_SCALAR, ORDER[std::exchange(scratch_taken_, scratch_taken_ + count)], count};
}

machine_operand operand_reader::operator()(const VN* operand, operand_form form) {
  require(operand, "An operand is missing.");
  // The immediate is tried first, so a value that its position can encode is written into the
  // instruction even when the node also has a register.
  if (const auto immediate = VOM_Immediate(operand->value, form)) return *immediate;
  if (!VN_Has_Temp_Value(operand) && form == FORM_M) return mask_reg(REG_ALL_LANES);

  const bool in_register = VN_Has_Temp_Value(operand) || LOC_Is_Register(operand->location);
  const machine_register reg =
      in_register ? VN_Register(operand) : take_scratch(VOM_Register_Shape(operand->value).count);
  // A constant comes in a scalar scratch register, so one that FORM_V cannot encode stops here,
  // before its load is emitted.
  require(reg.bank == bank_of(form), "Bad bank");
  if (!in_register) load_constant(reg, operand->value);
  return reg;
}

machine_operand operand_reader::clear_of(machine_register written, slot_id slot, operand_form form) {
  const machine_operand operand = (*this)(slot, form);
  const machine_register reg = operand.reg;
  // Two register ranges are apart when one ends at or before the start of the other. With
  // registers 2 and 3 written, an operand in 3 overlaps and is copied, while one in 4 is returned
  // as it is.
  if (!operand.is_register() || reg.bank != written.bank || reg.number + reg.count <= written.number ||
      written.number + written.count <= reg.number)
    return operand;
  const machine_register scratch = take_scratch(reg.count);
  // The copy is emitted at once, so this call has to come before the instruction that writes
  // `written`.
  VOM_Emit_Register_Move(scratch, reg);
  return scratch;
}

Span<const machine_operand> operand_reader::of_plain_instruction(machine_register dest) {
  const OPER* op = VN_Oper(vn_);
  const auto& positions = VOM_Instruction_Form(op->group())->positions;
  // The one vector serves all readers, so a call on another reader also overwrites the operands
  // returned earlier. Filling it may emit constant loads, which thereby stand ahead of the
  // instruction.
  static std::vector<machine_operand> operands;  // kept for its capacity: this runs for most nodes
  operands.clear();
  if (op->has(SLOT_dest)) operands.push_back(dest);
  for (operand_position position : positions)
    operands.push_back((*this)(position.slot, VOM_Position_Form(op, position)));
  if (OPER_Is_Masked(op)) operands.push_back((*this)(SLOT_mask, FORM_M));
  return operands;
}

std::optional<std::string> VN_Standing_Operand_Text(const VN* operand, operand_form form,
                                                    std::string (*constant_text)(const VN*)) {
  if (!operand) return std::nullopt;
  if (VN_In_Register(operand)) {
    const machine_register reg = VN_Register(operand);
    // A register pair has no single name that the instruction could read, so it gets no text here,
    // just like a register of the wrong bank.
    if (reg.bank != bank_of(form) || reg.count != 1) return std::nullopt;
    if (reg.bank == REG_BANK_VECTOR) return VN_Vector_Register_Text(operand);
    return reg.bank == REG_BANK_MASK ? VN_Mask_Register_Text(operand) : VN_Register_Text(operand);
  }
  if (!VN_Is_Constant_Operand(operand) || VN_Has_Temp_Value(operand)) return std::nullopt;
  const std::optional<machine_operand> immediate = VOM_Immediate(operand->value, form);
  if (!immediate || immediate->is_register()) return std::nullopt;
  std::string text = constant_text(operand);
  const bool float_zero = !immediate->mask_form && immediate->immediate == 0 && VALUE_Is_Const(operand->value) &&
                          DTYPE_Is_Float(operand->value->dtype) && CONST_Is_All_Zero_Bits(operand->value);
  // Both texts have to agree, since the printed one stands for the encoded one. A floating zero
  // such as "0x00000000" is let through although it is spelled differently; the size test turns
  // away the bare "0x" that Const_Float_Hex_Text gives for a width it has no case for.
  if (text == VOM_Operand_Text(*immediate) || (float_zero && text.size() > 2)) return text;
  return std::nullopt;
}

void VN_Emit_Length(const VN* vn) {
  if (!vn->need_lvl) return;
  // A copy has no length operand of its own, so its length comes from the node that holds the one
  // in force.
  const VN* length = vn->is(VN_COPY) ? vn->vl_containing_vn : VN_Operand_In(vn, SLOT_vector_length);
  // The maximum goes before the test for a missing length, because restoring it needs no length
  // operand.
  if (vn->need_maxvl) return VOM_Text(vector_length_restore_text);
  if (!length) return;
  // VN_Lvl_Line takes an index into the node's operands, so the length is looked up there. If it
  // is not found, the position equals the size and emit_length writes the line instead.
  const int position = std::find(vn->operands.begin(), vn->operands.end(), length) - vn->operands.begin();
  if (!vn->is(VN_COPY) && position < int(vn->operands.size()) &&
      VN_Standing_Operand_Text(length, FORM_LENGTH, VN_Operand_Text))
    return VOM_Text(VN_Lvl_Line(vn, position));
  emit_length(length->value, LOC_Resolve(length->location));
}

std::string ASM_Vector_Length_Prefix(const VN* vn) { return VOM_Captured_Text([&] { VN_Emit_Length(vn); }); }

std::string ASM_Lvl_Line(const VALUE* length, LOC location) {
  return VOM_Captured_Text([&] { emit_length(length, LOC_Resolve(location)); });
}

std::string VN_Spill_Comment(const VN* vn, bool restore) {
  return (restore ? "\t# restore" : "\t# spill") + VN_Cycle_Note(vn);
}

std::string VN_Asm_Cycle_Comment(const VN* vn) { return P3OPT_cycle ? "\t# " + VN_Cycle_Note(vn) : ""; }

std::string VN_Oper_Text(const VN* vn) {
  const OPER* op = vn->is(VN_COPY) ? nullptr : VN_Oper(vn);
  const VAR* var = op ? OPER_Get_Memory_Variable(op) : nullptr;
  const char* name = var ? var->user_defined_name : nullptr;
  // The name ends up in a comment, so it is cut at its first newline: the rest would otherwise be
  // read as an assembler line.
  return name ? std::string(name, std::strcspn(name, "\n")) : std::string();
}

std::string VN_Asm_Note_Text(const VN* vn) {
  std::string note = VN_Oper_Text(vn);
  return note.compare(0, 2, "__") == 0 ? std::string() : note;
}

std::string VN_Asm_Note_Comment(const VN* vn, const std::string& note) { return "\t# " + note + VN_Cycle_Note(vn); }

std::string VN_Asm_Comment(const VN* vn) {
  const std::string note = VN_Asm_Note_Text(vn);
  return note.empty() ? VN_Asm_Cycle_Comment(vn) : VN_Asm_Note_Comment(vn, note);
}

std::string VN_Lines(const VN* vn, const std::function<void()>& emit) {
  std::string text = VOM_Captured_Text(emit);
  // The captured text holds nothing but this node's lines, so its start is 0.
  note_cycle(vn, text, 0);
  return text;
}

MOP* SCH_Record_Cycles(VN* vn, int first_cycle, int last_cycle, MOP* mop) {
  if (first_cycle == last_cycle)
    SCHED_Add_Item(vn, first_cycle, mop);
  else
    SCHED_Add_Item_Range(vn, first_cycle, mop, last_cycle);
  MOP_Set_Last_Cycle(mop, last_cycle);
  return mop;
}

printed_lines VN_Lines_Begin() {
  // The start is kept as an offset, not a pointer, because the text may move in memory as it
  // grows. The capture that was in force is handed back in the result, so that an enclosing one
  // can resume.
  std::string& text = MOP_Routine_Text();
  return {text.size(), std::exchange(asm_capture_text, &text)};
}

namespace {

MOP* end_lines(VN* vn, MOP_KIND kind, OPCODE opcode, printed_lines lines, bool with_cycle, int first, int last) {
  asm_capture_text = lines.outer_capture;
  // The cycle has to be noted before the operation is made, as the operation takes the text from
  // `start` on.
  if (with_cycle) note_cycle(vn, MOP_Routine_Text(), lines.start);
  STAT* stat = vn->is(VN_COPY) ? nullptr : VN_Get_Stat(vn);
  MOP* mop = MOP_New_Of_Routine_Text(kind, opcode, stat, lines.start);
  return SCH_Record_Cycles(vn, first, last, mop);
}

}  // namespace

MOP* VN_Lines_End(VN* vn, MOP_KIND kind, OPCODE opcode, printed_lines lines, bool with_cycle) {
  return end_lines(vn, kind, opcode, lines, with_cycle, vn->scheduled_cycle, vn->final_cycle);
}

MOP* VN_Lines_End_At(VN* vn, printed_lines lines, bool with_cycle, int first_cycle, int last_cycle) {
  // The test for a copy comes first because VN_Mop_Kind reads the node's operation, and a copy is
  // treated as having none.
  const MOP_KIND kind = vn->is(VN_COPY) ? MOP_COPY : VN_Mop_Kind(vn);
  return end_lines(vn, kind, OC_NULL, lines, with_cycle, first_cycle, last_cycle);
}

MOP_KIND VN_Mop_Kind(const VN* vn) { return kind_of(VN_Oper(vn)); }

// Nothing is entered in the schedule here: VN_Make_Scalar did that when it made the operation, and
// doing it again would record the operation twice.
MOP* VN_Lines_Into(VN* vn, MOP* mop, printed_lines lines, bool with_cycle) {
  asm_capture_text = lines.outer_capture;
  if (with_cycle) note_cycle(vn, MOP_Routine_Text(), lines.start);
  return MOP_Take_Routine_Text(mop, lines.start);
}

MOP* VN_Make_Scalar(VN* vn, operand_record* result, operand_record* first, operand_record* second) {
  STAT* stat = vn->is(VN_COPY) ? nullptr : VN_Get_Stat(vn);
  MOP* mop = MOP_Make_Scalar(OC_NULL, result, first, second, stat, ASM_Load_Is_Speculative(vn), 0, false);
  return SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
}

namespace {

// It tests nothing and just takes the const off; the callers choose OPERAND_NONE themselves.
operand_record* none_or(const operand_record* record) { return const_cast<operand_record*>(record); }

bool located_in_register(const VN* vn) {
  const LOC location = LOC_Resolve(vn->location);
  return location.word != 0 && LOC_Is_Register(location);
}

// The displacement of an access, when it is a node of its own.
const VN* displacement_node(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  // An operation with an index slot keeps its displacement in the machine displacement slot, any
  // other in the array displacement slot.
  return VN_Operand_In(vn, op->has(SLOT_index) ? SLOT_machine_displacement : SLOT_array_displacement);
}

}  // namespace

// A node without a value of its own that stores names the register that it stores.
operand_record* VN_Result_Operand(const VN* vn) {
  if (!vn->value) {
    const VN* stored = VN_Oper(vn) && VN_Is_Store(vn) ? VN_Operand_In(vn, SLOT_src1) : nullptr;
    return stored && located_in_register(stored) ? none_or(LOC_Register_Operand(LOC_Resolve(stored->location)))
                                                 : OPERAND_NONE;
  }
  return located_in_register(vn) ? none_or(LOC_Register_Operand(LOC_Resolve(vn->location))) : OPERAND_NONE;
}

// The position tells the record of one source from another's only where the constant generator's record is shared.
operand_record* VN_Source_Operand(const VN* operand, int /*position*/) {
  if (!operand) return OPERAND_NONE;
  // The constant generator is asked before the location, so a generated constant gives its own
  // record even when it also sits in a register.
  if (VN_Get_Me(operand) != ME_NOP && ME_Is_Constant_Generator(VN_Get_Me(operand)))
    return none_or(VN_Operand_Record(operand));
  return located_in_register(operand) ? none_or(LOC_Register_Operand(LOC_Resolve(operand->location))) : OPERAND_NONE;
}

operand_record* VN_Address_Operand(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  if (!op) return OPERAND_NONE;
  const VN *first = nullptr, *base = nullptr, *third = nullptr;
  if (op->is(OP_LI)) {
    // A load of an immediate, "lea" or "lea.sl", has its base in the first source and its displacement in the second.
    base = VN_Operand_In(vn, SLOT_src1);
    third = VN_Operand_In(vn, SLOT_src2);
  } else {
    first = displacement_node(vn);
    base = VN_Operand_In(vn, SLOT_base);
    third = VN_Operand_In(vn, SLOT_index);
  }
  // The shared record of a constant generator, or a register; anything else is none.
  if (first && VN_Source_Operand(first, 0) == OPERAND_NONE) first = nullptr;
  // A base outside a register is dropped from the record, while a displacement may also be a
  // generated constant.
  if (base && !located_in_register(base)) base = nullptr;
  return VN_Copy_Operand_Record(first, base, third);
}

MOP* MOP_Set_Operands(MOP* mop, operand_record* result, operand_record* first, operand_record* second) {
  MOP_Set_Operand(mop, 0, result);
  MOP_Set_Operand(mop, 1, first);
  MOP_Set_Operand(mop, 2, second);
  return mop;
}
