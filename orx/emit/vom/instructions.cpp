/*
 * Turns operations and their ready operands into lines of assembly text, and leaves out an lvl
 * when the vector length is already in place. Writers with a numbered destination go through
 * emit_to_numbered, after choosing the operand order and which constant may become a mask
 * immediate. The vector forms first pass their length through check_length to
 * VOM_Set_Vector_Length, which compares it with the record in vector_length_memory. The whole file
 * shares that state, so code that changes the length register in another way has to call
 * VOM_Reset_Vector_Length, or a needed lvl is left out.
 */
#include "vom/instructions.h"

#include <cstring>

#include "const/const.h"
#include "p3p4oc/opcode.h"
#include "symtab/level.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

// The record that the last lvl was written for, or null when the length is unknown. It is compared
// by address, so two records of the same number count as different lengths and cost a second lvl.
const VALUE* vector_length_memory = nullptr;

const char* mnemonic_of(operation_word word) { return opcode_mnemonic(OC_Number(word)); }

// The comment that names the user's variable that the operation accesses, if it has one.
void append_memory_comment(std::string& text, const OPER* op) {
  const VAR* var = OPER_Get_Memory_Variable(op);
  const char* name = var ? var->user_defined_name : nullptr;
  // Names that begin with two underscores get no comment. The name is cut at a newline, since the
  // rest would land on a line of its own and be read as assembly.
  if (!name || std::strncmp(name, "__", 2) == 0) return;
  text.append("\t# ").append(name, std::strcspn(name, "\n"));
}

// No store takes a pair of masks. The upper half of a lane lies at the higher address.
void store_halves(const OPER* op, machine_operand data, machine_operand stride, machine_register base,
                  machine_register masks) {
  // Part 0 of the mask pair is the upper half, so part 1 guards the lower halves stored at the
  // base, and part 0 the upper ones stored 4 bytes on. The lea overwrites REG_SCRATCH between the
  // two stores, so the stride must not be held there.
  constexpr int HALF_BYTES = 4;
  auto mnemonic = [&](packed_half half) { return opcode_mnemonic(OC_Number(op->with_half(half))); };
  const machine_register upper_base = scalar_reg(REG_SCRATCH);
  VOM_Emit_Instruction(mnemonic(HALF_LO), {data, stride, base, masks.part(1)});
  VOM_Emit_Instruction("lea", {upper_base}, "," + VOM_Address_Text(HALF_BYTES, {}, base));
  VOM_Emit_Instruction(mnemonic(HALF_UP), {data, stride, upper_base, masks.part(0)});
}

// A constant that has the shape of a mask immediate is written as one.
machine_operand in_mask_form(machine_operand operand) {
  int count, bit;
  // The value itself stays in immediate, and the flag changes how it is written. Registers come
  // back as they were, so callers need not test for them.
  if (!operand.is_register() && CONST_Word_Mask_Form(operand.immediate, &count, &bit)) operand.mask_form = true;
  return operand;
}

}  // namespace

std::string VOM_Block_Label(int block_number) {
  // The routine count keeps the labels of different routines apart: block 7 of routine 3 becomes
  // .L_3.7.
  return format_text(".L_%d.%d", PHASE2_module_routine_count, block_number);
}

void VOM_Emit_Branch_To_Label(int block_number) { VOM_Emit_Line("br.l\t%s", VOM_Block_Label(block_number).c_str()); }

void VOM_Emit_Conditional_Branch(operation_word word, machine_operand a, machine_operand b, int block_number) {
  VOM_Emit_Instruction(mnemonic_of(word), {a, b}, "," + VOM_Block_Label(block_number));
}

void VOM_Append_Memory_Comment(std::string& text, const OPER* op) { append_memory_comment(text, op); }

// A double shift needs at least four operands: the destination, the two that go in parentheses,
// and the one after them; a fifth is optional. The null length passed on makes check_length write
// no lvl.
void VOM_Emit_Operation(const OPER* op, Span<const machine_operand> operands) {
  // The caller has set the length already.
  if (op->is(OP_VSLD, OP_VSRD))
    return VOM_Emit_Vector_Op_Address(*op, operands[0].reg, operands[1], operands[2], operands[3],
                                      operands.size() > 4 ? std::optional(operands[4]) : std::nullopt, {nullptr, {}});
  std::string comment;
  append_memory_comment(comment, op);
  VOM_Emit_Instruction(mnemonic_of(*op), operands, comment);
}

void VOM_Emit_Unary(operation_word word, machine_register dest, machine_register source) {
  VOM_Emit_Unary(word, dest, source, P3OPT_insert_fadd_before_convert && word.type() == TC_F128);
}

void VOM_Emit_Unary(operation_word word, machine_register dest, machine_register source, bool add_zero_first) {
  if (add_zero_first) VOM_Emit_Instruction("fadd.q", {source, machine_operand(0), source});
  // Both registers are written as %s and a number, so dest and source must be scalar.
  VOM_Emit_Line("%s %%s%d,%%s%d", mnemonic_of(word), dest.number, source.number);
}

void VOM_Emit_Load_Immediate(operation_word word, machine_register dest, int64_t displacement, machine_operand base) {
  const std::string address =
      base.is_register() ? VOM_Address_Text(displacement, {}, base.reg) : std::to_string(displacement);
  VOM_Emit_Instruction(mnemonic_of(word), {dest}, "," + address);
}

void VOM_Emit_Scalar_Memory_Access(const OPER* op, machine_register data, int64_t displacement,
                                   std::optional<machine_operand> index, machine_register base, bool dismissable) {
  const operation_word word = dismissable ? op->with_dismissable(true) : op->word();
  // Both halves need a displacement that fits, and the second lies 8 bytes further on. If that one
  // does not fit, base plus displacement goes to REG_SCRATCH, and the halves are reached at 0 and
  // 8 from there. The index is still added in each access, so it must not be in REG_SCRATCH.
  if (data.count == 2 && !VOM_Fits_Displacement(displacement + REGISTER_BYTES)) {
    VOM_Emit_Instruction("lea", {scalar_reg(REG_SCRATCH)}, "," + VOM_Address_Text(displacement, {}, base));
    displacement = 0;
    base = scalar_reg(REG_SCRATCH);
  }
  const char* mnemonic = mnemonic_of(word);
  static std::string ending;  // kept for its capacity: this runs for every scalar load and store
  // Runs from the last register down: a pair in %s4 and %s5 at displacement 16 moves %s5 at 16,
  // then %s4 at 24. A load thus writes the second register first, so that one must be neither base
  // nor index.
  for (int part = data.count - 1; part >= 0; --part, displacement += REGISTER_BYTES) {
    VOM_Append_Address(ending.assign(1, ','), displacement, index, base);
    append_memory_comment(ending, op);
    VOM_Emit_Instruction(mnemonic, {data.part(part)}, ending);
  }
}

void VOM_Emit_Scalar_Memory_Indexed(const OPER* op, machine_register data, int64_t displacement,
                                    machine_register base, std::optional<machine_operand> index) {
  VOM_Emit_Scalar_Memory_Access(op, data, displacement, index, base);
}

namespace {

// The destination by its number, then the operands.
void emit_to_numbered(operation_word word, machine_register reg, Span<const machine_operand> operands,
                      std::string_view ending = {}) {
  // The text is handed over as the ending, with an empty operand list, so that the destination
  // prints by number even where the register has a name.
  std::string text = VOM_Numbered_Register_Text(reg);
  for (const machine_operand& operand : operands) Emit_Operand(text += ',', operand);
  VOM_Emit_Instruction(mnemonic_of(word), {}, "\t" + text + std::string(ending));
}

}  // namespace

void VOM_Emit_Reg_Operand(operation_word word, machine_register reg, machine_operand operand) {
  emit_to_numbered(word, reg, {operand});
}

void VOM_Emit_Scalar_Reg_Two_Operands(operation_word word, int reg, std::optional<machine_operand> base,
                                      machine_operand displacement) {
  const bool has_base = base && (base->is_register() || base->immediate != 0);
  emit_to_numbered(word, scalar_reg(reg), {displacement}, has_base ? "(," + VOM_Operand_Text(*base) + ")" : "");
}

void VOM_Emit_Reg_Two_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b) {
  const bool first_in_mask_form = word.is(OP_BSWP, OP_LSHIFT, OP_CMOV, OP_FCMOV, OP_SVM);
  emit_to_numbered(word, reg, {first_in_mask_form ? in_mask_form(a) : a, first_in_mask_form ? b : in_mask_form(b)});
}

void VOM_Emit_Reg_Three_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                 machine_operand c) {
  emit_to_numbered(word, reg, {a, in_mask_form(b), c});
}

void VOM_Emit_Op_Operand(operation_word word, machine_operand operand) {
  VOM_Emit_Instruction(mnemonic_of(word), {operand});
}

void VOM_Emit_Op_Register(operation_word word, int reg) {
  VOM_Emit_Instruction(mnemonic_of(word), {}, "\t" + VOM_Numbered_Register_Text(scalar_reg(reg)));
}

void VOM_Emit_Op_Two_Operands(operation_word word, machine_operand a, machine_operand b) {
  VOM_Emit_Instruction(mnemonic_of(word), {a, b});
}

void VOM_Emit_Fsqrt(int width, int count, int reg) {
  // Width 64, count 2 and register 5 give "fsqrt.d %s5,2".
  require(width == 32 || width == 64);
  VOM_Text(format_text("fsqrt.%c %%s%d,%d\n", width == 32 ? 's' : 'd', reg, count));
}

void VOM_Emit_Reg_Address(operation_word word, machine_register vector, machine_operand element,
                          machine_operand scalar) {
  require(word.is(OP_LSV, OP_LVS));
  std::string first = VOM_Operand_Text(vector) + "(" + VOM_Operand_Text(element) + ")";
  // The scalar that "lsv" writes takes a constant as a mask immediate.
  std::string second = VOM_Operand_Text(word.is(OP_LSV) ? in_mask_form(scalar) : scalar);
  if (word.is(OP_LVS)) first.swap(second);
  VOM_Emit_Line("%s\t%s,%s", mnemonic_of(word), first.c_str(), second.c_str());
}

void VOM_Emit_Vector_Store(const OPER* op, machine_operand data, machine_operand stride, machine_register base,
                           machine_register mask) {
  // The split is needed for a packed store of both halves under a pair of masks. A masked store of
  // one half, or with a single mask, goes out as one instruction.
  if (!OPER_Is_Masked(op))
    VOM_Emit_Operation(op, {data, stride, base});
  else if (mask.count == 2 && op->is(OP_PVST) && op->half() == HALF_PN)
    store_halves(op, data, stride, base, mask);
  else
    VOM_Emit_Operation(op, {data, stride, base, mask});
}

void VOM_Emit_Byte_Swap(const OPER* op, machine_register dest, machine_operand source) {
  const bool lower_half_only = op->type() == TC_I32 || op->type() == TC_SI32;
  VOM_Emit_Operation(op, {dest, source, machine_operand(lower_half_only)});
}

namespace {

void check_length(vector_length_operand length) {
  // A null length leaves the length register as it is, and the place is then not looked at.
  if (length.length) VOM_Set_Vector_Length(length.length, length.place);
}

machine_register vector_reg(int number) { return {REG_BANK_VECTOR, number}; }

bool is_logical(operation_word word) {
  return word.is(OP_VBAND, OP_VBOR, OP_VBXOR, OP_VEQV) || word.is(OP_PVBAND, OP_PVBOR, OP_PVBXOR, OP_PVEQV);
}

}  // namespace

void VOM_Emit_Vector_Memory(const OPER* op, int vector, machine_operand stride, machine_operand address,
                            vector_length_operand length) {
  VOM_Emit_Vector_Memory_Masked(op, vector, stride, address, std::nullopt, length);
}

void VOM_Emit_Vector_Memory_Masked(const OPER* op, int vector, machine_operand stride, machine_operand address,
                                   std::optional<machine_operand> mask, vector_length_operand length) {
  check_length(length);
  std::string comment;
  append_memory_comment(comment, op);
  if (mask) return emit_to_numbered(*op, vector_reg(vector), {stride, address, *mask}, comment);
  emit_to_numbered(*op, vector_reg(vector), {stride, address}, comment);
}

void VOM_Emit_Vector_Zero_Form(operation_word word, int vector, machine_operand source,
                               std::optional<machine_operand> second, vector_length_operand length) {
  check_length(length);
  const machine_operand zero(0);
  if (second) return emit_to_numbered(word, vector_reg(vector), {source, zero, zero, *second});
  emit_to_numbered(word, vector_reg(vector), {source, zero, zero});
}

void VOM_Emit_Vector_Zero_Form_Masked(operation_word word, REG_BANK bank, int vector, machine_operand source,
                                      std::optional<machine_operand> mask, vector_length_operand length) {
  if (!mask) return VOM_Emit_Vector_Zero_Form(word, vector, source, std::nullopt, length);
  // The clearing must come before the gather, or it would wipe what was loaded. It overwrites the
  // destination, so the source must be another vector. The second call finds a given length
  // already recorded and writes no second lvl.
  VOM_Emit_Vector_Op_Operand(VOM_ZERO_BROADCAST, {bank, vector}, machine_operand(0), length);
  VOM_Emit_Vector_Zero_Form(word, vector, source, mask, length);
}

void VOM_Emit_Vector_Op_Register(operation_word word, machine_register reg, vector_length_operand length) {
  check_length(length);
  emit_to_numbered(word, reg, {});
}

void VOM_Emit_Vector_Op_Operand(operation_word word, machine_register reg, machine_operand operand,
                                vector_length_operand length) {
  check_length(length);
  emit_to_numbered(word, reg, {operand});
}

void VOM_Emit_Vector_Op_Two_Operands(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                     vector_length_operand length) {
  check_length(length);
  if (is_logical(word)) return emit_to_numbered(word, reg, {in_mask_form(a), b});
  // A constant divisor is passed on without being turned into a mask immediate. A register divisor
  // goes on to the last line, which writes it the same way, as in_mask_form leaves registers
  // alone.
  if (word.is(OP_VLSHIFT) || (word.is(OP_VDIV) && !b.is_register())) return emit_to_numbered(word, reg, {a, b});
  if (word.is(OP_VFIA, OP_VFIS, OP_VFIM)) return emit_to_numbered(word, reg, {b, a});
  emit_to_numbered(word, reg, {a, in_mask_form(b)});
}

// A division by a constant keeps its third operand, the mask: without it the lanes outside the mask would be
// overwritten. A masked first-order iteration swaps its sources as the unmasked one does, and the fused forms take
// their second source as it is: their position takes no mask immediate.
void VOM_Emit_Vector_Op_Three_Operands(operation_word word, machine_register reg, machine_operand a,
                                       machine_operand b, machine_operand c, vector_length_operand length) {
  check_length(length);
  if (is_logical(word)) return emit_to_numbered(word, reg, {in_mask_form(a), b, c});
  if (word.is(OP_VLSHIFT) || (word.is(OP_VDIV) && !b.is_register())) return emit_to_numbered(word, reg, {a, b, c});
  if (word.is(OP_VFIA, OP_VFIS, OP_VFIM)) return emit_to_numbered(word, reg, {b, a, c});
  if (word.is(OP_VFMADD, OP_VFMSUB, OP_VFNMADD, OP_VFNMSUB) || word.is(OP_PVFMADD, OP_PVFMSUB, OP_PVFNMADD, OP_PVFNMSUB))
    return emit_to_numbered(word, reg, {a, b, c});
  // Here the first operand moves to the end: a, b, c are written as b,c,a. In the iterations
  // tested above, c stays last and just a and b change places.
  if (word.is(OP_VFIAM, OP_VFISM, OP_VFIMA, OP_VFIMS)) return emit_to_numbered(word, reg, {b, c, a});
  // OP_VSFA has its mask immediate in the third position, as in the four-operand form, where d
  // follows it.
  if (word.is(OP_VSFA)) return emit_to_numbered(word, reg, {a, b, in_mask_form(c)});
  emit_to_numbered(word, reg, {a, in_mask_form(b), c});
}

void VOM_Emit_Vector_Op_Address(operation_word word, machine_register reg, machine_operand a, machine_operand b,
                                machine_operand c, std::optional<machine_operand> d, vector_length_operand length) {
  check_length(length);
  std::string text = VOM_Numbered_Register_Text(reg) + ",(" + VOM_Operand_Text(a) + "," + VOM_Operand_Text(b) + ")";
  Emit_Operand(text += ',', c);
  if (d) Emit_Operand(text += ',', *d);
  VOM_Emit_Instruction(mnemonic_of(word), {}, "\t" + text);
}

void VOM_Emit_Vector_Op_Four_Operands(operation_word word, machine_register reg, machine_operand a,
                                      machine_operand b, machine_operand c, machine_operand d,
                                      vector_length_operand length) {
  check_length(length);
  emit_to_numbered(word, reg, {a, b, word.is(OP_VSFA) ? in_mask_form(c) : c, d});
}

void VOM_Set_Vector_Length(const VALUE* length, machine_operand operand) {
  // A null length would match the state after a reset and write nothing, so callers must pass a
  // record, as check_length does. The operand takes no part in the test: a record that was set
  // last counts as loaded wherever its value lies now.
  if (VOM_Vector_Length_Is(length)) return;
  VOM_Emit_Instruction("lvl", {operand});
  vector_length_memory = length;
}

// Overwrites REG_SCRATCH, so nothing may be kept there across the call. No record stands for the
// full length, so the memory is cleared at the end; otherwise a later request for the earlier
// length would be taken as already met.
void VOM_Set_Full_Vector_Length() {
  VOM_Emit_Instruction("smvl", {scalar_reg(REG_SCRATCH)});
  VOM_Emit_Instruction("lvl", {scalar_reg(REG_SCRATCH)});
  VOM_Reset_Vector_Length();
}

bool VOM_Vector_Length_Is(const VALUE* length) { return length == vector_length_memory; }

void VOM_Reset_Vector_Length() { vector_length_memory = nullptr; }
