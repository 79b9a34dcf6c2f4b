// Prints scalar operations, accesses, branches and inline assembly.

#include <algorithm>
#include <cinttypes>
#include <optional>

#include "codegen/asmwriter/node_text.h"
#include "codegen/asmwriter/operand_text.h"
#include "codegen/asmwriter/printers.h"
#include "codegen/valuenodes/classify.h"
#include "const/const.h"
#include "const/ltconst.h"
#include "symtab/pack.h"
#include "symtab/rdecl.h"
#include "symtab/routine_state.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instruction_forms.h"
#include "vom/instructions.h"
#include "vom/vom_asm.h"

namespace {

// The operands of the node are the inputs, the input-outputs, and the addresses of the outputs in memory.
std::vector<asm_placed_operand> placed_asm_operands(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  const int inputs = op->asm_inputs().size(), inouts = op->asm_inouts().size();
  const Span<VN*> results = vn->reading.snapshot();
  auto take_result = [&](const VALUE* value) {
    const auto result = std::find_if(results.begin(), results.end(), [&](VN* r) { return r && r->value == value; });
    require(result != results.end(), "An output of an asm statement has no register.");
    return std::exchange(*result, nullptr);
  };

  std::vector<asm_placed_operand> placed;
  for (int i = 0, next_address = inputs + inouts; i < op->asm_outputs().size(); i++) {
    const asm_operand_flags flags = op->asm_output_flags()[i];
    const VALUE* value = op->asm_outputs()[i];
    placed.push_back(
        {flags, value, VN_Register(ASM_Is_Written(flags) ? take_result(value) : vn->operands[next_address++])});
  }
  for (int i = 0; i < inouts; i++)
    placed.push_back({op->asm_inout_flags()[i], op->asm_inouts()[i], VN_Register(vn->operands[inputs + i])});
  for (int i = 0; i < inputs; i++) {
    asm_operand_flags flags = op->asm_input_flags()[i];
    const VALUE* value = op->asm_inputs()[i];
    const bool immediate = !flags.matching && ASM_Is_Immediate(value, flags);
    if (flags.matching) flags.in_register = true;
    placed.push_back({flags, value, immediate ? machine_register{} : VN_Register(vn->operands[i])});
  }
  return placed;
}

// A constant whose text, signed decimal or unsigned for a small one, is the number that the machine reads.
bool is_plain_integer(const VN* vn, int64_t low, int64_t high) {
  if (!vn || !VN_Value_Is_Constant(vn) || !CONST_Is_Int(vn->value)) return false;
  const DTYPE dtype = vn->value->dtype;
  const int64_t n = CONST_Int_Value(vn->value);
  return (DTYPE_Is_Signed(dtype) || dtype == DTYPE_P64 || (n >= 0 && DTYPE_Width(dtype) <= 64)) && n >= low &&
         n <= high;
}

// A pair is named by its first register.
bool in_scalar_register(const VN* vn) { return vn && VN_In_Register(vn) && VN_Register(vn).bank == REG_BANK_SCALAR; }
bool in_one_register(const VN* vn) { return in_scalar_register(vn) && VN_Register(vn).count == 1; }

// The line of a scalar load or store whose operands all stand where the instruction reads them: the register, then
// the address of displacement, index and base, then the comment of the access. Nothing where a constant has to go into
// a scratch register first, or where the data is a pair.
std::optional<std::string> access_line(const VN* vn, const char* mnemonic) {
  const OPER* op = VN_Oper(vn);
  const VN* data = OPER_Is_Store(op) ? VN_Operand_In(vn, SLOT_src1) : vn;
  const std::optional<std::string> address = ASM_Access_Address_Text(vn, false);
  if (!in_one_register(data) || !address) return std::nullopt;
  return "\t" + std::string(mnemonic) + "\t" + VN_Register_Text(data) + "," + *address + VN_Asm_Comment(vn) + "\n";
}

// The text of an operand that stands in its position as it is: a register, or a constant of the position's form.
// Nothing where the constant has to go into a scratch register first.
std::optional<std::string> standing_operand_text(const VN* operand, operand_form form, bool mask_immediate) {
  if (in_scalar_register(operand)) return VN_Register_Text(operand);
  if (!operand || !VN_Is_Constant_Operand(operand) || !CONST_Is_Int(operand->value)) return std::nullopt;
  const std::optional<machine_operand> immediate = VOM_Immediate(operand->value, form);
  if (!immediate) return std::nullopt;
  if (mask_immediate && immediate->mask_form) return VN_Operand_Text_Mimm(operand);
  if (!immediate->mask_form && is_plain_integer(operand, -64, 63)) return VN_Operand_Text(operand);
  return std::nullopt;
}

// The line of an operation of one or two sources: the result, the first source plain and the second as a register or
// a mask immediate. Nothing where a source is not where the instruction reads it.
std::optional<std::string> plain_operation_line(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  const instruction_form* form = VOM_Instruction_Form(op->group());
  if (!form || !op->has(SLOT_dest) || OPER_Is_Masked(op) || !in_scalar_register(vn) || OPER_Get_Memory_Variable(op) ||
      form->positions.empty() || form->positions.size() > 2 || form->positions.size() != vn->operands.size())
    return std::nullopt;
  std::string line = "\t" + std::string(opcode_mnemonic(OC_Number(*op))) + "\t" + VN_Register_Text(vn);
  for (size_t i = 0; i < form->positions.size(); i++) {
    const operand_position position = form->positions[i];
    const VN* operand = VN_Operand_In(vn, position.slot);
    if (operand != vn->operands[i]) return std::nullopt;
    const std::optional<std::string> text = standing_operand_text(operand, VOM_Position_Form(op, position), i == 1);
    if (!text) return std::nullopt;
    line += "," + *text;
  }
  return line + "\n";
}

// The line of a "lea" or "lea.sl" of a register or no base: the result, then the displacement and the base.
std::optional<std::string> immediate_line(const VN* vn) {
  const OPER* op = VN_Oper(vn);
  const VN* base = VN_Operand_In(vn, SLOT_src1);
  const VN* displacement = VN_Operand_In(vn, SLOT_src2);
  const bool base_stands = CONST_Is_Int(op->src1(), 0) ? !base || !VN_In_Register(base) : in_one_register(base);
  if (!in_one_register(vn) || !base_stands || !is_plain_integer(displacement, INT32_MIN, INT32_MAX) ||
      CONST_Int_Value(displacement->value) != VOM_Displacement(op->src2()))
    return std::nullopt;
  return "\t" + std::string(opcode_mnemonic(OC_Number(*op))) + "\t" + VN_Register_Text(vn) + "," +
         VN_Address_Text(displacement, nullptr, CONST_Is_Int(op->src1(), 0) ? nullptr : base) + "\n";
}

}  // namespace

std::optional<std::string> ASM_Access_Address_Text(const VN* vn, bool plus8) {
  const OPER* op = VN_Oper(vn);
  const VN* base = VN_Operand_In(vn, SLOT_base);
  const VN* index = VN_Operand_In(vn, SLOT_index);
  const VN* displacement = VN_Operand_In(vn, op->has(SLOT_index) ? SLOT_machine_displacement : SLOT_array_displacement);
  const bool index_stands =
      !index || in_one_register(index) || (VN_Is_Constant_Operand(index) && is_plain_integer(index, -64, 63));
  if (!in_one_register(base) || !index_stands || !is_plain_integer(displacement, INT32_MIN, INT32_MAX) ||
      CONST_Int_Value(displacement->value) != VOM_Displacement(op->displacement()) ||
      (plus8 && !VOM_Fits_Displacement(CONST_Int_Value(displacement->value) + REGISTER_BYTES)))
    return std::nullopt;
  return VN_Address_Text_Plus8(displacement, index, base, plus8);
}

// An integer condition is complemented within its opcode's block. The opposite of a floating condition holds for a
// NaN, which the comparisons of a float with zero cannot say: theirs is a comparison of the equality or the relation
// blocks, where brgt.s becomes brlenan.s and not brle.s.
OPCODE ASM_Complement_Branch_Opcode(OPCODE opcode) {
  if (opcode == OC_NULL || opcode >= OPCODE_COUNT) return opcode;
  operation_word word = OC_Word(opcode);
  if (!word.is(OP_IF_CMPZ, OP_IF_EQT, OP_IF_REL)) return opcode;
  if (!TC_Is_Float(word.type())) return OC_Number(word.with_comparison(OPER_Comp_Negate_Int(word.comparison())));
  // Whether the operands are unordered has the opposite that they are ordered.
  if (word.comparison() == CMP_CNAN || word.comparison() == CMP_CNUM)
    return OC_Number(word.with_comparison(word.comparison() == CMP_CNAN ? CMP_CNUM : CMP_CNAN));
  const comparison_code opposite = OPER_Comp_Negate_Float(word.comparison());
  if (word.is(OP_IF_CMPZ))
    word = word.with_group(word.comparison() == CMP_EQ || word.comparison() == CMP_NE ? OP_IF_EQT : OP_IF_REL);
  return OC_Number(word.with_comparison(opposite));
}

bool ASM_Load_Is_Speculative(const VN* vn) {
  if (!vn->trace_stat || !VN_Is_Load(vn)) return false;
  if (TSTAT_Is_Moved(vn->trace_stat) || VN_Oper(vn)->dismissable()) return true;
  for (const VN* branch = VN_Get_Preceding_Branch(vn); branch; branch = VN_Get_Preceding_Branch(branch))
    if (vn->scheduled_cycle < branch->register_cycle) return true;
  return false;
}

namespace {

// A conversion reads its source from a register. Only the narrowing of a quad to a float or a double, and only from a
// register, adds the quad to zero first.
void emit_conversion(const VN* vn, machine_register dest) {
  const OPER* op = VN_Oper(vn);
  const VN* source = VN_Operand_In(vn, SLOT_src1);
  const OPCODE opcode = OC_Number(*op);
  const bool narrows_quad = opcode == OC(FCNV_F32_F128) || opcode == OC(FCNV_F64_F128);
  const bool add_zero_first = P3OPT_insert_fadd_before_convert && narrows_quad && source && VN_In_Register(source);
  VOM_Emit_Unary(*op, dest, operand_reader(vn)(source, FORM_S).reg, add_zero_first);
}

}  // namespace

void ASM_Print_Scalar_Operation(VN* vn) {
  const machine_register dest = vn->value ? VN_Register(vn) : machine_register{};
  const int sources = vn->operands.size();
  MOP* mop = VN_Make_Scalar(vn, VN_Result_Operand(vn), VN_Source_Operand(sources > 0 ? vn->operands[0] : nullptr, 0),
                            VN_Source_Operand(sources > 1 ? vn->operands[1] : nullptr, 1));
  VN_Print_Scalar(vn, mop, true, [&] {
    if (VN_Oper(vn)->is(OP_FCNV, OP_FIX, OP_ILFLOAT)) return emit_conversion(vn, dest);
    if (const std::optional<std::string> line = plain_operation_line(vn)) return VOM_Text(*line);
    VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction(dest));
  });
}

// The shifted value stands in the mask form and the count in the immediate form, both of instruction_forms.def.
void ASM_Print_Scalar_Shift(VN* vn) {
  VN_Print(vn, MOP_SHIFT, OC_NULL,
           [&] { VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction(VN_Register(vn))); });
}

// "ldz" or "pcnt", its operand in the mask form.
void ASM_Print_Scalar_Count(VN* vn) {
  VN_Print(vn, MOP_NORMAL, OC_NULL,
           [&] { VOM_Emit_Operation(VN_Oper(vn), operand_reader(vn).of_plain_instruction(VN_Register(vn))); });
}

// The constructor gives a speculative load the opcode that cannot trap.
void ASM_Print_Scalar_Load_Store(VN* vn) {
  if (vn->is(VN_COPY)) return ASM_Print_Frame_Slot_Copy(vn);
  const OPER* op = VN_Oper(vn);
  MOP* mop = VN_Make_Scalar(vn, VN_Result_Operand(vn), VN_Address_Operand(vn), OPERAND_NONE);
  const bool dismissable = MOP_Get_Dismissable(mop) && OC_Has_Mnemonic(OC_Number(op->with_dismissable(true)));
  const std::optional<std::string> line = access_line(vn, opcode_mnemonic(MOP_Get_Opcode(mop)));
  VN_Print_Scalar(vn, mop, !line, [&] {
    if (line) return VOM_Text(*line);
    operand_reader read(vn);
    const machine_register data = OPER_Is_Store(op) ? read(SLOT_src1, FORM_S).reg : VN_Register(vn);
    // A pair is loaded from its second register to its first, and the address has to outlast the former.
    const machine_register early = OPER_Is_Load(op) && data.count == 2 ? data.part(1) : machine_register{};
    const machine_register base = read.clear_of(early, SLOT_base, FORM_S).reg;
    // An index of 0 is left out of the address.
    const machine_operand index = read.clear_of(early, SLOT_index, FORM_Y);
    const bool indexed = index.is_register() || index.immediate != 0;
    VOM_Emit_Scalar_Memory_Access(op, data, VOM_Displacement(op->displacement()),
                                  indexed ? std::optional(index) : std::nullopt, base, dismissable);
  });
}

namespace {

// Whether another object may define the variable, so that position-independent code reads its address from the
// table of addresses.
bool is_global_variable(const VAR* var) {
  const PACK* pack = var->pack;
  return var->is_gnu_alias ||
         (pack->alloc == ALLOC_STATIC &&
          (pack->linfo == LINFO_EXTERN || pack->linfo == LINFO_COMMON || pack->linfo == LINFO_DEFINED) &&
          pack->visibility != VISIBILITY_HIDDEN && pack->visibility != VISIBILITY_INTERNAL);
}

// The lines that put the address of a routine, or of a variable with its offset, into the node's register. Nothing
// for a sum or a known address, for a thread's variable at an offset (the offset is added after the table's call,
// which the relocation would not carry) or anywhere but in %s0 (where the call leaves it), and for an offset that a
// displacement cannot carry.
std::optional<std::string> symbol_address_text(const VN* vn, std::string_view mnemonic) {
  const VN* operand = vn->operands.size() == 1 ? vn->operands[0] : nullptr;
  const LTCONST* address = operand && VN_Value_Is_Address(operand) ? VALUE_As_Ltconst(operand->value) : nullptr;
  if (!address || address->value_resolved || !in_one_register(vn)) return std::nullopt;
  const std::string reg = VN_Register_Text(vn);
  if (address->lttype == LTCONST_RDECL)
    return ASM_Symbol_Address_Lines(address->rdecl->name, reg, address->rdecl->ex, /*plt=*/false, /*call=*/false);
  if (address->lttype != LTCONST_var) return std::nullopt;
  const VAR* var = address->var;
  const bool thread = var->pack->thread, global = is_global_variable(var), pic = P3OPT_generate_pic_object;
  const uint64_t offset = var->is_gnu_alias ? 0 : var->offset;
  const bool offset_apart = pic && global && !thread && offset != 0;
  if ((thread && (offset != 0 || VN_Register(vn).number != 0)) || (offset_apart && !VOM_Fits_Displacement(offset)))
    return std::nullopt;
  const std::string symbol = VN_Ltconst_Text(operand, !offset_apart), prefix = ASM_Data_Reloc_Prefix(global, thread);
  std::string text = "\t" + std::string(mnemonic) + "\t" + reg + "," + symbol + prefix + "LO" +
                     (thread ? "(-24)" : "") + "\n\tand\t" + reg + "," + reg + ",(32)0\n" +
                     (thread ? "\tsic\t%lr\n" : "") + "\tlea.sl\t" + reg + "," + symbol + prefix + "HI";
  if (thread) {
    text += "(" + reg + ",%lr)\n" +
            ASM_Symbol_Address_Lines("__tls_get_addr", "%s12", /*global=*/false, /*plt=*/true, /*call=*/false) +
            "\tbsic\t%lr,(,%s12)";
    PHASE2_routine_has_calls = true;
  } else {
    text += pic ? "(" + reg + ",%got)" : "(," + reg + ")";
    if (pic && global) text += "\n\tld\t" + reg + ",(," + reg + ")";
    if (offset_apart) text += "\n\tlea\t" + reg + ",0x" + format_text("%" PRIx64, offset) + "(," + reg + ")";
  }
  return text + VN_Asm_Cycle_Comment(vn) + "\n";
}

}  // namespace

void ASM_Print_Lea(VN* vn) {
  MOP* mop = VN_Make_Scalar(vn, VN_Result_Operand(vn), OPERAND_NONE, OPERAND_NONE);
  const std::optional<std::string> text = symbol_address_text(vn, opcode_mnemonic(MOP_Get_Opcode(mop)));
  VN_Print_Scalar(vn, mop, !text, [&] {
    if (text) return VOM_Text(*text);
    VN_Load_Into(VN_Register(vn), vn->operands[0]);
  });
}

void ASM_Print_Li(VN* vn) {
  const OPER* op = VN_Oper(vn);
  MOP* mop = VN_Make_Scalar(vn, VN_Result_Operand(vn), VN_Address_Operand(vn), OPERAND_NONE);
  VN_Print_Scalar(vn, mop, false, [&] {
    if (const std::optional<std::string> line = immediate_line(vn)) return VOM_Text(*line);
    const machine_operand base =
        CONST_Is_Int(op->src1(), 0) ? machine_operand(0) : operand_reader(vn)(SLOT_src1, FORM_S);
    VOM_Emit_Load_Immediate(*op, VN_Register(vn), VOM_Displacement(op->src2()), base);
  });
}

// "brv" has no mode. "bswp" reverses the lower half alone (mode 1) of a 32-bit integer and all 8 bytes (mode 0) of a
// 64-bit one; for an address or a float it has no mode, which reverses all 8 bytes as well.
void ASM_Print_Bit_Byte_Reverse(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const bool has_mode = op->is(OP_BSWP) && !TC_Is_Float(op->type()) && op->type() != TC_P64;
  VN_Print(vn, [&] {
    const machine_register dest = VN_Register(vn);
    const machine_operand source = operand_reader(vn)(SLOT_src1, FORM_Z);
    if (has_mode) return VOM_Emit_Byte_Swap(op, dest, source);
    VOM_Emit_Operation(op, {dest, source});
  });
}

void ASM_Print_Conditional_Move(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const machine_register dest = VN_Register(vn);
  const VN* kept = VN_Operand_In(vn, SLOT_dest);
  const machine_register none, copied = kept && kept->location != vn->location ? dest : none;
  VN_Print(vn, [&] {
    operand_reader read(vn);
    const machine_operand condition = read.clear_of(dest.count == 2 ? dest : copied, SLOT_src1, VOM_Y_Form(op));
    const machine_operand source = read.clear_of(copied, SLOT_if_true, FORM_Z);
    if (copied != none) VN_Load_Into(dest, kept);
    for (int i = 0; i < dest.count; i++)
      VOM_Emit_Operation(op, {dest.part(i), source.is_register() ? source.reg.part(i) : source, condition});
  });
}

namespace {

// The records are those of the operands, a comparison with zero the shared record of 0 in the second. The text ends
// where the writer of the routine puts the target's label; the operation keeps the opcode of its statement, and only
// its text says the opposite condition of an inverted branch. An operand that is not where the branch reads it is
// loaded first, on lines of its own.
void print_branch(VN* vn) {
  const OPER* op = VN_Oper(vn);
  const VN* first = VN_Operand_In(vn, SLOT_src1);
  const VN* second = op->has(SLOT_src2) ? VN_Operand_In(vn, SLOT_src2) : nullptr;
  const bool inverted = VN_Is_Inverted(vn);
  MOP* mop = MOP_Make_If(OC_NULL, VN_Source_Operand(first, 0),
                         second ? VN_Source_Operand(second, 1) : const_cast<operand_record*>(Fixed_Register_Operand(0)),
                         OPERAND_NONE, VN_Get_Stat(vn), inverted, VN_Get_Stat(vn)->oper->probability());
  SCH_Record_Cycles(vn, vn->scheduled_cycle, vn->final_cycle, mop);
  const OPCODE printed = inverted ? ASM_Complement_Branch_Opcode(MOP_Get_Opcode(mop)) : MOP_Get_Opcode(mop);

  const operand_form form = VOM_Y_Form(op);
  std::optional<std::string> a = VN_Standing_Operand_Text(first, form, VN_Operand_Text);
  std::optional<std::string> b = second ? VN_Standing_Operand_Text(second, form, VN_Operand_Text) : "0";
  std::string text;
  if (!a || !b) {
    text = VOM_Captured_Text([&] {
      operand_reader read(vn);
      a = VOM_Operand_Text(read(SLOT_src1, form));
      b = second ? VOM_Operand_Text(read(SLOT_src2, form)) : "0";
    });
  }
  text.append(VN_Asm_Cycle_Comment(vn)).append("\n\t").append(opcode_mnemonic(printed)) += '\t';
  text.append(*a).append(",").append(*b).append(",");
  MOP_Set_Text_Index(mop, MOP_Append_Text(std::move(text)));
}

}  // namespace

void ASM_Print_Branch(VN* vn) { print_branch(vn); }

// A comparison with zero has the 0 in the place of its second operand.
void ASM_Print_Branch_Zero(VN* vn) { print_branch(vn); }

// The entry carries no cycle comment, even under the setting.
void ASM_Print_Asm_Statement(VN* vn) {
  const OPER* op = VN_Oper(vn);
  if (!op->is(OP_ASM, OP_EASM)) return;
  MOP* mop = VN_Make_Scalar(vn, OPERAND_NONE, OPERAND_NONE, OPERAND_NONE);
  const std::vector<asm_placed_operand> operands =
      op->is(OP_EASM) ? placed_asm_operands(vn) : std::vector<asm_placed_operand>{};
  MOP_Set_Text_Index(mop, MOP_Append_Text(ASM_Statement_Entry(op, operands)));
}
