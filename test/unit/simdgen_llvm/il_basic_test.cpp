#include <gtest/gtest.h>

#include "simdgen/ILBuild/ILBasic.h"
#include "internal_errors.h"

using namespace simdgen;

namespace {

std::string nameOf(operand_type_code code) {
  std::string text;
  OPER_Append_Type_Name(text, code);
  return text;
}

// Every operand code with the name that operation words print, and the data type it comes from where there is one.
TEST(OperandCodes, TheTableRowForRow) {
  const struct {
    int code;
    const char* name;
    BTYPE kind;
    unsigned width;  // 0: no data type gives the code
  } rows[] = {
      {0, "P64", BTYPE_P, 64},   {1, "I8", BTYPE_I, 8},      {2, "SI8", BTYPE_SI, 8},    {3, "I16", BTYPE_I, 16},
      {4, "SI16", BTYPE_SI, 16}, {5, "I32", BTYPE_I, 32},    {6, "SI32", BTYPE_SI, 32},  {7, "I64", BTYPE_I, 64},
      {8, "SI64", BTYPE_SI, 64}, {9, "I128", BTYPE_I, 0},    {10, "F32", BTYPE_F, 32},   {11, "F64", BTYPE_F, 64},
      {12, "F128", BTYPE_F, 128}, {13, "C64", BTYPE_C, 64},  {14, "C128", BTYPE_C, 128}, {15, "C256", BTYPE_C, 256},
      {16, "J32", BTYPE_J, 32},  {17, "J64", BTYPE_J, 64},   {18, "J128", BTYPE_J, 128}, {19, "B8", BTYPE_I, 0},
      {20, "B32", BTYPE_I, 0},   {21, "B64", BTYPE_I, 0},    {22, "N8", BTYPE_I, 0},     {23, "N16", BTYPE_I, 0},
      {24, "N32", BTYPE_I, 0},   {25, "N64", BTYPE_I, 0},    {26, "REC", BTYPE_REC, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(nameOf(operand_type_code(row.code)), row.name);
    if (row.width || row.kind == BTYPE_REC) EXPECT_EQ(getOperand(makeDType(row.kind, row.width)), row.code);
  }
  EXPECT_EQ(getOperand(makeDType(BTYPE_P, 32)), TC_P64);
  EXPECT_EQ(getOperand(makeDType(BTYPE_REC, 96)), TC_REC);

  const struct {
    operand_type_code (*make)(unsigned);
    unsigned widths[3];
    int codes[3];
  } families[] = {
      {getSignedOperand, {8, 16, 64}, {2, 4, 8}},
      {getUnsignedOperand, {8, 32, 64}, {1, 5, 7}},
      {getFloatOperand, {32, 64, 128}, {10, 11, 12}},
      {getComplexOperand, {64, 128, 256}, {13, 14, 15}},
  };
  for (const auto& family : families)
    for (int i = 0; i != 3; ++i) EXPECT_EQ(family.make(family.widths[i]), family.codes[i]);
  EXPECT_EQ(getPointerOperand(), 0);
  EXPECT_EQ(getRecordOperand(), 26);

  showInternalErrorMessages();
  EXPECT_DEATH(getOperand(makeDType(BTYPE_STRING, 8)), "Unknown data type found.");
  EXPECT_DEATH(getOperand(makeDType(BTYPE_C, 32)), "Unknown data type found.");
  EXPECT_DEATH(getSignedOperand(24), "Unknown bitwidth for signed integer operand");
  EXPECT_DEATH(getUnsignedOperand(128), "Unknown bitwidth for unsigned integer operand");
  EXPECT_DEATH(getFloatOperand(16), "Unknown bitwidth for floating point operand");
  EXPECT_DEATH(getComplexOperand(32), "Unknown bitwidth for complex operand");
}

// The predicates look at the kind, then at the width.
TEST(DataTypes, KindsAndWidths) {
  const DataType odd = makeDType(BTYPE_SI, 24);
  EXPECT_FALSE(odd.isSigned() || odd.isInteger() || odd.isScalar());
  EXPECT_FALSE(makeDType(BTYPE_P, 32).isPointer());

  const DataType none;
  EXPECT_EQ(none.btype(), 0);
  EXPECT_FALSE(none.isSigned() || none.isUnsigned() || none.isInteger() || none.isFloat() || none.isPointer() ||
               none.isScalar());

  EXPECT_TRUE(makeSigned(64).isPtrCompatible() && makeUnsigned(64).isPtrCompatible() && makePointer().isPtrCompatible());
  EXPECT_FALSE(makeSigned(32).isPtrCompatible() || makeFloat(64).isPtrCompatible());

  EXPECT_TRUE(makePointer().compatibleWith(makeUnsigned(8)) && makeUnsigned(8).compatibleWith(makePointer()));
  EXPECT_TRUE(makeFloat(32).compatibleWith(makeFloat(128)));
  EXPECT_FALSE(makeFloat(64).compatibleWith(makeSigned(64)) || makeSigned(64).compatibleWith(makeFloat(64)));

  EXPECT_EQ(dtypeString(makeSigned(32)), "SI32");
  EXPECT_EQ(dtypeString(makePointer()), "P64");
  EXPECT_EQ(dtypeString(makeRecord()), "REC");

  showInternalErrorMessages();
  EXPECT_DEATH(makeSigned(24), "ORXIL::isIntegerWidth\\(width\\)");
  EXPECT_DEATH(makeFloat(16), "ORXIL::isFloatWidth\\(width\\)");
}

}  // namespace
