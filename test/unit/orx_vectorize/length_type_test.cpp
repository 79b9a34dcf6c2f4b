// The type that a loop's count is worked out in: that of what the closing test reads, narrowed or widened by kind, and
// 64 bits wherever the count may not fit.
#include "../routine_fixture.h"
#include "p2vec/analysis/loop_length.h"

namespace {

using LengthTypeTest = RoutineTest;

// Each row: what stands between the index and the test (nothing, a conversion from the index's type, or a copy), the
// types of the index and of the test, the count known before the loop (or -1: only at run time), and the length type.
TEST_F(LengthTypeTest, TheTestedValueGivesTheType) {
  enum Between { NOTHING, CONVERSION, COPY };
  struct Row {
    Between between;
    DTYPE index, test;
    int64_t count;
    DTYPE length;
  };
  const Row rows[] = {
      {NOTHING, DTYPE_SI32, DTYPE_SI32, 1000, DTYPE_SI32},
      {NOTHING, DTYPE_I32, DTYPE_I32, 1000, DTYPE_I32},
      {NOTHING, DTYPE_SI64, DTYPE_SI64, 1000, DTYPE_SI64},
      {NOTHING, DTYPE_I64, DTYPE_I64, 1000, DTYPE_I64},
      {NOTHING, DTYPE_P64, DTYPE_P64, 1000, DTYPE_SI64},
      {CONVERSION, DTYPE_SI32, DTYPE_SI64, 1000, DTYPE_SI32},  // the converted index's own type
      {CONVERSION, DTYPE_I32, DTYPE_SI64, 1000, DTYPE_I32},
      {COPY, DTYPE_SI32, DTYPE_SI32, 1000, DTYPE_SI32},
      {NOTHING, DTYPE_SI32, DTYPE_SI32, int64_t{1} << 31, DTYPE_SI64},  // does not fit 32 signed bits
      {NOTHING, DTYPE_I32, DTYPE_I32, int64_t{1} << 31, DTYPE_I32},
      {NOTHING, DTYPE_SI32, DTYPE_SI32, -1, DTYPE_SI32},  // from 0 up, below a limit of its own type
      // A 64-bit limit truncated to 32 bits would give a wrong count where a search leaves before the index wraps.
      {CONVERSION, DTYPE_SI32, DTYPE_SI64, -1, DTYPE_SI64},
  };
  for (const Row& row : rows) {
    BBLOCK* block = new_bblock();
    INDEX_INFO index{};
    index.Index_Temp = temp(row.index, "i");
    index.Init = number(0, row.index);
    index.Incr = number(1, row.index);
    counting_test test{};
    test.index = &index;
    test.relation = CMP_LT;
    test.increments = 1;
    test.dtype = row.test;
    test.test_type = VALUE_Type_Code(temp(row.test));
    if (row.between == CONVERSION)
      test.definition = append(block, OPER_New_Conversion(OP_CONV, temp(row.test), index.Index_Temp));
    else if (row.between == COPY)
      test.definition = append(block, OPER_New_Assign(temp(row.test), index.Index_Temp));
    VALUE* count = row.count < 0 ? nullptr : number(row.count);
    EXPECT_EQ(VEC_Length_Dtype(test, count), row.length) << "row " << &row - rows;
  }
}

}  // namespace
