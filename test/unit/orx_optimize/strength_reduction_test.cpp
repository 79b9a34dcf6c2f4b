// Where strength reduction puts the statements that compute its sums: each destination keeps the statements in the
// order they are written, so every operand is computed before it is read.

#include "graph_fixture.h"
#include "p2ivs/ivs.h"

namespace {

class StrengthReductionTest : public GraphTest {};

TEST_F(StrengthReductionTest, EachDestinationKeepsTheWrittenOrder) {
  const struct {
    Destination destination;
    bool anchored_on_last;
    const char* block;
  } cases[] = {
      {Destination::before_stat, true, "x=ASSIGN(y) u=ASSIGN(1) u=ASSIGN(2) z=ASSIGN(t)"},
      {Destination::after_stat, false, "x=ASSIGN(y) u=ASSIGN(1) u=ASSIGN(2) z=ASSIGN(t)"},
      {Destination::block_start, false, "u=ASSIGN(1) u=ASSIGN(2) x=ASSIGN(y) z=ASSIGN(t)"},
      {Destination::block_end, false, "x=ASSIGN(y) z=ASSIGN(t) u=ASSIGN(1) u=ASSIGN(2)"},
  };
  TEMP *t = temp(DTYPE_SI64, "t"), *u = temp(DTYPE_SI64, "u"), *x = temp(DTYPE_SI64, "x"), *y = temp(DTYPE_SI64, "y"),
       *z = temp(DTYPE_SI64, "z");
  for (const auto& c : cases) {
    BBLOCK* block = new_bblock();
    STAT* first = append(block, OPER_New_Assign(x, y));
    STAT* last = append(block, OPER_New_Assign(z, t));
    SumWriter writer(c.destination, block, c.anchored_on_last ? last : first, first->oper->position);
    for (int n : {1, 2}) writer.write(OPER_New_Assign(u, number(n)));
    EXPECT_EQ(listing(block), c.block) << int(c.destination);
  }
}

// Accesses join a group only with accesses of their own element size, which their memory part gives; the parts that
// no scalar access has stop the compiler.
TEST(StrengthReductionSizes, EveryMemoryPartHasItsElementSize) {
  const struct {
    operand_type_code part;
    int64_t size;  // 0: not a scalar access
  } rows[] = {
      {TC_P64, 8},  {TC_I8, 1},   {TC_SI8, 1},  {TC_I16, 2}, {TC_SI16, 2}, {TC_I32, 4},   {TC_SI32, 4},
      {TC_I64, 8},  {TC_SI64, 8}, {TC_I128, 0}, {TC_F32, 4}, {TC_F64, 8},  {TC_F128, 16}, {TC_C64, 0},
      {TC_C128, 0}, {TC_C256, 0}, {TC_J32, 0},  {TC_J64, 0}, {TC_J128, 0},
  };
  for (const auto& row : rows) {
    if (row.size)
      EXPECT_EQ(IVS_Element_Size(row.part), row.size) << int(row.part);
    else
      EXPECT_EXIT(IVS_Element_Size(row.part), testing::ExitedWithCode(1), "Illegal mem op part for LD or ST.")
          << int(row.part);
  }
}

}  // namespace
