/*
 * Builds the scalar data types of the IL, maps them to operand codes, and prints types and values
 * for traces. The make functions assert that a width exists for their base type. The operand
 * getters test the width first and raise an internal error that names the kind of operand, then go
 * through the matching type to getOperand, which checks the base type once more before it asks for
 * the index.
 */
#include "simdgen/ILBuild/ILBasic.h"

#include "const/value_text.h"
#include "il1/temps.h"
#include "option/settings.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"

#include <string_view>

namespace simdgen {

namespace {

// Trace texts are made in an area of this many characters, terminator included.
constexpr size_t TextArea = 1000;
constexpr size_t TextLimit = TextArea - 1;
constexpr std::string_view Ellipsis = "...";

bool fillsTextArea(const std::string& text) { return text.size() >= TextLimit; }

// A value's text keeps to the area: its last characters give way to the ellipsis.
std::string clippedWithin(std::string text) {
  // With the limit at 999 the cut falls at 996, and the three dots bring the text back to exactly
  // 999 characters.
  if (fillsTextArea(text)) text.replace(TextLimit - Ellipsis.size(), text.npos, Ellipsis);
  return text;
}

// A type's text is cut at the area's end and the ellipsis follows it.
std::string clippedBefore(std::string text) {
  // The cut is at 999 and the dots come on top, so a clipped type text has 1002 characters; one of
  // exactly 999 loses nothing and still gets the dots.
  if (fillsTextArea(text)) text.replace(TextLimit, text.npos, Ellipsis);
  return text;
}

// A complex width counts both parts: 64 is accepted because its half, 32, is a float width. The
// evenness test stops a width such as 65, whose half would round down to 32.
bool isComplexWidth(unsigned width) { return width % 2 == 0 && ORXIL::isFloatWidth(width / 2); }

}  // namespace

DataType DataType::makeInteger(unsigned width, bool isSigned) {
  return isSigned ? makeSigned(width) : makeUnsigned(width);
}

DataType makeSigned(unsigned width) {
  SIMDGEN_ASSERT(ORXIL::isIntegerWidth(width));
  return makeDType(BTYPE_SI, width);
}

DataType makeUnsigned(unsigned width) {
  SIMDGEN_ASSERT(ORXIL::isIntegerWidth(width));
  return makeDType(BTYPE_I, width);
}

DataType makeFloat(unsigned width) {
  SIMDGEN_ASSERT(ORXIL::isFloatWidth(width));
  return makeDType(BTYPE_F, width);
}

operand_type_code getOperand(DataType type) {
  // The comparison relies on the order of the base type codes: whatever lies up to BTYPE_F passes
  // without a look at its width. A complex type is judged by half its width, an imaginary one by
  // its whole width.
  const bool known = type.btype() <= BTYPE_F || type.hasBType(BTYPE_REC) ||
                     (type.hasBType(BTYPE_C) && isComplexWidth(type.width())) ||
                     (type.hasBType(BTYPE_J) && ORXIL::isFloatWidth(type.width()));
  if (!known) SIMDGEN_INTERNAL_ERROR("Unknown data type found.");
  return IL1_Dtype_Index(type);
}

operand_type_code getSignedOperand(unsigned width) {
  if (!ORXIL::isIntegerWidth(width)) SIMDGEN_INTERNAL_ERROR("Unknown bitwidth for signed integer operand");
  return getOperand(makeSigned(width));
}

operand_type_code getUnsignedOperand(unsigned width) {
  if (!ORXIL::isIntegerWidth(width)) SIMDGEN_INTERNAL_ERROR("Unknown bitwidth for unsigned integer operand");
  return getOperand(makeUnsigned(width));
}

operand_type_code getFloatOperand(unsigned width) {
  if (!ORXIL::isFloatWidth(width)) SIMDGEN_INTERNAL_ERROR("Unknown bitwidth for floating point operand");
  return getOperand(makeFloat(width));
}

operand_type_code getComplexOperand(unsigned width) {
  if (!isComplexWidth(width)) SIMDGEN_INTERNAL_ERROR("Unknown bitwidth for complex operand");
  return getOperand(makeDType(BTYPE_C, width));
}

unsigned getArgumentRegs() { return GLOB_argument_regs; }
unsigned getPointeeVisitLimit() { return P1OPT_generate_symbol_indirect_level; }

std::string dtypeString(DataType type) { return clippedBefore(DTYPE_Text(type)); }
void dumpDType(DataType type) { indentedDbgs() << dtypeString(type); }
std::string valueString(const VALUE* value) { return clippedWithin(VALUE_Text(value)); }
void dumpValue(const VALUE* value) { indentedDbgs() << valueString(value); }

}  // namespace simdgen
