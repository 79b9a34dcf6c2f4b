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

}  // namespace
