// Computes a loop's iteration count at run time, before the loop.
#include <limits>

#include "p2vec/analysis/loop_length.h"
#include "p2vec/generate/scalar_code.h"
#include "p2vec/records/queries.h"
#include "util/fatal.h"

namespace {

// What the closing test compares with the limit at the end of the first iteration.
VALUE* first_compared(const ScalarCode& code, const counting_test& test) {
  const INDEX_INFO* index = test.index;
  const DTYPE dtype = DTYPE_Is_Pointer(index->Index_Temp->dtype) ? DTYPE_SI64 : index->Index_Temp->dtype;
  VALUE* value = code.converted(dtype, index->Init);
  for (int i = 0; i < test.increments; ++i)
    value = code.add(value, code.converted(dtype, index->Incr), index->Incr_Flag);
  return code.converted(test.dtype, value);
}

// How far the index moves towards the limit in one iteration.
VALUE* stride_of(const ScalarCode& code, const counting_test& test, bool rises, DTYPE dtype) {
  if (const std::optional<int64_t> step = test.step()) return CONST_Int(dtype, rises ? *step : -uint64_t(*step));
  const DTYPE signed_dtype = DTYPE_Make(BTYPE_SI, DTYPE_Width(test.index->Incr->dtype));
  VALUE* increment = code.converted(dtype, code.converted(signed_dtype, test.index->Incr));
  return rises != test.index->Incr_Flag ? increment : code.add(CONST_Int(dtype, 0), increment, /*subtract=*/true);
}

// 1 + the number of times that the test holds. The distance to the limit is unsigned, so that it cannot overflow.
VALUE* VLEN_Emit_Trip_Count(const ScalarCode& code, const counting_test& test, DTYPE length_dtype) {
  require(test.relation != CMP_EQ, "Illegal COMP value.");
  const bool rises = test.relation == CMP_NE ? *test.step() > 0 : test.relation == CMP_LT || test.relation == CMP_LE;
  const DTYPE unsigned_dtype = DTYPE_Make(BTYPE_I, DTYPE_Width(test.dtype));
  VALUE* first = first_compared(code, test);
  VALUE* limit = code.converted(test.dtype, test.limit);
  VALUE* distance = code.converted(unsigned_dtype, rises ? code.add(limit, first, true) : code.add(first, limit, true));
  if (test.relation == CMP_LT || test.relation == CMP_GT) distance = code.add(distance, -1);

  VALUE* stride = stride_of(code, test, rises, unsigned_dtype);
  VALUE* one = CONST_Int(unsigned_dtype, 1);
  if (!test.step()) stride = code.select(first, test.relation, limit, stride, one);
  if (!ILG_Is_Int_Constant(stride, 1))
    distance = code.let(unsigned_dtype, OPER_New_Binary({OP_DIV, VALUE_Type_Code(one)}, nullptr, distance, stride));

  VALUE* steps = code.converted(length_dtype, distance);
  if (test.relation == CMP_NE) return code.add(steps, 1);
  return code.select(first, test.relation, limit, code.add(steps, 2), CONST_Int(length_dtype, 1));
}

VALUE* full_length(const ScalarCode& code, const QLOOP* loop) {
  const QLOOP_INFO* info = loop->info;
  const DTYPE dtype = info->length_dtype;
  if (VALUE_Is_Const(info->loop_length)) return code.converted(dtype, info->loop_length);
  VALUE* zero = CONST_Int(dtype, 0);
  if (info->loop_length && (info->vmem_moved_out || !info->new_loop_length_p)) {
    // Moved accesses come before the guard of a protected loop, and must touch nothing if that is going to fail.
    VALUE* length = code.converted(dtype, info->loop_length);
    if (info->protected_loop && !info->vmem_moved_out) return length;
    return code.select(length, CMP_GT, zero, length, CONST_Int(dtype, info->protected_loop ? 0 : 1));
  }

  VALUE* length = VLEN_Emit_Trip_Count(code, *VEC_Counting_Test(loop), dtype);
  if (!info->loop_exit || DTYPE_Width(dtype) != 64) return length;
  // A search that relies on its exit may be given any limit at all.
  return code.select(length, CMP_GT, zero, length, CONST_Int(dtype, std::numeric_limits<int64_t>::max()));
}

}  // namespace

VALUE* ILG_Convert_To_Length_Type(STAT* stat, VALUE* value, DTYPE length_dtype, POSITION* position) {
  if (value->dtype == length_dtype) return value;
  TEMP* result = TEMP_Create(length_dtype, "conv_temp");
  OPER* conversion = OPER_New_Conversion(OP_CONV, result, value);
  conversion->position = position;
  STAT_Insert_Before(stat, new_stat(conversion));
  return result;
}

void VLEN_Compute_Loop_Length(BBLOCK* block, QLOOP* loop) {
  QLOOP_INFO* info = loop->info;
  const ScalarCode code{block, VEC_Loop_Position(loop)};
  VALUE* length = full_length(code, loop);
  if (!VALUE_Is_Const(length)) length = code.assign(TEMP_Create(info->length_dtype, "rp"), length);
  info->loop_length = info->loop_length_full = length;

  if (VALUE_Is_Const(length)) {
    // The constant length of a packed stencil has been halved when it was found to be even.
    if (info->packed) info->loop_length = CONST_Shift_Right(length, 1);
  } else if (info->packed || info->packed_stencil) {
    const operation_word halve = operation_word(OP_SHIFT, info->length_type_code).with_shift(SHIFT_LSR);
    info->loop_length = code.into(TEMP_Create(info->length_dtype, "rp_packed"),
                                  OPER_New_Binary(halve, nullptr, length, CONST_Int(DTYPE_SI32, 1)));
  }
}
