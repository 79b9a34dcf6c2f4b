/*
 * Turns operands and their types into text, in a debug form that adds types and resolved values,
 * and in an assembler form without them. VALUE_Append and VALUE_Append_Asm pick the routine for
 * the kind of operand, and sums of load-time constants recurse through the same routines for their
 * two sides. The appenders extend a string of the caller's; the functions that return a string
 * start from an empty one, and the versions at the end write into a bounded buffer. The output
 * also depends on shared state: the option for short temp names and the current routine's
 * auto-size name.
 */
#include "const/value_text.h"

#include <cinttypes>

#include "const/const.h"
#include "const/ltconst.h"
#include "kit/integers.h"
#include "option/settings.h"
#include "symtab/frame.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

constexpr const char* NULL_VALUE_TEXT = "(ERROR: NULL VALUE)";

std::string in_parentheses(const std::string& text) { return "(" + text + ")"; }

std::string short_name(const TEMP* temp) {
  if (temp->frame_ptr) return "fp";
  if (temp->global_frame_ptr) return "gfp";
  if (temp->stack_ptr) return "sp";
  if (temp->linkage_reg) return "lr";
  const char* letter = temp->short_lived ? "s" : "t";
  if (temp->mask_reg) letter = "m";
  // The later test wins: a vector register overrides the mask letter, and `vreg` overrides
  // `short_lived`. Short-lived vector temp 12 is "w12", and with `vreg` set it is "vr12". Without
  // `vector_reg`, `vreg` changes nothing.
  if (temp->vector_reg) letter = temp->vreg ? "vr" : temp->short_lived ? "w" : "v";
  return letter + std::to_string(temp->number);
}

std::string decimal(const VALUE* constant) {
  return DTYPE_Is_Unsigned(constant->dtype) ? CONST_Format_Unsigned(CONST_Unsigned_Value(constant))
                                            : CONST_Format_Signed(CONST_Int_Value(constant));
}

// Shared by the debug and assembler forms. debug_text lists DTYPE_I128 beside this test, while
// CONST_Append_Value relies on the test alone for integers, so a change here alters both.
bool is_machine_integer(DTYPE dtype) {
  return dtype == DTYPE_P64 || (DTYPE_Is_Integer(dtype) && DTYPE_Has_Machine_Width(dtype));
}

// The value and its bit pattern, without the type.
std::string debug_text(const const_value* constant) {
  const DTYPE dtype = constant->dtype;
  // The hex part is cut to the type's width, so a signed 32-bit -1 reads "-1=0xffffffff".
  if (is_machine_integer(dtype) || dtype == DTYPE_I128)
    return decimal(constant) + "=" + CONST_Format_Hex(constant->bits.low, DTYPE_Width(dtype));
  if (dtype == DTYPE_STRING) return constant->chars;
  if (dtype == DTYPE_REC) return decimal(constant);

  require(DTYPE_Is_Float(dtype) || DTYPE_Is_Imaginary(dtype) || DTYPE_Is_Complex(dtype), "Illegal constant type.");
  auto number = [&](kit::FloatValue part) { return CONST_Format_Float(part, DTYPE_Float_Kind(dtype)); };
  // For a complex type the size is that of one part, since each half is formatted separately: 1
  // and 2 in single precision give "(0x3f800000,0x40000000)" after the equals sign.
  auto pattern = [&](kit::FloatValue part) { return CONST_Format_Float_Hex(part, DTYPE_Bytes(DTYPE_Part(dtype))); };
  if (!DTYPE_Is_Complex(dtype)) return number(constant->bits) + "=" + pattern(constant->bits);
  return in_parentheses(number(constant->bits) + "," + number(constant->imaginary_bits)) + "=" +
         in_parentheses(pattern(constant->bits) + "," + pattern(constant->imaginary_bits));
}

// Both callers have already narrowed the type to a sum or a difference; any type but LTCONST_plus
// would read as a minus.
const char* operator_text(const LTCONST* sum) { return sum->lttype == LTCONST_plus ? " + " : " - "; }

void append_variable_address(std::string& text, const VAR* var) {
  const PACK* pack = var ? var->pack : nullptr;
  require(!pack || pack->alloc <= ALLOC_TEMPLATE, "Unknown allocation.");
  // "offset(" is kept for a variable whose pack is not static. No variable, or one without a pack,
  // reads "addr(" like static data.
  text += !pack || PACK_Is_Static(pack) ? "addr(" : "offset(";
  VAR_Append_Name(text, var);
  text += ')';
}

void append_sum(std::string& text, const LTCONST* sum) {
  text += '(';
  LTCONST_Append(text, sum->left);
  text += operator_text(sum);
  // A constant addend is cut to the width of the sum, but the type after it is its own: 16 reads
  // "0x10" and then the addend's type. A null right side fails this test and becomes the error
  // text in VALUE_Append; the left side has no such guard and must be set.
  if (VALUE_Is_Const(sum->right))
    text += CONST_Format_Hex(CONST_Unsigned_Value(sum->right), DTYPE_Width(sum->dtype)) +
            in_parentheses(DTYPE_Text(sum->right->dtype));
  else
    VALUE_Append(text, sum->right);
  text += ')';
}

}  // namespace

std::string CONST_Format_Hex(uint64_t value, int width) {
  require(width == 8 || width == 16 || width == 32 || width == 64 || width == 128);
  // The mask drops the sign extension of a narrow negative value: -2 at width 16 gives "0xfffe",
  // not sixteen digits.
  return format_text("0x%" PRIx64, value & kit::low_bits_mask(width));
}

std::string CONST_Format_Float(kit::FloatValue value, kit::FloatKind kind) {
  // NaN and infinity are settled before the decimal conversion. A NaN's sign and payload are lost
  // here and show only in the hex pattern.
  if (kit::float_is_nan(kind, value)) return "NaN";
  if (kit::float_is_infinite(kind, value)) return kit::float_sign_bit(kind, value) ? "-Inf" : "+Inf";
  return kit::float_to_decimal(kind, value);
}

// The same 64 one bits read "-1" here and "18446744073709551615" in CONST_Format_Unsigned, so the
// caller has to choose by the type's signedness.
std::string CONST_Format_Signed(int64_t value) { return format_text("%" PRId64, value); }
std::string CONST_Format_Unsigned(uint64_t value) { return format_text("%" PRIu64, value); }
std::string CONST_Format_Float32(kit::FloatValue value) { return CONST_Format_Float(value, kit::FloatKind::Single); }
std::string CONST_Format_Float64(kit::FloatValue value) { return CONST_Format_Float(value, kit::FloatKind::Double); }
std::string CONST_Format_Float128(kit::FloatValue value) { return CONST_Format_Float(value, kit::FloatKind::Quad); }

// Unlike CONST_Format_Hex this pads with zeros to the full size, so 4 bytes always give eight
// digits. A 16-byte value is written as two words, the high one first.
std::string CONST_Format_Float_Hex(kit::FloatValue value, int bytes) {
  switch (bytes) {
    case 4: return format_text("0x%08" PRIx32, uint32_t(value.low));
    case 8: return format_text("0x%016" PRIx64, value.low);
    case 16: return format_text("0x%016" PRIx64 ",%016" PRIx64, value.high, value.low);
    default: internal_error(nullptr);
  }
}

void DTYPE_Append(std::string& text, DTYPE dtype) {
  // Indexed by BTYPE, so the order must follow that enum; the check below keeps the index inside
  // the table. Entries after BTYPE_J get no width.
  constexpr const char* LETTERS[] = {"P", "SI", "I", "F", "C", "J", "string", "REC"};
  const BTYPE btype = DTYPE_Btype(dtype);
  require(btype <= BTYPE_REC, "Unrecognized BTYPE.");
  text += LETTERS[btype];
  if (btype <= BTYPE_J) text += std::to_string(DTYPE_Width(dtype));
}

// The short-name option does not apply here, so assembler text keeps the full name. The name must
// be set, as a new TEMP holds a null pointer there.
void TEMP_Append_Name(std::string& text, const TEMP* temp) { text += temp->name; }

void TEMP_Append(std::string& text, const TEMP* temp) {
  text += P2OPT_short_temp_names ? short_name(temp) : temp->name;
  text += in_parentheses(DTYPE_Text(temp->dtype));
}

void CONST_Append(std::string& text, const VALUE* constant) {
  text += debug_text(VALUE_As_Const(constant)) + in_parentheses(DTYPE_Text(constant->dtype));
}

void CONST_Append_Bit_Sequence(std::string& text, const VALUE* constant) {
  int count, bit;
  // The call both tests the constant and fills in `count` and `bit`; a count of 24 with bit 0
  // reads "(24)0".
  require(CONST_Mask_Form(constant, &count, &bit), "Illegal bit-sequence constant type.");
  append_format(text, "(%d)%d", count, bit);
}

void CONST_Append_Value(std::string& text, const VALUE* constant, bool prefer_mask_form) {
  // The preference is no demand: a constant that does not qualify falls through to the form for
  // its type. Floats are written as bit patterns, which lose nothing to decimal rounding; 0.5 in
  // single precision is "0x3f000000".
  if (prefer_mask_form && CONST_Is_Mask_Immediate(constant))
    CONST_Append_Bit_Sequence(text, constant);
  else if (is_machine_integer(constant->dtype))
    text += decimal(constant);
  else if (DTYPE_Is_Float(constant->dtype))
    text += CONST_Format_Float_Hex(VALUE_As_Const(constant)->bits, DTYPE_Bytes(constant->dtype));
  else if (constant->dtype == DTYPE_STRING)
    text += VALUE_As_Const(constant)->chars;
  else
    internal_error("Illegal constant type.");
}

void LTCONST_Append(std::string& text, const LTCONST* ltconst) {
  switch (ltconst->lttype) {
    case LTCONST_RDECL:
      text += "raddr(";
      RDECL_Append_Name(text, ltconst->rdecl);
      text += ')';
      break;
    case LTCONST_var: append_variable_address(text, ltconst->var); break;
    case LTCONST_auto_size: text += routine_frame.auto_size_name; break;
    case LTCONST_plus:
    case LTCONST_minus: append_sum(text, ltconst); break;
    default: LTCONST_Reject_Type(ltconst->lttype);
  }
  // The flag decides, not the field: a frame variable may already have its offset in `value` while
  // the flag is unset, and then no number is shown.
  if (ltconst->value_resolved) text += "=" + std::to_string(ltconst->value);
  text += in_parentheses(DTYPE_Text(ltconst->dtype));
}

void LTCONST_Append_Asm(std::string& text, const LTCONST* ltconst) {
  switch (ltconst->lttype) {
    case LTCONST_RDECL: text += ltconst->rdecl->name; break;
    case LTCONST_var: VAR_Append_Address(text, ltconst->var, true); break;
    case LTCONST_auto_size: text += routine_frame.auto_size_name; break;
    case LTCONST_plus:
    case LTCONST_minus: {
      const std::string left = VALUE_Asm_Text(ltconst->left);
      // Adding or subtracting zero leaves just the base, without parentheses. Otherwise each level
      // gets its own pair, as in "((x + 8) - 4)", which keeps a sum on the right of a minus
      // together.
      if (CONST_Is_Int(ltconst->right, 0))
        text += left;
      else
        text += in_parentheses(left + operator_text(ltconst) + VALUE_Asm_Text(ltconst->right));
      break;
    }
    default: LTCONST_Reject_Type(ltconst->lttype);
  }
}

// A missing operand or an unknown kind becomes error text instead of a stop, so a damaged
// statement can still be printed. VALUE_Append_Asm does stop on an unknown kind.
void VALUE_Append(std::string& text, const VALUE* value) {
  if (!value)
    text += NULL_VALUE_TEXT;
  else if (VALUE_Is_Temp(value))
    TEMP_Append(text, VALUE_As_Temp(value));
  else if (VALUE_Is_Const(value))
    CONST_Append(text, value);
  else if (VALUE_Is_Ltconst(value))
    LTCONST_Append(text, VALUE_As_Ltconst(value));
  else
    text += "(ERROR: Unknown value type.)";
}

void VALUE_Append_Asm(std::string& text, const VALUE* value) {
  if (!value)
    text += NULL_VALUE_TEXT;
  else if (VALUE_Is_Temp(value))
    TEMP_Append_Name(text, VALUE_As_Temp(value));
  else if (VALUE_Is_Const(value))
    CONST_Append_Value(text, value, false);
  else if (VALUE_Is_Ltconst(value))
    LTCONST_Append_Asm(text, VALUE_As_Ltconst(value));
  else
    internal_error("Unknown value type.");
}

std::string DTYPE_Text(DTYPE dtype) {
  std::string text;
  DTYPE_Append(text, dtype);
  return text;
}

std::string VALUE_Text(const VALUE* value) {
  std::string text;
  VALUE_Append(text, value);
  return text;
}

std::string VALUE_Asm_Text(const VALUE* value) {
  std::string text;
  VALUE_Append_Asm(text, value);
  return text;
}

// Inside the lambda the first argument is a std::string, so `name` resolves to the string version
// and not to the buffer version being defined.
#define VALUE_TEXT_DEFINE_BOUNDED(name, type)                                                  \
  char* name(char* buffer, char* end, type argument) {                                         \
    return buf_append_text_of(                                                                 \
        buffer, end, [](std::string& text, type value) { name(text, value); }, argument);      \
  }
VALUE_TEXT_APPENDERS(VALUE_TEXT_DEFINE_BOUNDED)
#undef VALUE_TEXT_DEFINE_BOUNDED

char* CONST_Append_Value(char* buffer, char* end, const VALUE* constant, bool prefer_mask_form) {
  // Written by hand because the macro passes on a single argument, and this appender takes two.
  auto append = [](std::string& text, const VALUE* value, bool mask_form) { CONST_Append_Value(text, value, mask_form); };
  return buf_append_text_of(buffer, end, append, constant, prefer_mask_form);
}
