// The shapes of the back end's variables for the front end's types: sizes, alignments, dimensions, the members of
// records and complex values, and the objects that pointers point to.

#include "il1/pack_shapes.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <tuple>

#include "const/const.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/names.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace il1_shapes {

using namespace kit;

namespace {

// Unnamed fields are numbered from 0 in each record.
long unnamed_fields = 0;

a_type* skip(a_type* type) { return skip_typedefs(type); }

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Sizes, alignments and shapes

a_type* innermost_element(a_type* type) {
  type = skip(type);
  while (type->kind == tk_array) type = skip(type->type);
  return type;
}

bool has_variable_level(a_type* type) {
  for (type = skip(type); type->kind == tk_array; type = skip(type->type))
    if (type->array.is_variable_length) return true;
  return false;
}

// What a packet reserves for the type.
uint64_t type_size(a_type* type) {
  type = skip(type);
  if (type->kind == tk_array) {
    if (has_variable_level(type)) return SIZE_UNKNOWN;
    if (type->array.bound_unknown) return 0;
  }
  if (type->kind == tk_void || type->kind == tk_routine) return 1;
  if (type->is_incomplete) return DTYPE_Bytes(IL1_Type_Dtype(type));
  return type->size;
}

// What a variable covers. An array of unknown bound is `extern int a[]` or a flexible member: with size 0 no access
// to it would overlap another.
uint64_t var_size(a_type* type) {
  const a_type* plain = skip(type);
  return plain->kind == tk_array && plain->array.bound_unknown ? SIZE_UNKNOWN : type_size(type);
}

int32_t type_alignment(a_type* type) {
  type = skip(type);
  if (type->kind == tk_vector) return type_alignment(type->type);
  if (!type->is_incomplete) return type->alignment ? int32_t(type->alignment) : 1;
  const uint64_t size = type_size(type);
  return size != 0 && size != SIZE_UNKNOWN ? int32_t(size) : 1;
}

namespace {

int array_levels(a_type* type) {
  int levels = 0;
  for (type = skip(type); type->kind == tk_array; type = skip(type->type)) ++levels;
  return levels;
}

DTYPE scalar_dtype(a_type* type) {
  const DTYPE dtype = IL1_Type_Dtype(type);
  return DTYPE_Is_Imaginary(dtype) ? DTYPE_Make(BTYPE_F, DTYPE_Width(dtype)) : dtype;
}

void fill_dimensions(VAR* var, a_type* type) {
  int level = 0;
  for (type = skip(type); type->kind == tk_array; type = skip(type->type))
    var->dinfo[level++] = {CONST_Int(DTYPE_SI64, 0),
                           CONST_Int(DTYPE_SI64, int64_t(type->array.number_of_elements) - 1)};
}

void mark_record(VAR* var, a_type* record) {
  var->is_complex = record->kind == tk_complex;
  var->is_union = record->kind == tk_union;
  var->is_packed = record->kind != tk_complex && record->class_info && record->class_info->is_packed;
}

enum class Shape { None, Scalar, Record, Vector };

Shape shape_of_element(a_type* element, const char* unknown) {
  switch (element->kind) {
    case tk_integer:
    case tk_float:
    case tk_imaginary:
    case tk_pointer:
    case tk_ptr_to_member: return Shape::Scalar;
    case tk_complex:
    case tk_class:
    case tk_struct:
    case tk_union: return Shape::Record;
    case tk_vector: return Shape::Vector;
    default: internal_error(unknown);
  }
}

}  // namespace

namespace {

VAR* create_shaped_var(a_type* plain, Shape shape, const char* name, int64_t offset) {
  a_type* element = innermost_element(plain);
  const uint64_t size = var_size(plain);
  const int levels = array_levels(plain);
  const uint64_t esize = levels ? type_size(element) : size;
  VAR* var = nullptr;
  switch (shape) {
    case Shape::Scalar: var = VAR_Create_Scalar(name, size, offset, esize, levels, scalar_dtype(element)); break;
    case Shape::Record:
      var = VAR_Create_Record(name, size, offset, esize, levels, type_alignment(element));
      mark_record(var, element);
      break;
    case Shape::Vector: {
      // Arrays of vectors are arrays of their elements' bytes.
      a_type* lane = skip(element->type);
      var = VAR_Create_Scalar(name, size, offset, type_size(lane), levels + 1, scalar_dtype(lane));
      constexpr int64_t LAST_LANE = 255;
      var->dinfo[levels] = {CONST_Int(DTYPE_SI64, 0), CONST_Int(DTYPE_SI64, LAST_LANE)};
      break;
    }
    case Shape::None: break;
  }
  fill_dimensions(var, plain);
  return var;
}

}  // namespace

VAR* create_array_var(a_type* array, const char* name, int64_t offset) {
  return create_shaped_var(array, shape_of_element(innermost_element(array), "Unknown array element type kind."), name,
                           offset);
}

// A variable of the type's shape at `offset`, outside any packet. Arrays take the shape of their innermost element
// with one dimension a level. Null for a type that has no shape.
VAR* new_shaped_var(a_type* type, const char* name, int64_t offset) {
  a_type* plain = skip(type);
  if (plain->kind == tk_array) return IL1_Pack_Array_Var(plain, name, offset);
  if (is_scalar_kind(plain->kind)) return create_shaped_var(plain, Shape::Scalar, name, offset);
  if (plain->kind == tk_complex || is_record_kind(plain->kind))
    return create_shaped_var(plain, Shape::Record, name, offset);
  if (plain->kind == tk_vector) return create_shaped_var(plain, Shape::Vector, name, offset);
  return nullptr;
}

sym_info_kind info_kind_of(const VAR* var, bool is_type) {
  if (VAR_Is_Record(var)) return is_type ? SYM_TYPE_STRUCT : SYM_STRUCT;
  if (VAR_Is_Array(var)) return is_type ? SYM_TYPE_ARRAY : SYM_ARRAY;
  return is_type ? SYM_TYPE_SCALAR : SYM_SCALAR;
}

sym_info* attach_info(VAR* var, sym_info_kind kind, a_type* entity, void* origin) {
  sym_info* info = SYM_New_Info(kind, FE_Entity(entity));
  info->origin = FE_Entity(origin);
  info->var = var;
  var->info = info;
  return info;
}

// ---------------------------------------------------------------------------------------------------------------
// Members: the parts of complex values and the fields of records, at offsets from the packet's start

namespace {

void link_member(VAR* record, VAR*& last, VAR* member) {
  member->pack = record->pack;
  member->parent = record;
  member->next = nullptr;
  (last ? last->next : record->members) = member;
  last = member;
}

void add_complex_parts(VAR* var, a_type* complex_type) {
  const DTYPE part = IL1_Complex_Part_Dtype(complex_type, "Unknown Complex type kind.");
  var->is_complex = true;
  const int bytes = DTYPE_Bytes(part);
  VAR* last = nullptr;
  for (const auto& [suffix, user_suffix, offset] :
       {std::tuple{".real", " (real)", 0}, std::tuple{".imag", " (imaginary)", bytes}}) {
    VAR* half = VAR_Create_Scalar(nullptr, bytes, var->offset + offset, bytes, 0, part);
    VAR_Name_After_Record(half, var, suffix, user_suffix);
    half->info = var->info;
    link_member(var, last, half);
  }
}

void add_fields(VAR* record, a_type* record_type, bool in_template);

}  // namespace

// The members that a variable of the type has below it: parts of complex values and fields of records, also those
// of the innermost element of an array.
void add_members(VAR* var, a_type* type, bool in_template) {
  a_type* element = innermost_element(type);
  if (element->kind == tk_complex)
    add_complex_parts(var, element);
  else if (is_record_kind(element->kind))
    add_fields(var, element, in_template);
}

namespace {

// A bit field is read through the word of its type's size that its offset falls in. A field of a packed record may
// reach past that word; it is then read through the word that ends with its last byte, and the byte below that word
// holds its lowest bits when it takes one byte more than its type. In a packed record that word may also run past the
// record's end, where another object or nothing lies: it then ends with the record's last byte instead, which still
// holds the whole field.
int64_t bit_field_word_offset(const a_field* field, int64_t unit, int64_t record_size) {
  const int64_t offset = int64_t(field->offset);
  if (unit <= 0) return offset;
  const int64_t aligned = offset - offset % unit;
  const int64_t bits = field->offset_bit_remainder + int64_t(field->bit_size);
  if ((offset - aligned) * 8 + bits <= unit * 8)
    return record_size >= unit ? std::min(aligned, record_size - unit) : aligned;
  const int64_t last_byte = offset + (bits - 1) / 8;
  return last_byte - unit + 1;
}

void add_fields(VAR* record, a_type* record_type, bool in_template) {
  if (!record_type->class_info) return;
  unnamed_fields = 0;
  VAR* last = nullptr;
  sym_info* last_info = nullptr;
  for (a_field* field = record_type->class_info->field_list; field; field = field->next) {
    a_type* type = skip(field->is_bit_field ? IL1_Bit_Field_Word_Type(field, type_size(record_type)) : field->type);
    const char* name =
        field->name ? IL1_Source_Name(field) : SYMTAB_Concat("__unnamed.", std::to_string(unnamed_fields++));
    const int64_t offset = field->is_bit_field
                               ? bit_field_word_offset(field, int64_t(type_size(type)), int64_t(type_size(record_type)))
                               : int64_t(field->offset);
    VAR* member = new_shaped_var(type, nullptr, record->offset + offset);
    require(member, "Unknown field type kind.");
    VAR_Name_After_Record(member, record, std::string(".") + name);
    member->is_bit_field = field->is_bit_field;
    member->is_packed |= field->is_packed;

    const a_type_kind declared = field->type->kind;
    if (declared == tk_typeref || declared == tk_array) {
      const int qualifiers = type_qualifiers_through_typedefs(
          declared == tk_array ? innermost_array_element_type(field->type) : field->type);
      if (qualifiers & tq_volatile) member->has_volatile = record->has_volatile = true;
      if (qualifiers & tq_restrict) member->has_restrict = true;
    }
    link_member(record, last, member);

    sym_info* info = attach_info(member, SYM_FIELD, field->type, field);
    info->parent = record->info;
    (last_info ? last_info->next_member : record->info->first_member) = info;
    last_info = info;
    // A field's own symbol is the one in its record's template; nested records lie elsewhere in theirs.
    if (in_template && !record->parent) field->be_info = member;

    const long unnamed = unnamed_fields;
    add_members(member, type, in_template);
    unnamed_fields = unnamed;
  }
}

}  // namespace

void mark_may_alias(VAR* var) {
  for (VAR* part : VAR_Tree(var)) part->may_alias = true;
}

// Whether the type, or an array's element at any depth, is named through a typeref or is a record that may alias
// anything.
bool may_alias_through(const a_type* type) {
  for (; type; type = type->type) {
    if (type->may_alias) return true;
    if (type->kind != tk_typeref && type->kind != tk_array) return false;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------------
// Pointees: the shape of what a pointer variable points to, depth by depth

namespace {

// The pointer's name without its role prefix: "p" of "V.p", "0.p" of "U.0.p" loses its digits too.
std::string_view name_stem(const char* name) {
  std::string_view stem(name);
  size_t at = std::min<size_t>(2, stem.size());
  while (at < stem.size() && !std::isalpha(static_cast<unsigned char>(stem[at])) && stem[at] != '_') ++at;
  return stem.substr(at);
}

}  // namespace

void add_pointees(VAR* pointer, a_type* pointer_type, int depth) {
  if (depth > P1OPT_generate_symbol_indirect_level) return;
  pointer->pointer = true;
  a_type* pointee_type = skip(pointer_type)->type;
  a_type* pointee = skip(pointee_type);
  if (pointee->kind == tk_error || pointee->kind == tk_routine) return;
  VAR* layout = IL1_Pack_Type(pointee_type);
  if (!layout) return;

  const std::string prefix = std::to_string(depth) + ".";
  const std::string_view stem = name_stem(pointer->name);
  PACK* pack = PACK_Create(SYMTAB_Concat("R.", prefix, stem), layout->pack->align, layout->pack->size, ALLOC_TEMPLATE,
                           LINFO_INTERN);
  VAR* target = VAR_Clone(layout, SYMTAB_Concat("U.", prefix, stem), 0);
  require(VAR_Is_Scalar(target) || VAR_Is_Record(target), "Unexpected pointee type.");
  for (int i = 0; i < target->dinfo_count; ++i) target->dinfo[i] = layout->dinfo[i];
  target->is_complex = layout->is_complex;
  target->is_union = layout->is_union;
  target->is_packed = layout->is_packed;
  if (pointer->user_defined_name) target->user_defined_name = SYMTAB_Concat("*(", pointer->user_defined_name, ")");
  VAR_Set_Pack(pack, target);
  target->address_directly_taken = false;
  target->address_taken = true;
  target->pointed_to_by = true;
  target->restricted = pointer->has_restrict;
  target->is_vla = pointer->is_vla_base;
  target->may_alias = pointer->may_alias || may_alias_through(pointee_type);
  target->is_vreg = pointer->is_vreg;
  target->is_pvreg = pointer->is_pvreg;
  attach_info(target, info_kind_of(target, true), pointee_type, nullptr);
  SYM_Link_Infos(pointer, target);

  a_type* element = innermost_element(pointee);
  if (element->kind == tk_complex) add_complex_parts(target, element);
  if (pointee->kind == tk_pointer) add_pointees(target, pointee, depth + 1);
}

}  // namespace il1_shapes

// The array variable or template of an array type: the innermost element decides its shape, and each level gives a
// dimension, outermost first. An array with a level of variable length has none.
VAR* IL1_Pack_Array_Var(kit::a_type* array, const char* name, int64_t offset) {
  using namespace il1_shapes;
  kit::a_type* plain = kit::skip_typedefs(array);
  if (has_variable_level(plain)) return nullptr;
  return create_array_var(plain, name, offset);
}
