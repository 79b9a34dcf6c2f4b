// The back end's names for the front end's types and constants: dtypes, operand codes, temps and size constants.

#include "const/const.h"
#include "il1/arith.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

using namespace kit;

// Types are read here by their own records, typedefs followed to the type that they name.
a_type* skip(a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  // A null type comes back as null, which IL1_Is_Vector_Mask_Type allows for; the callers that
  // read the result at once need a real type.
  return type;
}

// The target decides whether plain char is signed. The dtype, the promotion and the enum partner
// of char all ask here, so that they agree.
bool plain_char_signed() { return target_types().integers[ik_char].is_signed; }

// The unsigned partner of a signed kind; the others stay.
int unsigned_partner(int kind) {
  switch (kind) {
    // Where plain char is unsigned it is its own partner; where it is signed it moves to unsigned
    // char.
    case ik_char: return plain_char_signed() ? ik_unsigned_char : ik_char;
    case ik_signed_char: return ik_unsigned_char;
    case ik_short: return ik_unsigned_short;
    case ik_int: return ik_unsigned_int;
    case ik_long: return ik_unsigned_long;
    case ik_long_long: return ik_unsigned_long_long;
    default: return kind;
  }
}

// The two 64-bit pairs share their dtypes: long and long long both give DTYPE_SI64, so the dtype
// alone can't tell them apart.
DTYPE integer_dtype(int kind) {
  switch (kind) {
    case ik_char: return plain_char_signed() ? DTYPE_SI8 : DTYPE_I8;
    case ik_signed_char: return DTYPE_SI8;
    case ik_unsigned_char: return DTYPE_I8;
    case ik_short: return DTYPE_SI16;
    case ik_unsigned_short: return DTYPE_I16;
    case ik_int: return DTYPE_SI32;
    case ik_unsigned_int: return DTYPE_I32;
    case ik_long:
    case ik_long_long: return DTYPE_SI64;
    case ik_unsigned_long:
    case ik_unsigned_long_long: return DTYPE_I64;
    // Nothing here holds 128 bits, and cutting the values to 64 would compute wrong answers.
    case ik_int128: restriction_exit("Not supported yet: 128-bit integer.");
    default: internal_error("Unknown integer kind.");
  }
}

// Floating, imaginary and complex types by their floating kind; only plain floating types have the kind 4.
DTYPE floating_family(const a_type* type, BTYPE btype, int float_width, const char* unknown) {
  // `float_width` is the width of the whole value for fk_float, and the wider kinds scale it.
  // Complex types pass 64, since their width counts both parts: a complex double is 2 * 64 = 128
  // bits, where a plain double is 2 * 32 = 64.
  switch (type->float_kind) {
    case fk_float: return DTYPE_Make(btype, float_width);
    case fk_double: return DTYPE_Make(btype, 2 * float_width);
    case fk_long_double: return DTYPE_Make(btype, 4 * float_width);
    case fk_float128:
      if (btype == BTYPE_F) return DTYPE_F128;
      [[fallthrough]];
    default: internal_error(unknown);
  }
}

}  // namespace

// An enum whose values are unsigned counts as unsigned even if its underlying kind is signed: with
// ik_int it gives ik_unsigned_int, and so DTYPE_I32 instead of DTYPE_SI32. Without enum_info the
// underlying kind stands.
int IL1_Integer_Type_Kind(a_type* type) {
  type = skip(type);
  const int kind = type->integer.int_kind;
  const bool unsigned_enum = type->integer.is_enum && type->integer.enum_info && type->integer.enum_info->values_are_unsigned;
  return unsigned_enum ? unsigned_partner(kind) : kind;
}

// Arrays and vectors answer with the dtype of their innermost element: `int a[3][4]` gives
// DTYPE_SI32. A caller that handles whole objects must therefore look at the type's kind or at
// IL1_Type_Size as well. Records give DTYPE_REC, which says nothing of their size.
DTYPE IL1_Type_Dtype(a_type* type) {
  type = skip(type);
  switch (type->kind) {
    case tk_void: return DTYPE_I8;
    case tk_integer: return integer_dtype(IL1_Integer_Type_Kind(type));
    case tk_float: return floating_family(type, BTYPE_F, 32, "Unknown floating kind.");
    case tk_imaginary: return floating_family(type, BTYPE_J, 32, "Unknown imaginary kind.");
    case tk_complex: return floating_family(type, BTYPE_C, 64, "Unknown complex kind.");
    case tk_pointer:
    case tk_routine:
    case tk_ptr_to_member: return DTYPE_P64;
    case tk_array:
    case tk_vector: return IL1_Type_Dtype(type->type);
    case tk_class:
    case tk_struct:
    case tk_union: return DTYPE_REC;
    default: internal_error("Unknown type");
  }
}

int IL1_Type_Operand_Code(a_type* type) {
  type = skip(type);
  switch (type->kind) {
    case tk_void: return TC_I8;
    case tk_integer:
      // Relies on the order of the enumerators: a kind that comes after ik_unsigned_long_long
      // stops here, before IL1_Type_Dtype is asked about it.
      if (IL1_Integer_Type_Kind(type) > ik_unsigned_long_long) internal_error("Unknown integer kind.");
      [[fallthrough]];
    case tk_float:
    case tk_complex:
    case tk_imaginary:
    case tk_pointer:
    case tk_routine: return IL1_Dtype_Index(IL1_Type_Dtype(type));
    case tk_array:
    case tk_vector: return IL1_Type_Operand_Code(type->type);
    case tk_class:
    case tk_struct:
    case tk_union: return TC_REC;
    default: internal_error("Unknown type kind.");
  }
}

// Only integers change. The kind comes from IL1_Integer_Type_Kind, so an enum of unsigned values
// promotes as its unsigned partner does.
int IL1_Type_Promoted_Operand_Code(a_type* type) {
  type = skip(type);
  if (type->kind != tk_integer) return IL1_Type_Operand_Code(type);
  switch (IL1_Integer_Type_Kind(type)) {
    case ik_char: return plain_char_signed() ? TC_SI32 : TC_I32;
    case ik_signed_char:
    case ik_short:
    case ik_int: return TC_SI32;
    // Narrow unsigned types promote to unsigned 32 bits, not to int.
    case ik_unsigned_char:
    case ik_unsigned_short:
    case ik_unsigned_int: return TC_I32;
    case ik_long:
    case ik_long_long: return TC_SI64;
    case ik_unsigned_long:
    case ik_unsigned_long_long: return TC_I64;
    default: internal_error("Unknown integer kind.");
  }
}

// A null type is simply no mask type.
bool IL1_Is_Vector_Mask_Type(a_type* type) {
  type = skip(type);
  return type && type->kind == tk_vector && type->vector.is_mask;
}

VALUE* IL1_Constant_Value(a_constant* constant) {
  switch (constant->kind) {
    case ck_integer: return CONST_Int(IL1_Type_Dtype(constant->type), int64_t(constant->integer.value));
    case ck_float: return CONST_New_Wide(IL1_Type_Dtype(constant->type), constant->float_value);
    case ck_complex:
      return CONST_New_Complex(IL1_Type_Dtype(constant->type), constant->float_value, constant->imag_value);
    // The type's own dtype is of BTYPE_J, but the constant is made as an ordinary float of the
    // same width, to be read as the imaginary part: an imaginary double gives a 64-bit BTYPE_F
    // constant.
    case ck_imaginary:
      return CONST_New_Wide(DTYPE_Make(BTYPE_F, DTYPE_Width(IL1_Type_Dtype(constant->type))), constant->float_value);
    case ck_string:
    case ck_address:
    case ck_ptr_to_member: return CONST_Int(DTYPE_P64, int64_t(constant->integer.value));
    case ck_label_difference: restriction_exit("Not supported yet: label difference.");
    case ck_void: return CONST_Int(IL1_Type_Dtype(constant->type), 0);
    default: internal_error("Unknown constant kind.");
  }
}

uint64_t IL1_Type_Size(a_type* type) {
  type = skip(type);
  return type->kind == tk_void || type->kind == tk_routine ? 1 : type->size;
}

VALUE* IL1_Type_Size_Constant(DTYPE dtype, a_type* type) { return CONST_Index(dtype, int64_t(IL1_Type_Size(type))); }

// Null means that the size is no constant: the type is a variable-length array or is incomplete,
// and the caller has to test for it. Void and routine types skip the test for incompleteness,
// because IL1_Type_Size gives them 1 in any case.
VALUE* IL1_Size_Constant(DTYPE dtype, a_type* type) {
  if (is_vla_type(type)) return nullptr;
  const a_type* plain = skip(type);
  if (plain->kind != tk_void && plain->kind != tk_routine && plain->is_incomplete) return nullptr;
  return IL1_Type_Size_Constant(dtype, type);
}

// With P1OPT_volatile off, no access counts as volatile. For an array the qualifier is looked for
// on the innermost element, so that `volatile int a[2][3]` is found to be volatile through its
// int.
bool IL1_Is_Volatile_Access(a_type* type) {
  if (!P1OPT_volatile || !type) return false;
  if (skip(type)->kind == tk_array) type = innermost_array_element_type(type);
  return type_is_volatile(type);
}

// The mask test has to come first: a mask type is a tk_vector too, and the second test would give
// it a vector temp.
VALUE* IL1_New_Temp_For_Type(a_type* type) {
  if (IL1_Is_Vector_Mask_Type(type)) return IL1_New_Mask_Temp();
  if (skip(type)->kind == tk_vector) return IL1_New_Vector_Temp(IL1_Type_Dtype(type));
  return IL1_New_Temp(IL1_Type_Dtype(type));
}

VALUE* IL1_Convert_To_Type(a_type* type, VALUE* value) { return IL1_Convert(IL1_Type_Dtype(type), value); }
