// The vector and packed forms that the generator gives each scalar group, with the numbers that dumps print.
#include <gtest/gtest.h>

#include "oper/group_forms.h"

namespace {

struct form_row {
  operation_group scalar, vector, packed;
  int vector_number, packed_number;
};

// The statement templates' table, row for row, with the packed counterparts that the emitters use.
TEST(GroupFormsTest, EachScalarGroupHasItsVectorAndPackedForm) {
  const form_row rows[] = {
      {OP_CONV, OP_VCONV, OP_PVCONV, 167, 260},
      {OP_FIX, OP_VFIX, OP_PVFIX, -1, -1},           {OP_ILFLOAT, OP_VILFLOAT, OP_PVILFLOAT, -1, -1},
      {OP_NEG, OP_VNEG, OP_PVNEG, 126, 222},          {OP_FABS, OP_VFABS, OP_PVFABS, -1, -1},
      {OP_GADD, OP_VGADD, OP_PVGADD, 127, 223},       {OP_GIMUL, OP_VGIMUL, OP_PVGIMUL, 130, 226},
      {OP_GFMUL, OP_VGFMUL, OP_PVGFMUL, 154, 247},    {OP_GANDOR, OP_VGANDOR, OP_PVGANDOR, 136, 231},
      {OP_GBANDOR, OP_VGBANDOR, OP_PVGBANDOR, 137, 232}, {OP_GBXOROP, OP_VGBXOROP, OP_PVGBXOROP, 138, 233},
      {OP_SHIFT, OP_VSHIFT, OP_PVSHIFT, 147, 242},    {OP_DIV, OP_VDIV, OP_PVDIV, 132, 227},
      {OP_FMAX, OP_VMAX, OP_PVMAX, 134, 229},         {OP_FMIN, OP_VMIN, OP_PVMIN, 135, 230},
  };
  for (const form_row& row : rows) {
    SCOPED_TRACE(operation_group_names[row.scalar]);
    EXPECT_EQ(OP_Vector_Of_Scalar(row.scalar), row.vector);
    EXPECT_EQ(OP_Packed_Of_Vector(row.vector), row.packed);
    if (row.vector_number < 0) continue;
    EXPECT_EQ(int(row.vector), row.vector_number);
    EXPECT_EQ(int(row.packed), row.packed_number);
  }

  // Forms that the emitters make without the scalar group's table: a copy has an emitter of its own.
  const form_row vector_only[] = {
      {OP_NONE, OP_VASSIGN, OP_PVASSIGN, 124, 221},
      {OP_NONE, OP_VLOAD, OP_PVLOAD, 109, 212},      {OP_NONE, OP_VSTORE, OP_PVSTORE, 110, 213},
      {OP_NONE, OP_VBRD, OP_PVBRD, 122, 220},        {OP_NONE, OP_LVS, OP_PLVS, 119, 219},
      {OP_NONE, OP_LSV, OP_PLSV, 118, 218},          {OP_NONE, OP_VMRG, OP_PVMRG, 189, 266},
      {OP_NONE, OP_VSEQUENCE, OP_PVSEQUENCE, 146, 241}, {OP_NONE, OP_VFMASK, OP_PVFMASK, 193, 269},
      {OP_NONE, OP_MNEG, OP_PMNEG, 200, 276},
  };
  for (const form_row& row : vector_only) {
    SCOPED_TRACE(operation_group_names[row.vector]);
    EXPECT_EQ(OP_Packed_Of_Vector(row.vector), row.packed);
    EXPECT_EQ(int(row.vector), row.vector_number);
    EXPECT_EQ(int(row.packed), row.packed_number);
  }
}

}  // namespace
