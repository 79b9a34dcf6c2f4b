// A C expression scanner over the tokens of a pragma. It builds the nodes that the parser would build for the same
// text: typed operands, conversions to the usual arithmetic type made explicit as casts, and integer constant
// subexpressions folded, so that a directive's argument "2 * 8" is the constant 16.

#include "cfei/pragma_expression.h"

#include <cstdlib>
#include <cstring>

#include "cfei/messages.h"
#include "kit/integers.h"
#include "kit/operations.h"

using namespace kit;

namespace {

bool sections_accepted;

// Above this tracing level every expression read from a pragma is shown as the scanner built it.
constexpr int pragma_expression_dump_level = 2;

a_type error_type_record{};

a_type* error_type() {
  error_type_record.kind = tk_error;
  return &error_type_record;
}

an_expr_node* new_node(an_expr_node_kind kind, a_type* type, a_source_position position) {
  an_expr_node* node = il_new<an_expr_node>();
  node->kind = kind;
  node->type = type;
  node->position = position;
  return node;
}

// An error node carries a type like other nodes, so code that reads expression->type before
// testing for errors, as scan_expression_in_pragma does, does not meet a null.
an_expr_node* error_node(a_source_position position) { return new_node(enk_error, error_type(), position); }

bool is_error(const an_expr_node* node) { return node->kind == enk_error; }

bool is_operation_kind(const an_expr_node* node, an_expr_operator_kind op) {
  return node->kind == enk_operation && node->operation.kind == op;
}

// Reports "expected an expression" at the current token, where the context reports such errors.
an_expr_node* expected_expression() {
  // Only the report depends on the context; the error node comes back either way, and callers stop
  // on it. The offending token is not consumed.
  if (expression_errors_allowed()) diagnostic(es_error, msg_exp_expression);
  return error_node(curr_token().position);
}

a_type* int_type() { return integer_type_of_kind(ik_int); }

const IntegerType& integer_layout(const a_type* type) {
  return target_types().integers[skip_typedefs(type)->integer.int_kind];
}

bool is_signed_integer(const a_type* type) {
  const a_type* bare = skip_typedefs(type);
  return !bare->integer.is_bool && integer_layout(bare).is_signed;
}

// The value as the type holds it: cut to its width, sign-extended when it is signed.
uint64_t cut_to_type(uint64_t value, const a_type* type) {
  const a_type* bare = skip_typedefs(type);
  // Bool keeps whether the value is nonzero, not its low bits: 256 becomes 1, where a cut to eight
  // bits would give 0.
  if (bare->integer.is_bool) return value != 0;
  const IntegerType& layout = integer_layout(bare);
  // From eight bytes up the 64-bit value is already the whole of what a constant node holds;
  // returning here also keeps the shifts below under 64 bits.
  if (layout.size >= 8) return value;
  const unsigned bits = 8 * layout.size;
  value &= low_bits_mask(bits);
  // In a signed 8-bit type 200 is 0xC8; bit 7 is set, so bits 8 to 63 are filled and the value
  // becomes 0xFFFFFFFFFFFFFFC8, which is -56. An unsigned 8-bit type keeps 200.
  if (layout.is_signed && (value >> (bits - 1)) & 1) value |= ~low_bits_mask(bits);
  return value;
}

bool is_integer_constant(const an_expr_node* node) {
  return node->kind == enk_constant && node->constant->kind == ck_integer && is_integral_type(node->type);
}

// Operands form a list through their own next fields, so building an operation relinks the nodes
// passed in, and a lone operand loses any link it had. A third operand is linked only when there
// is a second. The recorded type kind is the first operand's; binary() replaces it where the
// operation works in another type.
an_expr_node* make_operation(an_expr_operator_kind op, a_type* type, an_expr_node* first,
                             an_expr_node* second = nullptr, an_expr_node* third = nullptr) {
  an_expr_node* node = new_node(enk_operation, type, first->position);
  node->operation.kind = op;
  node->operation.type_kind = skip_typedefs(first->type)->kind;
  node->operation.operands = first;
  first->next = second;
  if (second) second->next = third;
  return node;
}

// A node marked as an lvalue stands for its place; where its value is read the mark goes, and an array's value is
// the address of its first element.
an_expr_node* value_of(an_expr_node* node) {
  if (is_error(node) || !node->is_lvalue) return node;
  a_type* bare = skip_typedefs(node->type);
  if (bare->kind == tk_array)
    return make_operation(eok_array_to_pointer, make_pointer_type(array_element_type(bare)), node);
  // The node itself is changed, so a use that still needs the place has to come before this. A
  // second call finds no mark and changes nothing.
  node->is_lvalue = false;
  return node;
}

// The operand in `type`: a constant is converted, anything else gets a cast.
an_expr_node* convert(an_expr_node* node, a_type* type) {
  node = value_of(node);
  if (is_error(node) || f_identical_types(node->type, type, ftk_ignore_qualifiers)) return node;
  // A converted constant is a new node with a new constant record, so a record shared with a named
  // constant stays as it was. The int -1 converted to a 32-bit unsigned type is cut to 4294967295.
  if (is_integer_constant(node) && is_integral_type(type))
    return make_integer_constant_expression(node->constant->integer.value, type, node->position);
  return make_operation(eok_cast, type, node);
}

// ---------------------------------------------------------------------------------------------------------------
// Folding

bool fold_binary(an_expr_operator_kind op, uint64_t a, uint64_t b, const a_type* operand_type, uint64_t* result) {
  // For arithmetic the sign is that of the common type; for a shift it is that of the promoted
  // left operand. Operands arrive already extended to 64 bits by cut_to_type, and the result is
  // not cut here: make_integer_constant_expression does that, so 32-bit unsigned 4294967295 + 1
  // leaves as 4294967296 and ends as 0.
  const bool is_signed = is_signed_integer(operand_type);
  IntegerResult r;
  switch (op) {
    case eok_add: r = integer_add(a, b, is_signed); break;
    case eok_subtract: r = integer_subtract(a, b, is_signed); break;
    case eok_multiply: r = integer_multiply(a, b, is_signed); break;
    case eok_divide: r = integer_divide(a, b, is_signed); break;
    case eok_remainder: r = integer_remainder(a, b, is_signed); break;
    case eok_shiftl: r = integer_shift_left(a, unsigned(b)); break;
    case eok_shiftr: r.value = integer_shift_right(a, unsigned(b), is_signed); break;
    case eok_and: r.value = a & b; break;
    case eok_or: r.value = a | b; break;
    case eok_xor: r.value = a ^ b; break;
    case eok_eq: r.value = a == b; break;
    case eok_ne: r.value = a != b; break;
    case eok_lt: r.value = integer_compare(a, is_signed, b, is_signed) < 0; break;
    case eok_gt: r.value = integer_compare(a, is_signed, b, is_signed) > 0; break;
    case eok_le: r.value = integer_compare(a, is_signed, b, is_signed) <= 0; break;
    case eok_ge: r.value = integer_compare(a, is_signed, b, is_signed) >= 0; break;
    case eok_land: r.value = a && b; break;
    case eok_lor: r.value = a || b; break;
    default: return false;
  }
  // A division by zero stays an operation, as it would in the program.
  if (r.division_by_zero) return false;
  *result = r.value;
  return true;
}

// The range test depends on the enum keeping the six comparisons together, with eok_eq first and
// eok_le last; the two logical operators are named apart. The answer decides in binary() whether
// the result is int or the operand type.
bool is_comparison_or_logical(an_expr_operator_kind op) {
  return (op >= eok_eq && op <= eok_le) || op == eok_land || op == eok_lor;
}

bool is_shift(an_expr_operator_kind op) { return op == eok_shiftl || op == eok_shiftr; }

// Converting a type against itself gives the integer promotions, so char becomes int while long
// stays long. Types that are not arithmetic, such as pointers, come back unchanged.
a_type* promoted(a_type* type) {
  return is_arithmetic_type(type) ? usual_arithmetic_conversion_type(type, type) : type;
}

an_expr_node* binary(an_expr_operator_kind op, an_expr_node* left, an_expr_node* right) {
  // An error operand becomes the result, the left one first, so one mistake is not reported again
  // by each enclosing operator.
  if (is_error(left) || is_error(right)) return is_error(left) ? left : right;
  left = value_of(left);
  right = value_of(right);
  a_type* operand_type;
  if (is_pointer_type(left->type) && (op == eok_add || op == eok_subtract) && is_integral_type(right->type))
    return make_operation(op == eok_add ? eok_padd : eok_psubtract, left->type, left, right);
  if (is_pointer_type(right->type) && op == eok_add && is_integral_type(left->type)) {
    // The pointer goes first in the operand list even in "2 + p"; the flag keeps the written
    // order.
    an_expr_node* node = make_operation(eok_padd, right->type, right, left);
    node->operation.pointer_operand_is_second = true;
    return node;
  }
  if (is_pointer_type(left->type) && is_pointer_type(right->type) && op == eok_subtract)
    return make_operation(eok_pdiff, ptrdiff_type(), left, right);
  if (op == eok_land || op == eok_lor) {
    operand_type = int_type();
  } else if (is_shift(op)) {
    // Each side of a shift is promoted on its own, so the count does not widen the result: 1 << 2L
    // is an int.
    operand_type = promoted(left->type);
    left = convert(left, operand_type);
    right = convert(right, promoted(right->type));
  } else if (is_arithmetic_type(left->type) && is_arithmetic_type(right->type)) {
    operand_type = usual_arithmetic_conversion_type(left->type, right->type);
    left = convert(left, operand_type);
    right = convert(right, operand_type);
  } else {
    operand_type = left->type;
  }
  a_type* result_type = is_comparison_or_logical(op) ? int_type() : operand_type;
  uint64_t folded;
  if (is_integer_constant(left) && is_integer_constant(right) &&
      fold_binary(op, left->constant->integer.value, right->constant->integer.value, operand_type, &folded))
    return make_integer_constant_expression(folded, result_type, left->position);
  an_expr_node* node = make_operation(op, result_type, left, right);
  // make_operation took the kind of the first operand; in "p && n" with a pointer p that would be
  // a pointer, where the operator is recorded as working in int.
  node->operation.type_kind = skip_typedefs(operand_type)->kind;
  return node;
}

// ---------------------------------------------------------------------------------------------------------------
// Primary expressions

// Integer literals take the first type of their list that holds the value, as in C.
a_type* integer_literal_type(const char* text, uint64_t value) {
  // Scanning the whole text for suffix letters works because neither u nor l is a digit in any
  // base, hexadecimal included.
  bool is_unsigned = false;
  int longs = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == 'u' || *c == 'U') is_unsigned = true;
    if (*c == 'l' || *c == 'L') ++longs;
  }
  // A leading zero marks octal, hexadecimal and binary literals, which may also take unsigned
  // types. A lone "0" counts as decimal, which changes nothing since it fits int.
  const bool decimal = text[0] != '0' || text[1] == '\0';
  static const int signed_kinds[] = {ik_int, ik_long, ik_long_long};
  static const int unsigned_kinds[] = {ik_unsigned_int, ik_unsigned_long, ik_unsigned_long_long};
  // The number of l's sets the first rank tried. With 32-bit int and 64-bit long, 4294967295 fails
  // int and becomes long, while 0xFFFFFFFF fails int and becomes unsigned int at the same rank.
  for (int rank = longs > 2 ? 2 : longs; rank < 3; ++rank) {
    if (!is_unsigned && value <= target_types().integers[signed_kinds[rank]].max)
      return integer_type_of_kind(signed_kinds[rank]);
    if ((is_unsigned || !decimal) && value <= target_types().integers[unsigned_kinds[rank]].max)
      return integer_type_of_kind(unsigned_kinds[rank]);
  }
  return integer_type_of_kind(ik_unsigned_long_long);
}

an_expr_node* floating_literal(const char* text, a_source_position position) {
  const size_t length = strlen(text);
  const char suffix = length ? text[length - 1] : '\0';
  a_constant* constant = il_new<a_constant>();
  constant->kind = ck_float;
  if (suffix == 'f' || suffix == 'F') {
    const float value = strtof(text, nullptr);
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    // The constant holds the bit pattern, not a number: a float's 32 bits go in the low part, so
    // 1.0f is kept as 0x3F800000.
    constant->float_value.low = bits;
    constant->type = float_type_of_kind(fk_float);
  } else {
    const double value = strtod(text, nullptr);
    memcpy(&constant->float_value.low, &value, sizeof value);
    constant->type = float_type_of_kind(fk_double);
    if (suffix == 'l' || suffix == 'L') {
      constant->float_value = float_convert(FloatKind::Quad, FloatKind::Double, constant->float_value).value;
      constant->type = float_type_of_kind(fk_long_double);
    }
  }
  an_expr_node* node = new_node(enk_constant, constant->type, position);
  node->constant = constant;
  return node;
}

an_expr_node* identifier_reference(const char* name, a_source_position position) {
  const a_symbol symbol = lookup_identifier(name);
  an_expr_node* node;
  switch (symbol.kind) {
    case sk_variable:
      node = new_node(enk_variable, symbol.variable->type, position);
      node->variable = symbol.variable;
      node->is_lvalue = true;
      return node;
    case sk_constant:
      node = new_node(enk_constant, symbol.constant->type, position);
      node->constant = symbol.constant;
      return node;
    case sk_routine:
      node = new_node(enk_routine, symbol.routine->type, position);
      node->routine = symbol.routine;
      return node;
    case sk_none: diagnostic(es_error, msg_undefined_identifier, name); return error_node(position);
    default: return expected_expression();
  }
}

an_expr_node* scan_expr_full();
an_expr_node* scan_assignment_expression();

an_expr_node* scan_primary() {
  const a_current_token token = curr_token();
  an_expr_node* node;
  switch (token.kind) {
    case tok_identifier: node = identifier_reference(token.text, token.position); break;
    case tok_integer_constant:
      node = make_integer_constant_expression(token.integer_value,
                                              integer_literal_type(token.text, token.integer_value), token.position);
      break;
    case tok_char_constant:
      node = make_integer_constant_expression(token.integer_value, int_type(), token.position);
      break;
    case tok_floating_constant: node = floating_literal(token.text, token.position); break;
    case tok_punctuator:
      if (!curr_token_is("(")) return expected_expression();
      get_token();
      node = scan_expr_full();
      if (is_error(node)) return node;
      if (!curr_token_is(")")) {
        diagnostic(es_error, msg_exp_rparen);
        return error_node(token.position);
      }
      node->is_parenthesized = true;
      break;
    default: return expected_expression();
  }
  // The branches above that break leave their last token current, and it is passed here. An
  // undefined name comes this way too: its error node is returned after the name is consumed.
  get_token();
  return node;
}

// ---------------------------------------------------------------------------------------------------------------
// Postfix expressions

a_type* element_type_of(a_type* base_type, const char* function) {
  a_type* bare = skip_typedefs(base_type);
  if (bare->kind == tk_array) return array_element_type(bare);
  if (bare->kind == tk_pointer) return type_pointed_to(bare);
  kit_assertion_failed(__FILE__, __LINE__, function);
}

bool is_array_or_pointer(const a_type* type) {
  const a_type_kind kind = skip_typedefs(type)->kind;
  return kind == tk_array || kind == tk_pointer;
}

an_expr_node* subscript(an_expr_node* base, an_expr_node* index, const char* function) {
  // Expects "]" as the current token once the index is read, and passes it. A pointer base is read
  // as a value, while an array base stays a place and is not turned into a pointer.
  if (skip_typedefs(base->type)->kind == tk_pointer) base = value_of(base);
  index = value_of(index);
  an_expr_node* node = make_operation(eok_subscript, element_type_of(base->type, function), base, index);
  node->is_lvalue = true;
  if (!curr_token_is("]")) {
    diagnostic(es_error, msg_exp_rbracket);
    return error_node(base->position);
  }
  get_token();
  // A subscript reaches from its base to the "]".
  node->end_position = prev_token_end();
  return node;
}

an_expr_node* ptrdiff_constant(uint64_t value) { return make_integer_constant_expression(value, ptrdiff_type()); }

// Handles both forms: without a ":" the bracket ends as a plain subscript, and with one the three
// parts are filled in and packed into a single index. Entered with "[" current; an omitted lower
// bound becomes 0 and an omitted stride 1.
an_expr_node* scan_array_section_operator(an_expr_node* base) {
  constexpr const char* function = "scan_array_section_operator";
  if (!is_array_or_pointer(base->type)) {
    pos_diagnostic(es_error, msg_exp_array_or_pointer_to_object, base->position);
    get_token();
    return error_node(base->position);
  }
  get_token();
  if (curr_token_is("]")) {
    an_expr_node* error = expected_expression();
    get_token();
    return error;
  }
  an_expr_node* lower;
  const bool lower_omitted = curr_token_is(":");
  if (lower_omitted) {
    lower = ptrdiff_constant(0);
  } else {
    lower = scan_expr_full();
    if (is_error(lower)) return lower;
    if (curr_token_is("]")) return subscript(base, lower, function);
  }
  if (!curr_token_is(":")) return expected_expression();
  get_token();

  an_expr_node* length;
  const bool length_omitted = curr_token_is("]") || curr_token_is(":");
  if (length_omitted) {
    // Only an array of known bound says how far the section reaches.
    const a_type* bare = skip_typedefs(base->type);
    // So "p[1:]" is an error for a pointer p, and for an array whose element count is 0.
    if (bare->kind != tk_array || bare->array.number_of_elements == 0) return expected_expression();
    length = ptrdiff_constant(bare->array.number_of_elements);
  } else {
    length = scan_expr_full();
    if (is_error(length)) return length;
  }

  an_expr_node* stride;
  bool stride_omitted = true;
  if (curr_token_is("]")) {
    stride = ptrdiff_constant(1);
  } else if (curr_token_is(":")) {
    get_token();
    stride_omitted = curr_token_is("]");
    stride = stride_omitted ? ptrdiff_constant(1) : scan_expr_full();
    if (is_error(stride)) return stride;
  } else {
    return expected_expression();
  }

  // All three parts become ptrdiff_t before any arithmetic, so an unsigned lower bound does not
  // make the subtraction below unsigned.
  a_type* difference = ptrdiff_type();
  lower = convert(lower, difference);
  stride = convert(stride, difference);
  length = convert(length, difference);
  // An omitted length is what remains after the lower bound: with int a[10], "a[2:]" folds (10 -
  // 2) / 1 to 8. For "a[:]" the bound of 10 already is the answer.
  if (length_omitted && !(lower_omitted && stride_omitted))
    length = binary(eok_divide, binary(eok_subtract, length, lower), stride);
  // For "a[2:3]" the index is section(2, section(3, 1)): one two-operand node within another, so
  // that the subscript still has a single index operand.
  an_expr_node* index = make_operation(eok_array_section, difference, lower,
                                       make_operation(eok_array_section, difference, length, stride));
  return subscript(base, index, function);
}

an_expr_node* scan_call(an_expr_node* callee) {
  a_type* routine_type = skip_typedefs(callee->type);
  if (routine_type->kind == tk_pointer) routine_type = skip_typedefs(type_pointed_to(routine_type));
  if (routine_type->kind != tk_routine) return expected_expression();
  get_token();
  an_expr_node* first = nullptr;
  an_expr_node** tail = &first;
  while (!curr_token_is(")")) {
    an_expr_node* argument = value_of(scan_assignment_expression());
    if (is_error(argument)) return argument;
    *tail = argument;
    tail = &argument->next;
    if (curr_token_is(","))
      get_token();
    else if (!curr_token_is(")"))
      return expected_expression();
  }
  get_token();
  // Not built by make_operation, which takes three operands at most: the callee heads the operand
  // list and the argument list is hung behind it, empty for a call without arguments.
  an_expr_node* call = new_node(enk_operation, routine_type->routine->return_type, callee->position);
  call->operation.kind = eok_call;
  call->operation.operands = callee;
  callee->next = first;
  return call;
}

an_expr_node* scan_field(an_expr_node* base, bool through_pointer) {
  get_token();
  if (through_pointer) base = value_of(base);
  a_type* record = skip_typedefs(base->type);
  if (through_pointer && record->kind == tk_pointer) record = skip_typedefs(type_pointed_to(record));
  const char* name = il_string_for_curr_token();
  if (!name || !is_class_struct_union_type(record) || !record->class_info) return expected_expression();
  for (a_field* field = record->class_info->field_list; field; field = field->next) {
    if (!field->name || strcmp(field->name, name) != 0) continue;
    an_expr_node* member = new_node(enk_field, field->type, curr_token().position);
    member->field = field;
    an_expr_node* node =
        make_operation(through_pointer ? eok_points_to_field : eok_dot_field, field->type, base, member);
    node->is_lvalue = true;
    get_token();
    return node;
  }
  diagnostic(es_error, msg_undefined_identifier, name);
  return error_node(base->position);
}

an_expr_node* scan_postfix() {
  an_expr_node* node = scan_primary();
  // Each suffix wraps what came before, so "s.a[1]" is a subscript of a field access. An error
  // node from a suffix ends the loop.
  while (!is_error(node)) {
    if (curr_token_is("[")) {
      if (sections_accepted) {
        node = scan_array_section_operator(node);
      } else if (!is_array_or_pointer(node->type)) {
        pos_diagnostic(es_error, msg_exp_array_or_pointer_to_object, node->position);
        return error_node(node->position);
      } else {
        get_token();
        an_expr_node* index = scan_expr_full();
        node = is_error(index) ? index : subscript(node, index, "scan_expr_full");
      }
    } else if (curr_token_is("(")) {
      node = scan_call(node);
    } else if (curr_token_is(".") || curr_token_is("->")) {
      node = scan_field(node, curr_token_is("->"));
    } else if (curr_token_is("++") || curr_token_is("--")) {
      // The operator is read before get_token passes it. The operand is not put through value_of,
      // as it has to stay a place to be written.
      node = make_operation(curr_token_is("++") ? eok_post_incr : eok_post_decr, node->type, node);
      get_token();
    } else {
      break;
    }
  }
  return node;
}

// ---------------------------------------------------------------------------------------------------------------
// Unary and binary expressions

an_expr_node* scan_unary() {
  if (curr_token().kind != tok_punctuator) return scan_postfix();
  struct prefix {
    const char* text;
    an_expr_operator_kind op;
  };
  static const prefix prefixes[] = {{"-", eok_negate},    {"+", eok_unary_plus}, {"~", eok_complement},
                                    {"!", eok_not},       {"*", eok_indirect},   {"&", eok_address_of},
                                    {"++", eok_pre_incr}, {"--", eok_pre_decr}};
  for (const prefix& p : prefixes) {
    if (!curr_token_is(p.text)) continue;
    get_token();
    an_expr_node* operand = scan_unary();
    if (is_error(operand)) return operand;
    // These three operate on the place; the other prefixes read the value, which turns an array
    // into a pointer before the "*" case tests for one.
    if (p.op != eok_address_of && p.op != eok_pre_incr && p.op != eok_pre_decr) operand = value_of(operand);
    switch (p.op) {
      case eok_indirect: {
        if (!is_pointer_type(operand->type)) return expected_expression();
        an_expr_node* node = make_operation(eok_indirect, type_pointed_to(skip_typedefs(operand->type)), operand);
        node->is_lvalue = true;
        return node;
      }
      case eok_address_of: return make_operation(eok_address_of, make_pointer_type(operand->type), operand);
      case eok_not:
        if (is_integer_constant(operand))
          return make_integer_constant_expression(operand->constant->integer.value == 0, int_type(), operand->position);
        return make_operation(eok_not, int_type(), operand);
      case eok_pre_incr:
      case eok_pre_decr: return make_operation(p.op, operand->type, operand);
      default: {
        // The operators -, + and ~ work in the promoted type. For a 32-bit 1u, negating sets all
        // 64 bits and the cut leaves 4294967295; ~0 in int becomes -1.
        operand = convert(operand, promoted(operand->type));
        if (is_integer_constant(operand)) {
          const uint64_t value = operand->constant->integer.value;
          const uint64_t result = p.op == eok_negate       ? integer_negate(value).value
                                  : p.op == eok_complement ? ~value
                                                           : value;
          return make_integer_constant_expression(result, operand->type, operand->position);
        }
        return make_operation(p.op, operand->type, operand);
      }
    }
  }
  return scan_postfix();
}

struct binary_operator {
  const char* text;
  an_expr_operator_kind op;
  int precedence;  // higher binds tighter
};

// The numbers, not the order of the rows, decide the grouping. "?", ":", "," and assignments are
// absent, so scan_binary stops at them.
const binary_operator binary_operators[] = {
    {"||", eok_lor, 1},      {"&&", eok_land, 2},   {"|", eok_or, 3},         {"^", eok_xor, 4}, {"&", eok_and, 5},
    {"==", eok_eq, 6},       {"!=", eok_ne, 6},     {"<", eok_lt, 7},         {">", eok_gt, 7},  {"<=", eok_le, 7},
    {">=", eok_ge, 7},       {"<<", eok_shiftl, 8}, {">>", eok_shiftr, 8},    {"+", eok_add, 9}, {"-", eok_subtract, 9},
    {"*", eok_multiply, 10}, {"/", eok_divide, 10}, {"%", eok_remainder, 10},
};

const binary_operator* current_binary_operator() {
  if (curr_token().kind != tok_punctuator) return nullptr;
  for (const binary_operator& candidate : binary_operators)
    if (curr_token_is(candidate.text)) return &candidate;
  return nullptr;
}

// Operator precedence climbing: operands of operators that bind tighter than `lowest` are gathered first.
an_expr_node* scan_binary(int lowest) {
  an_expr_node* left = scan_unary();
  while (const binary_operator* op = current_binary_operator()) {
    if (op->precedence < lowest || is_error(left)) break;
    get_token();
    // In "2 + 3 * 4" the "+" asks for operators of precedence 10 and up, gets 3 * 4 folded to 12,
    // and gives 14. Asking one level above the operator's own also makes equal operators group to
    // the left: "9 - 4 - 2" is 3.
    an_expr_node* right = scan_binary(op->precedence + 1);
    left = binary(op->op, left, right);
  }
  return left;
}

an_expr_node* question(an_expr_node* condition, an_expr_node* first, an_expr_node* second) {
  condition = value_of(condition);
  first = value_of(first);
  second = value_of(second);
  a_type* type = first->type;
  if (is_arithmetic_type(first->type) && is_arithmetic_type(second->type)) {
    type = usual_arithmetic_conversion_type(first->type, second->type);
    first = convert(first, type);
    second = convert(second, type);
  }
  // Chosen after the conversions, so that the type does not depend on the condition: 1 ? 2 : 3L
  // gives a long 2. The other arm is dropped.
  if (is_integer_constant(condition)) return condition->constant->integer.value ? first : second;
  return make_operation(eok_question, type, condition, first, second);
}

an_expr_node* scan_conditional() {
  an_expr_node* condition = scan_binary(1);
  if (is_error(condition) || !curr_token_is("?")) return condition;
  get_token();
  an_expr_node* first = scan_expr_full();
  if (is_error(first)) return first;
  if (!curr_token_is(":")) return expected_expression();
  get_token();
  an_expr_node* second = scan_conditional();
  if (is_error(second)) return second;
  return question(condition, first, second);
}

an_expr_node* scan_assignment_expression() { return scan_conditional(); }

// Neither assignment nor the comma operator is taken here; a comma is left to the caller, which is
// what lets scan_call split its arguments.
an_expr_node* scan_expr_full() { return scan_assignment_expression(); }

}  // namespace

bool array_sections_accepted() { return sections_accepted; }

void accept_array_sections(bool accepted) { sections_accepted = accepted; }

an_expr_node* make_integer_constant_expression(uint64_t value, a_type* type, a_source_position position) {
  a_constant* constant = il_new<a_constant>();
  constant->kind = ck_integer;
  constant->type = type;
  // Cut here, so that the nodes made by this function hold a value already extended by its type,
  // as fold_binary expects of its operands.
  constant->integer.value = cut_to_type(value, type);
  an_expr_node* node = new_node(enk_constant, type, position);
  node->constant = constant;
  return node;
}

bool integer_constant_value(const an_expr_node* node, uint64_t* value) {
  // On false, *value is left as it was.
  if (!is_integer_constant(node)) return false;
  *value = node->constant->integer.value;
  return true;
}

// What a pragma names is read as a value, but for an array: list items name arrays, and sections are places.
an_expr_node* scan_expression_in_pragma() {
  // The pragma may stand inside a statement whose expression is being scanned: its expression starts afresh.
  const an_expression_stack saved = save_and_clear_expression_stack();
  // Context and stack are undone in reverse order, and there is no return in between: a failed
  // scan gives an error node and still passes through the restoring calls.
  push_expression_context(true);
  an_expr_node* expression = scan_expr_full();
  const a_type_kind kind = skip_typedefs(expression->type)->kind;
  // For an array "a", a subscript "a[1]" and a section the lvalue mark stays on; a plain variable
  // "n" loses it here.
  const bool is_place = kind == tk_array || is_operation_kind(expression, eok_subscript);
  if (!is_place) expression = value_of(expression);
  end_of_full_expression(expression);
  pop_expression_context();
  restore_expression_stack(saved);
  set_end_of_last_expression(prev_token_end());
  if (debug_state().level > pragma_expression_dump_level) dump_expression(expression);
  return expression;
}

// The operands are relinked, and may be dropped when the result is folded, so a tree still used
// elsewhere has to go through copy_expression first.
an_expr_node* make_binary_expression(an_expr_operator_kind op, an_expr_node* left, an_expr_node* right) {
  return binary(op, left, right);
}

an_expr_node* make_conversion(an_expr_node* operand, a_type* type) { return convert(operand, type); }

an_expr_node* make_question_expression(an_expr_node* condition, an_expr_node* first, an_expr_node* second) {
  return question(condition, first, second);
}

an_expr_node* make_variable_expression(a_variable* variable, a_source_position position) {
  an_expr_node* node = new_node(enk_variable, variable->type, position);
  node->variable = variable;
  node->is_lvalue = true;
  return node;
}

an_expr_node* copy_expression(const an_expr_node* expression) {
  an_expr_node* copy = il_new<an_expr_node>();
  *copy = *expression;
  // The copy stands alone: it must not keep the link to the operand that followed the original in
  // its list.
  copy->next = nullptr;
  // Only operand trees are copied. The constants, variables, fields and routines that nodes point
  // to stay shared with the original.
  if (expression->kind == enk_operation || expression->kind == enk_builtin_operation ||
      expression->kind == enk_builtin_choose) {
    an_expr_node** tail = &copy->operation.operands;
    for (const an_expr_node* operand = expression->operation.operands; operand; operand = operand->next) {
      *tail = copy_expression(operand);
      tail = &(*tail)->next;
    }
  }
  return copy;
}
