// Rewrites expressions of the front end's IL in place, into forms that the back end's address analysis and vectoriser
// read better: (p + a) + b becomes p + (a + b), *(p + i) becomes p[i], and a range test of an unsigned variable
// against two constants becomes one comparison.

#include "cfei/simplify.h"

#include "kit/operations.h"

namespace {

using namespace kit;

an_expr_node* first_operand(const an_expr_node* e) { return e->operation.operands; }

bool is_operation(const an_expr_node* e, an_expr_operator_kind kind) {
  return e && e->kind == enk_operation && e->operation.kind == kind;
}

const a_type* plain(const a_type* type) { return skip_typedefs(type); }
bool is_integer(const a_type* type) { return plain(type)->kind == tk_integer; }

an_expr_node* converted(an_expr_node* operand, a_type* type) {
  if (f_identical_types(plain(operand->type), plain(type), 0)) return operand;
  auto* cast = il_new<an_expr_node>();
  cast->kind = enk_operation;
  cast->type = type;
  cast->position = operand->position;
  cast->compiler_generated = true;
  cast->operation.kind = eok_cast;
  cast->operation.type_kind = plain(type)->kind;
  cast->operation.operands = operand;
  operand->next = nullptr;
  return cast;
}

an_expr_node* operation(an_expr_operator_kind kind, a_type* type, an_expr_node* a, an_expr_node* b) {
  auto* e = il_new<an_expr_node>();
  e->kind = enk_operation;
  e->type = type;
  e->position = a->position;
  e->operation.kind = kind;
  e->operation.type_kind = plain(type)->kind;
  e->operation.operands = a;
  a->next = b;
  b->next = nullptr;
  return e;
}

an_expr_node* integer_constant(a_type* type, uint64_t value) {
  auto* constant = il_new<a_constant>();
  constant->kind = ck_integer;
  constant->type = type;
  constant->integer.value = value;
  auto* e = il_new<an_expr_node>();
  e->kind = enk_constant;
  e->type = type;
  e->constant = constant;
  return e;
}

// ---- Range tests.

an_expr_node* without_generated_casts(an_expr_node* e) {
  while (is_operation(e, eok_cast) && e->compiler_generated) e = first_operand(e);
  return e;
}

// One side of a range test, as  x > c,  x >= c,  x < c  or  x <= c  with the variable first.
struct bound_test {
  an_expr_node* variable;
  an_expr_node* constant;  // the constant expression
  an_expr_operator_kind op;
};

an_expr_operator_kind mirrored(an_expr_operator_kind op) {
  switch (op) {
    case eok_gt: return eok_lt;
    case eok_lt: return eok_gt;
    case eok_ge: return eok_le;
    default: return eok_ge;
  }
}

bool read_bound_test(an_expr_node* e, bound_test* test) {
  if (e->kind != enk_operation) return false;
  const an_expr_operator_kind op = e->operation.kind;
  if (op != eok_gt && op != eok_lt && op != eok_ge && op != eok_le) return false;
  an_expr_node* left = without_generated_casts(first_operand(e));
  an_expr_node* right = without_generated_casts(first_operand(e)->next);
  if (left->kind == enk_variable && right->kind == enk_constant) {
    *test = {left, right, op};
  } else if (left->kind == enk_constant && right->kind == enk_variable) {
    // c < x tests x from below.
    *test = {right, left, mirrored(op)};
  } else {
    return false;
  }
  const a_type* type = plain(test->variable->variable->type);
  return type->kind == tk_integer && !integer_kind_is_signed(type->integer.int_kind) &&
         test->constant->constant->kind == ck_integer && is_integer(test->constant->type);
}

bool is_lower(const bound_test& test) { return test.op == eok_gt || test.op == eok_ge; }

uint64_t all_ones_of(const a_type* type) {
  switch (type->integer.int_kind) {
    case ik_char:
    case ik_unsigned_char: return 0xff;
    case ik_unsigned_short: return 0xffff;
    case ik_unsigned_int: return 0xffffffff;
    case ik_unsigned_long:
    case ik_unsigned_long_long: return ~uint64_t{0};
    default: kit_assertion_failed(__FILE__, __LINE__, "simplify_in_range_expression");
  }
}

// The constant's value as a number; a negative one only when its type is signed.
__int128 value_of(const an_expr_node* constant) {
  const a_type* type = plain(constant->type);
  const uint64_t bits = constant->constant->integer.value;
  return integer_kind_is_signed(type->integer.int_kind) ? __int128(int64_t(bits)) : __int128(bits);
}

}  // namespace

an_expr_node* simplify_padd_expression(an_expr_node* e) {
  an_expr_node* a = first_operand(e);
  if (e->operation.pointer_operand_is_second) {
    an_expr_node* b = a->next;
    if (!is_integer(a->type)) kit_assertion_failed(__FILE__, __LINE__, "simplify_padd_expression");
    if (!is_pointer_type(b->type)) kit_assertion_failed(__FILE__, __LINE__, "simplify_padd_expression");
    if (b->next) kit_assertion_failed(__FILE__, __LINE__, "simplify_padd_expression");
    e->operation.operands = b;
    b->next = a;
    a->next = nullptr;
    e->operation.pointer_operand_is_second = false;
  }
  an_expr_node* pointer = first_operand(e);
  an_expr_node* integer = pointer->next;
  if (!is_operation(pointer, eok_padd) || pointer->operation.pointer_operand_is_second) return e;

  // The inner sum is done in 64 signed bits, so that it is the offset that the two steps would have made.
  an_expr_node* inner_pointer = first_operand(pointer);
  an_expr_node* inner_integer = inner_pointer->next;
  a_type* sum_type = integer_type_of_kind(ik_long);
  pointer->type = sum_type;
  pointer->operation.type_kind = tk_integer;
  pointer->operation.kind = eok_add;
  an_expr_node* r = converted(inner_integer, sum_type);
  an_expr_node* i = converted(integer, sum_type);
  pointer->operation.operands = r;
  r->next = i;
  i->next = nullptr;
  e->operation.operands = inner_pointer;
  inner_pointer->next = pointer;
  pointer->next = nullptr;
  return e;
}

int simplify_in_range_expression(an_expr_node* e, void* /*walk data*/) {
  if (!is_operation(e, eok_and) && !is_operation(e, eok_land)) return 0;
  if (!e->is_non_normalized_boolean_controlling_expr) return 0;
  const a_type* type = plain(e->type);
  if (type->kind != tk_integer || type->integer.int_kind != ik_int) return 0;
  bound_test first, second;
  if (!read_bound_test(first_operand(e), &first) || !read_bound_test(first_operand(e)->next, &second)) return 0;
  if (is_lower(first) == is_lower(second)) return 0;
  const bound_test& lower = is_lower(first) ? first : second;
  const bound_test& upper = is_lower(first) ? second : first;
  if (lower.variable->variable != upper.variable->variable) return 0;

  a_type* variable_type = lower.variable->variable->type;
  const uint64_t all_ones = all_ones_of(plain(variable_type));
  // With inclusive bounds lo <= x <= hi, x - lo wraps below lo and lands above hi - lo; that needs the range to lie
  // within the variable's values and not to be empty.
  const __int128 lo = value_of(lower.constant) + (lower.op == eok_gt ? 1 : 0);
  const __int128 hi = value_of(upper.constant) - (upper.op == eok_lt ? 1 : 0);
  if (lo < 0 || hi < lo || hi > __int128(all_ones)) return 0;

  a_type* common = usual_arithmetic_conversion_type(variable_type, upper.constant->type);
  an_expr_node* x = converted(lower.variable, common);
  an_expr_node* difference = operation(eok_subtract, common, x, integer_constant(common, uint64_t(lo)));
  an_expr_node* masked = operation(eok_and, common, difference, integer_constant(common, all_ones));
  // New constants: those of the source may be shared with other expressions.
  an_expr_node* span = integer_constant(common, uint64_t(hi - lo));
  e->operation.kind = eok_le;
  e->operation.type_kind = tk_integer;
  e->operation.operands = masked;
  masked->next = span;
  span->next = nullptr;
  return 0;
}

namespace {

// *(p + i) of the pointed-to type becomes p[i].
void rewrite_indirection(an_expr_node* e) {
  an_expr_node* operand = first_operand(e);
  if (operand->next || !is_operation(operand, eok_padd)) return;
  if (!f_identical_types(type_pointed_to(operand->type), e->type, 0)) return;
  simplify_padd_expression(operand);
  e->operation.kind = eok_subscript;
  e->operation.type_kind = tk_pointer;
  e->operation.operands = first_operand(operand);
}

void simplify_expression(an_expr_node* e) {
  if (e->kind != enk_operation) return;
  if (e->operation.kind == eok_padd) simplify_padd_expression(e);
  if (e->operation.kind == eok_indirect) rewrite_indirection(e);
}

void range_test_callback(an_expr_node* e) { simplify_in_range_expression(e, nullptr); }

// Walks the body of every routine with the callback, each in its own region.
void walk_routine_bodies(an_expr_callback callback) {
  an_il_walk_control control{};
  il_walk_control_clear(&control);
  control.expr_callback = callback;
  control.walk_nested_statements = true;
  const an_il_header& header = il_header();
  for (int region = file_scope_region + 1; region <= header.region_count; ++region) {
    a_scope* scope = header.region_scopes[region];
    if (!scope || scope->kind != sck_function || !scope->assoc_block) continue;
    const int saved = current_il_region();
    switch_il_region(region);
    traverse_statement(scope->assoc_block, &control);
    if (saved) switch_il_region(saved);
  }
}

}  // namespace

void CFEI_Walk_Routine_Scopes() { walk_routine_bodies(simplify_expression); }

void CFEI_Walk_Range_Tests() { walk_routine_bodies(range_test_callback); }
