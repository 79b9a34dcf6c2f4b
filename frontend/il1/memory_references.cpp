// Loads, stores and addresses for the front end's objects. Each goes through the type template of the object's type,
// which tells the back end its layout; a bit field is read and written through the word that holds it.

#include <algorithm>

#include "const/const.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/generation_parts.h"
#include "il1/mem.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "il/flow_graph.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

constexpr int kByteBits = 8;
// The scale of an address that one subscript computes.
constexpr int kAddressScale = 3;

VAR* template_of(kit::a_type* type) { return SYM_Hook_Type_Of(FE_Entity(type)); }

volatility_kind volatility_of(kit::a_type* type) { return IL1_Is_Volatile_Access(type) ? MEM_VOL : NV; }

// The declared signedness: an enumeration's is that of its underlying type.
bool is_signed_field(const kit::a_field* field) {
  const kit::a_type* type = kit::skip_typedefs(field->type);
  if (type->kind == kit::tk_integer && type->integer.is_enum)
    return kit::integer_kind_is_signed(type->integer.int_kind);
  return field->is_signed_bit_field;
}

// The bits of the field that lie in the byte below its member's word.
int low_byte_bits(kit::a_field* field) { return std::max(0, -IL1_Field_Bit_Position(field)); }

operation_word field_word(operation_group group, bool is_unsigned, int offset, int width) {
  return operation_word(group).with_is_unsigned(is_unsigned).with_field_offset(offset).with_field_width(width);
}

// The part of the field in its member's word: all of it, or what lies above the low byte.
operation_word word_part(operation_group group, kit::a_field* field) {
  const int below = low_byte_bits(field);
  return field_word(group, !is_signed_field(field), below ? 0 : IL1_Field_Bit_Position(field), field->bit_size - below);
}

operation_word low_byte_part(operation_group group, kit::a_field* field) {
  const int below = low_byte_bits(field);
  return field_word(group, true, kByteBits - below, below);
}

// FIELD_EXT and FIELD_MRG work on words of 32 bits or more.
VALUE* widened(VALUE* value) {
  if (DTYPE_Width(value->dtype) >= 32) return value;
  return IL1_Convert(DTYPE_Is_Signed(value->dtype) ? DTYPE_SI32 : DTYPE_I32, value);
}

kit::a_type* low_byte_type() { return kit::integer_type_of_kind(kit::ik_unsigned_char); }

VALUE* low_byte_address(VALUE* word_address) {
  VALUE* address = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_New_Gadd(address, word_address, CONST_Int(DTYPE_SI64, -1)));
  return address;
}

// base + index * size, for elements whose size is known only at run time or that have no template.
// The type of the word that the field's member holds.
kit::a_type* word_type(kit::a_field* field) {
  const VAR* member = SYM_Hook_Field_Of(FE_Entity(field));
  return member ? IL1_Bit_Field_Word_Type(field, member->size) : field->type;
}

VALUE* byte_address(VALUE* base, VALUE* index, VALUE* size) {
  VALUE* offset = IL1_Gen_Mul(DTYPE_SI64, IL1_Convert(DTYPE_SI64, index), size);
  VALUE* address = IL1_New_Temp(DTYPE_P64);
  IL1_Emit(IL1_New_Gadd(address, base, offset));
  return address;
}

}  // namespace

OPER* IL1_Gen_Template_Load_Op(kit::a_type* type, VAR* type_template, VALUE* address) {
  OPER* op = IL1_New_Stload(IL1_New_Temp_For_Type(type), address, type_template);
  op->set_volatility(volatility_of(type));
  IL1_Emit(op);
  return op;
}

VALUE* IL1_Gen_Template_Load(kit::a_type* type, VAR* type_template, VALUE* address) {
  return IL1_Gen_Template_Load_Op(type, type_template, address)->dest();
}

VALUE* IL1_Gen_Var_Load(kit::a_type* type, VALUE* address) {
  return IL1_Gen_Template_Load(type, template_of(type), address);
}

STAT* IL1_Gen_Template_Store(kit::a_type* type, VAR* type_template, VALUE* address, VALUE* value) {
  OPER* op = IL1_New_Ststore(value, address, type_template);
  op->set_volatility(volatility_of(type));
  return IL1_Emit(op);
}

void IL1_Gen_Var_Store(kit::a_type* type, VALUE* address, VALUE* value) {
  IL1_Gen_Template_Store(type, template_of(type), address, IL1_Convert_To_Type(type, value));
}

VALUE* IL1_Gen_Symbol_Address(kit::a_type* type, VAR* symbol) {
  OPER* op = IL1_New_Saddr(IL1_New_Temp(DTYPE_P64), symbol);
  if (type) op->set_volatility(volatility_of(type));
  return IL1_Emit(op)->oper->dest();
}

VALUE* IL1_Gen_Var_Address(kit::a_variable* variable) {
  if (VALUE* base = IL1_VLA_Base(variable)) return base;
  return IL1_Gen_Symbol_Address(variable->type, IL1_Pack_Var_Type(variable));
}

VALUE* IL1_Gen_Array_Template_Address(kit::a_type* element_type, VALUE* base, VALUE* index) {
  VAR* element = kit::is_vla_type(element_type) ? nullptr : template_of(element_type);
  if (!element) return byte_address(base, index, IL1_Type_Size_Value(element_type));
  const DTYPE offset = IL1_Offset_Dtype(element);
  VALUE* stride = IL1_Size_Constant(offset, element_type);
  OPER* op = OPER_New_Address(operation_word(OP_ATADDR).with_scale(kAddressScale), IL1_New_Temp(DTYPE_P64),
                              memory_address(element, base));
  op->set_volatility(volatility_of(element_type));
  VALUE* lower = CONST_Make(offset, 0);
  return IL1_Emit(OPER_Set_Subscripts(op, {&stride, 1}, {&index, 1}, {&lower, 1}))->oper->dest();
}

VALUE* IL1_Gen_Field_Address(kit::a_field* field, VALUE* base) {
  VALUE* address = IL1_New_Temp(DTYPE_P64);
  OPER* op = IL1_New_Dot_Field(address, base, SYM_Hook_Field_Of(FE_Entity(field)));
  return IL1_Emit(op)->oper->dest();
}

int IL1_Field_Bit_Position(kit::a_field* field) {
  const VAR* member = SYM_Hook_Field_Of(FE_Entity(field));
  const int64_t word_offset = member ? member->offset : int64_t(field->offset);
  return int((int64_t(field->offset) - word_offset) * kByteBits + field->offset_bit_remainder);
}

kit::a_type* IL1_Bit_Field_Word_Type(kit::a_field* field, uint64_t record_size) {
  if (record_size == 0 || record_size >= IL1_Type_Size(field->type)) return field->type;
  // The integer kinds that may hold the field instead, widest first, as signed and unsigned.
  static constexpr int kNarrowerWords[][2] = {
      {kit::ik_int, kit::ik_unsigned_int}, {kit::ik_short, kit::ik_unsigned_short},
      {kit::ik_signed_char, kit::ik_unsigned_char}};
  const uint64_t bytes = (field->offset_bit_remainder + uint64_t(field->bit_size) + kByteBits - 1) / kByteBits;
  for (const auto& kinds : kNarrowerWords) {
    kit::a_type* word = kit::integer_type_of_kind(kinds[is_signed_field(field) ? 0 : 1]);
    const uint64_t size = IL1_Type_Size(word);
    // The byte below the word can hold the field's lowest bits, but no more than that.
    if (size <= record_size) return bytes <= size + 1 ? word : field->type;
  }
  return field->type;
}

bit_field_words IL1_Gen_Bit_Field_Load(kit::a_field* field, VAR* word_template, VALUE* address) {
  OPER* word = IL1_Gen_Template_Load_Op(word_type(field), word_template, address);
  word->set_volatility(volatility_of(field->type));
  bit_field_words words{word->dest(), nullptr};
  if (low_byte_bits(field)) {
    OPER* load = IL1_Gen_Template_Load_Op(low_byte_type(), template_of(low_byte_type()), low_byte_address(address));
    load->set_volatility(volatility_of(field->type));
    words.low_byte = load->dest();
  }
  return words;
}

STAT* IL1_Gen_Bit_Field_Store(kit::a_field* field, VAR* word_template, VALUE* address, bit_field_words words) {
  if (words.low_byte) {
    STAT* store =
        IL1_Gen_Template_Store(low_byte_type(), template_of(low_byte_type()), low_byte_address(address), words.low_byte);
    store->oper->set_volatility(volatility_of(field->type));
  }
  STAT* store = IL1_Gen_Template_Store(word_type(field), word_template, address, words.word);
  store->oper->set_volatility(volatility_of(field->type));
  return store;
}

VALUE* IL1_Gen_Field_Extract(kit::a_field* field, bit_field_words words) {
  VALUE* wide = widened(words.word);
  const bool own_type = wide == words.word && word_type(field) == field->type;
  VALUE* dest = own_type ? IL1_New_Temp_For_Type(field->type) : IL1_New_Temp(wide->dtype);
  IL1_Emit(OPER_New_Unary(word_part(OP_FIELD_EXT, field), dest, wide));
  if (words.low_byte) {
    VALUE* low = IL1_New_Temp(DTYPE_I32);
    IL1_Emit(OPER_New_Unary(low_byte_part(OP_FIELD_EXT, field), low, widened(words.low_byte)));
    // The field's bits above the low byte may be more than a word narrower than its type holds.
    const DTYPE type = IL1_Type_Dtype(field->type);
    if (DTYPE_Width(type) > DTYPE_Width(dest->dtype)) dest = IL1_Convert(type, dest);
    VALUE* high = IL1_Gen_Shift(dest->dtype, true, dest, CONST_Int(DTYPE_SI32, low_byte_bits(field)));
    dest = IL1_Gen_Bit_Or(dest->dtype, high, IL1_Convert(dest->dtype, low));
  }
  return IL1_Convert_To_Type(field->type, dest);
}

bit_field_words IL1_Gen_Field_Merge(kit::a_field* field, bit_field_words words, VALUE* value) {
  VALUE* wide = widened(words.word);
  VALUE* part = IL1_Convert(wide->dtype, value);
  bit_field_words merged{nullptr, nullptr};
  if (words.low_byte) {
    VALUE* byte = IL1_New_Temp(DTYPE_I32);
    IL1_Emit(OPER_New_Binary(low_byte_part(OP_FIELD_MRG, field), byte, widened(words.low_byte),
                             IL1_Convert(DTYPE_I32, part)));
    merged.low_byte = IL1_Convert(words.low_byte->dtype, byte);
    // A word narrower than the field's type holds what is left after the low byte, but not the whole value.
    VALUE* whole = DTYPE_Width(value->dtype) > DTYPE_Width(part->dtype) ? value : part;
    part = IL1_Convert(wide->dtype,
                       IL1_Gen_Shift(whole->dtype, false, whole, CONST_Int(DTYPE_SI32, low_byte_bits(field))));
  }
  VALUE* word = IL1_New_Temp(wide->dtype);
  IL1_Emit(OPER_New_Binary(word_part(OP_FIELD_MRG, field), word, wide, part));
  merged.word = IL1_Convert(words.word->dtype, word);
  return merged;
}

namespace {

// A record that may alias anything, reached through the typedefs that name it.
bool may_alias_record(kit::a_type* type) {
  for (; type; type = type->kind == kit::tk_typeref ? type->type : nullptr)
    if (type->may_alias) return true;
  return false;
}

// A union's members are one object's bytes read as different types, as C allows through the union: an access through
// one of them may meet the others, whatever their types say.
bool members_may_alias(kit::a_type* record) {
  return may_alias_record(record) || kit::skip_typedefs(record)->kind == kit::tk_union;
}

// The array lvalue `a` of an element `a[i]`; null for any other lvalue, such as `p[i]` of a pointer `p`.
const kit::an_expr_node* subscripted_array(const kit::an_expr_node* lvalue) {
  if (lvalue->operation.kind != kit::eok_subscript) return nullptr;
  const kit::an_expr_node* first = lvalue->operation.operands;
  const kit::an_expr_node* pointer = lvalue->operation.pointer_operand_is_second ? first->next : first;
  if (pointer->kind != kit::enk_operation || pointer->operation.kind != kit::eok_array_to_pointer) return nullptr;
  return pointer->operation.operands;
}

// Whether the lvalue is a member, at any depth and also as an element of an array member, of an object whose members
// may alias one another or anything. Such a member may alias anything too, whatever its own type says.
bool is_member_of_aliasing_object(const kit::an_expr_node* lvalue) {
  while (lvalue->kind == kit::enk_operation) {
    if (const kit::an_expr_node* array = subscripted_array(lvalue)) {
      lvalue = array;
      continue;
    }
    const kit::an_expr_operator_kind kind = lvalue->operation.kind;
    if (kind != kit::eok_dot_field && kind != kit::eok_points_to_field) return false;
    const kit::an_expr_node* object = lvalue->operation.operands;
    kit::a_type* record = object->type;
    if (kind == kit::eok_points_to_field) record = kit::skip_typedefs(record)->type;
    if (members_may_alias(record)) return true;
    if (kind == kit::eok_points_to_field) return false;
    lvalue = object;
  }
  return false;
}

// Characters may be the bytes of anything already.
bool is_character(const VAR* member) { return VAR_Is_Scalar(member) && DTYPE_Bytes(member->dtype) == 1; }

// Whether the word through which a bit field is read shares bytes with another member of its record that is not a
// word of the same place and width: the word of a field of a wider type (unsigned long : 37 beside unsigned : 3), or
// a member that lies in the word's bytes (short s beside int b : 3). Each access is then to the record's bytes, and
// meets the other whatever the two types say, as a store of either one writes back the bytes of the other.
bool word_shares_bytes(kit::a_field* field) {
  const VAR* word = SYM_Hook_Field_Of(FE_Entity(field));
  if (!word || !word->parent) return false;
  for (const VAR* other : VAR_Members(word->parent)) {
    if (other == word || is_character(other)) continue;
    const bool apart =
        other->offset >= word->offset + int64_t(word->size) || word->offset >= other->offset + int64_t(other->size);
    const bool same_word = other->offset == word->offset && other->size == word->size && VAR_Is_Scalar(other) &&
                           DTYPE_Is_Integer(other->dtype);
    if (!apart && !same_word) return true;
  }
  return false;
}

}  // namespace

VAR* IL1_Access_Template(const kit::an_expr_node* lvalue, kit::a_type* type) {
  return lvalue && is_member_of_aliasing_object(lvalue) ? IL1_Pack_May_Alias_Type(type) : template_of(type);
}

VAR* IL1_Bit_Field_Template(const kit::an_expr_node* lvalue, kit::a_field* field) {
  if (word_shares_bytes(field)) return IL1_Pack_May_Alias_Type(word_type(field));
  return IL1_Access_Template(lvalue, word_type(field));
}

kit::a_type* IL1_Lvalue_Type(const kit::an_expr_node* lvalue) {
  return lvalue->orig_lvalue_type ? lvalue->orig_lvalue_type : lvalue->type;
}

VALUE* IL1_Gen_Lvalue_Load(kit::an_expr_node* expression, VALUE* address) {
  kit::a_type* type = IL1_Lvalue_Type(expression);
  return IL1_Gen_Template_Load(type, IL1_Access_Template(expression, type), address);
}

void IL1_Gen_Lvalue_Store(kit::an_expr_node* expression, VALUE* address, VALUE* value) {
  kit::a_type* type = IL1_Lvalue_Type(expression);
  VAR* access = IL1_Access_Template(expression, type);
  IL1_Gen_Template_Store(type, access, address, IL1_Convert_To_Type(type, value));
}
