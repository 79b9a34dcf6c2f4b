// The last pass over IL-1 leaves exactly the forms that the optimiser and the expansions take. The temps' lists of
// definitions and references are not to be trusted after it.

#include "const/const.h"
#include "il1/cleanup.h"
#include "il1/mem.h"
#include "il1/parameters.h"
#include "il1/passes.h"
#include "il1/rewrite.h"
#include "il1/symbol.h"
#include "symtab/rdecl.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr int kRegisterBits = 64;

// The exchange hands the constant to the new assignment and leaves the temp as the statement's
// base, which works because base() gives a reference to the operand itself.
void move_constant_address_to_temp(STAT* stat) {
  VALUE*& address = stat->oper->base();
  if (!VALUE_Is_Const(address)) return;
  VALUE* temp = IL1_New_Temp(DTYPE_P64);
  IL1_Insert_Before(stat, IL1_New_Assign(temp, std::exchange(address, temp)));
}

// A constant is converted on the spot; anything else must be a temp or have the type already, or
// the complaint stops the compilation.
VALUE* factor_in(const Il1Rewriter& r, DTYPE type, VALUE* value, const char* complaint) {
  if (VALUE_Is_Const(value)) return CONST_Convert(type, value);
  require(VALUE_Is_Temp(value) || value->dtype == type, complaint);
  return r.converted(type, value);
}

// (&x)[i], where x is no array, becomes address arithmetic.
void lower_subscript_of_scalar(STAT* stat) {
  const OPER* op = stat->oper;
  // Arrays, and accesses with more or fewer subscripts than one, stay as they are.
  if (SYM_Has_Dimensions(op->var()) || op->subscript_indexes().size() != 1) return;
  const Il1Rewriter r(stat);
  VALUE *stride = op->subscript_strides()[0], *index = op->subscript_indexes()[0];
  // Taking the common type with DTYPE_SI64 brings both factors to one type before they are
  // multiplied.
  const DTYPE type = dtype_common(dtype_common(stride->dtype, index->dtype), DTYPE_SI64);
  stride = factor_in(r, type, stride, "Incorrect stride type kind.");
  index = factor_in(r, type, index, "Incorrect index type kind.");

  // The address is &x + stride * index: stride 4 and index 3 give &x + 12.
  VALUE* offset = r.emit(IL1_New_Gimul(IL1_New_Temp(type), stride, index));
  VALUE* start = r.emit(IL1_New_Saddr(IL1_New_Temp(DTYPE_P64), op->var()));
  VALUE* address = r.emit(IL1_New_Gadd(IL1_New_Temp(DTYPE_P64), start, offset));

  VALUE* moved = OPER_Is_Load(op) ? op->dest() : op->src1();
  VAR* through = SYM_Type_Record(op->var());
  // Without a type record, or with one that is itself a record, the template comes from the type
  // of the value moved.
  if (!through || VAR_Is_Record(through)) through = Internal_Variable_Template(moved->dtype);
  r.finish(OPER_Is_Load(op) ? IL1_New_Stload(moved, address, through) : IL1_New_Ststore(moved, address, through));
}

// Shifts the value's sign bit up to bit 63, then shifts back arithmetically to copy it downwards.
// The 8-bit value 0xF0 has 56 spare bits: it becomes 0xF000000000000000, then -16. The caller has
// dealt with 64-bit values already, so the count is at least 1.
void lower_sign_extension(const Il1Rewriter& r, VALUE* result, VALUE* value) {
  const int spare_bits = kRegisterBits - DTYPE_Width(value->dtype);
  VALUE *count = CONST_Int(DTYPE_SI32, spare_bits), *at_top = IL1_New_Temp(DTYPE_SI64);
  // For a constant the left shift is done here, and only the right shift is left for run time.
  r.emit(VALUE_Is_Const(value) ? IL1_New_Assign(at_top, CONST_Shift_Left(CONST_Convert(DTYPE_SI64, value), spare_bits))
                               : IL1_New_Shift(SHIFT_LSL, at_top, r.converted(DTYPE_SI64, value), count));
  // A result of another type can't take the 64-bit shift directly, so that goes through a temp of
  // its own.
  if (result->dtype == DTYPE_SI64) return r.finish(IL1_New_Shift(SHIFT_ASHR, result, at_top, count));
  r.finish_with(result, r.emit(IL1_New_Shift(SHIFT_ASHR, IL1_New_Temp(DTYPE_SI64), at_top, count)));
}

void lower_zero_extension(const Il1Rewriter& r, VALUE* result, VALUE* value) {
  const int width = DTYPE_Width(value->dtype);
  // This must come before the mask, since shifting an int64_t by 64 is undefined.
  if (width == kRegisterBits) return r.finish_with(result, value);
  require(width == 8 || width == 16 || width == 32);
  // Width 8 gives the mask 255, so a constant -1 becomes 255. The one is widened first because
  // width 32 would overflow an int.
  const int64_t mask = (int64_t(1) << width) - 1;
  r.finish(VALUE_Is_Const(value) ? IL1_New_Assign(result, CONST_Int(result->dtype, CONST_Int_Value(value) & mask))
                                 : IL1_New_Gbandor(LOGIC_AND, result, value, CONST_Int(result->dtype, mask)));
}

// A sign extension of an unsigned value goes by the shifts as well: a plain conversion would extend it by zeros.
void lower_extension(STAT* stat) {
  const Il1Rewriter r(stat);
  VALUE *result = stat->oper->dest(), *value = stat->oper->src1();
  if (stat->oper->is(OP_ZEXT)) return lower_zero_extension(r, result, value);
  const int width = DTYPE_Width(value->dtype);
  require(width <= kRegisterBits);
  if (width == kRegisterBits) return r.finish_with(result, value);
  lower_sign_extension(r, result, value);
}

// Replaces the memory access with a copy between the variable's temp and the value, under the
// access's own lanes, so a partial access stays partial. Without a valid temp, or for a value that
// is neither vector nor mask, the access stays.
void copy_vector_register(STAT* stat) {
  const OPER* op = stat->oper;
  const bool loads = OPER_Is_Load(op);
  VALUE *value = loads ? op->dest() : op->src1(), *home = op->var()->reg_temp;
  if (!op->var()->reg_temp_is_valid || !(VALUE_Is_Vector_Temp(value) || VALUE_Is_Mask_Temp(value))) return;
  Il1Rewriter(stat).finish(
      OPER_New_Unary({OP_VASSIGN_M, op->type()}, loads ? value : home, loads ? home : value, op->lanes()));
}

void lower(STAT* stat) {
  if (stat->oper->is(OP_STLOAD, OP_STSTORE, OP_STADDR)) move_constant_address_to_temp(stat);
  switch (stat->oper->group()) {
    case OP_ALOAD:
    case OP_ASTORE: lower_subscript_of_scalar(stat); break;
    case OP_DOT_FIELD: STAT_Change_Word(stat, stat->oper->with_group(OP_STADDR)); break;
    case OP_ENTRY: IL1_Lay_Out_Parameters(stat); break;
    case OP_SEXT:
    case OP_ZEXT: lower_extension(stat); break;
    case OP_VSLOAD:
    case OP_VSSTORE: copy_vector_register(stat); break;
    default: break;
  }
}

bool must_end_block(const OPER* op) { return op->is(OP_PCALL, OP_RET) || (op->is(OP_CALL) && !op->routine()->nma); }

// From the last statement of each block to its first, so that what follows a call has been split already. A block
// split off holds no call or return but its last.
void split_after_calls_and_returns() {
  for (BBLOCK* block : BBLOCK_table)
    for (STAT *stat = block->last_stat, *before; stat; stat = before) {
      // The predecessor is read before the split, so the walk does not depend on the links that
      // the split leaves.
      before = stat->prev;
      if (must_end_block(stat->oper)) STAT_Split_Bblock_After(stat);
    }
}

}  // namespace

// Splitting comes last, so it meets only the blocks that survive the removal, with their
// statements already lowered.
void IL1_Lower_Level0() {
  for (STAT* stat : routine_stats()) lower(stat);
  IL1_Remove_Unreachable_Blocks();
  split_after_calls_and_returns();
}
