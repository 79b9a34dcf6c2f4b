// Turns one expression of the front end's IL into IL-1 in the current block, and returns the value that holds its
// result. An expression that the front end marks as an lvalue yields its address; any other, its value.

#include "const/const.h"
#include "const/ltconst.h"
#include "il/flow_graph.h"
#include "il1/arith.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "il1/generation_parts.h"
#include "il1/mem.h"
#include "il1/temps.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "symtab/internal_variables.h"
#include "symtab/sym_info.h"
#include "util/fatal.h"
#include "util/scoped_value.h"

namespace {

// Set while the right side of an assignment reads a variable argument: its store must not be moved.
bool va_arg_generated = false;

// Operands form a linked list: the first hangs off the operation and each further one off its
// predecessor. second_operand therefore needs an operation with at least one operand, and gives
// null where the list ends there.
kit::an_expr_node* first_operand(const kit::an_expr_node* e) { return e->operation.operands; }
kit::an_expr_node* second_operand(const kit::an_expr_node* e) { return e->operation.operands->next; }
kit::a_type* plain(kit::a_type* type) { return kit::skip_typedefs(type); }
DTYPE dtype_of(kit::a_type* type) { return IL1_Type_Dtype(type); }

bool is_operation(const kit::an_expr_node* e, kit::an_expr_operator_kind kind) {
  return e->kind == kit::enk_operation && e->operation.kind == kind;
}

bool is_record(kit::a_type* type) { return kit::is_class_struct_union_type(plain(type)); }

bool is_field_selection(const kit::an_expr_node* e) {
  return is_operation(e, kit::eok_dot_field) || is_operation(e, kit::eok_points_to_field);
}

// The field of a selection whose field operand names a bit field; null otherwise.
kit::a_field* bit_field_of(const kit::an_expr_node* e) {
  // An lvalue that is a bit field yields only the address of its storage. Code that reads or
  // writes through an lvalue must ask here first, and take the extract and merge path when the
  // answer is not null.
  if (!is_field_selection(e)) return nullptr;
  const kit::an_expr_node* selector = second_operand(e);
  return selector && selector->kind == kit::enk_field && selector->field->is_bit_field ? selector->field : nullptr;
}

kit::a_type* accessed_type(const kit::an_expr_node* e) { return IL1_Lvalue_Type(e); }

// ---- Reading and writing back an lvalue, for increments and compound assignments.

struct lvalue_access {
  kit::a_field* field;  // a bit field, or null
  kit::a_type* type;    // of the word that is loaded and stored
  // Null for a bit field, whose words are kept in `words` instead; store_back picks its path by
  // `field`.
  OPER* load;           // of the word
  VALUE* address;
  VAR* word_template;
  bit_field_words words;  // of a bit field
  VALUE* value;           // the object's value; of a bit field, extracted from the words
};

// Generates the operand's address once and keeps it, so the later store does not repeat side
// effects: in a[i++] += 2, i grows by one. The operand has to be an lvalue, since the result of
// its expression is taken as an address. The word is loaded here, ahead of whatever the caller
// computes from it.
lvalue_access load_lvalue(kit::an_expr_node* operand) {
  lvalue_access access{bit_field_of(operand), nullptr, nullptr, nullptr, nullptr, {}, nullptr};
  access.address = IL1_Gen_Expression(operand);
  access.type = access.field ? access.field->type : accessed_type(operand);
  access.word_template =
      access.field ? IL1_Bit_Field_Template(operand, access.field) : IL1_Access_Template(operand, access.type);
  if (access.field) {
    access.words = IL1_Gen_Bit_Field_Load(access.field, access.word_template, access.address);
    access.value = IL1_Gen_Field_Extract(access.field, access.words);
  } else {
    access.load = IL1_Gen_Template_Load_Op(access.type, access.word_template, access.address);
    access.value = access.load->dest();
  }
  return access;
}

// Stores through the load's address and template, as volatile as the load was. Returns what the object now holds.
VALUE* store_back(const lvalue_access& access, VALUE* value, bool result_used) {
  VALUE* stored = IL1_Convert_To_Type(access.type, value);
  if (access.field) {
    // The new bits are put into the words that load_lvalue read, so neighbouring fields in them
    // are written back with the values they had then. No other store to those words may come
    // between that load and this merge.
    const bit_field_words merged = IL1_Gen_Field_Merge(access.field, access.words, stored);
    IL1_Gen_Bit_Field_Store(access.field, access.word_template, access.address, merged);
    // Extracting from the merged words gives the value the field can really hold: storing 9 in a
    // 3-bit unsigned field yields 1. An unused result saves the extraction, and the value returned
    // then need not be what the field holds.
    return result_used ? IL1_Gen_Field_Extract(access.field, merged) : value;
  }
  const memory_address place = OPER_Address(access.load);
  OPER* store = IL1_New_Ststore(stored, place.base, place.var);
  store->set_volatility(access.load->volatility());
  IL1_Emit(store);
  return stored;
}

// ---- Arithmetic.

bool is_integer_or_floating(kit::a_type* type) {
  const kit::a_type_kind kind = plain(type)->kind;
  return kind == kit::tk_integer || kind == kit::tk_float;
}

// Recognizes only two direct uses of one variable; a[i] / a[i] or p->x / p->x do not qualify.
bool names_one_variable(const kit::an_expr_node* a, const kit::an_expr_node* b) {
  return a->kind == kit::enk_variable && b->kind == kit::enk_variable && a->variable == b->variable;
}

bool is_floating_dtype(DTYPE type) {
  return DTYPE_Is_Float(type) || DTYPE_Is_Complex(type) || DTYPE_Is_Imaginary(type);
}

// The IL's NE is ordered: it fails for a NaN, where != holds. So a floating != is the negated ==.
VALUE* not_equal(VALUE* a, VALUE* b) {
  if (!is_floating_dtype(a->dtype) && !is_floating_dtype(b->dtype)) return IL1_Gen_Equality(CMP_NE, a, b);
  // With a NaN on either side the inner comparison gives 0, and 0 == 0 gives 1, so NaN != NaN
  // holds. For 2.0 != 2.0 the inner one gives 1 and the outer one 0.
  return IL1_Gen_Equality(CMP_EQ, IL1_Gen_Equality(CMP_EQ, a, b), CONST_Int(DTYPE_SI32, 0));
}

// Computes only; for the assigning forms the caller stores the result. `type` is the dtype of the
// result, and a comparison's truth value is converted to it. Shifts have no case here and would
// end in the internal error, so callers test is_shift first.
VALUE* arithmetic(kit::an_expr_operator_kind op, DTYPE type, VALUE* a, VALUE* b) {
  switch (op) {
    case kit::eok_add:
    case kit::eok_add_assign: return IL1_Gen_Add(type, a, b);
    case kit::eok_subtract:
    case kit::eok_subtract_assign: return IL1_Gen_Sub(type, a, b);
    case kit::eok_multiply:
    case kit::eok_multiply_assign: return IL1_Gen_Mul(type, a, b);
    case kit::eok_divide:
    case kit::eok_divide_assign:
    case kit::eok_jdivide: return IL1_Gen_Div(type, a, b);
    case kit::eok_remainder:
    case kit::eok_remainder_assign: return IL1_Gen_Rem(type, a, b);
    case kit::eok_jmultiply: return IL1_Gen_Imag_Mul(type, a, b);
    case kit::eok_fjadd:
    case kit::eok_jfadd: return IL1_Gen_Complex_Add(type, a, b);
    case kit::eok_fjsubtract:
    case kit::eok_jfsubtract: return IL1_Gen_Complex_Sub(type, a, b);
    case kit::eok_and:
    case kit::eok_and_assign: return IL1_Gen_Bit_And(type, a, b);
    case kit::eok_or:
    case kit::eok_or_assign: return IL1_Gen_Bit_Or(type, a, b);
    case kit::eok_xor:
    case kit::eok_xor_assign: return IL1_Gen_Bit_Xor(type, a, b);
    case kit::eok_eq: return IL1_Convert(type, IL1_Gen_Equality(CMP_EQ, a, b));
    case kit::eok_ne: return IL1_Convert(type, not_equal(a, b));
    case kit::eok_gt:
    case kit::eok_lt:
    case kit::eok_ge:
    case kit::eok_le: return IL1_Convert(type, IL1_Gen_Relation(IL1_Compare_Predicate(op), a, b));
    default: internal_error("Unknown operation existing");
  }
}

bool is_shift(kit::an_expr_operator_kind op) {
  return op == kit::eok_shiftl || op == kit::eok_shiftr || op == kit::eok_shiftl_assign || op == kit::eok_shiftr_assign;
}

VALUE* shift(kit::an_expr_operator_kind op, VALUE* value, VALUE* count) {
  // The result takes the dtype of the promoted left operand, and the count has no say in it. An
  // unsigned 8-bit 200 shifted left by 1 becomes 400 in 32 bits; narrowing is left to the caller,
  // and gives 144 if the value goes back into 8 bits.
  IL1_Promote_To_Int(value);
  const int width = DTYPE_Width(value->dtype);
  require(width == 32 || width == 64);
  const bool left = op == kit::eok_shiftl || op == kit::eok_shiftl_assign;
  return IL1_Gen_Shift(value->dtype, left, value, count);
}

// Chains of sums and of products become one operation each when the setting asks for it.
enum polynomial_family { NOT_POLYNOMIAL, SUM, PRODUCT };

polynomial_family family_of(const kit::an_expr_node* e) {
  // Parentheses end a chain, so a + (b + c) keeps the grouping written in the source.
  if (e->kind != kit::enk_operation || e->is_parenthesized) return NOT_POLYNOMIAL;
  const kit::a_type_kind kind = plain(e->type)->kind;
  const bool integer = kind == kit::tk_integer, floating = kind == kit::tk_float;
  switch (e->operation.kind) {
    case kit::eok_add:
    case kit::eok_subtract: return integer || floating ? SUM : NOT_POLYNOMIAL;
    case kit::eok_multiply: return integer || floating ? PRODUCT : NOT_POLYNOMIAL;
    // Integer division stays out of products because it truncates: 7 / 2 * 2 is 6, while 7 * 2 / 2
    // is 7.
    case kit::eok_divide: return floating ? PRODUCT : NOT_POLYNOMIAL;
    default: return NOT_POLYNOMIAL;
  }
}

// The value of an operand and, when it is itself a link of the chain, the statement that computed it.
merged_operand chain_operand(kit::an_expr_node* operand, polynomial_family family) {
  VALUE* value = IL1_Gen_Expression(operand);
  if (family_of(operand) != family) return {value};
  // This has to run straight after the operand's code, while the statement that made the value is
  // still the last of the block. If something else came last, such as a conversion, the value is
  // passed on without a producer and is not merged.
  BBLOCK* block = IL1_Current_Bblock();
  STAT* last = block ? block->last_stat : nullptr;
  const bool produced =
      last && last->oper->has(SLOT_dest) && last->oper->dest() == value && last->oper->is(OP_GADD, OP_GIMUL, OP_GFMUL);
  return {value, produced ? last : nullptr};
}

VALUE* gen_polynomial(kit::an_expr_node* e, polynomial_family family) {
  // The producer of the first operand is noted before the second operand adds statements of its
  // own.
  const merged_operand a = chain_operand(first_operand(e), family);
  const merged_operand b = chain_operand(second_operand(e), family);
  const DTYPE type = dtype_of(e->type);
  // Without a producer on either side there is nothing to merge, which is how a chain starts: in a
  // + b + c the inner a + b comes through here, and the outer sum can then find its statement as
  // the left producer.
  if (!a.producer && !b.producer) return arithmetic(e->operation.kind, type, a.value, b.value);
  // The merged forms do not balance; the chain is of one type, but a literal may not be.
  merged_operand left = a, right = b;
  // At most one of these two lines converts, since at least one side has a producer here. The side
  // without one adapts to the other: in a chain of doubles, a float literal becomes a double.
  if (!left.producer) left.value = IL1_Convert(right.value->dtype, left.value);
  if (!right.producer) right.value = IL1_Convert(left.value->dtype, right.value);
  switch (e->operation.kind) {
    case kit::eok_add: return IL1_Gen_Add_Merged(type, left, right);
    case kit::eok_subtract: return IL1_Gen_Sub_Merged(type, left, right);
    case kit::eok_multiply: return IL1_Gen_Mul_Merged(type, left, right);
    // Only a floating division is left for the default, as family_of admits just these four
    // operators.
    default: return IL1_Gen_Div_Merged(type, left, right);
  }
}

VALUE* gen_binary(kit::an_expr_node* e) {
  const kit::an_expr_operator_kind op = e->operation.kind;
  const bool division = op == kit::eok_divide || op == kit::eok_jdivide;
  // Under this setting x / x becomes the constant 1, with no code generated for either operand. It
  // takes the same variable on both sides and an integer or floating result.
  if (division && P1OPT_folding_self_division && names_one_variable(first_operand(e), second_operand(e)) &&
      is_integer_or_floating(e->type))
    return CONST_Make(dtype_of(e->type), 1);
  if (P1OPT_generate_polynomial)
    if (const polynomial_family family = family_of(e)) return gen_polynomial(e, family);
  VALUE* a = IL1_Gen_Expression(first_operand(e));
  VALUE* b = IL1_Gen_Expression(second_operand(e));
  if (is_shift(op)) return IL1_Convert_To_Type(e->type, shift(op, a, b));
  return arithmetic(op, dtype_of(e->type), a, b);
}

// ---- Assignments, increments.

VALUE* mask_as_vector(kit::a_type* type, VALUE* mask) {
  // Makes a 0 or 1 in each lane: the first broadcast sets the lanes to 0, then the second, under
  // the mask, puts 1 where the mask is set. A mask of 1, 0, 1, 1 gives the lanes 1, 0, 1, 1. The
  // order matters, as the masked broadcast would otherwise be overwritten. The element type comes
  // from the vector type, or is the type itself when it has none.
  VALUE* vector = IL1_New_Vector_Temp(IL1_Type_Dtype(plain(type)->type ? plain(type)->type : type));
  const operation_word word(OP_VBRD, dtype_value_kind(vector->dtype));
  IL1_Emit(OPER_New_Unary(word, vector, CONST_Make(vector->dtype, 0)));
  IL1_Emit(OPER_New_Unary(word, vector, CONST_Make(vector->dtype, 1), {mask, current_vector_length()}));
  return vector;
}

VALUE* gen_assign(kit::an_expr_node* e) {
  // Marks only what this assignment's own operands read, and restores an enclosing assignment's mark on leaving.
  const scoped_value<bool> enclosing_mark(va_arg_generated, false);
  kit::an_expr_node* left = first_operand(e);
  VALUE* value = IL1_Gen_Expression(second_operand(e));
  // A single vector element is written by the vector layer. The value generated above goes with
  // the assignment, so the right side need not be generated again.
  if (is_operation(left, kit::eok_vector_subscript)) {
    IL1_Vector_Element_Assign(e, value);
    return value;
  }
  if (VALUE_Is_Mask_Temp(value)) value = mask_as_vector(e->type, value);

  kit::a_field* field = bit_field_of(left);
  VALUE* address = IL1_Gen_Expression(left);
  STAT* store;
  VALUE* result;
  if (field) {
    VAR* word = IL1_Bit_Field_Template(left, field);
    // The old word is loaded only after both sides have been generated, so a change that the right
    // side makes to a neighbouring field is in the word and survives the merge.
    const bit_field_words old_word = IL1_Gen_Bit_Field_Load(field, word, address);
    const bit_field_words merged = IL1_Gen_Field_Merge(field, old_word, IL1_Convert_To_Type(field->type, value));
    store = IL1_Gen_Bit_Field_Store(field, word, address, merged);
    result = e->result_is_not_used ? value : IL1_Gen_Field_Extract(field, merged);
  } else {
    kit::a_type* type = accessed_type(left);
    // The value of an assignment is what the object holds after conversion: with an unsigned char
    // c on the left, c = 300 yields 44.
    result = IL1_Convert_To_Type(type, value);
    store = IL1_Gen_Template_Store(type, IL1_Access_Template(left, type), address, result);
  }
  // The mark may come from either operand, so it is looked at only after both have been generated.
  if (va_arg_generated) store->oper->set_volatility(MEM_VOL);
  return result;
}

VALUE* gen_compound_assign(kit::an_expr_node* e) {
  const kit::an_expr_operator_kind op = e->operation.kind;
  kit::an_expr_node* left = first_operand(e);
  // Tested before any operand is generated, because these helpers take the whole expression,
  // operands included, and code made here would repeat the side effects.
  if (is_operation(left, kit::eok_vector_subscript))
    return is_shift(op) ? IL1_Vector_Element_Shift_Assign(e) : IL1_Vector_Element_Op_Assign(e);
  // The object is read after the right side has run, so in x += f() a change that f makes to x
  // enters the sum.
  VALUE* right = IL1_Gen_Expression(second_operand(e));
  const lvalue_access access = load_lvalue(left);
  VALUE* old = access.value;
  VALUE* result;
  if (is_shift(op)) {
    result = shift(op, old, right);
  } else {
    IL1_Promote_To_Int(old);
    result = arithmetic(op, dtype_of(access.field ? access.field->type : left->type), old, right);
  }
  return store_back(access, IL1_Convert_To_Type(e->type, result), !e->result_is_not_used);
}

VALUE* increment_step(VALUE* value, kit::a_type* type) {
  const DTYPE dtype = value->dtype;
  // Pointers step in bytes, since gen_increment adds the step as a plain number: a pointer to
  // 4-byte elements grows by 4.
  if (DTYPE_Is_Pointer(dtype)) return IL1_Type_Size_Value(kit::type_pointed_to(plain(type)));
  require(DTYPE_Is_Integer(dtype) || DTYPE_Is_Float(dtype) || DTYPE_Is_Complex(dtype));
  // A complex value steps by a real 1, which leaves its imaginary part as it is, a negative zero included.
  return CONST_Make(DTYPE_Is_Complex(dtype) ? DTYPE_Part(dtype) : dtype, 1);
}

VALUE* gen_increment(kit::an_expr_node* e) {
  kit::an_expr_node* operand = first_operand(e);
  if (is_operation(operand, kit::eok_vector_subscript)) return IL1_Vector_Element_Increment(e);
  const kit::an_expr_operator_kind op = e->operation.kind;
  const bool prefix = op == kit::eok_pre_incr || op == kit::eok_pre_decr;
  const bool adds = op == kit::eok_post_incr || op == kit::eok_pre_incr;
  const lvalue_access access = load_lvalue(operand);
  VALUE* old = access.value;
  IL1_Promote_To_Int(old);
  VALUE* step = increment_step(old, accessed_type(operand));
  const DTYPE type = dtype_of(e->type);
  // Narrow integers are stepped at int width and then brought back to the type of the expression:
  // an unsigned char 255 becomes 256 and then 0.
  VALUE* updated = IL1_Convert(type, adds ? IL1_Gen_Add(old->dtype, old, step) : IL1_Gen_Sub(old->dtype, old, step));
  // The postfix forms return the value loaded before the step, so store_back is told that its
  // result is not needed and spares a bit field's extraction.
  VALUE* stored = store_back(access, updated, prefix && !e->result_is_not_used);
  return prefix ? stored : old;
}

// ---- Pointer arithmetic.

// An index for ATADDR: 64 bits for a 32-bit integer, at least 32 bits otherwise.
VALUE* address_index(VALUE* index) {
  if (DTYPE_Width(index->dtype) == 32 && DTYPE_Is_Integer(index->dtype)) return IL1_Convert(DTYPE_SI64, index);
  IL1_Promote_To_Int(index);
  return index;
}

// Pointers formed by a subscript or from an array go through the address operation even with a
// constant index of 0. For other pointers p + 0 is p itself and needs no statement.
bool keeps_array_address(const kit::an_expr_node* pointer) {
  return is_operation(pointer, kit::eok_subscript) || is_operation(pointer, kit::eok_array_to_pointer);
}

kit::a_type* pointed_to(kit::a_type* pointer_type) { return kit::type_pointed_to(plain(pointer_type)); }

VALUE* negated_index(VALUE* index) {
  // The result has the dtype of the index, so widening must come first. An unsigned 32-bit 1
  // negated in 32 bits would read 4294967295; once address_index has made it 64 bits wide, it
  // becomes -1.
  VALUE* negated = IL1_New_Temp(index->dtype);
  IL1_Gen_Neg(negated, index);
  return negated;
}

VALUE* gen_padd(kit::an_expr_node* e) {
  // Both p + 3 and 3 + p arrive here, and the flag tells which operand is the pointer.
  const bool second = e->operation.pointer_operand_is_second;
  kit::an_expr_node* pointer = second ? second_operand(e) : first_operand(e);
  kit::an_expr_node* integer = second ? first_operand(e) : second_operand(e);
  VALUE* base = IL1_Gen_Expression(pointer);
  VALUE* index = IL1_Gen_Expression(integer);
  if (!keeps_array_address(pointer) && CONST_Is_Int(index, 0)) return base;
  return IL1_Gen_Array_Template_Address(pointed_to(pointer->type), base, address_index(index));
}

VALUE* gen_psubtract(kit::an_expr_node* e) {
  kit::an_expr_node* pointer = first_operand(e);
  VALUE* index = IL1_Gen_Expression(second_operand(e));
  VALUE* base = IL1_Gen_Expression(pointer);
  if (!keeps_array_address(pointer) && CONST_Is_Int(index, 0)) return base;
  return IL1_Gen_Array_Template_Address(pointed_to(pointer->type), base, negated_index(address_index(index)));
}

VALUE* gen_pdiff(kit::an_expr_node* e) {
  VALUE* a = IL1_Gen_Expression(first_operand(e));
  VALUE* b = IL1_Gen_Expression(second_operand(e));
  // The distance is taken in bytes first and then divided into elements: addresses 4112 and 4096
  // of 4-byte objects are 16 bytes and so 4 elements apart. The signed 64-bit type gives a
  // negative count when the first pointer is the lower one.
  VALUE* bytes = IL1_Gen_Sub(DTYPE_SI64, a, b);
  VALUE* size = IL1_Type_Size_Value(pointed_to(first_operand(e)->type));
  return IL1_Convert_To_Type(e->type, IL1_Gen_Div(DTYPE_SI64, bytes, size));
}

VALUE* gen_subscript(kit::an_expr_node* e) {
  const bool second = e->operation.pointer_operand_is_second;
  kit::an_expr_node* pointer = second ? second_operand(e) : first_operand(e);
  kit::an_expr_node* integer = second ? first_operand(e) : second_operand(e);
  VALUE* index = IL1_Gen_Expression(integer);
  IL1_Promote_To_Int(index);
  VALUE* base = IL1_Gen_Expression(pointer);
  VALUE* address = IL1_Gen_Array_Template_Address(e->type, base, index);
  // As an lvalue the element is not loaded, which lets a further subscript, an address-of or an
  // assignment build on its address.
  return e->is_lvalue ? address : IL1_Gen_Lvalue_Load(e, address);
}

VALUE* gen_pointer_assign(kit::an_expr_node* e, bool subtracts) {
  kit::an_expr_node* left = first_operand(e);
  VALUE* index = IL1_Gen_Expression(second_operand(e));
  // An index narrower than 32 bits is widened before it can be negated: an unsigned 8-bit 1 would
  // otherwise turn into 255 and not -1.
  if (DTYPE_Width(index->dtype) < 32) index = IL1_Convert(DTYPE_SI32, index);
  if (subtracts && index->dtype == DTYPE_I32) index = IL1_Convert(DTYPE_SI64, index);
  const lvalue_access access = load_lvalue(left);
  if (subtracts) index = negated_index(index);
  // The index counts elements and is handed over with the pointed-to type, unlike the byte steps
  // that gen_increment adds.
  VALUE* updated = IL1_Gen_Array_Template_Address(pointed_to(left->type), access.value, index);
  return store_back(access, updated, !e->result_is_not_used);
}

// ---- Fields and complex parts.

VALUE* gen_field(kit::an_expr_node* e) {
  kit::an_expr_node* record = first_operand(e);
  VALUE* base;
  if (is_operation(e, kit::eok_dot_field)) {
    base = IL1_Gen_Expression(record);
    // A record value, from a call for instance, is given a place in memory first.
    if (base && DTYPE_Btype(base->dtype) == BTYPE_REC) {
      VAR* place = IL1_Generate_Internal_Variable(FE_Entity(record->type));
      VALUE* address = IL1_Gen_Symbol_Address(record->type, place);
      IL1_Gen_Var_Store(record->type, address, base);
      base = address;
    }
  } else {
    base = IL1_Gen_Expression(record);
  }
  // From here on both forms are alike: base is the address of the record, whether it came from an
  // lvalue, a pointer or the copy just made.
  kit::a_field* field = second_operand(e)->field;
  VALUE* address = IL1_Gen_Field_Address(field, base);
  // An array field is not loaded: its address stands for it even when the expression is no lvalue.
  // For a bit field used as an lvalue the address is that of its storage, and the user of the
  // lvalue finds the field with bit_field_of.
  if (e->is_lvalue || plain(e->type)->kind == kit::tk_array) return address;
  if (field->is_bit_field) {
    return IL1_Gen_Field_Extract(field, IL1_Gen_Bit_Field_Load(field, IL1_Bit_Field_Template(e, field), address));
  }
  return IL1_Gen_Lvalue_Load(e, address);
}

// The imaginary part lies right behind the real one, so its offset is the size of one part: 8
// bytes in a double complex.
int64_t imaginary_offset(kit::a_type* complex_type) {
  switch (plain(complex_type)->float_kind) {
    case kit::fk_float: return 4;
    case kit::fk_double: return 8;
    case kit::fk_long_double: return 16;
    default: internal_error("Unknown complex kind");
  }
}

VALUE* gen_complex_part(kit::an_expr_node* e) {
  kit::an_expr_node* operand = first_operand(e);
  const bool real = e->operation.kind == kit::eok_real_part;
  VALUE* value = IL1_Gen_Expression(operand);
  // With both flags set the part itself is to be written or addressed, so an address is returned.
  // If only the operand is an lvalue, the whole complex value is loaded and the part is taken from
  // it.
  if (operand->is_lvalue && e->is_lvalue) {
    if (real) return value;
    VALUE* address = IL1_New_Temp(DTYPE_P64);
    IL1_Emit(IL1_New_Gadd(address, value, CONST_Int(DTYPE_SI64, imaginary_offset(operand->type))));
    return address;
  }
  if (operand->is_lvalue) value = IL1_Gen_Lvalue_Load(operand, value);
  return IL1_Complex_Part(value, real);
}

// ---- Control flow inside expressions.

VALUE* gen_logical(kit::an_expr_node* e) {
  const bool is_and = e->operation.kind == kit::eok_land;
  VALUE* result = IL1_New_Temp(DTYPE_SI32);
  IL1_Gen_Test_Nonzero(IL1_Gen_Expression(first_operand(e)));
  // Asked for only after the operand is generated: an operand with a && or ?: of its own ends in
  // another block than it began in, and the test stands in the last one. right_end is taken below
  // for the same reason.
  BBLOCK* left = IL1_Current_Bblock();
  auto set_to = [&](bool truth) {
    BBLOCK* block = IL1_New_Current_Bblock();
    IL1_Emit_Assign(result, CONST_Int(DTYPE_SI32, truth));
    return block;
  };
  auto test_right = [&] {
    BBLOCK* block = IL1_New_Current_Bblock();
    IL1_Gen_Test_Nonzero(IL1_Gen_Expression(second_operand(e)));
    return block;
  };
  BBLOCK *right, *if_true, *if_false;
  // For a && b with a equal to 0, control goes from `left` straight to `if_false`, and the code of
  // b is not entered. For a || b with a nonzero a it goes straight to `if_true`.
  if (is_and) {
    right = test_right();
    BBLOCK* right_end = IL1_Current_Bblock();
    if_true = set_to(true);
    if_false = set_to(false);
    // At each two-way split the edge for zero is added first and the one for nonzero second;
    // gen_question keeps the same order, and a new split has to follow it.
    add_flow_edge(left, if_false);
    add_flow_edge(left, right);
    add_flow_edge(right_end, if_false);
    add_flow_edge(right_end, if_true);
  } else {
    if_true = set_to(true);
    if_false = set_to(false);
    right = test_right();
    BBLOCK* right_end = IL1_Current_Bblock();
    add_flow_edge(left, right);
    add_flow_edge(left, if_true);
    add_flow_edge(right_end, if_false);
    add_flow_edge(right_end, if_true);
  }
  BBLOCK* join = IL1_New_Current_Bblock();
  add_flow_edge(if_false, join);
  add_flow_edge(if_true, join);
  return IL1_Convert_To_Type(e->type, result);
}

// The two arms write one compiler-made variable of the result's type, which the join reads.
VALUE* gen_question(kit::an_expr_node* e) {
  kit::an_expr_node* condition = first_operand(e);
  kit::an_expr_node* if_true = condition->next;
  kit::an_expr_node* if_false = if_true->next;
  IL1_Gen_Test_Nonzero(IL1_Gen_Expression(condition));
  BBLOCK* test = IL1_Current_Bblock();
  // Made early so that both arms can get an edge to it, but it becomes the current block only
  // after them.
  BBLOCK* join = new_bblock();
  const bool is_void = plain(e->type)->kind == kit::tk_void;
  VAR* place = is_void ? nullptr : IL1_Generate_Internal_Variable(FE_Entity(e->type));
  auto arm = [&](kit::an_expr_node* operand) {
    BBLOCK* block = IL1_New_Current_Bblock();
    VALUE* value = IL1_Gen_Expression(operand);
    if (place) {
      // An arm may have a scalar type of its own, so its value is brought to the type of the
      // result before it goes into the shared variable; a record is stored as it is.
      if (!is_record(e->type)) value = IL1_Convert_To_Type(e->type, value);
      IL1_Gen_Var_Store(e->type, IL1_Gen_Symbol_Address(e->type, place), value);
    }
    // The edge leaves from the block where the arm ended, while the block returned is the one
    // where it began, which the test branches to.
    add_flow_edge(IL1_Current_Bblock(), join);
    return block;
  };
  BBLOCK* first = arm(if_true);
  BBLOCK* second = arm(if_false);
  add_flow_edge(test, second);
  add_flow_edge(test, first);
  IL1_Set_Current_Bblock(join);
  // A void ?: has no variable and yields null; its arms are generated for their effects.
  return place ? IL1_Gen_Var_Load(e->type, IL1_Gen_Symbol_Address(e->type, place)) : nullptr;
}

VALUE* call_result(kit::an_expr_node* e, STAT* call) {
  if (plain(e->type)->kind == kit::tk_void) return nullptr;
  const OPER* op = call->oper;
  // A record comes back in memory, whose address the call passes first.
  if (is_record(e->type)) return IL1_Gen_Var_Load(e->type, op->arguments()[0]);
  return op->results().size() ? op->results()[0] : nullptr;
}

// ---- Casts.

bool is_long(const kit::a_type* type) {
  // Says when a cast between a pointer and an integer can hand the value over as it is. gen_cast
  // converts for the other integer kinds, and for enums even of these two kinds.
  return type->kind == kit::tk_integer && !type->integer.is_enum &&
         (type->integer.int_kind == kit::ik_long || type->integer.int_kind == kit::ik_long_long);
}

// Integer kinds that differ only in their names.
bool same_integer_kind(const kit::a_type* to, const kit::a_type* from) {
  const int a = to->integer.int_kind, b = from->integer.int_kind;
  auto in = [](int kind, int x, int y) { return kind == x || kind == y; };
  // A cast from long to long long emits nothing, nor does one from unsigned long to unsigned long
  // long. From long to unsigned long there is no match, and the value goes through IL1_Convert.
  return a == b || (in(a, kit::ik_long, kit::ik_long_long) && in(b, kit::ik_long, kit::ik_long_long)) ||
         (in(a, kit::ik_unsigned_long, kit::ik_unsigned_long_long) &&
          in(b, kit::ik_unsigned_long, kit::ik_unsigned_long_long));
}

bool is_floating_kind(kit::a_type_kind kind) {
  return kind == kit::tk_float || kind == kit::tk_imaginary || kind == kit::tk_complex;
}

// For a complex 3 + 4i cast to int, the 4 is dropped here and the 3 is what gets converted. Values
// of other dtypes pass unchanged.
VALUE* real_part_of(VALUE* value) { return DTYPE_Is_Complex(value->dtype) ? IL1_Complex_Part(value, true) : value; }

VALUE* gen_cast(kit::an_expr_node* e) {
  kit::an_expr_node* operand = first_operand(e);
  kit::a_type* to = plain(e->type);
  kit::a_type* from = plain(operand->type);
  if (to == from || kit::f_identical_types(to, from, 0)) return IL1_Gen_Expression(operand);
  // Generated before the target type is looked at, so a cast to void still runs the side effects
  // of its operand and then yields no value.
  VALUE* value = IL1_Gen_Expression(operand);
  const DTYPE dtype = dtype_of(to);
  switch (to->kind) {
    case kit::tk_void: return nullptr;
    case kit::tk_integer:
      // A truth value is 0 or 1 whatever the width of what it is made from.
      if (to->integer.is_bool && !(from->kind == kit::tk_integer && from->integer.is_bool) && value)
        return IL1_Convert(dtype,
                           IL1_Gen_Equality(CMP_NE, real_part_of(value), CONST_Make(real_part_of(value)->dtype, 0)));
      if (from->kind == kit::tk_integer) return same_integer_kind(to, from) ? value : IL1_Convert(dtype, value);
      if (is_floating_kind(from->kind)) return IL1_Convert(dtype, real_part_of(value));
      if (from->kind == kit::tk_pointer) return is_long(to) ? value : IL1_Convert(dtype, value);
      return nullptr;
    case kit::tk_float:
    case kit::tk_imaginary:
    case kit::tk_complex:
      if (to->kind == kit::tk_complex && !DTYPE_Is_Complex(value->dtype)) {
        const DTYPE part = DTYPE_Part(dtype);
        return IL1_Gen_Complex_Value(IL1_Convert(part, value), CONST_Make(part, 0));
      }
      if (to->kind != kit::tk_complex) value = real_part_of(value);
      return IL1_Convert(dtype, value);
    case kit::tk_pointer:
      if (from->kind == kit::tk_integer) return is_long(from) ? value : IL1_Convert(dtype, value);
      if (is_floating_kind(from->kind)) internal_error("Floating value is converted to pointer value");
      if (from->kind == kit::tk_pointer) return value;
      internal_error("Incompatible type conversion");
    case kit::tk_vector: internal_error("Unexpected vector type.");
    default: return nullptr;
  }
}

// ---- Operations.

VALUE* gen_operation(kit::an_expr_node* e) {
  kit::an_expr_node* operand = first_operand(e);
  switch (e->operation.kind) {
    // The operand of an address-of is an lvalue, so its own expression already yields the address.
    case kit::eok_address_of:
    case kit::eok_unary_plus: return IL1_Gen_Expression(operand);
    case kit::eok_indirect: {
      VALUE* pointer = IL1_Gen_Expression(operand);
      // The value of the pointer is the address of its target, so an lvalue needs no further code.
      if (e->is_lvalue || plain(e->type) == plain(operand->type)) return pointer;
      return IL1_Gen_Lvalue_Load(e, pointer);
    }
    case kit::eok_cast: return gen_cast(e);
    case kit::eok_lvalue_cast: {
      VALUE* address = IL1_Gen_Expression(operand);
      return e->is_lvalue ? address : IL1_Gen_Lvalue_Load(e, address);
    }
    case kit::eok_lvalue_adjust: {
      VALUE* value = IL1_Gen_Expression(operand);
      // A routine's name already yields an address, so turning it into a pointer must not load
      // from that address.
      const bool routine_pointer = operand->kind == kit::enk_routine && plain(e->type)->kind == kit::tk_pointer;
      return e->is_lvalue || routine_pointer ? value : IL1_Gen_Lvalue_Load(e, value);
    }
    case kit::eok_array_to_pointer: {
      if (!is_field_selection(operand)) return IL1_Gen_Expression(operand);
      // The flag is forced for this one call and put back on leaving, as the node belongs to the
      // front end's tree and may be read again. gen_field then returns the address without
      // loading.
      const scoped_value<bool> as_address(operand->is_lvalue, true);
      return IL1_Gen_Expression(operand);
    }
    case kit::eok_negate: return IL1_Gen_Negate(IL1_Gen_Expression(operand));
    case kit::eok_complement: return IL1_Gen_Complement(IL1_Gen_Expression(operand));
    case kit::eok_not: return IL1_Convert_To_Type(e->type, IL1_Gen_Not(IL1_Gen_Expression(operand)));
    case kit::eok_xconj: return IL1_Gen_Conjugate(IL1_Gen_Expression(operand));
    case kit::eok_real_part:
    case kit::eok_imag_part: return gen_complex_part(e);
    case kit::eok_post_incr:
    case kit::eok_post_decr:
    case kit::eok_pre_incr:
    case kit::eok_pre_decr: return gen_increment(e);
    case kit::eok_add:
    case kit::eok_subtract:
    case kit::eok_multiply:
    case kit::eok_divide:
    case kit::eok_remainder:
    case kit::eok_jmultiply:
    case kit::eok_jdivide:
    case kit::eok_fjadd:
    case kit::eok_jfadd:
    case kit::eok_fjsubtract:
    case kit::eok_jfsubtract:
    case kit::eok_shiftl:
    case kit::eok_shiftr:
    case kit::eok_and:
    case kit::eok_or:
    case kit::eok_xor:
    case kit::eok_eq:
    case kit::eok_ne:
    case kit::eok_gt:
    case kit::eok_lt:
    case kit::eok_ge:
    case kit::eok_le: return gen_binary(e);
    case kit::eok_padd: return gen_padd(e);
    case kit::eok_psubtract: return gen_psubtract(e);
    case kit::eok_pdiff: return gen_pdiff(e);
    case kit::eok_assign: return gen_assign(e);
    case kit::eok_add_assign:
    case kit::eok_subtract_assign:
    case kit::eok_multiply_assign:
    case kit::eok_divide_assign:
    case kit::eok_remainder_assign:
    case kit::eok_shiftl_assign:
    case kit::eok_shiftr_assign:
    case kit::eok_and_assign:
    case kit::eok_or_assign:
    case kit::eok_xor_assign: return gen_compound_assign(e);
    case kit::eok_padd_assign: return gen_pointer_assign(e, false);
    case kit::eok_psubtract_assign: return gen_pointer_assign(e, true);
    case kit::eok_bassign: {
      VALUE* source = IL1_Gen_Expression(second_operand(e));
      VALUE* destination = IL1_Gen_Expression(operand);
      IL1_Gen_Init_Store(operand->type, destination, source);
      return nullptr;
    }
    case kit::eok_land:
    case kit::eok_lor: return gen_logical(e);
    // The left value is dropped, but its code comes first, with any side effects it has.
    case kit::eok_comma: IL1_Gen_Expression(operand); return IL1_Gen_Expression(second_operand(e));
    case kit::eok_subscript: return gen_subscript(e);
    case kit::eok_dot_field:
    case kit::eok_points_to_field: return gen_field(e);
    case kit::eok_question: return gen_question(e);
    case kit::eok_call: return call_result(e, IL1_Gen_Call(e));
    case kit::eok_va_start: IL1_Gen_Va_Start(e); return nullptr;
    // gen_assign reads this mark after generating both of its operands. A mark left by a read
    // outside an assignment is not seen by a later one, since gen_assign starts from false.
    case kit::eok_va_arg: va_arg_generated = true; return IL1_Gen_Va_Arg(e);
    case kit::eok_va_end: return nullptr;
    case kit::eok_va_copy: IL1_Gen_Va_Copy(e); return nullptr;
    case kit::eok_va_start_single_operand: internal_error("Variable argument lists are not supported.");
    case kit::eok_error: internal_error("Error operation existing");
    default: internal_error("Unknown operation existing");
  }
}

bool is_vector_place(const kit::an_expr_node* e) {
  return is_operation(e, kit::eok_subscript) || is_operation(e, kit::eok_dot_field) ||
         is_operation(e, kit::eok_points_to_field) || is_operation(e, kit::eok_indirect);
}

// An operation is one on vectors by its operands' type; an array element, a field or a pointer's target that is a
// vector or mask is one by its own, since it is loaded whole into a vector or mask register.
bool is_vector_expression(const kit::an_expr_node* e) {
  // The type may be null; such an expression counts as a vector one only through the type kind of
  // its operands.
  const bool vector_typed = e->type && plain(e->type)->kind == kit::tk_vector;
  if (e->kind == kit::enk_operation)
    return e->operation.type_kind == kit::tk_vector || (vector_typed && is_vector_place(e));
  return vector_typed;
}

}  // namespace

// A vector or mask that lives in an array, a record or behind a pointer has its address made as any other object's;
// the vector layer then loads it whole or hands the address on.
VALUE* IL1_Gen_Place_Address(kit::an_expr_node* e) {
  // gen_operation is called directly because IL1_Gen_Expression would recognize the vector
  // expression and send it back to the vector layer. With the flag set, a subscript, field
  // selection or indirection returns its address without loading. `e` has to be an operation.
  const scoped_value<bool> place(e->is_lvalue, true);
  return gen_operation(e);
}

// arithmetic uses this for the four ordered relations only; it handles == and != itself, as a
// floating != needs not_equal.
comparison_code IL1_Compare_Predicate(kit::an_expr_operator_kind op) {
  switch (op) {
    case kit::eok_eq: return CMP_EQ;
    case kit::eok_ne: return CMP_NE;
    case kit::eok_gt: return CMP_GT;
    case kit::eok_lt: return CMP_LT;
    case kit::eok_ge: return CMP_GE;
    case kit::eok_le: return CMP_LE;
    default: internal_error("Not a comparison.");
  }
}

VALUE* IL1_Gen_Expression(kit::an_expr_node* e) {
  if (!e) return nullptr;
  // Comes before the switch, so vector operations, constants and variables alike bypass the scalar
  // code below.
  if (is_vector_expression(e)) return IL1_Vector_Value_Of(e);
  switch (e->kind) {
    case kit::enk_error: internal_error("Error expression");
    case kit::enk_operation: return gen_operation(e);
    case kit::enk_constant: return IL1_Const_Of_Initializer(e->constant);
    case kit::enk_variable: {
      VALUE* address = IL1_Gen_Var_Address(e->variable);
      return e->is_lvalue ? address : IL1_Gen_Var_Load(e->variable->type, address);
    }
    // A field node belongs in the second operand of a selection, where gen_field and bit_field_of
    // read its field directly; it has no value of its own to generate.
    case kit::enk_field: internal_error("Walk structure field");
    case kit::enk_sizeof: return IL1_Convert_To_Type(e->type, IL1_Type_Size_Value(e->sizeof_type));
    case kit::enk_statement: {
      VALUE* value = IL1_Gen_Statement(e->statement);
      // A statement can leave no current block behind, yet the code that follows this expression
      // needs one to go into.
      if (!IL1_Current_Bblock()) IL1_New_Current_Bblock();
      return value;
    }
    case kit::enk_routine_result: return call_result(e, IL1_Emit(IL1_New_Forwarding_Call(e)));
    case kit::enk_routine: return IL1_Gen_Routine_Address(e->routine);
    case kit::enk_vla_dealloc: return nullptr;
    case kit::enk_builtin_operation: {
      if (e->builtin_operation_kind != kit::bok_make_complex) internal_error("Unexpected builtin operation.");
      VALUE* real = IL1_Gen_Expression(first_operand(e));
      VALUE* imaginary = IL1_Gen_Expression(second_operand(e));
      VALUE* result = IL1_New_Temp_For_Type(e->type);
      const DTYPE part = DTYPE_Part(result->dtype);
      // Both parts are brought to the part dtype of the result before they are joined, so an int
      // and a float given to a double complex each become a double first.
      VALUE* real_part = IL1_Convert(part, real);
      VALUE* imaginary_part = IL1_Convert(part, imaginary);
      IL1_Emit(OPER_New_Binary(OP_COMB, result, real_part, imaginary_part));
      return result;
    }
    case kit::enk_builtin_choose: {
      // The first operand is the condition, already decided in choose_first. Only the chosen
      // operand is generated, so the other one leaves neither code nor side effects.
      kit::an_expr_node* first = second_operand(e);
      return IL1_Gen_Expression(e->choose_first ? first : first->next);
    }
    default: internal_error("Unknown expression.");
  }
}
