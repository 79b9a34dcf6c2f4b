// Computes a loop's iteration count at run time, before the loop.
#include <limits>

#include "p2vec/analysis/loop_length.h"
#include "p2vec/generate/scalar_code.h"
#include "p2vec/records/queries.h"
#include "util/fatal.h"

namespace {

// What the trip count of the loop at hand is worked out in, and how the value that its closing test compares stands
// to the index's update. Set for each loop before its count is emitted.
struct loop_length_state {
  DTYPE dtype = DTYPE_NONE;               // of the length
  operand_type_code type_code = TC_SI64;  // of the arithmetic
  bool no_increment = false;              // the test sees the index two updates on
  bool one_more_increment = false;        // the test sees the index before its update
} length_state;

STAT* emit_before(STAT* before, OPER* op, POSITION* position) {
  op->position = position;
  return STAT_Insert_Before(before, new_stat(op));
}

// `value` in `dtype`. A constant is converted in place. An increment keeps the sign of its own width: an unsigned
// index that adds 0xfffffffd goes down by 3.
VALUE* in_length_type(STAT* before, VALUE* value, DTYPE dtype, POSITION* position, bool is_increment = false) {
  if (value->dtype == dtype) return value;
  const DTYPE signed_dtype = DTYPE_Make(BTYPE_SI, DTYPE_Width(value->dtype));
  const bool sign_extends =
      is_increment && DTYPE_Is_Unsigned(value->dtype) && DTYPE_Width(dtype) > DTYPE_Width(value->dtype);
  if (CONST_Is_Int(value))
    return CONST_Int(dtype, CONST_Int_Value(sign_extends ? CONST_Cast(signed_dtype, value) : value));
  if (sign_extends) value = ILG_Convert_To_Length_Type(before, value, signed_dtype, position);
  return ILG_Convert_To_Length_Type(before, value, dtype, position);
}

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

// 1 + the number of times that the test holds, by the distance to the limit as an unsigned number, which cannot
// overflow. It stands in for the sum of VLEN_Emit_Trip_Count where a 64-bit index moves by more than one: that sum,
// the distance plus nearly one step, leaves the type while the count still fits it (a signed index from near its
// lowest value).
VALUE* unsigned_distance_count(const ScalarCode& code, const counting_test& test, DTYPE length_dtype) {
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

bool is_unit_step(const VALUE* incr) { return ILG_Is_Int_Constant(incr, 1) || ILG_Is_Int_Constant(incr, -1); }

// Emits rp = (a - b + incr [+- incr] [+- 1]) / incr before `before`, by the relation that keeps the loop going.
void emit_count_of_relation(STAT* before, TEMP* rp, comparison_code relation, VALUE* index_init, VALUE* limit,
                            VALUE* incr, int32_t incr_flag, POSITION* position) {
  require(relation != CMP_EQ, "Illegal COMP value.");
  const bool plus_one = relation != CMP_GE && relation != CMP_LE;
  if (incr_flag == 0) {
    const char sign = relation == CMP_NE || relation == CMP_LT ? '-' : '+';
    VLEN_Emit_Trip_Count(before, rp, limit, index_init, incr, sign, plus_one, position);
  } else if (incr_flag == 1) {
    const char sign = relation == CMP_NE || relation == CMP_GT ? '-' : '+';
    VLEN_Emit_Trip_Count(before, rp, index_init, limit, incr, sign, plus_one, position);
  }
}

TEMP* select_into(const ScalarCode& code, TEMP* dest, VALUE* x, comparison_code relation, VALUE* y, VALUE* if_true,
                  VALUE* if_false) {
  code.emit(OPER_New_Select({OP_SLCT_REL, VALUE_Type_Code(x), relation}, dest, x, y, if_true, if_false));
  return dest;
}

// Makes `rp` the count of a loop whose closing test compares its index with a limit known only at run time.
void run_time_length(const ScalarCode& code, const QLOOP* loop, TEMP* rp) {
  const QLOOP_INFO* info = loop->info;
  const DTYPE dtype = info->length_dtype;
  const counting_test test = *VEC_Counting_Test(loop);
  const INDEX_INFO* index = test.index;
  const bool index_is_narrow = DTYPE_Width(index->Index_Temp->dtype) < 64 && DTYPE_Width(test.dtype) < 64;
  const bool unit_step = is_unit_step(index->Incr);
  if (!unit_step && !index_is_narrow) {
    code.assign(rp, unsigned_distance_count(code, test, dtype));
    return;
  }

  // A loop that nothing in front of it guards runs once even where its test fails the first time, and so does one
  // whose test looks two updates ahead of the guard's. The count of a test of inequality is 1 there as it stands.
  const bool guarded = (info->protected_loop && test.increments != 2) || test.relation == CMP_NE;
  // A step of one is counted in the unsigned type of the test, whose arithmetic is exact modulo its width: an
  // unsigned counter may wrap round to its limit, and a signed one may cover more than its positive half. A 32-bit
  // index that moves by more than one is counted in 64 bits: from a start below zero the distance plus a step may not
  // fit 32 where the count does.
  const DTYPE arithmetic = unit_step ? DTYPE_Make(BTYPE_I, DTYPE_Width(test.dtype)) : DTYPE_SI64;
  TEMP* count = guarded && arithmetic == dtype ? rp : TEMP_Create(arithmetic, "rp");
  length_state = {arithmetic, dtype_value_kind(arithmetic), test.increments == 2, test.increments == 0};
  STAT* nop = code.emit(OPER_Create(OP_NOP));
  VALUE* limit = in_length_type(nop, test.limit, arithmetic, code.position);
  // The start as the test sees it: an index may be held unsigned and compared signed.
  VALUE* init =
      in_length_type(nop, in_length_type(nop, index->Init, test.dtype, code.position), arithmetic, code.position);
  VALUE* incr = in_length_type(nop, index->Incr, arithmetic, code.position, /*is_increment=*/true);
  emit_count_of_relation(nop, count, test.relation, init, limit, incr, index->Incr_Flag, code.position);
  STAT_Remove(nop);
  if (count == rp) return;

  VALUE* length = code.converted(dtype, count);
  if (guarded) {
    code.assign(rp, length);
    return;
  }
  select_into(code, rp, first_compared(code, test), test.relation, code.converted(test.dtype, test.limit), length,
              CONST_Int(dtype, 1));
}

// Whether the loop's count is a value of the program already, rather than one to work out from its closing test.
bool length_is_known(const QLOOP_INFO* info) {
  return info->loop_length && (info->vmem_moved_out || !info->new_loop_length_p);
}

// Makes `rp` the count of a loop whose count is not a constant.
void full_length(const ScalarCode& code, const QLOOP* loop, TEMP* rp) {
  const QLOOP_INFO* info = loop->info;
  const DTYPE dtype = info->length_dtype;
  VALUE* zero = CONST_Int(dtype, 0);
  if (length_is_known(info)) {
    // Moved accesses come before the guard of a protected loop, and must touch nothing if that is going to fail.
    VALUE* length = code.converted(dtype, info->loop_length);
    if (info->protected_loop && !info->vmem_moved_out) {
      code.assign(rp, length);
      return;
    }
    select_into(code, rp, length, CMP_GT, zero, length, CONST_Int(dtype, info->protected_loop ? 0 : 1));
    return;
  }

  if (!info->loop_exit || DTYPE_Width(dtype) != 64) return run_time_length(code, loop, rp);
  // A search that relies on its exit may be given any limit at all.
  TEMP* length = TEMP_Create(dtype, "rp");
  run_time_length(code, loop, length);
  select_into(code, rp, length, CMP_GT, zero, length, CONST_Int(dtype, std::numeric_limits<int64_t>::max()));
}

}  // namespace

void VLEN_Emit_Trip_Count(STAT* before, TEMP* rp, VALUE* a, VALUE* b, VALUE* incr, char sign, bool plus_one,
                          POSITION* position) {
  const loop_length_state& state = length_state;
  nary_operands sum;
  sum.add(a, false);
  sum.add(b, true);
  sum.add(incr, false);
  if (state.no_increment) sum.add(incr, true);
  if (state.one_more_increment) sum.add(incr, false);
  if (plus_one) sum.add(CONST_Int(rp->dtype, 1), sign == '-');
  TEMP* gadd_temp = TEMP_Create(rp->dtype, "gadd_temp");
  emit_before(before, OPER_New_Nary({OP_GADD, state.type_code}, gadd_temp, sum.values, sum.inverted), position);

  if (ILG_Is_Int_Constant(incr, 1)) {
    emit_before(before, OPER_New_Assign(rp, gadd_temp), position);
  } else if (ILG_Is_Int_Constant(incr, -1)) {
    emit_before(before, OPER_New_Unary({OP_NEG, state.type_code}, rp, gadd_temp), position);
  } else {
    const bool arith = state.type_code == TC_P64 || state.type_code == TC_I32 || state.type_code == TC_SI32 ||
                       state.type_code == TC_I64 || state.type_code == TC_SI64;
    require(arith, "Unexpected arith operand");
    emit_before(before, OPER_New_Binary({OP_DIV, state.type_code}, rp, gadd_temp, incr), position);
  }
}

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
  VALUE* length = info->loop_length;
  const bool known = length_is_known(info);
  if (VALUE_Is_Const(length)) {
    length = code.converted(info->length_dtype, length);
  } else {
    TEMP* rp = TEMP_Create(info->length_dtype, "rp");
    full_length(code, loop, rp);
    length = rp;
  }
  info->loop_length = info->loop_length_full = length;

  if (VALUE_Is_Const(length)) {
    // The constant length of a packed stencil has been halved when it was found to be even.
    if (info->packed) info->loop_length = CONST_Shift_Right(length, 1);
  } else if ((info->packed || info->packed_stencil) && known) {
    // Not negative by now, so that the quotient is the number of pairs, rounded down.
    info->loop_length = code.let(info->length_dtype, OPER_New_Binary({OP_DIV, info->length_type_code}, nullptr, length,
                                                                     CONST_Int(info->length_dtype, 2)));
  } else if (info->packed || info->packed_stencil) {
    const operation_word halve = operation_word(OP_SHIFT, info->length_type_code).with_shift(SHIFT_LSR);
    info->loop_length = code.into(TEMP_Create(info->length_dtype, "rp_packed"),
                                  OPER_New_Binary(halve, nullptr, length, CONST_Int(DTYPE_SI32, 1)));
  }
}
