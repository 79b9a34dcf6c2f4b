/*
 * Turns machine operands, addresses and whole instructions into assembler text, and decides which
 * constants may stand in an instruction as immediates. VOM_Immediate tests a constant's register
 * image against the operand form, and an empty result means that the value does not fit there. The
 * text functions append in place; a line built from pieces runs from VOM_Begin_Line to
 * VOM_End_Line, both given the same `line`.
 */
#include "vom/operands.h"

#include <cstdarg>

#include "const/const.h"
#include "util/fatal.h"
#include "util/scoped_value.h"
#include "util/streams.h"
#include "vom/directives.h"

namespace {

// Indexed by the register bank, so the order must follow that enumeration. Entry 0 is null and
// must not be reached.
constexpr const char* bank_prefix_table[] = {nullptr, "%s", "%v", "%vm"};

const char* special_name(machine_register reg) {
  if (reg.bank != REG_BANK_SCALAR) return nullptr;
  switch (reg.number) {
    case REG_SL: return "%sl";
    case REG_FP: return "%fp";
    case REG_LR: return "%lr";
    case REG_SP: return "%sp";
    case REG_TP: return "%tp";
    case REG_GOT: return "%got";
    case REG_PLT: return "%plt";
    default: return nullptr;
  }
}

bool takes(operand_form form, int64_t n) {
  switch (form) {
    case FORM_Y: return VOM_Fits_Small_Immediate(n);
    // The test is on the bits, so +0.0 passes and -0.0, with its sign bit set, does not.
    case FORM_FLOAT_Y: return n == 0;
    case FORM_Z: {
      int count, bit;
      return CONST_Word_Mask_Form(n, &count, &bit);
    }
    case FORM_N: return n >= 0 && n <= 255;
    case FORM_SELECTOR: return n >= 0 && n <= 15;
    case FORM_LENGTH: return n >= 0 && n <= GLOB_max_vector_length;
    default: return false;
  }
}

}  // namespace

int64_t VOM_Register_Image(const VALUE* constant, int part) {
  if (DTYPE_Width(constant->dtype) == 128) {
    const kit::FloatValue bits = VALUE_As_Const(constant)->bits;
    return part == 0 ? bits.high : bits.low;
  }
  // A single-precision value lives in the upper half of a register: 1.0f, 0x3f800000, becomes
  // 0x3f80000000000000.
  return constant->dtype == DTYPE_F32 ? CONST_Unsigned_Value(constant) << 32 : CONST_Int_Value(constant);
}

std::optional<machine_operand> VOM_Immediate(const VALUE* value, operand_form form) {
  if (!VALUE_Is_Const(value)) return std::nullopt;
  // The image below is that of the high half alone, so a 128-bit constant passes just when both
  // halves are zero.
  if (DTYPE_Width(value->dtype) == 128 && !CONST_Is_All_Zero_Bits(value)) return std::nullopt;
  const int64_t image = VOM_Register_Image(value);
  if (!takes(form, image)) return std::nullopt;
  return machine_operand(image, form == FORM_Z);
}

int64_t VOM_Displacement(const VALUE* value) {
  require(CONST_Is_Int(value) && VOM_Fits_Displacement(CONST_Int_Value(value)), "neither disp or offset is not CONST");
  return CONST_Int_Value(value);
}

void Emit_Operand(std::string& text, machine_operand operand) {
  // A mask immediate is no register either, so it has to be tested first. 0xffffffff comes out as
  // (32)0, 32 zeros followed by ones.
  if (operand.mask_form) {
    int count, bit;
    require(CONST_Word_Mask_Form(operand.immediate, &count, &bit), "Not a mask immediate.");
    append_decimal(text += '(', count);
    append_decimal(text += ')', bit);
  } else if (!operand.is_register()) {
    append_decimal(text, operand.immediate);
  } else if (const char* name = special_name(operand.reg)) {
    text += name;
  } else {
    append_decimal(text.append(bank_prefix_table[operand.reg.bank]), operand.reg.number);
  }
}

// Gives the number even for a register with a name of its own, which Emit_Operand would write as
// %fp or %sp.
std::string VOM_Numbered_Register_Text(machine_register reg) {
  std::string text = bank_prefix_table[reg.bank];
  append_decimal(text, reg.number);
  return text;
}

std::string VOM_Operand_Text(machine_operand operand) {
  std::string text;
  Emit_Operand(text, operand);
  return text;
}

void VOM_Append_Address(std::string& text, int64_t displacement, std::optional<machine_operand> index,
                        machine_register base) {
  // A displacement of -16 with index 8 on %fp gives -16(8,%fp). Without an index the comma stays:
  // -16(,%fp).
  append_decimal(text, displacement);
  text += '(';
  if (index) Emit_Operand(text, *index);
  Emit_Operand(text += ',', base);
  text += ')';
}

std::string VOM_Address_Text(int64_t displacement, std::optional<machine_operand> index, machine_register base) {
  std::string text;
  VOM_Append_Address(text, displacement, index, base);
  return text;
}

void VOM_Emit_Line(const char* format, ...) {
  if (!asm_output_is_open()) return;
  std::string line = "\t";
  va_list arguments;
  va_start(arguments, format);
  append_format_list(line, format, arguments);
  va_end(arguments);
  asm_write(line += '\n');
}

void VOM_Append_Piece(std::string& text, std::string_view piece) { text += piece; }

void VOM_Append_Piece(std::string& text, int64_t number) { append_decimal(text, number); }

void VOM_Append_Piece(std::string& text, hex_digits piece) {
  constexpr int BITS_PER_DIGIT = 4;
  constexpr uint64_t DIGIT_MASK = 0xf;
  // `shift` climbs to the highest digit that is not zero: 0x1a0 stops at 8 and writes 1, a, 0.
  // Zero still writes one digit. The bound keeps the shift below 64, from where it would be
  // undefined.
  int shift = 0;
  while (shift + BITS_PER_DIGIT < 64 && piece.number >> (shift + BITS_PER_DIGIT)) shift += BITS_PER_DIGIT;
  for (; shift >= 0; shift -= BITS_PER_DIGIT) text += "0123456789abcdef"[(piece.number >> shift) & DIGIT_MASK];
}

void VOM_Append_Piece(std::string& text, scalar_number piece) { append_decimal(text += "%s", piece.number); }

// A line is built where it goes (asm_line_text). While no output is open, it is built and dropped.
std::string& VOM_Begin_Line(std::string& line) { return asm_line_text(line) += '\t'; }

void VOM_End_Line(std::string& text, std::string& line) {
  text += '\n';
  asm_end_line(text, line);
}

void VOM_Emit_Instruction(std::string_view mnemonic, Span<const machine_operand> operands, std::string_view ending) {
  std::string line;
  std::string& text = VOM_Begin_Line(line) += mnemonic;
  char separator = '\t';
  // std::exchange gives a tab before the first operand and a comma before the later ones. `ending`
  // follows without a separator, so it brings its own comma, as the target in VOM_Emit_Call does.
  for (const machine_operand& operand : operands) Emit_Operand(text += std::exchange(separator, ','), operand);
  VOM_End_Line(text += ending, line);
}

std::string VOM_Captured_Text(const std::function<void()>& emit) {
  std::string text;
  // The capture points at a local string, so it must end before this function returns.
  scoped_value capture(asm_capture_text, &text);
  emit();
  return text;
}
