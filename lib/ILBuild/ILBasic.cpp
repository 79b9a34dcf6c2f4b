#include "simdgen/ILBuild/ILBasic.h"

#include "const/value_text.h"
#include "il1/temps.h"
#include "option/settings.h"
#include "simdgen/Backend/Debug.h"
#include "simdgen/Backend/Error.h"

namespace simdgen {

namespace {

// A trace line stays readable even when it names a long string constant.
std::string abbreviated(std::string text) {
  constexpr size_t MaxLength = 999;
  if (text.size() > MaxLength) text.replace(MaxLength - 3, text.npos, "...");
  return text;
}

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

std::string dtypeString(DataType type) { return DTYPE_Text(type); }
void dumpDType(DataType type) { indentedDbgs() << dtypeString(type); }
std::string valueString(const VALUE* value) { return abbreviated(VALUE_Text(value)); }
void dumpValue(const VALUE* value) { indentedDbgs() << valueString(value); }

}  // namespace simdgen
