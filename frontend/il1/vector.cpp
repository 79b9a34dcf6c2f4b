// Expressions of the builtin vector types become vector and mask operations, one handler for each operator.
//
// Comparisons and logical operators yield masks; arithmetic yields vectors. Where a mask meets arithmetic it becomes a
// vector of 1 and 0 elements, and where a vector stands for a truth value it becomes the mask of its non-zero lanes.

#include "const/const.h"
#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/temps.h"
#include "il1/vector_support.h"
#include "kit/operations.h"
#include "oper/oper.h"
#include "util/fatal.h"

using namespace kit;
using namespace vector_gen;

namespace vector_gen {

// Null passes through, so that is_vector_type can answer false for a node without a type.
a_type* plain_type(a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}

bool is_vector_type(a_type* type) {
  const a_type* plain = plain_type(type);
  return plain && plain->kind == tk_vector;
}

bool is_mask_type(a_type* type) { return IL1_Is_Vector_Mask_Type(type); }

// A type that is no vector comes back as it is, so callers may pass the type of a scalar operand.
// The element type of a vector may still be a typedef.
a_type* element_type(a_type* type) { return is_vector_type(type) ? plain_type(type)->type : type; }

void refuse(const char* text) { restriction_exit(text); }

// An operation on vectors need not have a vector type: reading one element yields a scalar, yet it
// belongs to the handlers here. That is why the operation's type_kind is looked at besides the
// node's type.
VALUE* operand_value(an_expr_node* node) {
  const bool on_vectors = node->kind == enk_operation && node->operation.type_kind == tk_vector;
  if (on_vectors || is_vector_type(node->type)) return IL1_Vector_Value_Of(node);
  return IL1_Gen_Expression(node);
}

// Values other than mask temps, scalars among them, come back unchanged, so it can be applied to
// any operand. `element` only matters for a mask, which has no element type of its own to go by.
VALUE* mask_as_vector(VALUE* value, DTYPE element) {
  if (!VALUE_Is_Mask_Temp(value)) return value;
  VALUE* vector = IL1_New_Vector_Temp(element);
  IL1_Mask_To_Vector(vector, value);
  return vector;
}

// The operands of a vector operation have one element type: the front end converts them so. A scalar is converted
// to the vector's element type, so that no scalar conversion is ever asked of a vector.
void balance(VALUE*& a, VALUE*& b) {
  // Works through the references, and of a mixed pair only the scalar is replaced: a vector of
  // DTYPE_F64 with a DTYPE_SI32 scalar leaves the vector alone and makes the scalar DTYPE_F64.
  // With equal dtypes nothing is done, and a scalar stays a scalar.
  if (a->dtype == b->dtype) return;
  if (VALUE_Is_Vector_Temp(a) && is_scalar(b)) {
    b = IL1_Convert(a->dtype, b);
  } else if (VALUE_Is_Vector_Temp(b) && is_scalar(a)) {
    a = IL1_Convert(b->dtype, a);
  } else if (is_scalar(a) && is_scalar(b)) {
    IL1_Balance_Operands(a, b);
  } else {
    internal_error("Vector operands of different element types.");
  }
}

VALUE* scalar_as_vector(VALUE* value) {
  if (!is_scalar(value)) return value;
  VALUE* vector = IL1_New_Vector_Temp(value->dtype);
  // Under a mask the broadcast writes only that mask's lanes. The clear before it gives the
  // remaining lanes a definite 0, which truth_mask then reads as false.
  IL1_Emit_Vector_Clear(vector, CONST_Make(value->dtype, 0));
  IL1_Emit(IL1_New_Vbrd(vector, value));
  return vector;
}

// For an operand of vector type a scalar value is an address: place_or_loaded_value hands out the
// address of a place instead of its contents. Such a value is loaded here, into a mask temp if the
// type is a mask. A value that is already in a vector or mask temp is returned as it is.
VALUE* load_vector(an_expr_node* operand) {
  VALUE* value = operand_value(operand);
  if (!is_scalar(value)) return value;
  VALUE* vector = IL1_New_Temp_For_Type(operand->type);
  IL1_Emit(IL1_New_Vstload(operand->type, vector, value));
  return vector;
}

// Takes operands whose code has already been emitted, and the operator separately from the node,
// which here supplies only the result's type. Masks turn into vectors of that element type before
// balance compares the dtypes; either operand may still be a scalar afterwards.
VALUE* combined(an_expr_node* node, an_expr_operator_kind kind, VALUE* a, VALUE* b) {
  if (!is_vector_type(node->type)) internal_check("A vector operation of another type.");
  const DTYPE element = IL1_Type_Dtype(node->type);
  a = mask_as_vector(a, element);
  b = mask_as_vector(b, element);
  balance(a, b);
  // After balance one dtype serves both operands. It is taken from the vector, as the scalar was
  // converted to match it.
  const DTYPE type = VALUE_Is_Vector_Temp(a) ? a->dtype : b->dtype;
  VALUE* result = IL1_New_Vector_Temp(type);
  const bool integer = DTYPE_Is_Integer_Or_Pointer(type);
  // Multiplication and division have one operation for integers and another for floats, chosen
  // below by `integer` alone. Any dtype that is neither, such as a complex one, must stop here or
  // it would be taken for a float.
  if ((kind == eok_multiply || kind == eok_divide) && !integer && !DTYPE_Is_Float(type))
    internal_error_exit("Unexpected vector type kind.");
  OPER* op = nullptr;
  switch (kind) {
    case eok_add: op = IL1_New_Vadd(result, a, b); break;
    case eok_subtract: op = IL1_New_Vsub(result, a, b); break;
    case eok_multiply: op = integer ? IL1_New_Vgimul(result, a, b) : IL1_New_Vfmul(result, a, b); break;
    case eok_divide: op = integer ? IL1_New_Vdiv(result, a, b) : IL1_New_Vfdiv(result, a, b); break;
    // Computed as a - b * (a / b): for lanes of 17 and 5 the quotient is 3, the product 15 and the
    // result 2. The first two steps are emitted at once, and the subtraction goes out with the
    // common emit below.
    case eok_remainder: {
      VALUE* quotient = IL1_New_Vector_Temp(type);
      IL1_Emit(IL1_New_Vdiv(quotient, a, b));
      VALUE* product = IL1_New_Vector_Temp(type);
      IL1_Emit(IL1_New_Vgimul(product, b, quotient));
      op = IL1_New_Vsub(result, a, product);
      break;
    }
    case eok_and: op = IL1_New_Vband(result, a, b); break;
    case eok_or: op = IL1_New_Vbor(result, a, b); break;
    case eok_xor: op = IL1_New_Vbxor(result, a, b); break;
    default: internal_error("Unexpected vector arithmetic.");
  }
  IL1_Emit(op);
  return result;
}

// A 32-bit logical right shift is done in 64 bits, so its count must stay below 32.
VALUE* shifted(an_expr_node* node, bool left, VALUE* value, an_expr_node* count_node) {
  // A count that is one scalar spread over the lanes is used as that scalar, so no vector is built
  // for it. The broadcast's conversion is skipped as well, and the count keeps its own dtype.
  if (count_node->kind == enk_operation && count_node->operation.kind == eok_vector_broadcast)
    count_node = first_operand(count_node);
  VALUE* count = operand_value(count_node);
  shift_kind kind = SHIFT_LSL;
  if (!left) {
    a_type* element = element_type(node->type);
    const bool is_signed = DTYPE_Is_Signed(IL1_Type_Dtype(element));
    const int width = DTYPE_Width(value->dtype);
    // Right shifts are only done on elements of 32 or 64 bits. Left shifts do not pass through
    // this test.
    require(width == 32 || width == 64);
    if (width == 32 && !is_signed) {
      // The masked count goes into a new temp, leaving the operand's own value untouched. A count
      // of 33 becomes 33 & 31 = 1. Signed and 64-bit shifts take their count as it is.
      VALUE* masked = VALUE_Is_Vector_Temp(count) ? IL1_New_Vector_Temp(count->dtype) : IL1_New_Temp(count->dtype);
      if (VALUE_Is_Vector_Temp(count))
        IL1_Emit(IL1_New_Vband(masked, count, CONST_Make(count->dtype, 31)));
      else
        IL1_Gen_Bandor(masked, count, CONST_Make(count->dtype, 31), LOGIC_AND);
      count = masked;
    }
    // Signedness is that of the expression's element type: signed elements copy their sign bit in
    // from the left, unsigned ones take zeros.
    kind = is_signed ? SHIFT_ASHR : SHIFT_LSR;
  }
  VALUE* result = IL1_New_Vector_Temp(value->dtype);
  IL1_Emit(IL1_New_Vlshift(result, value, count, kind));
  return result;
}

}  // namespace vector_gen

namespace {

VALUE* gen(an_expr_node* node) { return operand_value(node); }

// The constant that flips each bit in an exclusive or. Unsigned types of up to 32 bits share one
// DTYPE_I32 constant, whatever their own width. A floating dtype fails the first `require`, so a
// complement of floats ends there.
VALUE* all_ones(DTYPE type) {
  if (DTYPE_Is_Pointer(type) || DTYPE_Is_Signed(type)) return CONST_Make(type, -1);
  require(DTYPE_Is_Unsigned(type));
  if (DTYPE_Width(type) <= 32) return CONST_Int(DTYPE_I32, 0xFFFFFFFF);
  require(DTYPE_Width(type) == 64);
  return CONST_Int(DTYPE_I64, -1);
}

// The mask of the lanes where a truth value holds.
VALUE* truth_mask(VALUE* value) {
  // A mask is handed back itself, not as a copy, so callers put their results in new temps.
  if (VALUE_Is_Mask_Temp(value)) return value;
  VALUE* mask = IL1_New_Mask_Temp();
  // A scalar is first spread over the lanes, so that one truth value decides for all of them. A
  // vector with lanes 0, 5 and -1 gives a mask that is clear, set and set.
  IL1_Emit_Vector_To_Mask(mask, scalar_as_vector(value));
  return mask;
}

// Looks at the types of the operands, not at their values: an operand that yields a mask temp but
// whose node is not of a mask type gets through, and truth_mask accepts it.
void refuse_mask_operands(an_expr_node* node) {
  if (is_mask_type(first_operand(node)->type) || is_mask_type(second_operand(node)->type))
    refuse("Vector mask cannot appear as logical operands.");
}

// `make` is used only if the result is itself a mask. If the result is a vector,
// IL1_Gen_Vector_Binary picks the operation from the node, and a mask operand takes part as 1 and
// 0 elements.
VALUE* bitwise(an_expr_node* node, mask_constructor make) {
  if (is_mask_type(node->type)) return IL1_Gen_Mask_Binary(node, make);
  return IL1_Gen_Vector_Binary(node);
}

}  // namespace

VALUE* IL1_Gen_Vector_Negate(an_expr_node* node) {
  an_expr_node* operand = first_operand(node);
  if (is_mask_type(operand->type)) refuse("Negate operation is not permitted for vector mask.");
  VALUE* value = gen(operand);
  // An address or a scalar is not accepted here: the operand must already have been loaded or
  // computed into a vector temp.
  if (!VALUE_Is_Vector_Temp(value)) internal_check("Negating a value that is no vector.");
  VALUE* result = IL1_New_Vector_Temp(value->dtype);
  IL1_Emit(IL1_New_Vsub(result, CONST_Make(value->dtype, 0), value));
  return result;
}

VALUE* IL1_Gen_Vector_Complement(an_expr_node* node) {
  if (is_mask_type(node->type)) return IL1_Gen_Mask_Not(node);
  VALUE* value = gen(first_operand(node));
  VALUE* result = IL1_New_Vector_Temp(value->dtype);
  // Exclusive or with all ones inverts each bit: a signed lane of 5 becomes -6.
  IL1_Emit(IL1_New_Vbxor(result, value, all_ones(value->dtype)));
  return result;
}

// Lanes where the operand is 0 hold -1, all others 0.
VALUE* IL1_Gen_Vector_Not(an_expr_node* node) {
  // The operand's type decides the form of the result: a mask gives a mask, and only a vector goes
  // on to the -1 and 0 lanes.
  if (is_mask_type(first_operand(node)->type)) return IL1_Gen_Mask_Not(node);
  VALUE* value = gen(first_operand(node));
  VALUE* zero = IL1_New_Mask_Temp();
  IL1_Emit(IL1_New_Vfm(zero, value, CMP_EQ));
  VALUE* result = IL1_New_Vector_Temp(value->dtype);
  // The clear has to come before the masked broadcast and outside its mask: it supplies the 0 of
  // the lanes that the broadcast does not write. A value with lanes 0 and 7 sets the mask for the
  // first alone, giving -1 and 0.
  IL1_Emit_Vector_Clear(result, CONST_Make(value->dtype, 0));
  under_mask(zero, [&] { IL1_Emit(IL1_New_Vbrd(result, CONST_Make(value->dtype, -1))); });
  return result;
}

VALUE* IL1_Gen_Vector_Broadcast(an_expr_node* node) {
  // Converted while still a scalar, so that the broadcast gets the element type of the result.
  VALUE* value = IL1_Convert(IL1_Type_Dtype(node->type), gen(first_operand(node)));
  VALUE* result = IL1_New_Vector_Temp(value->dtype);
  IL1_Emit(IL1_New_Vbrd(result, value));
  return result;
}

// The code for the left operand is emitted before that for the right one, and both before the
// operation, which keeps their side effects in that order.
VALUE* IL1_Gen_Vector_Binary(an_expr_node* node) {
  VALUE* a = gen(first_operand(node));
  VALUE* b = gen(second_operand(node));
  return combined(node, node->operation.kind, a, b);
}

VALUE* IL1_Gen_Vector_Add(an_expr_node* node) { return IL1_Gen_Vector_Binary(node); }
VALUE* IL1_Gen_Vector_Sub(an_expr_node* node) { return IL1_Gen_Vector_Binary(node); }
VALUE* IL1_Gen_Vector_Mul(an_expr_node* node) { return IL1_Gen_Vector_Binary(node); }
VALUE* IL1_Gen_Vector_Div(an_expr_node* node) { return IL1_Gen_Vector_Binary(node); }
VALUE* IL1_Gen_Vector_Rem(an_expr_node* node) { return IL1_Gen_Vector_Binary(node); }
VALUE* IL1_Gen_Vector_And(an_expr_node* node) { return bitwise(node, IL1_New_Mand); }
VALUE* IL1_Gen_Vector_Or(an_expr_node* node) { return bitwise(node, IL1_New_Mor); }
VALUE* IL1_Gen_Vector_Xor(an_expr_node* node) { return bitwise(node, IL1_New_Mxor); }

VALUE* IL1_Gen_Vector_Shift(an_expr_node* node) {
  if (is_mask_type(node->type)) refuse("Shift operation to vector mask is not permitted.");
  VALUE* value = gen(first_operand(node));
  return shifted(node, node->operation.kind == eok_shiftl, value, second_operand(node));
}

VALUE* IL1_Gen_Vector_Compare(an_expr_node* node) {
  VALUE* a = gen(first_operand(node));
  VALUE* b = gen(second_operand(node));
  // Lets a vector be compared with a scalar of another dtype; from here on the vector's dtype
  // holds for both.
  balance(a, b);
  const DTYPE type = VALUE_Is_Vector_Temp(a) ? a->dtype : b->dtype;
  // The lanes of the difference are -1, 0 or 1, which are signed whatever the operands are.
  const bool integer = DTYPE_Is_Integer_Or_Pointer(type);
  VALUE* difference = IL1_New_Vector_Temp(integer ? DTYPE_Make(BTYPE_SI, DTYPE_Width(type)) : type);
  if (integer)
    IL1_Emit(IL1_New_Vcmp(difference, a, b));
  else if (DTYPE_Is_Float(type))
    IL1_Emit(IL1_New_Vfcmp(difference, a, b));
  else
    internal_error(nullptr);
  VALUE* result = IL1_New_Mask_Temp();
  // The predicate comes from the source element type and not from `difference`, since floats need
  // another test for inequality than integers do.
  const comparison_code predicate =
      IL1_Vector_Compare_Predicate(node->operation.kind, element_type(first_operand(node)->type));
  // The predicate is applied to the difference and not to the operands: lanes of 3 and 5 give -1,
  // so CMP_LT and CMP_NE set the lane and CMP_GE leaves it clear.
  IL1_Emit(IL1_New_Vfm(result, difference, predicate));
  return result;
}

// The right operand is computed only in the lanes where the left one holds.
VALUE* IL1_Gen_Vector_Logical_And(an_expr_node* node) {
  refuse_mask_operands(node);
  // The left operand is generated before under_mask is entered, so its code does not depend on its
  // own outcome.
  VALUE* left = truth_mask(gen(first_operand(node)));
  VALUE* result = IL1_New_Mask_Temp();
  under_mask(left, [&] {
    VALUE* right = scalar_as_vector(gen(second_operand(node)));
    // A scalar has become a vector by now, so the other branch is for a right operand that is
    // already a mask, such as the result of a comparison. It is combined with `left` to drop the
    // lanes where the left operand fails.
    if (VALUE_Is_Vector_Temp(right))
      IL1_Emit_Vector_To_Mask(result, right);
    else
      IL1_Emit_Mand(result, left, right);
  });
  return result;
}

// The right operand is computed only in the lanes of the current mask where the left one does not hold. Under no
// mask those are the lanes that the left one leaves clear, its complement: the exclusive or with the no-mask value
// would instead keep the left one's own lanes.
VALUE* IL1_Gen_Vector_Logical_Or(an_expr_node* node) {
  refuse_mask_operands(node);
  VALUE* left = truth_mask(gen(first_operand(node)));
  VALUE* rest = IL1_New_Mask_Temp();
  // With a mask in force, the exclusive or takes the left one's lanes out of it: a current mask of
  // 1, 1, 0 and a left of 1, 0, 0 leave 0, 1, 0. This needs `left` to have no lane outside the
  // current mask, since such a lane would come out set.
  if (current_vector_mask() == CONST_No_Mask())
    IL1_Emit_Mneg(rest, left);
  else
    IL1_Emit(IL1_New_Mxor(rest, current_vector_mask(), left));
  VALUE* result = IL1_New_Mask_Temp();
  under_mask(rest, [&] {
    VALUE* right = truth_mask(gen(second_operand(node)));
    IL1_Emit(IL1_New_Mor(result, left, right));
  });
  return result;
}

VALUE* IL1_Gen_Vector_Comma(an_expr_node* node) {
  // The value is dropped, but generating it emits the code for its side effects, which must come
  // before that of the second operand.
  gen(first_operand(node));
  return gen(second_operand(node));
}

VALUE* IL1_Gen_Vector_Element(an_expr_node* node) {
  if (node->is_lvalue) internal_check("An element read that is a place.");
  // The element of a comparison is read from its mask made a vector of 1 and 0 elements.
  VALUE* vector = mask_as_vector(load_vector(first_operand(node)), IL1_Type_Dtype(node->type));
  // Generated after the vector has been loaded, so side effects in the index expression follow
  // that load.
  VALUE* index = gen(second_operand(node));
  IL1_Promote_To_Int(index);
  VALUE* result = IL1_New_Temp_For_Type(node->type);
  IL1_Emit_Lvs(result, vector, index);
  return result;
}

// The true operand is computed under the condition and the false one under its complement, into one vector.
VALUE* IL1_Gen_Vector_Select(an_expr_node* node) {
  VALUE* condition = gen(first_operand(node));
  // The condition is not converted by truth_mask: it must arrive as a mask, as a comparison yields
  // it, because it is used directly as the mask of the first block.
  if (!VALUE_Is_Mask_Temp(condition)) internal_check("A selection whose condition is no mask.");
  // Declared outside the block, since the second block writes its lanes into the same temp and the
  // function returns it.
  VALUE* result = nullptr;
  under_mask(condition, [&] {
    result = gen(second_operand(node));
    // A scalar true operand needs a vector of its own, because the false lanes are to be merged
    // into it.
    if (is_scalar(result)) {
      VALUE* scalar = result;
      result = IL1_New_Vector_Temp(scalar->dtype);
      IL1_Emit(IL1_New_Vbrd(result, scalar));
    }
  });
  VALUE* otherwise = IL1_New_Mask_Temp();
  IL1_Emit_Mneg(otherwise, condition);
  under_mask(otherwise, [&] {
    VALUE* value = gen(third_operand(node));
    // An or with 0 serves as a move under the mask: it writes the false operand into the lanes of
    // `otherwise` and leaves the rest of `result` alone. With a condition of 1, 0, true lanes of 7
    // and false lanes of 9, the result is 7, 9.
    IL1_Emit(IL1_New_Vbor(result, CONST_Make(result->dtype, 0), value));
  });
  return result;
}

comparison_code IL1_Vector_Compare_Predicate(an_expr_operator_kind kind, a_type* element) {
  const a_type* plain = plain_type(element);
  // Typedefs are followed first, because the element type may be named by one and would then match
  // none of these kinds.
  const bool floating = plain && (plain->kind == tk_float || plain->kind == tk_complex || plain->kind == tk_imaginary);
  switch (kind) {
    case eok_vector_eq: return CMP_EQ;
    // In floating arithmetic NaN is unequal to everything, itself included, so inequality takes a
    // predicate that covers NaN. Integers have no such value and use the plain one.
    case eok_vector_ne: return floating ? CMP_NENAN : CMP_NE;
    case eok_vector_gt: return CMP_GT;
    case eok_vector_lt: return CMP_LT;
    case eok_vector_ge: return CMP_GE;
    case eok_vector_le: return CMP_LE;
    default: internal_error("Not a vector comparison.");
  }
}

// Null is the value of a void call: its code has been emitted, but there is nothing to use. Any
// other result must be a vector or mask, and it is the first result of the call operation.
VALUE* IL1_Gen_Vector_Call(an_expr_node* node) {
  STAT* call = IL1_Gen_Call(node);
  if (plain_type(node->type)->kind == tk_void) return nullptr;
  if (!is_vector_type(node->type)) internal_error_exit("Unexpected vector function call.");
  Span<VALUE*> results = call->oper->results();
  require(!results.empty());
  return results[0];
}

// Handlers fetch their operands through operand_value, which leads back here for nested vector
// operations, so a tree is generated from its leaves up. The result may be a vector temp, a mask
// temp, a scalar such as an element or the address of a place, or null for a void call; each
// handler has to tell these apart by the value.
VALUE* IL1_Vector_Operation_Value(an_expr_node* node) {
  switch (node->operation.kind) {
    case eok_cast: return IL1_Gen_Vector_Cast(node);
    case eok_negate: return IL1_Gen_Vector_Negate(node);
    case eok_complement: return IL1_Gen_Vector_Complement(node);
    case eok_not:
    case eok_vector_not: return IL1_Gen_Vector_Not(node);
    case eok_vector_broadcast: return IL1_Gen_Vector_Broadcast(node);
    case eok_post_incr:
    case eok_post_decr:
    case eok_pre_incr:
    case eok_pre_decr: {
      // Only a single element can be incremented or decremented, as in `v[i]++`. An operand that
      // is not an element of a vector ends in the error.
      const an_expr_node* operand = first_operand(node);
      if (operand->kind != enk_operation || operand->operation.kind != eok_vector_subscript)
        internal_error_exit("Unknown vector operation.");
      return IL1_Vector_Element_Increment(node);
    }
    case eok_add: return IL1_Gen_Vector_Add(node);
    case eok_subtract: return IL1_Gen_Vector_Sub(node);
    case eok_multiply: return IL1_Gen_Vector_Mul(node);
    case eok_divide: return IL1_Gen_Vector_Div(node);
    case eok_remainder: return IL1_Gen_Vector_Rem(node);
    case eok_shiftl:
    case eok_shiftr: return IL1_Gen_Vector_Shift(node);
    case eok_and: return IL1_Gen_Vector_And(node);
    case eok_or: return IL1_Gen_Vector_Or(node);
    case eok_xor: return IL1_Gen_Vector_Xor(node);
    case eok_vector_eq:
    case eok_vector_ne:
    case eok_vector_gt:
    case eok_vector_lt:
    case eok_vector_ge:
    case eok_vector_le: return IL1_Gen_Vector_Compare(node);
    case eok_assign: return IL1_Gen_Vector_Assign(node);
    case eok_add_assign: return IL1_Gen_Vector_Add_Assign(node);
    case eok_subtract_assign: return IL1_Gen_Vector_Sub_Assign(node);
    case eok_multiply_assign: return IL1_Gen_Vector_Mul_Assign(node);
    case eok_divide_assign: return IL1_Gen_Vector_Div_Assign(node);
    case eok_remainder_assign: return IL1_Gen_Vector_Rem_Assign(node);
    case eok_shiftl_assign:
    case eok_shiftr_assign: return IL1_Gen_Vector_Shift_Assign(node);
    case eok_and_assign: return IL1_Gen_Vector_And_Assign(node);
    case eok_or_assign: return IL1_Gen_Vector_Or_Assign(node);
    case eok_xor_assign: return IL1_Gen_Vector_Xor_Assign(node);
    case eok_land:
    case eok_vector_land: return IL1_Gen_Vector_Logical_And(node);
    case eok_lor:
    case eok_vector_lor: return IL1_Gen_Vector_Logical_Or(node);
    case eok_comma: return IL1_Gen_Vector_Comma(node);
    case eok_vector_subscript: return IL1_Gen_Vector_Element(node);
    case eok_vector_question: return IL1_Gen_Vector_Select(node);
    case eok_call: return IL1_Gen_Vector_Call(node);
    case eok_subscript:
    case eok_dot_field:
    case eok_points_to_field:
    case eok_indirect: return IL1_Vector_Place_Value(node);
    // The address of a vector or mask is that of its place, which its operand is marked as.
    case eok_address_of: return gen(first_operand(node));
    default: internal_error_exit("Unknown vector operation.");
  }
}

// A vector or mask in memory: its address where the expression is a place, else its value loaded whole.
static VALUE* place_or_loaded_value(an_expr_node* node, a_type* type, VALUE* address) {
  // The address is a scalar value, and that is how load_vector recognises an operand that it still
  // has to load.
  if (node->is_lvalue) return address;
  VALUE* value = IL1_New_Temp_For_Type(type);
  // The type goes with the load because a mask and a vector differ in how they lie in a register;
  // the temp above was chosen from the same type, and the two must match.
  IL1_Emit(IL1_New_Vstload(type, value, address));
  return value;
}

// An element of an array of vectors or masks, a vector field of a record, or the vector a pointer points to.
VALUE* IL1_Vector_Place_Value(an_expr_node* node) {
  return place_or_loaded_value(node, node->type, IL1_Gen_Place_Address(node));
}

VALUE* IL1_Vector_Variable_Value(an_expr_node* node) {
  a_variable* variable = node->variable;
  // The variable's declared type governs the load, not the type of the expression node.
  return place_or_loaded_value(node, variable->type, IL1_Gen_Var_Address(variable));
}

// Only operations and variables can be vector expressions here; a node of another kind, a constant
// for instance, ends in the error.
VALUE* IL1_Vector_Expr_Value(an_expr_node* node) {
  switch (node->kind) {
    case enk_operation: return IL1_Vector_Operation_Value(node);
    case enk_variable: return IL1_Vector_Variable_Value(node);
    default: internal_error_exit("Unknown vector expression");
  }
}

// Accepts a missing node and answers null for it, so the caller must be ready for a null value.
VALUE* IL1_Vector_Value_Of(an_expr_node* node) { return node ? IL1_Vector_Expr_Value(node) : nullptr; }
