// Type queries, type identity, the kit's own arithmetic types and the usual arithmetic conversions.

#include <array>

#include "kit/operations.h"
#include "kit/unit_state.h"

namespace kit {
namespace {

constexpr int kFloatKinds = fk_float128 + 1;

// The kit's arithmetic types of this translation unit, made on first use in the file scope's region.
struct OwnTypes {
  std::array<a_type*, ik_int128 + 1> integers{};
  std::array<a_type*, kFloatKinds> floats{};
  a_type* void_type = nullptr;
};

OwnTypes own;

a_type* new_file_scope_type(a_type_kind kind, uint64_t size) {
  const int saved = current_il_region();
  switch_il_region(file_scope_region);
  a_type* type = il_new<a_type>();
  switch_il_region(saved);
  type->kind = kind;
  type->size = size;
  type->alignment = uint32_t(size);
  return type;
}

int float_size(int float_kind) {
  const TargetTypes& target = target_types();
  switch (float_kind) {
    case fk_float: return target.float_size;
    case fk_double: return target.double_size;
    case fk_long_double: return target.long_double_size;
    case fk_float128: return 16;
    default: kit_assertion_failed(__FILE__, __LINE__, "float_type_of_kind");
  }
}

// Conversion rank of an integer kind; a plain, signed and unsigned kind of one size share it.
int integer_rank(int int_kind) {
  switch (int_kind) {
    case ik_char:
    case ik_signed_char:
    case ik_unsigned_char: return 1;
    case ik_short:
    case ik_unsigned_short: return 2;
    case ik_int:
    case ik_unsigned_int: return 3;
    case ik_long:
    case ik_unsigned_long: return 4;
    case ik_long_long:
    case ik_unsigned_long_long: return 5;
    default: return 6;  // __int128
  }
}

int unsigned_kind_of(int int_kind) {
  switch (int_kind) {
    case ik_int: return ik_unsigned_int;
    case ik_long: return ik_unsigned_long;
    case ik_long_long: return ik_unsigned_long_long;
    default: return int_kind;
  }
}

uint64_t integer_size(int int_kind) {
  return int_kind == ik_int128 ? 16 : uint64_t(target_types().integers[int_kind].size);
}

// The kind after the integer promotions: every kind below int fits int on this target.
int promoted_kind(const a_type* type) {
  if (type->integer.is_bool) return ik_int;
  const int kind = type->integer.int_kind;
  return integer_rank(kind) < integer_rank(ik_int) ? ik_int : kind;
}

int usual_integer_kind(int a, int b) {
  if (a == b) return a;
  const bool a_signed = integer_kind_is_signed(a), b_signed = integer_kind_is_signed(b);
  if (a_signed == b_signed) return integer_rank(a) >= integer_rank(b) ? a : b;
  const int signed_kind = a_signed ? a : b, unsigned_kind = a_signed ? b : a;
  if (integer_rank(unsigned_kind) >= integer_rank(signed_kind)) return unsigned_kind;
  if (integer_size(signed_kind) > integer_size(unsigned_kind)) return signed_kind;
  return unsigned_kind_of(signed_kind);
}

int float_rank(int float_kind) { return float_kind == fk_float128 ? fk_long_double + 1 : float_kind; }

bool is_floating_kind(a_type_kind kind) { return kind == tk_float || kind == tk_complex || kind == tk_imaginary; }

bool identical_params(const a_param_type* a, const a_param_type* b) {
  for (; a && b; a = a->next, b = b->next)
    if (!f_identical_types(a->declared_type, b->declared_type, 0)) return false;
  return !a && !b;
}

bool identical_routines(const a_routine_type_supplement* a, const a_routine_type_supplement* b) {
  if (!a || !b) return a == b;
  return a->prototyped == b->prototyped && a->has_ellipsis == b->has_ellipsis &&
         f_identical_types(a->return_type, b->return_type, 0) &&
         identical_params(a->param_type_list, b->param_type_list);
}

}  // namespace

void reset_types() { own = OwnTypes(); }

a_type* skip_typedefs(a_type* type) {
  while (type && type->kind == tk_typeref) type = type->type;
  return type;
}

const a_type* skip_typedefs(const a_type* type) { return skip_typedefs(const_cast<a_type*>(type)); }

a_type* type_pointed_to(a_type* type) {
  a_type* pointer = skip_typedefs(type);
  if (!pointer || pointer->kind != tk_pointer) kit_assertion_failed(__FILE__, __LINE__, "type_pointed_to");
  return pointer->type;
}

a_type* array_element_type(a_type* type) {
  a_type* array = skip_typedefs(type);
  if (!array || (array->kind != tk_array && array->kind != tk_vector))
    kit_assertion_failed(__FILE__, __LINE__, "array_element_type");
  return array->type;
}

a_type* innermost_array_element_type(a_type* type) {
  a_type* element = type;
  for (a_type* array = skip_typedefs(type); array && array->kind == tk_array; array = skip_typedefs(element))
    element = array->type;
  return element;
}

uint32_t num_vector_elements(a_type* type) {
  const a_type* vector = skip_typedefs(type);
  return vector && vector->kind == tk_vector ? vector->vector.number_of_elements : 0;
}

int type_qualifiers_through_typedefs(const a_type* type) {
  int qualifiers = 0;
  for (; type && type->kind == tk_typeref; type = type->type) qualifiers |= type->qualifiers;
  return qualifiers;
}

// An element of a volatile array is volatile too.
bool type_is_volatile(const a_type* type) {
  for (; type; type = skip_typedefs(type)->type) {
    if (type_qualifiers_through_typedefs(type) & tq_volatile) return true;
    if (skip_typedefs(type)->kind != tk_array) return false;
  }
  return false;
}

bool is_vla_type(const a_type* type) {
  for (const a_type* array = skip_typedefs(type); array && array->kind == tk_array; array = skip_typedefs(array->type))
    if (array->array.is_variable_length) return true;
  return false;
}

bool is_integral_type(const a_type* type) {
  const a_type* skipped = skip_typedefs(type);
  return skipped && skipped->kind == tk_integer;
}

bool is_arithmetic_type(const a_type* type) {
  const a_type* skipped = skip_typedefs(type);
  return skipped && (skipped->kind == tk_integer || is_floating_kind(skipped->kind));
}

bool is_class_struct_union_type(const a_type* type) {
  const a_type* skipped = skip_typedefs(type);
  return skipped && (skipped->kind == tk_class || skipped->kind == tk_struct || skipped->kind == tk_union);
}

bool is_pointer_type(const a_type* type) {
  const a_type* skipped = skip_typedefs(type);
  return skipped && skipped->kind == tk_pointer;
}

bool f_identical_types(const a_type* a, const a_type* b, unsigned flags) {
  if (a == b) return true;
  if (!a || !b) return false;
  if (!(flags & ftk_ignore_qualifiers) && type_qualifiers_through_typedefs(a) != type_qualifiers_through_typedefs(b))
    return false;
  a = skip_typedefs(a);
  b = skip_typedefs(b);
  if (a == b) return true;
  if (a->kind != b->kind) return false;
  switch (a->kind) {
    case tk_void: return true;
    case tk_integer:
      // An enumeration is a type of its own.
      return !a->integer.is_enum && !b->integer.is_enum && a->integer.int_kind == b->integer.int_kind &&
             a->integer.is_bool == b->integer.is_bool;
    case tk_float:
    case tk_imaginary:
    case tk_complex: return a->float_kind == b->float_kind;
    case tk_pointer: return f_identical_types(a->type, b->type, 0);
    case tk_array:
      if (a->array.is_variable_length != b->array.is_variable_length ||
          a->array.bound_unknown != b->array.bound_unknown ||
          (!a->array.is_variable_length && a->array.number_of_elements != b->array.number_of_elements))
        return false;
      return f_identical_types(a->type, b->type, flags);
    case tk_vector:
      return a->vector.number_of_elements == b->vector.number_of_elements && a->vector.is_mask == b->vector.is_mask &&
             f_identical_types(a->type, b->type, flags);
    case tk_routine: return identical_routines(a->routine, b->routine);
    default: return false;  // records and the rest are identical only to themselves
  }
}

bool plain_char_is_signed() { return target_types().integers[ik_char].is_signed; }

bool integer_kind_is_signed(int int_kind) {
  return int_kind == ik_int128 || target_types().integers[int_kind].is_signed;
}

a_type* integer_type_of_kind(int int_kind) {
  if (int_kind < 0 || int_kind > ik_int128) kit_assertion_failed(__FILE__, __LINE__, "integer_type_of_kind");
  a_type*& type = own.integers[int_kind];
  if (!type) {
    type = new_file_scope_type(tk_integer, integer_size(int_kind));
    type->integer.int_kind = uint8_t(int_kind);
  }
  return type;
}

a_type* float_type_of_kind(int float_kind) {
  if (float_kind < 0 || float_kind >= kFloatKinds) kit_assertion_failed(__FILE__, __LINE__, "float_type_of_kind");
  a_type*& type = own.floats[float_kind];
  if (!type) {
    type = new_file_scope_type(tk_float, float_size(float_kind));
    type->float_kind = uint8_t(float_kind);
  }
  return type;
}

a_type* void_type() {
  if (!own.void_type) own.void_type = new_file_scope_type(tk_void, 0);
  return own.void_type;
}

a_type* make_pointer_type(a_type* to) {
  a_type* pointer = il_new<a_type>();
  pointer->kind = tk_pointer;
  pointer->size = target_types().pointer_size;
  pointer->alignment = uint32_t(pointer->size);
  pointer->type = to;
  return pointer;
}

a_type* usual_arithmetic_conversion_type(a_type* a, a_type* b) {
  a = skip_typedefs(a);
  b = skip_typedefs(b);
  if (a->kind == tk_vector) return a;
  if (b->kind == tk_vector) return b;
  if (a->kind == tk_integer && b->kind == tk_integer)
    return integer_type_of_kind(usual_integer_kind(promoted_kind(a), promoted_kind(b)));

  // At least one is floating: the wider floating kind, complex when either side is, or when only one is imaginary.
  int float_kind = -1;
  for (const a_type* side : {a, b})
    if (is_floating_kind(side->kind) && float_rank(side->float_kind) > float_rank(float_kind))
      float_kind = side->float_kind;
  a_type_kind kind = tk_float;
  if (a->kind == tk_complex || b->kind == tk_complex || (a->kind == tk_imaginary) != (b->kind == tk_imaginary))
    kind = tk_complex;
  else if (a->kind == tk_imaginary)
    kind = tk_imaginary;
  for (a_type* side : {a, b})
    if (side->kind == kind && side->float_kind == float_kind) return side;
  if (kind == tk_float) return float_type_of_kind(float_kind);
  const uint64_t part = float_size(float_kind);
  a_type* result = new_file_scope_type(kind, kind == tk_complex ? 2 * part : part);
  result->alignment = uint32_t(part);
  result->float_kind = uint8_t(float_kind);
  return result;
}

a_type* ptrdiff_type() { return integer_type_of_kind(ik_long); }

}  // namespace kit
