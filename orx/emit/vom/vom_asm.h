// Writes inline assembly, with its operands put in.
#pragma once

#include <string>
#include <string_view>

#include "oper/oper.h"
#include "vom/convention.h"

// An operand as the code generator has placed it. One that is tied to an output is described like that output.
struct asm_placed_operand {
  asm_operand_flags flags;
  const VALUE* value;
  machine_register reg;  // unless it is an immediate
};

// Whether the operand stands in the text itself and so needs no register.
bool ASM_Is_Immediate(const VALUE* value, asm_operand_flags flags);

// An output in memory is given by its address, which the statement only reads.
inline bool ASM_Is_Written(asm_operand_flags output) { return output.in_register || !output.memory; }

// Of no bank for memory or a control register. One that the routine cannot do without ends the compilation.
machine_register ASM_Clobbered_Register(asm_operand_flags clobber);

// The register that the operand of a register variable must be in, or of no bank for any other operand. One that the
// routine cannot give it ends the compilation.
machine_register ASM_Named_Register(asm_operand_flags operand);

// Ends the compilation when register variables would make two operands share a register that they cannot both be in,
// or an operand lie in a register that the statement clobbers.
void ASM_Check_Named_Registers(const OPER* op);

// An operand that does not meet its constraint ends the compilation.
std::string ASM_Operand_Text(const asm_placed_operand& operand);

// The text of a template with its operands put in. It starts with room for the template and one step more, and grows
// a step at a time.
struct asm_template_buffer {
  static constexpr size_t GROWTH_STEP = 0x4000;
  std::string text;
  explicit asm_template_buffer(size_t template_length) { text.reserve(template_length + GROWTH_STEP); }
};
void ASM_Template_Buffer_Append(asm_template_buffer& buffer, std::string_view bytes);

// From left to right, a run of "%" gives one, and "%N" the operand with that number (a reference to no operand stays
// as it is). Everything else stays as it is.
void ASM_Substitute_Template(asm_template_buffer& buffer, std::string_view text,
                             Span<const asm_placed_operand> operands);

// A copy of `text` with each `pattern` that no digit follows replaced. The search goes on at the replacement, so a run
// of "%%" for the pattern "%%" ends as one "%".
std::string Replace_Placeholder(std::string_view text, std::string_view pattern, std::string_view replacement);
// Puts the operand in for "%N", N being `number`.
void Asm_Operand_Substitute(const asm_placed_operand& operand, std::string& text, int number);

// The direct generator writes the text between "#APP" and "#NO_APP" comment lines, and puts the operands in from left
// to right.
void ASM_Emit_Plain(std::string_view text);
void ASM_Emit_Extended(std::string_view text, Span<const asm_placed_operand> operands);
// The trace scheduler's text of an asm statement: a tab, the text, a line end and a tab, so that the next line starts
// with one tab more. A statement with operands has them put in one number after the other, and then "%%" as "%", so
// that a run of "%" not followed by a digit ends as one; the text of one without operands stays as written.
std::string ASM_Statement_Entry(const OPER* op, Span<const asm_placed_operand> operands);
