// Conversions to vector and mask types, and the mask logic.
//
// The machine converts between 32-bit integers and floating values, and between signed 64-bit integers and doubles;
// every other conversion goes through one of those: a float through a double, an unsigned integer through a signed
// 64-bit one, and an unsigned 32-bit result keeps only its low half.

#include "const/const.h"
#include "const/ltconst.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "il1/vector_support.h"
#include "kit/operations.h"
#include "util/fatal.h"

using namespace kit;
using namespace vector_gen;

namespace {

// Emits conversions between vector element types, between vectors, masks and scalars, and the not
// and two-operand logic of masks. A cast generates its operand and then chooses by the kind of
// value that came back: a mask is expanded, a vector is copied or converted, and a scalar is
// broadcast. Conversions without a direct instruction are chained from small helpers, each of
// which places one operation and returns its new temp, with the last step writing the handler's
// result. Mask operands that arrive as vectors are turned into masks before the logic is applied.
constexpr const char* bad_integer_conversion = "Unexpected floating-integer conversion.";
constexpr const char* bad_kind = "Unknown vector type kind.";

VALUE* gen(an_expr_node* node) { return operand_value(node); }

// Places the operation and hands back its destination, so that helpers can be nested. Inner calls
// run first as arguments, which puts their operations ahead of the one that uses them.
VALUE* placed(OPER* op, VALUE* dest) {
  IL1_Emit(op);
  return dest;
}

VALUE* copy_to(DTYPE type, VALUE* source) {
  VALUE* dest = IL1_New_Vector_Temp(type);
  return placed(IL1_New_Vector_Copy(dest, source), dest);
}

VALUE* fix_to(DTYPE type, VALUE* source) {
  VALUE* dest = IL1_New_Vector_Temp(type);
  return placed(IL1_New_Vfix(dest, source), dest);
}

VALUE* float_to(DTYPE type, VALUE* source) {
  VALUE* dest = IL1_New_Vector_Temp(type);
  return placed(IL1_New_Vilfloat(dest, source), dest);
}

VALUE* widen_float(VALUE* source) {
  VALUE* dest = IL1_New_Vector_Temp(DTYPE_F64);
  return placed(IL1_New_Vfcnv(dest, source), dest);
}

// A floating vector as a signed 64-bit one.
VALUE* fix_to_long(VALUE* source, const char* if_other) {
  if (source->dtype == DTYPE_F32) return fix_to(DTYPE_SI64, widen_float(source));
  if (source->dtype == DTYPE_F64) return fix_to(DTYPE_SI64, source);
  internal_error_exit(if_other);
}

// The last step writes into `result`, the handler's own temp.
void convert_vector(VALUE* result, VALUE* source) {
  const DTYPE to = result->dtype, from = source->dtype;
  auto finish = [&](OPER* op) { IL1_Emit(op); };
  switch (to) {
    case DTYPE_SI32:
      if (DTYPE_Is_Integer_Or_Pointer(from)) return finish(IL1_New_Vector_Copy(result, source));
      if (DTYPE_Is_Float(from)) return finish(IL1_New_Vfix(result, source));
      internal_error_exit(bad_integer_conversion);
    case DTYPE_SI64:
      if (DTYPE_Is_Integer_Or_Pointer(from)) return finish(IL1_New_Vector_Copy(result, source));
      if (from == DTYPE_F32) return finish(IL1_New_Vfix(result, widen_float(source)));
      if (from == DTYPE_F64) return finish(IL1_New_Vfix(result, source));
      internal_error_exit(bad_integer_conversion);
    case DTYPE_I32:
      // The and clears the upper half of each 64-bit lane: a signed 64-bit -1 becomes 4294967295.
      if (from == DTYPE_SI32 || from == DTYPE_SI64 || from == DTYPE_I64)
        return finish(IL1_New_Vband(result, source, CONST_Int(DTYPE_I32, 0xFFFFFFFF)));
      // The value passes through a signed 64-bit integer because the upper half of the unsigned
      // range does not fit a signed 32-bit one: 3000000000.0 is above 2147483647, yet fixes
      // correctly as a long and survives the and unchanged.
      if (DTYPE_Is_Float(from))
        return finish(
            IL1_New_Vband(result, fix_to_long(source, bad_integer_conversion), CONST_Int(DTYPE_I32, 0xFFFFFFFF)));
      internal_error_exit(bad_integer_conversion);
    case DTYPE_I64:
      if (from == DTYPE_SI32 || from == DTYPE_SI64 || from == DTYPE_I32)
        return finish(IL1_New_Vector_Copy(result, source));
      if (DTYPE_Is_Float(from)) return finish(IL1_New_Vector_Copy(result, fix_to_long(source, bad_integer_conversion)));
      internal_error_exit(bad_integer_conversion);
    case DTYPE_F32:
      if (from == DTYPE_SI32) return finish(IL1_New_Vilfloat(result, source));
      if (from == DTYPE_SI64) return finish(IL1_New_Vfcnv(result, float_to(DTYPE_F64, source)));
      // Three operations in order: copy to signed 64-bit, float to double, narrow to single. In
      // the signed 64-bit form an unsigned 3000000000 is still positive, whereas read as signed
      // 32-bit it would turn negative.
      if (from == DTYPE_I32 || from == DTYPE_I64)
        return finish(IL1_New_Vfcnv(result, float_to(DTYPE_F64, copy_to(DTYPE_SI64, source))));
      if (from == DTYPE_F64) return finish(IL1_New_Vfcnv(result, source));
      internal_error_exit(bad_kind);
    case DTYPE_F64:
      if (from == DTYPE_SI32 || from == DTYPE_SI64) return finish(IL1_New_Vilfloat(result, source));
      if (from == DTYPE_I32 || from == DTYPE_I64) return finish(IL1_New_Vilfloat(result, copy_to(DTYPE_SI64, source)));
      if (from == DTYPE_F64) return finish(IL1_New_Vfcnv(result, source));
      internal_error_exit(bad_kind);
    default: internal_error_exit(bad_kind);
  }
}

// Pointer equality is the quick test; the structural comparison catches types that are identical
// but have separate nodes.
bool same_elements(a_type* a, a_type* b) {
  a_type* x = element_type(a);
  a_type* y = element_type(b);
  return x == y || f_identical_types(x, y, 0);
}

// A scalar that stands for a mask: 1 when it is not zero, else 0.
VALUE* truth_of_scalar(VALUE* value) {
  // Constants are folded and emit no code: 5 and -3 both give 1, and 0 gives 0. Address constants
  // are folded the same way, and only a temp needs a comparison at run time.
  if (VALUE_Is_Const(value)) return CONST_Int(DTYPE_I64, CONST_Sign(value) != 0);
  if (VALUE_Is_Ltconst(value)) return CONST_Int(DTYPE_I64, CONST_Address_Offset_Sign(value) != 0);
  require(VALUE_Is_Temp(value));
  VALUE* truth = IL1_New_Temp(DTYPE_I64);
  IL1_Gen_Eqt(truth, value, CONST_Make(value->dtype, 0), CMP_NE);
  return truth;
}

// A mask is returned as it is, without a copy, so the result may be the operand's own temp and
// must not be written to.
VALUE* as_mask(VALUE* value) {
  if (VALUE_Is_Mask_Temp(value)) return value;
  VALUE* mask = IL1_New_Mask_Temp();
  IL1_Emit_Vector_To_Mask(mask, value);
  return mask;
}

}  // namespace

VALUE* IL1_Gen_Vector_Cast(an_expr_node* node) {
  if (is_mask_type(node->type)) return IL1_Gen_Mask_Cast(node);
  an_expr_node* operand = first_operand(node);
  VALUE* value = gen(operand);
  VALUE* result = IL1_New_Temp_For_Type(node->type);
  // Masks and vectors are temps too, so they have to be tested before VALUE_Is_Temp, or they would
  // be broadcast as scalars.
  if (VALUE_Is_Mask_Temp(value)) {
    IL1_Mask_To_Vector(result, value);
  } else if (VALUE_Is_Vector_Temp(value)) {
    if (same_elements(node->type, operand->type))
      IL1_Emit(IL1_New_Vector_Copy(result, value));
    else
      convert_vector(result, value);
  } else if (VALUE_Is_Temp(value) || VALUE_Is_Const(value) || VALUE_Is_Ltconst(value)) {
    // The scalar is converted to the element type before the broadcast, which takes one scalar
    // conversion instead of a vector one.
    IL1_Emit(IL1_New_Vbrd(result, IL1_Convert(result->dtype, value)));
  } else {
    internal_error(nullptr);
  }
  return result;
}

VALUE* IL1_Gen_Mask_Cast(an_expr_node* node) {
  VALUE* value = gen(first_operand(node));
  // A cast from mask to mask emits nothing and shares the operand's temp.
  if (VALUE_Is_Mask_Temp(value)) return value;
  VALUE* mask = IL1_New_Mask_Temp();
  if (VALUE_Is_Vector_Temp(value)) {
    IL1_Emit_Vector_To_Mask(mask, value);
  } else if (VALUE_Is_Temp(value) || VALUE_Is_Const(value) || VALUE_Is_Ltconst(value)) {
    // A broadcast fills vector registers only: the truth goes to every lane of a vector, which then forms the mask.
    VALUE* truths = IL1_New_Vector_Temp(DTYPE_I64);
    // Reducing the scalar to 0 or 1 first makes the lanes plain integers whatever the scalar's
    // type was, so the mask comes out all set or all clear within the lanes in force.
    IL1_Emit(IL1_New_Vbrd(truths, truth_of_scalar(value)));
    IL1_Emit_Vector_To_Mask(mask, truths);
  } else {
    internal_error(nullptr);
  }
  return mask;
}

VALUE* IL1_Gen_Mask_Not(an_expr_node* node) {
  an_expr_node* operand = first_operand(node);
  if (!is_mask_type(operand->type)) internal_check("Operand is not vector mask type.");
  VALUE* value = gen(operand);
  if (!VALUE_Is_Temp(value)) internal_check("A mask that is not a temp.");
  VALUE* result = IL1_New_Mask_Temp();
  IL1_Emit_Mneg(result, value);
  return result;
}

VALUE* IL1_Gen_Mask_Binary(an_expr_node* node, mask_constructor make) {
  if (!is_mask_type(node->type)) internal_check("Mask logic of another type.");
  // The operands are generated in separate statements to fix their order, left before right; as
  // arguments of one call their order would be unspecified. Both are evaluated, with no short
  // circuit.
  VALUE* a = as_mask(gen(first_operand(node)));
  VALUE* b = as_mask(gen(second_operand(node)));
  VALUE* result = IL1_New_Mask_Temp();
  IL1_Emit(make(result, a, b));
  return result;
}
