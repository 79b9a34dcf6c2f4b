// The initial values that code computes: the values of initialiser constants, and the initialisation of an automatic
// variable from a constant aggregate, by one block copy or member by member.

#include <algorithm>

#include "const/const.h"
#include "const/ltconst.h"
#include "il1/arith.h"
#include "il1/call.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/generation_parts.h"
#include "il1/symbol_support.h"
#include "il1/temps.h"
#include "il1/vector.h"
#include "kit/operations.h"
#include "oper/oper.h"
#include "option/settings.h"
#include "symtab/sym_info.h"
#include "symtab/var.h"
#include "util/fatal.h"

namespace {

using namespace kit;

a_type* skip(a_type* type) { return skip_typedefs(type); }

}  // namespace

// Emits an assignment, so the returned temporary holds the address only from this point of the
// generated code on.
VALUE* IL1_Gen_Routine_Address(a_routine* routine) {
  VALUE* address = IL1_New_Temp(DTYPE_P64);
  IL1_Emit_Assign(address, LTCONST_Rdecl_Address(DTYPE_P64, IL1_Rdecl_Symbol(routine)));
  return address;
}

// Arithmetic constants become values directly, while a string or address constant yields an
// address and may emit instructions on the way. Call it only where code may be placed. Aggregates,
// repeats and designators end in the internal error, so the array and record walkers below unwrap
// them before a value gets here.
VALUE* IL1_Const_Of_Initializer(a_constant* constant) {
  switch (constant->kind) {
    case ck_integer:
    case ck_float:
    case ck_complex:
    case ck_imaginary:
    case ck_void: return IL1_Constant_Value(constant);
    case ck_string: return IL1_Gen_Symbol_Address(nullptr, IL1_Pack_Variable(constant));
    case ck_address: {
      VALUE* address;
      switch (constant->address.kind) {
        case abk_routine: address = IL1_Gen_Routine_Address(constant->address.routine); break;
        case abk_variable: address = IL1_Gen_Var_Address(constant->address.variable); break;
        case abk_constant:
          if (constant->address.constant->kind != ck_string)
            restriction_exit("Not supported yet: the address of a compound literal in static data.");
          address = IL1_Gen_Symbol_Address(nullptr, IL1_Pack_Variable(constant->address.constant));
          break;
        case abk_label: {
          const sym_label_record* record = SYM_Label_Record(constant->address.label);
          address = CONST_Int(DTYPE_P64, record ? record->number : 0);
          break;
        }
        default: internal_error("Unknown address constant type.");
      }
      // The offset is signed, so the sum may also lie before the base; a zero offset emits no
      // addition.
      if (constant->address.offset != 0) {
        VALUE* moved = IL1_New_Temp(DTYPE_P64);
        IL1_Emit(IL1_New_Gadd(moved, address, CONST_Int(DTYPE_SI64, constant->address.offset)));
        address = moved;
      }
      // The address has been built as a plain 64-bit pointer, so it still has to take the
      // constant's own type, such as an integer that it was cast to.
      return constant->type ? IL1_Convert_To_Type(constant->type, address) : address;
    }
    default: internal_error("Unknown constant kind.");
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Initialisation of automatic variables

namespace {

// Declared ahead because arrays and records nest: both reach their elements through
// gen_element_init, which calls back into them.
void IL1_Gen_Array_Init(a_type* type, a_constant* initializer, VALUE* address);
void IL1_Gen_Record_Init(a_type* type, a_constant* initializer, VALUE* address);

// A null item means that the initialiser gives no value here, and zero is stored. A complex zero
// has to be put together from two zeros of the part type.
void IL1_Gen_Scalar_Init(a_type* type, a_constant* item, VAR* type_template, VALUE* address) {
  VALUE* value;
  if (item) {
    value = IL1_Const_Of_Initializer(item);
  } else if (skip(type)->kind == tk_complex) {
    const DTYPE part = DTYPE_Part(IL1_Type_Dtype(type));
    value = IL1_Gen_Complex_Value(CONST_Make(part, 0), CONST_Make(part, 0));
  } else {
    value = CONST_Make(IL1_Type_Dtype(type), 0);
  }
  // The constant may have another type than the object, so the value is converted before the
  // store.
  IL1_Gen_Template_Store(type, type_template, address, IL1_Convert_To_Type(type, value));
}

// The containing word is loaded first and the value merged into it, so that neighbouring bit
// fields already written to the same word keep their bits.
void IL1_Gen_Bitfield_Init(a_field* field, a_constant* item, VALUE* address) {
  VALUE* value = item ? IL1_Const_Of_Initializer(item) : CONST_Make(IL1_Type_Dtype(field->type), 0);
  VAR* word_template = IL1_Bit_Field_Template(nullptr, field);
  const bit_field_words words = IL1_Gen_Bit_Field_Load(field, word_template, address);
  IL1_Gen_Bit_Field_Store(field, word_template, address, IL1_Gen_Field_Merge(field, words, value));
}

// Copies as much of the string as fits and clears the rest. With an array size of 10 and a string
// length of 4, 4 bytes are copied and 6 cleared from offset 4; with a size of 3 and the same
// length, 3 are copied and nothing is cleared.
void IL1_Gen_String_Init(a_type* type, a_constant* string, VALUE* address) {
  const uint64_t size = IL1_Type_Size(type);
  const uint64_t length = std::min(string->string.length, size);
  if (length != 0)
    IL1_Emit(IL1_Gen_Memcpy_Call(address, IL1_Gen_Symbol_Address(nullptr, IL1_Pack_Variable(string)),
                                 CONST_Int(DTYPE_SI64, int64_t(length))));
  if (size == length) return;
  // Indexing with a char element makes the index a byte offset, whatever the array's own element
  // type is.
  VALUE* tail =
      IL1_Gen_Array_Template_Address(integer_type_of_kind(ik_char), address, CONST_Int(DTYPE_SI64, int64_t(length)));
  IL1_Emit(IL1_Gen_Memset_Call(tail, CONST_Int(DTYPE_SI32, 0), CONST_Int(DTYPE_SI64, int64_t(size - length))));
}

// One element or member of the kind of its type.
void gen_element_init(a_type* type, a_constant* value, VALUE* address) {
  a_type* plain = skip(type);
  // Must come before the switch: the array walker would take the string for a list of constants. A
  // string that initialises a pointer falls through and is stored as an address.
  if (value && value->kind == ck_string && plain->kind == tk_array) return IL1_Gen_String_Init(type, value, address);
  switch (plain->kind) {
    case tk_integer:
    case tk_float:
    case tk_imaginary:
    case tk_complex:
    case tk_pointer: return IL1_Gen_Scalar_Init(type, value, IL1_Pack_Type(type), address);
    case tk_array: return IL1_Gen_Array_Init(type, value, address);
    case tk_class:
    case tk_struct:
    case tk_union: return IL1_Gen_Record_Init(type, value, address);
    default: internal_error(nullptr);
  }
}

// Emits the stores for each element separately. For 6 elements and the items 1 and "3 times 2",
// element 0 gets 1, elements 1 to 3 get 2, and elements 4 and 5, left without an item, get zero.
void IL1_Gen_Array_Init(a_type* type, a_constant* initializer, VALUE* address) {
  a_type* plain = skip(type);
  a_type* element = plain->type;
  a_constant* item = initializer ? initializer->first_constant : nullptr;
  // The index advances in the inner loop, which also tests it against the array's size, so a
  // repeat count that is too large cannot write past the end.
  for (uint64_t i = 0; i < plain->array.number_of_elements;) {
    const bool repeated = item && item->kind == ck_init_repeat;
    const uint64_t count = repeated ? item->count : 1;
    a_constant* value = repeated ? item->first_constant : item;
    for (uint64_t r = 0; r < count && i < plain->array.number_of_elements; ++r, ++i)
      gen_element_init(element, value,
                       IL1_Gen_Array_Template_Address(element, address, CONST_Int(DTYPE_SI64, int64_t(i))));
    if (item) item = item->next;
  }
}

// Walks the fields and the constants side by side. Once the constants run out the cursor stays
// null, and the fields that follow are set to zero.
void IL1_Gen_Record_Init(a_type* type, a_constant* initializer, VALUE* address) {
  a_type* plain = skip(type);
  a_field* field = plain->class_info ? plain->class_info->field_list : nullptr;
  a_constant* cursor = initializer ? initializer->first_constant : nullptr;
  for (; field; field = field->next) {
    if (cursor && cursor->kind == ck_designator && cursor->field) field = cursor->field;
    // A designator only wraps the value, which is its first constant.
    a_constant* item = cursor && cursor->kind == ck_designator ? cursor->first_constant : cursor;
    // Such fields consume no constant, so the cursor must stay where it is. For a:3, an unnamed :2
    // and b:4 with the constants 1 and 5, a gets 1 and b gets 5.
    if (field->is_bit_field && (!field->name || field->bit_size == 0)) continue;
    VALUE* field_address = IL1_Gen_Field_Address(field, address);
    a_type* field_type = skip(field->type);
    // The field's address is that of its member already, so the member is written through its type's template, as
    // every other access to it is; the member's own template would add its offset a second time.
    if (field->is_bit_field)
      IL1_Gen_Bitfield_Init(field, item, field_address);
    else if (field_type->kind == tk_integer || field_type->kind == tk_float || field_type->kind == tk_imaginary ||
             field_type->kind == tk_complex || field_type->kind == tk_pointer)
      IL1_Gen_Scalar_Init(field->type, item, IL1_Access_Template(nullptr, field->type), field_address);
    else
      gen_element_init(field->type, item, field_address);
    // Union members share their storage, so going on would overwrite the one just written with
    // zeros.
    if (plain->kind == tk_union) break;
    if (cursor) cursor = cursor->next;
  }
}

}  // namespace

// The copy is marked volatile when the type is.
void IL1_Gen_Init_Store(a_type* type, VALUE* destination, VALUE* source) {
  OPER* copy = IL1_Gen_Memcpy_Call(destination, source, IL1_Type_Size_Constant(DTYPE_SI64, type));
  copy->set_volatility(type_is_volatile(type) ? MEM_VOL : NV);
  IL1_Emit(copy);
}

void IL1_Gen_Initializer(a_variable* variable, a_constant* initializer) {
  VAR* source = IL1_Initializer_Symbol_Of(variable);
  if (!source) source = IL1_Pack_Initializer_Symbol(variable);
  VALUE* address = IL1_Gen_Var_Address(variable);
  // Without a source symbol there is nothing to copy from. Otherwise members are stored singly
  // only if the option asks for it, the source is small, the types agree apart from qualifiers and
  // the symbol is plain. With a P1OPT_memcpy_structure of 16, a source with an esize of 12 may go
  // by members, but one of 16 is copied as a block.
  const bool member_by_member =
      !source || (P1OPT_init_aggregate_constant_by_each_member && source->esize < uint64_t(P1OPT_memcpy_structure) &&
                  (!initializer->type || variable->type == initializer->type ||
                   f_identical_types(variable->type, initializer->type, ftk_ignore_qualifiers)) &&
                  SYM_Var_Is_Plain(source));
  if (!member_by_member)
    return IL1_Gen_Init_Store(variable->type, address, IL1_Gen_Symbol_Address(variable->type, source));

  // The plain type is only used to choose the case; the generators receive the declared type with
  // its typedefs and qualifiers.
  switch (skip(variable->type)->kind) {
    case tk_pointer: restriction_exit("Cannot assign initial value to VLA");
    case tk_array: return IL1_Gen_Array_Init(variable->type, initializer, address);
    case tk_class:
    case tk_struct:
    case tk_union: return IL1_Gen_Record_Init(variable->type, initializer, address);
    case tk_vector: return IL1_Gen_Vector_Init(variable, initializer);
    default: internal_error(nullptr);
  }
}

// Makes no choice between block and members: the string's own symbol is always the source, and a
// longer array gets its tail cleared.
void IL1_Gen_Var_String_Init(a_variable* variable, a_constant* string_constant) {
  IL1_Gen_String_Init(variable->type, string_constant, IL1_Gen_Var_Address(variable));
}
