// The data of static variables: a front-end constant becomes the initial items of its variable's packet, each a
// constant or an address at an offset, repeated, with zeros in the gaps.

#include <algorithm>
#include <vector>

#include "const/const.h"
#include "const/ltconst.h"
#include "il1/generate.h"
#include "il1/symbol_support.h"
#include "kit/operations.h"
#include "symtab/frame.h"
#include "symtab/pack.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

using namespace kit;

a_type* skip(a_type* type) { return skip_typedefs(type); }
bool is_record_kind(a_type_kind kind) { return kind == tk_class || kind == tk_struct || kind == tk_union; }

// A record whose last member is an array of unknown bound: its initialiser may reach past its size.
bool has_flexible_member(a_type* record) {
  record = skip(record);
  if (!is_record_kind(record->kind) || !record->class_info) return false;
  const a_field* last = record->class_info->field_list;
  while (last && last->next) last = last->next;
  const a_type* type = last ? skip(last->type) : nullptr;
  return type && type->kind == tk_array && type->array.bound_unknown;
}

// Unnamed bit fields and zero-width members hold nothing and take no element.
bool takes_no_storage(const a_field* field) {
  return field->is_bit_field ? !field->name || field->bit_size == 0 : skip(field->type)->size == 0 &&
                                                                           !skip(field->type)->array.bound_unknown;
}

// ---------------------------------------------------------------------------------------------------------------
// Static data

// The initial items of one packet, in the order of their offsets, and the offset that the next one takes.
struct init_list {
  explicit init_list(uint64_t capacity) : zero(CONST_Int(DTYPE_SI8, 0)) { items.reserve(capacity); }

  void place(VALUE* value, uint64_t repeat, int64_t bytes) {
    last_is_gap = false;
    items.push_back({offset, repeat, value});
    offset += bytes * int64_t(repeat);
  }

  std::vector<init_item> items;
  int64_t offset = 0;
  VALUE* zero;
  bool last_is_gap = false;
};

void IL1_Init_Item(init_list& data, a_type* type, a_constant* constant);
void IL1_Init_Array(init_list& data, a_type* type, a_constant* aggregate, bool trailing);
void IL1_Init_Record(init_list& data, a_type* type, a_constant* aggregate);
void IL1_Init_Vector(init_list& data, a_type* type, a_constant* aggregate);

// `n` zeros. Adjacent gaps make one item.
void IL1_Init_Pad(init_list& data, uint64_t n) {
  if (n == 0) return;
  if (data.last_is_gap)
    data.items.back().repeat += n;
  else
    data.items.push_back({data.offset, n, data.zero});
  data.offset += int64_t(n);
  data.last_is_gap = true;
}

// Zeros up to `end`, where the values so far have not reached it.
void pad_to(init_list& data, int64_t end) {
  internal_check(end < data.offset ? "Initial values overlap." : nullptr);
  if (end > data.offset) IL1_Init_Pad(data, uint64_t(end - data.offset));
}

VALUE* IL1_Address_Constant(a_constant* constant) {
  switch (constant->address.kind) {
    case abk_label: {
      const sym_label_record* record = SYM_Label_Record(constant->address.label);
      return CONST_Int(DTYPE_SI64, record ? record->number : 0);
    }
    case abk_variable: {
      VAR* var = IL1_Pack_Var_Type(constant->address.variable);
      require(var, "An address constant of a variable without storage.");
      return LTCONST_Var_Address_Taken(DTYPE_P64, var);
    }
    case abk_constant:
      if (constant->address.constant->kind != ck_string)
        restriction_exit("Not supported yet: the address of a compound literal in static data.");
      return LTCONST_Var_Address_Taken(DTYPE_P64, IL1_Pack_Variable(constant->address.constant));
    case abk_routine: return LTCONST_Rdecl_Address(DTYPE_P64, IL1_Rdecl_Symbol(constant->address.routine));
    default: internal_error("Unknown address constant kind.");
  }
}

void init_string(init_list& data, a_type* type, a_constant* constant) {
  const uint64_t size = IL1_Type_Size(type);
  const int width = constant->string.char_size;
  DTYPE element;
  switch (width) {
    case 1: element = DTYPE_SI8; break;
    case 2: element = DTYPE_I16; break;
    case 4: {
      const a_type* character = skip(array_element_type(skip(type)));
      element = character && character->kind == tk_integer && character->integer.is_wchar_t ? DTYPE_SI32 : DTYPE_I32;
      break;
    }
    default: internal_error("Unknown string literal kind.");
  }
  // A literal that the array has no room for is cut, as it would be if the array's bytes were copied.
  const uint64_t length = std::min(constant->string.length, size);
  const int64_t start = data.offset;
  const auto* bytes = reinterpret_cast<const unsigned char*>(constant->string.value);
  for (uint64_t at = 0; at + width <= length; at += width) {
    const uint64_t bits = bytes_to_target_integer(bytes + at, width);
    data.place(CONST_Convert(element, CONST_Int(DTYPE_I64, int64_t(bits))), 1, width);
  }
  pad_to(data, start + int64_t(size));
}

void init_complex(init_list& data, a_type* type, a_constant* constant) {
  const DTYPE part = IL1_Complex_Part_Dtype(type, "Unknown complex kind.");
  const int64_t half = int64_t(IL1_Type_Size(type) / 2);
  data.place(CONST_New_Wide(part, constant->float_value), 1, half);
  data.place(CONST_New_Wide(part, constant->imag_value), 1, half);
}

// A value that fills one object of its type, converted to it where the front end left the constant in another.
VALUE* simple_value(a_type* type, a_constant* constant) {
  VALUE* value = IL1_Constant_Value(constant);
  const DTYPE dtype = IL1_Type_Dtype(type);
  const bool numbers = DTYPE_Is_Integer_Or_Pointer(value->dtype) && DTYPE_Is_Integer_Or_Pointer(dtype);
  if (value->dtype != dtype && numbers) return CONST_Convert(dtype, value);
  internal_check(DTYPE_Bytes(value->dtype) != int(IL1_Type_Size(type)) ? "The constant's size is not its type's." : nullptr);
  return value;
}

// The address, moved by the constant's offset.
VALUE* address_value(a_constant* constant) {
  VALUE* base = IL1_Address_Constant(constant);
  if (constant->address.offset == 0 || !VALUE_Is_Ltconst(base)) return base;
  return LTCONST_Create_Binary(DTYPE_SI64, LTCONST_plus, static_cast<LTCONST*>(base),
                               CONST_Int(DTYPE_SI64, constant->address.offset));
}

void IL1_Init_Item(init_list& data, a_type* type, a_constant* constant) {
  const int64_t size = int64_t(IL1_Type_Size(type));
  switch (constant->kind) {
    case ck_integer:
    case ck_float:
    case ck_imaginary: data.place(simple_value(type, constant), 1, size); break;
    case ck_string: init_string(data, type, constant); break;
    case ck_complex: init_complex(data, type, constant); break;
    case ck_address: data.place(address_value(constant), 1, size); break;
    case ck_aggregate: {
      const a_type_kind kind = skip(type)->kind;
      if (is_record_kind(kind))
        IL1_Init_Record(data, type, constant);
      else if (kind == tk_array)
        IL1_Init_Array(data, type, constant, false);
      else if (kind == tk_vector)
        IL1_Init_Vector(data, type, constant);
      else
        internal_error("Unknown aggregate constant kind.");
      break;
    }
    case ck_init_repeat: {
      a_constant* element = constant->first_constant;
      switch (element->kind) {
        case ck_integer:
        case ck_float:
        case ck_imaginary: data.place(simple_value(type, element), constant->count, size); break;
        case ck_address: data.place(address_value(element), constant->count, size); break;
        case ck_string:
        case ck_complex:
        case ck_aggregate:
          for (uint64_t i = 0; i < constant->count; ++i) IL1_Init_Item(data, type, element);
          break;
        default: internal_error("Unknown repeat constant kind.");
      }
      break;
    }
    case ck_designator: internal_check("A designator where a value was expected."); break;
    default: internal_error("Unknown constant kind.");
  }
}

void IL1_Init_Array(init_list& data, a_type* type, a_constant* aggregate, bool trailing) {
  a_type* plain = skip(type);
  a_type* element = plain->type;
  const int64_t start = data.offset, element_size = int64_t(IL1_Type_Size(element));
  for (a_constant* value = aggregate->first_constant; value; value = value->next) {
    if (value->kind == ck_designator) {
      pad_to(data, start + int64_t(value->index) * element_size);
      IL1_Init_Item(data, element, value->first_constant);
    } else {
      IL1_Init_Item(data, element, value);
    }
  }
  // A flexible array member is as long as its initialiser's own type.
  pad_to(data, start + int64_t(trailing ? skip(aggregate->type)->size : plain->size));
}

void IL1_Init_Vector(init_list& data, a_type* type, a_constant* aggregate) {
  a_type* plain = skip(type);
  const int64_t start = data.offset;
  for (a_constant* value = aggregate->first_constant; value; value = value->next)
    IL1_Init_Item(data, plain->type, value);
  pad_to(data, start + int64_t(plain->size));
}

// Fills the bytes of the run of bit fields that begins at `first`, taking one element for each named member. The bit
// fields of a union overlap, and only the one that is initialised is written: the run is that field alone.
const a_field* IL1_Init_Bitfields(init_list& data, const a_field* first, a_constant*& element, bool in_union) {
  const a_field* last = first;
  while (!in_union && last->next && last->next->is_bit_field) last = last->next;
  const uint64_t size = ((last->offset - first->offset) * 8 + last->offset_bit_remainder + last->bit_size + 7) / 8;
  std::vector<unsigned char> bytes(size);

  for (const a_field* field = first;; field = field->next) {
    if (!takes_no_storage(field) && element) {
      a_constant* value = element->kind == ck_designator ? element->first_constant : element;
      const uint64_t mask = field->bit_size >= 64 ? ~uint64_t{0} : (uint64_t{1} << field->bit_size) - 1;
      // A field of a packed record may reach into a ninth byte.
      const unsigned __int128 bits =
          static_cast<unsigned __int128>(value->kind == ck_integer ? value->integer.value & mask : 0)
          << field->offset_bit_remainder;
      for (uint64_t i = 0; i < 9 && field->offset - first->offset + i < size; ++i)
        bytes[field->offset - first->offset + i] |= uint8_t(bits >> (8 * i));
      element = element->next;
    }
    if (field == last) break;
  }
  for (unsigned char byte : bytes) data.place(CONST_Int(DTYPE_I8, byte), 1, 1);
  return last;
}

void IL1_Init_Record(init_list& data, a_type* type, a_constant* aggregate) {
  a_type* plain = skip(type);
  internal_check(aggregate->type && skip(aggregate->type) != plain ? "The initialiser is of another type." : nullptr);
  const int64_t start = data.offset;
  const bool flexible = has_flexible_member(plain);
  const a_field* field = plain->class_info ? plain->class_info->field_list : nullptr;
  a_constant* element = aggregate->first_constant;
  while (field && element) {
    a_constant* value = element;
    if (element->kind == ck_designator) {
      if (element->field) field = element->field;
      value = element->first_constant;
    }
    if (takes_no_storage(field) && !field->is_bit_field) {
      // An empty member may have its empty element, which fills nothing.
      const bool empty_value = value->kind == ck_aggregate && !value->first_constant;
      field = field->next;
      if (empty_value) element = element->next;
      continue;
    }
    pad_to(data, start + int64_t(field->offset));
    if (field->is_bit_field) {
      field = IL1_Init_Bitfields(data, field, element, plain->kind == tk_union)->next;
    } else {
      if (flexible && !field->next && value->kind == ck_aggregate)
        IL1_Init_Array(data, field->type, value, true);
      else if (flexible && !field->next && value->kind == ck_string)
        IL1_Init_Item(data, value->type, value);  // as long as the string
      else
        IL1_Init_Item(data, field->type, value);
      field = field->next;
      element = element->next;
    }
    if (plain->kind == tk_union) break;
  }
  if (!flexible) pad_to(data, start + int64_t(plain->size));
}

// An upper bound of the items that the constant fills, with room for the padding around each part.
uint64_t IL1_Init_Item_Count(a_constant* constant) {
  constexpr uint64_t SLACK = 1;
  switch (constant->kind) {
    case ck_integer:
    case ck_float:
    case ck_imaginary:
    case ck_address: return 1 + SLACK;
    case ck_string: return constant->string.length / std::max<uint64_t>(1, constant->string.char_size) + SLACK;
    case ck_complex: return 2 + SLACK;
    case ck_aggregate: {
      uint64_t count = SLACK;
      for (a_constant* element = constant->first_constant; element; element = element->next)
        count += IL1_Init_Item_Count(element);
      a_type* type = constant->type ? skip(constant->type) : nullptr;
      if (type && is_record_kind(type->kind) && type->class_info)
        for (const a_field* field = type->class_info->field_list; field; field = field->next)
          if (field->is_bit_field) count += IL1_Type_Size(field->type);
      return count;
    }
    case ck_init_repeat: {
      const a_constant* element = constant->first_constant;
      if (element->kind == ck_complex) return 2 * constant->count + SLACK;
      if (element->kind == ck_aggregate || element->kind == ck_string)
        return constant->count * IL1_Init_Item_Count(constant->first_constant) + SLACK;
      return 1 + SLACK;
    }
    case ck_designator: return constant->first_constant ? IL1_Init_Item_Count(constant->first_constant) : 0;
    default: internal_error("Unknown constant kind.");
  }
}

}  // namespace

void IL1_Gen_Static_Init(PACK* packet, a_type* type, a_constant* initializer) {
  init_list data(IL1_Init_Item_Count(initializer));
  a_type* plain = skip(type);
  switch (plain->kind) {
    case tk_integer:
    case tk_float:
    case tk_imaginary:
    case tk_pointer:
      IL1_Init_Item(data, type, initializer);
      internal_check(data.items.size() != 1 ? "A scalar initialiser is not one item." : nullptr);
      break;
    case tk_complex:
      IL1_Init_Item(data, type, initializer);
      internal_check(data.items.size() != 2 ? "A complex initialiser is not two items." : nullptr);
      break;
    case tk_array:
    case tk_struct:
    case tk_union:
    case tk_vector: IL1_Init_Item(data, type, initializer); break;
    default: internal_error("Illegal type kind.");
  }

  const std::vector<init_item>& items = data.items;
  packet->init_count = items.size();
  packet->init_items = SYMTAB_Alloc_Init_Items(items.size());
  std::copy(items.begin(), items.end(), packet->init_items);
  if (items.empty()) return;
  if (has_flexible_member(plain))
    PACK_Set_Size(packet, std::max<uint64_t>(packet->size, uint64_t(data.offset)));
  else
    internal_check(packet->size != uint64_t(data.offset) ? "The initial values do not fill the packet." : nullptr);
}

void IL1_Gen_Var_Static_Init(a_variable* variable, a_constant* initializer) {
  if (!initializer || initializer->kind == ck_dynamic_init) return;
  VAR* symbol = IL1_Pack_Var_Type(variable);
  require(symbol && symbol->pack, "A static variable without storage.");
  IL1_Gen_Static_Init(symbol->pack, variable->type, initializer);
  // `used` marked the packet before it had its values; what they point to, a string literal say, is kept with it.
  if (variable->has_gnu_used_attribute) PACK_Mark_Seen(symbol->pack, true);
}

