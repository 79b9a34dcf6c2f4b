// The operands of machine instructions, which constants each position takes, and the writing of one instruction.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/span.h"
#include "util/text.h"
#include "vom/convention.h"

// What a position of an instruction takes; docs/qx-machine.md has the letters.
enum operand_form : uint8_t {
  FORM_S,         // a scalar register
  FORM_Y,         // or an integer from -64 to 63
  FORM_FLOAT_Y,   // or 0
  FORM_Z,         // or a mask immediate
  FORM_N,         // or an integer from 0 to 255
  FORM_SELECTOR,  // or an integer from 0 to 15
  FORM_LENGTH,    // or a vector length
  FORM_V,         // a vector register
  FORM_M,         // a mask register
};

struct machine_operand {
  machine_register reg;  // of no bank for an immediate
  int64_t immediate = 0;
  bool mask_form = false;

  machine_operand() = default;
  machine_operand(machine_register reg) : reg(reg) {}
  explicit machine_operand(int64_t immediate, bool mask_form = false) : immediate(immediate), mask_form(mask_form) {}

  bool is_register() const { return reg.bank != REG_BANK_NONE; }
};

// The bits of a constant as they lie in a register, or in register `part` of a pair.
int64_t VOM_Register_Image(const VALUE* constant, int part = 0);

// Nothing when the value has to be in a register.
std::optional<machine_operand> VOM_Immediate(const VALUE* value, operand_form form);

constexpr bool VOM_Fits_Displacement(int64_t n) { return n == int32_t(n); }
// What the Y positions and the short load take.
constexpr bool VOM_Fits_Small_Immediate(int64_t n) { return n >= -64 && n <= 63; }
// Of a constant that fits.
int64_t VOM_Displacement(const VALUE* value);

// Appends "%s5", "%fp", "%vm2", "-1" or "(32)0".
void Emit_Operand(std::string& text, machine_operand operand);
std::string VOM_Operand_Text(machine_operand operand);
// "%s9", "%v3" or "%vm1": by number, also where the register has a name of its own.
std::string VOM_Numbered_Register_Text(machine_register reg);
// "disp(index,base)" or "disp(,base)".
std::string VOM_Address_Text(int64_t displacement, std::optional<machine_operand> index, machine_register base);
// The same at the end of `text`, for a line that is built in one piece.
void VOM_Append_Address(std::string& text, int64_t displacement, std::optional<machine_operand> index,
                        machine_register base);

// One indented line.
void VOM_Emit_Line(const char* format, ...) PRINTF_LIKE(1);

// The pieces of a line that `VOM_Emit_Pieces` writes: text, a number in decimal, a number in hexadecimal digits (the
// "0x" stays in the text beside it) and a scalar register by number, always as "%s" and the number.
struct hex_digits {
  uint64_t number;
};
struct scalar_number {
  int number;
};
void VOM_Append_Piece(std::string& text, std::string_view piece);
void VOM_Append_Piece(std::string& text, int64_t number);
void VOM_Append_Piece(std::string& text, hex_digits piece);
void VOM_Append_Piece(std::string& text, scalar_number piece);
// Where a line's text goes: the captured text, or `line` until the line is written whole.
std::string& VOM_Begin_Line(std::string& line);
void VOM_End_Line(std::string& text, std::string& line);

// One indented line, put together from its pieces in order. The lines written for every call, return and spill take
// this form: a format would be parsed again for each of them.
template <typename... Pieces>
void VOM_Emit_Pieces(const Pieces&... pieces) {
  std::string line;
  std::string& text = VOM_Begin_Line(line);
  (VOM_Append_Piece(text, pieces), ...);
  VOM_End_Line(text, line);
}
void VOM_Emit_Instruction(std::string_view mnemonic, Span<const machine_operand> operands,
                          std::string_view ending = {});

// What `emit` would have written to the assembly file, for a caller that decides the order of the lines later.
std::string VOM_Captured_Text(const std::function<void()>& emit);
