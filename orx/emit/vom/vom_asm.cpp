/*
 * Puts operands into the text of asm statements and checks the registers that their operands are
 * bound to. The text takes one of two ways. The direct generator scans the template once into a
 * growing buffer and writes it out; the scheduler's entry replaces one operand number after the
 * other and hands the string back. Both take an operand's wording from ASM_Operand_Text and make
 * the emitter forget the vector length and section it had tracked, since the text is not parsed
 * for changes to them.
 */
#include "vom/vom_asm.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "const/const.h"
#include "const/value_text.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "vom/directives.h"
#include "vom/instructions.h"

namespace {

// Gives a text for scalar registers alone, "%s5" for number 5; a vector or mask register ends the
// compilation here.
std::string register_text(machine_register reg) {
  switch (reg.bank) {
    case REG_BANK_SCALAR: return format_text("%%s%d", reg.number);
    case REG_BANK_VECTOR:
      restriction_exit("Cannot specify vector registers in output/input operands of extended asm statement.");
    case REG_BANK_MASK:
      restriction_exit("Cannot specify vector mask registers in output/input operands of extended asm statement.");
    default: internal_error("Unexpected REGISTER_KIND.");
  }
}

// The text may have set the length or switched the section.
void forget_machine_state() {
  VOM_Reset_Vector_Length();
  VOM_Forget_Section();
}

// The kind indexes a table of four banks, so it has to lie between 0 and 3; kind 0 names no
// register.
machine_register named_register(asm_operand_flags flags) {
  constexpr REG_BANK BANK_OF_KIND[] = {REG_BANK_NONE, REG_BANK_SCALAR, REG_BANK_VECTOR, REG_BANK_MASK};
  return {BANK_OF_KIND[flags.kind], int(flags.reg)};
}

// The register is off limits only in a routine that realigns its frame; elsewhere an asm statement
// may bind or clobber it.
bool is_needed_by_frame(machine_register reg) { return reg == scalar_reg(REG_GLOBAL_FP) && routine_realigns_frame(); }

}  // namespace

// Letters such as "n" have no flag of their own.
bool ASM_Is_Immediate(const VALUE* value, asm_operand_flags flags) {
  // A constant under "n" has all four flags clear and so counts as an immediate; under a register
  // constraint alone it still needs a register.
  return !VALUE_Is_Temp(value) && (flags.immediate || !(flags.in_register || flags.memory || flags.constraint_u));
}

machine_register ASM_Clobbered_Register(asm_operand_flags clobber) {
  const machine_register reg = named_register(clobber);
  if (is_needed_by_frame(reg))
    restriction_exit("An asm statement clobbers %s18, which a routine with an over-aligned frame needs.");
  return reg;
}

machine_register ASM_Named_Register(asm_operand_flags operand) {
  const machine_register reg = named_register(operand);
  if (reg.bank == REG_BANK_NONE) return reg;
  // Past this point the bank is scalar, so the checks below can go by the number alone.
  if (reg.bank != REG_BANK_SCALAR) register_text(reg);  // which refuses it
  if (VOM_Is_Reserved_Scalar(reg.number))
    restriction_exit(
        format_text("An asm operand is bound to %%s%d, which the calling convention reserves.", reg.number).c_str());
  if (is_needed_by_frame(reg))
    restriction_exit("An asm operand is bound to %s18, which a routine with an over-aligned frame needs.");
  return reg;
}

// Lists each bound operand as a read or a write of its register, then compares the entries in
// pairs. An input and output is listed twice, once as each.
void ASM_Check_Named_Registers(const OPER* op) {
  struct named_operand {
    machine_register reg;
    const VALUE* value;
    asm_operand_flags flags;
    bool written;
  };
  std::vector<named_operand> named;
  auto add = [&](auto values, auto flags, bool written) {
    for (int i = 0; i < values.size(); ++i) {
      const machine_register reg = ASM_Named_Register(flags[i]);
      if (reg.bank == REG_BANK_NONE) continue;
      // A value that takes a pair of registers cannot be bound, as the binding names just one.
      if (VOM_Register_Shape(values[i]).count != 1)
        restriction_exit("An asm operand bound to a register does not fit in one register.");
      named.push_back({reg, values[i], flags[i], written});
    }
  };
  // An input tied to a named output is read in the output's register, and, like the input of an input and output,
  // never conflicts with it.
  for (int i = 0; i < op->asm_inputs().size(); ++i)
    for (int k = 0; k < op->asm_outputs().size(); ++k) {
      const asm_operand_flags output = op->asm_output_flags()[k];
      // The tie is stored as the output's number plus one, so that 0 means none: 1 ties to output
      // 0. The entry carries the output's value, which lets the pair pass as one operand below.
      if (op->asm_input_flags()[i].matching == output.number + 1u && ASM_Named_Register(output).bank != REG_BANK_NONE)
        named.push_back({ASM_Named_Register(output), op->asm_outputs()[k], op->asm_input_flags()[i], false});
    }
  add(op->asm_outputs(), op->asm_output_flags(), true);
  add(op->asm_inouts(), op->asm_inout_flags(), true);
  add(op->asm_inputs(), op->asm_input_flags(), false);
  add(op->asm_inouts(), op->asm_inout_flags(), false);

  // The text reads its inputs before it writes its outputs, unless an output is written early.
  for (size_t i = 0; i < named.size(); ++i) {
    const named_operand& one = named[i];
    // Each listed operand has a bank, so a clobber without one, such as memory, matches none of
    // them.
    for (asm_operand_flags clobber : op->asm_clobbers())
      if (ASM_Clobbered_Register(clobber) == one.reg)
        restriction_exit(
            format_text("An asm operand is bound to %%s%d, which the statement clobbers.", one.reg.number).c_str());
    for (size_t j = i + 1; j < named.size(); ++j) {
      const named_operand& other = named[j];
      // A read and a write of the same value are one operand, or an output with its tied input,
      // and may share.
      if (other.reg != one.reg || (other.written != one.written && other.value == one.value)) continue;
      // Two writes clash, and two reads clash if their values differ. A write and a read of
      // different values may share a register, unless the written one is an early clobber: it
      // could destroy the input before it is read.
      const bool clash = one.written == other.written ? one.written || other.value != one.value
                                                      : (one.written ? one.flags : other.flags).early_clobber;
      if (clash)
        restriction_exit(
            format_text("Two operands of an asm statement are bound to %%s%d at once.", one.reg.number).c_str());
    }
  }
}

std::string ASM_Operand_Text(const asm_placed_operand& operand) {
  const auto& [flags, value, reg] = operand;
  // The order of the tests matters: no register means a constant, and a register constraint wins
  // over a memory one. With register 5 the latter gives "(,%s5)", an address without displacement
  // or index. An immediate that gets past both was placed in a register, so it was not constant.
  if (reg.bank == REG_BANK_NONE)
    return CONST_Is_Int(value) ? std::to_string(CONST_Int_Value(value)) : VALUE_Asm_Text(value);
  if (flags.in_register) return register_text(reg);
  if (flags.memory) return "(," + register_text(reg) + ")";
  if (flags.immediate) restriction_exit("An immediate operand of extended asm statement is not constant.");
  restriction_exit(flags.constraint_u ? "Constraint \"U\" is not still supported." : "Unexpected constraint.");
}

void ASM_Template_Buffer_Append(asm_template_buffer& buffer, std::string_view bytes) {
  // Asks for room in whole steps: at a capacity of 16484 with 16480 bytes used, 10 more raise the
  // request to 32868. Bytes that fit leave the capacity alone.
  size_t capacity = buffer.text.capacity();
  while (buffer.text.size() + bytes.size() > capacity) capacity += asm_template_buffer::GROWTH_STEP;
  buffer.text.reserve(capacity);
  buffer.text += bytes;
}

void ASM_Substitute_Template(asm_template_buffer& buffer, std::string_view text,
                             Span<const asm_placed_operand> operands) {
  // What is put in goes to the buffer and not back into `text`, so the "%" of an operand such as
  // "%s5" is never taken for a reference.
  for (size_t percent; (percent = text.find('%')) != text.npos;) {
    ASM_Template_Buffer_Append(buffer, text.substr(0, percent));
    // A run of percent signs stands for one, and it may still open a reference.
    text.remove_prefix(std::min(text.find_first_not_of('%', percent), text.size()));

    unsigned number = 0;
    // Without digits, or with a number too large for unsigned, this fails and `number` stays 0,
    // which may well find operand 0. The error therefore has to be tested along with the search.
    const auto [digits_end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const auto operand = std::find_if(operands.begin(), operands.end(),
                                      [&](const asm_placed_operand& each) { return each.flags.number == number; });
    if (error == std::errc() && operand != operands.end()) {
      ASM_Template_Buffer_Append(buffer, ASM_Operand_Text(*operand));
      text.remove_prefix(digits_end - text.data());
    } else if (error == std::errc()) {
      // A reference to no operand stays, with its number as a number.
      ASM_Template_Buffer_Append(buffer, "%" + std::to_string(number));
      text.remove_prefix(digits_end - text.data());
    } else {
      // Nothing more is consumed, so "%%s5" becomes "%" here and "s5" follows with the next piece.
      ASM_Template_Buffer_Append(buffer, "%");
    }
  }
  ASM_Template_Buffer_Append(buffer, text);
}

std::string Replace_Placeholder(std::string_view text, std::string_view pattern, std::string_view replacement) {
  std::string result(text);
  for (size_t at = 0; (at = result.find(pattern, at)) != result.npos;) {
    const size_t after = at + pattern.size();
    // With "%1" as the pattern, the start of "%12" is passed over, as it belongs to another
    // number. A replacement must not contain the pattern, or the search would find it again
    // without end.
    if (after < result.size() && result[after] >= '0' && result[after] <= '9')
      at++;
    else
      result.replace(at, pattern.size(), replacement);
  }
  return result;
}

void Asm_Operand_Substitute(const asm_placed_operand& operand, std::string& text, int number) {
  text = Replace_Placeholder(text, "%" + std::to_string(number), ASM_Operand_Text(operand));
}

namespace {

// An operand tied to another is written as that one.
std::string substitute_by_number(std::string_view text, Span<const asm_placed_operand> operands) {
  // Looks an operand up by its number, since its place in the span may differ.
  auto numbered = [&](unsigned number) {
    const auto found = std::find_if(operands.begin(), operands.end(),
                                    [&](const asm_placed_operand& each) { return each.flags.number == number; });
    require(found != operands.end(), "An operand of an asm statement has no number.");
    return found;
  };
  std::string result(text);
  // The numbers have to run from 0 without gaps: three operands need 0, 1 and 2.
  for (unsigned number = 0; number < operands.size(); number++) {
    const asm_placed_operand& operand = *numbered(number);
    const asm_placed_operand& written = operand.flags.matching ? *numbered(operand.flags.matching - 1) : operand;
    Asm_Operand_Substitute(written, result, number);
  }
  // This has to come last. "%%1" does not match while its digit follows; once operand 1 is in as
  // "%s5", the text "%%s5" ends as "%s5".
  return Replace_Placeholder(result, "%%", "%");
}

}  // namespace

void ASM_Emit_Plain(std::string_view text) {
  VOM_Comment("APP");
  VOM_Instruction(text);
  VOM_Comment("NO_APP");
  forget_machine_state();
}

void ASM_Emit_Extended(std::string_view text, Span<const asm_placed_operand> operands) {
  // An empty template writes nothing, so the tracked length and section still hold.
  if (text.empty()) return;
  asm_template_buffer buffer(text.size());
  ASM_Substitute_Template(buffer, text, operands);
  VOM_Text("#APP\n\t" + buffer.text + "\n#NO_APP\n");
  forget_machine_state();
}

std::string ASM_Statement_Entry(const OPER* op, Span<const asm_placed_operand> operands) {
  // The state is dropped when the text is built, even for an empty one; the caller places the text
  // later.
  forget_machine_state();
  return "\t" + (op->is(OP_ASM) ? std::string(op->asm_text()) : substitute_by_number(op->asm_text(), operands)) +
         "\n\t";
}
