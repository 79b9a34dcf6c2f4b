// The induction of a for loop, read from the front end's IL: a loop "for (iv = a; iv < b; iv += c)" whose bounds and
// step are constants has the trip count (b - a + c - 1) / c, and a short one may be unrolled completely. A loop
// whose unsigned int index is compared with a 64-bit limit gets a 32-bit limit of its own, computed before it.

#include "cfei/loop.h"

#include <vector>

#include "cfei/directive.h"
#include "cfei/pragma_expression.h"
#include "cfei/statement_walk.h"
#include "directive/statement_directives.h"
#include "kit/integers.h"
#include "option/settings.h"

using namespace kit;

namespace {

// What the analyses know of the loop at hand; made afresh for each loop.
struct induction {
  // The values are 64-bit patterns; whether they are read as signed or unsigned follows from the
  // type of `variable`.
  a_variable* variable = nullptr;
  uint64_t initial = 0;
  // Exclusive once search_iv_limit_const has succeeded: "i <= 9" is kept as 10.
  uint64_t limit = 0;
  uint64_t step = 0;
  bool increasing = true;
  an_expr_node* update = nullptr;  // the operation of the increment expression that steps the variable
};
// Shared by the helpers below, which read `iv.variable` without being passed it. Both users,
// compute_constant_trip_count and rewrite_unsigned_loop_limit, reset it before and after their
// analysis, so that no loop sees the values of another.
induction iv;

bool is_operation(const an_expr_node* node, an_expr_operator_kind op) {
  return node && node->kind == enk_operation && node->operation.kind == op;
}

an_expr_node* first_operand(an_expr_node* node) { return node->operation.operands; }
an_expr_node* second_operand(an_expr_node* node) { return node->operation.operands->next; }

// The type below its typedefs must be an integer type, since its kind is used directly as an index
// into the target's table.
const IntegerType& layout_of(const a_type* type) {
  return target_types().integers[skip_typedefs(type)->integer.int_kind];
}

// A bool counts as unsigned, whatever its underlying integer kind says.
bool is_signed_type(const a_type* type) {
  const a_type* bare = skip_typedefs(type);
  return !bare->integer.is_bool && layout_of(bare).is_signed;
}

// A cast that keeps every value of its operand's integer type.
bool preserves_values(const an_expr_node* cast) {
  const a_type* to = cast->type;
  const a_type* from = first_operand(const_cast<an_expr_node*>(cast))->type;
  if (!is_integral_type(to) || !is_integral_type(from)) return false;
  const IntegerType& wide = layout_of(to);
  const IntegerType& narrow = layout_of(from);
  // The target's range must enclose the source's at both ends. A cast from int to unsigned int
  // fails at the lower end, because 0 lies above the negative minimum of int.
  return integer_compare(uint64_t(wide.min), wide.is_signed, uint64_t(narrow.min), narrow.is_signed) <= 0 &&
         integer_compare(wide.max, false, narrow.max, false) >= 0;
}

// Stops at the first cast that could change the value, unlike strip_casts, which removes casts of
// every kind.
an_expr_node* strip_widening_casts(an_expr_node* node) {
  while (is_operation(node, eok_cast) && preserves_values(node)) node = first_operand(node);
  return node;
}

an_expr_node* strip_casts(an_expr_node* node) {
  while (is_operation(node, eok_cast)) node = first_operand(node);
  return node;
}

// Only widening casts are looked through: where a narrowing cast of the variable is compared or
// stepped, the values seen may differ from those the variable takes.
bool is_induction_variable(an_expr_node* node) {
  node = strip_widening_casts(node);
  return node->kind == enk_variable && node->variable == iv.variable;
}

// The value of an integer constant, under integral casts, if the induction variable's type can hold it.
bool constant_in_variable_type(an_expr_node* node, uint64_t* value) {
  std::vector<an_expr_node*> casts;
  // Walking inwards collects the casts from the outermost to the innermost, so they are applied in
  // reverse below, in the order in which the expression would apply them.
  while (is_operation(node, eok_cast) && is_integral_type(node->type)) {
    casts.push_back(node);
    node = first_operand(node);
  }
  uint64_t v;
  if (!integer_constant_value(node, &v)) return false;
  a_type* type = node->type;
  for (auto it = casts.rbegin(); it != casts.rend(); ++it) {
    v = make_integer_constant_expression(v, (*it)->type)->constant->integer.value;
    type = (*it)->type;
  }
  const IntegerType& range = layout_of(iv.variable->type);
  const bool is_signed = is_signed_type(type);
  // Value and range may differ in signedness, so each comparison is told how to read either side.
  // A signed -1 is below the minimum 0 of an unsigned variable and is refused, rather than being
  // taken for a huge number.
  if (integer_compare(v, is_signed, uint64_t(range.min), range.is_signed) < 0 ||
      integer_compare(v, is_signed, range.max, false) > 0)
    return false;
  *value = v;
  return true;
}

// Tests ranges of the enumeration, so it depends on the increment and decrement operators, and
// likewise the assignment operators, staying contiguous there. Taking an address counts too,
// because the variable could then be changed through the pointer.
bool modifies_first_operand(an_expr_operator_kind op) {
  return (op >= eok_post_incr && op <= eok_pre_decr) || (op >= eok_assign && op <= eok_bassign) || op == eok_address_of;
}

// Variables with other storage, such as statics, are refused because code outside the loop's own
// text could change them.
bool is_local(const a_variable* variable) {
  return variable->storage_class == sc_auto || variable->storage_class == sc_register ||
         (variable->storage_class == sc_unspecified && variable->is_local_to_function);
}

// The one variable of the condition, if it can be an induction variable that the body leaves alone.
bool find_induction_variable(a_statement* loop) {
  an_expr_node* condition = loop->expr;
  if (!condition || condition->kind != enk_operation) return false;
  bool unique = true;
  // The first variable met becomes the candidate, so `iv.variable` must be null on entry. "i < n"
  // fails here because it names two variables, while "i < 10" or "i < i" passes this step.
  for_each_node(condition, [&](an_expr_node* node) {
    if (node->kind != enk_variable) return;
    if (!iv.variable) iv.variable = node->variable;
    if (node->variable != iv.variable) unique = false;
  });
  a_variable* variable = iv.variable;
  if (!variable || !unique || !is_integral_type(variable->type) || !is_local(variable) || variable->address_taken)
    return false;
  bool assigned = false;
  // Casts around the changed operand are removed, so an assignment through a cast of the variable
  // is noticed as well. One such operation anywhere in the body rules the loop out, as the
  // increment expression would no longer tell the whole step.
  for_each_node_in_statement(loop->loop.statement, [&](an_expr_node* node) {
    if (node->kind == enk_operation && modifies_first_operand(node->operation.kind) &&
        strip_casts(first_operand(node))->kind == enk_variable &&
        strip_casts(first_operand(node))->variable == variable)
      assigned = true;
  });
  return !assigned;
}

// The constant that a dynamic initialisation gives the induction variable.
bool initialization_constant(const a_dynamic_init* init, uint64_t* value) {
  if (init->kind == dik_constant) {
    // The bare constant is wrapped in a temporary node so that it goes through the same range
    // check as an expression. The node is needed only during the call.
    an_expr_node constant{};
    constant.kind = enk_constant;
    constant.constant = init->constant;
    constant.type = init->constant->type;
    return constant_in_variable_type(&constant, value);
  }
  return init->kind == dik_expression && constant_in_variable_type(init->expression, value);
}

// In an initialisation expression every operation is an assignment, and the variable is given a constant once.
bool initial_value_of_expression(an_expr_node* expression) {
  bool found = false;
  std::vector<an_expr_node*> work{expression};
  while (!work.empty()) {
    an_expr_node* node = work.back();
    work.pop_back();
    if (node->kind != enk_operation) continue;
    if (node->operation.kind != eok_assign) return false;
    an_expr_node* value = second_operand(node);
    uint64_t constant;
    if (first_operand(node)->kind == enk_variable && first_operand(node)->variable == iv.variable) {
      if (found || !constant_in_variable_type(value, &constant)) return false;
      found = true;
      iv.initial = constant;
    } else if (strip_casts(value)->kind != enk_constant) {
      work.push_back(value);
    }
  }
  return found;
}

// Entries for other variables are passed over, so "int n = 5, i = 0" still gives 0 for i. A second
// entry for the variable fails.
bool initial_value_of_declarations(const a_dynamic_init* init) {
  bool found = false;
  for (; init; init = init->next) {
    if (init->variable != iv.variable) continue;
    if (found || !initialization_constant(init, &iv.initial)) return false;
    found = true;
  }
  return found;
}

// The statements are linked forwards only, so the block is walked from its start. The result is
// null when the loop comes first or its parent is not a block.
a_statement* previous_statement(a_statement* statement) {
  a_statement* block = static_cast<a_statement*>(statement->parent);
  if (!block || block->kind != stmk_block) return nullptr;
  a_statement* previous = nullptr;
  for (a_statement* s = block->block.statements; s && s != statement; s = s->next) previous = s;
  return previous;
}

bool declares_induction_variable(const a_statement* declaration) {
  for (uint32_t i = 0; i < declaration->decl.count; ++i)
    if (declaration->decl_entities[i] == iv.variable) return true;
  return false;
}

// Without an initialisation of its own, the loop takes the variable's declaration just before it. One further away
// could be followed by statements that change the variable.
bool initial_value_of_preceding_declaration(a_statement* loop) {
  if (iv.variable->init_kind != initk_dynamic || !iv.variable->dynamic_init) return false;
  a_statement* previous = previous_statement(loop);
  if (!previous) return false;
  if (previous->kind == stmk_init) return initial_value_of_declarations(previous->init);
  // A declaration statement lists only its entities; the value itself is found in the variable's
  // own initialisation.
  if (previous->kind == stmk_decl && declares_induction_variable(previous))
    return initial_value_of_declarations(iv.variable->dynamic_init);
  return false;
}

// `iv.variable` must have been chosen by find_induction_variable. The start may come from an
// expression, an initialisation or a declaration in the loop header, or from the statement before
// the loop when the header has none.
bool search_iv_initial_const(a_statement* loop) {
  if (!iv.variable) FRONT_END_FAILED("search_iv_initial_const");
  a_statement* init = loop->loop.init;
  if (!init) return initial_value_of_preceding_declaration(loop);
  if (init->kind == stmk_expr) return init->expr && initial_value_of_expression(init->expr);
  if (init->kind == stmk_init) return initial_value_of_declarations(init->init);
  if (init->kind == stmk_decl)
    return declares_induction_variable(init) && initial_value_of_declarations(iv.variable->dynamic_init);
  return false;
}

// A null `constant` is how get_increment_const says that the expression is no simple step. `iv` is
// written only on success.
bool record_step(an_expr_node* update, an_expr_node* constant, bool increasing) {
  uint64_t step;
  if (!constant || !constant_in_variable_type(constant, &step)) return false;
  iv.update = update;
  iv.step = step;
  iv.increasing = increasing;
  return true;
}

// What the increment walk makes of one node.
enum class increment_walk { descend, stop, fail };

// An update of the variable in the increment expression: ++, --, iv = iv + c, iv = c + iv, iv = iv - c, iv += c
// or iv -= c. A second update, any other one, or one of a non-integral type fails; the walk ends at a call.
increment_walk find_iv_increment_expr(an_expr_node* node) {
  if (node->kind != enk_operation) return increment_walk::descend;
  const an_expr_operator_kind op = node->operation.kind;
  if (op == eok_call) return increment_walk::stop;
  if (!modifies_first_operand(op) || !is_induction_variable(first_operand(node))) return increment_walk::descend;
  // Since an update found earlier is still in `iv`, "i++, i++" fails at its second increment. The
  // type test keeps out updates whose arithmetic is not integral.
  if (iv.update || !is_integral_type(node->type)) return increment_walk::fail;
  switch (op) {
    case eok_post_incr:
    case eok_pre_incr:
    case eok_post_decr:
    case eok_pre_decr:
      iv.update = node;
      iv.step = 1;
      iv.increasing = op == eok_post_incr || op == eok_pre_incr;
      // The walk goes on into the operands after a successful update, because a second one might
      // be nested there.
      return increment_walk::descend;
    case eok_assign: {
      // The sum may be wrapped in a conversion back to the variable's type, as in c = (char)(c +
      // 1), so casts are removed before its operator is looked at.
      an_expr_node* value = strip_casts(second_operand(node));
      if (!is_operation(value, eok_add) && !is_operation(value, eok_subtract)) return increment_walk::fail;
      const bool recorded = record_step(node, get_increment_const(value), is_operation(value, eok_add));
      return recorded ? increment_walk::descend : increment_walk::fail;
    }
    case eok_add_assign:
    case eok_subtract_assign: {
      const bool recorded = record_step(node, second_operand(node), op == eok_add_assign);
      return recorded ? increment_walk::descend : increment_walk::fail;
    }
    default: return increment_walk::fail;
  }
}

// Finds the one update of the induction variable in the loop's increment expression, with its step and direction.
bool traverse_increment_expr(a_statement* loop) {
  iv.update = nullptr;
  if (!loop->loop.increment) return false;
  std::vector<an_expr_node*> work{loop->loop.increment};
  while (!work.empty()) {
    an_expr_node* node = work.back();
    work.pop_back();
    switch (find_iv_increment_expr(node)) {
      case increment_walk::fail: return false;
      // An update met before the call is accepted, while one that would come after it in the walk
      // is not seen, so the loop then counts as having none.
      case increment_walk::stop: return iv.update != nullptr;
      case increment_walk::descend: break;
      default: FRONT_END_FAILED("find_iv_increment_expr");
    }
    if (node->kind != enk_operation) continue;
    std::vector<an_expr_node*> operands;
    for (an_expr_node* operand = node->operation.operands; operand; operand = operand->next)
      operands.push_back(operand);
    // Pushing the operands in reverse makes the leftmost come off the stack first. The walk is
    // thus in written order, which decides what is seen before a call ends it.
    for (auto it = operands.rbegin(); it != operands.rend(); ++it) work.push_back(*it);
  }
  return iv.update != nullptr;
}

// A step of zero never ends the loop; a negative one runs it the other way.
bool normalize_step() {
  if (iv.step == 0) return false;
  // "i += -2" has been recorded as increasing with a step whose signed value is -2; it becomes a
  // decreasing loop with step 2. Later steps rely on the step being a positive amount.
  if (is_signed_type(iv.variable->type) && int64_t(iv.step) < 0) {
    iv.step = integer_negate(iv.step).value;
    iv.increasing = !iv.increasing;
  }
  return true;
}

bool search_iv_increment_const(a_statement* loop) {
  if (!iv.variable) FRONT_END_FAILED("search_iv_increment_const");
  return traverse_increment_expr(loop) && normalize_step();
}

// The arithmetic is done in 64 bits, so besides its overflow the narrower range of the variable
// must be checked. For a 32-bit unsigned variable "i <= 4294967295" would need the limit
// 4294967296, which the variable cannot reach.
bool in_variable_range(uint64_t value, bool overflow) {
  const IntegerType& range = layout_of(iv.variable->type);
  if (overflow) return false;
  return range.is_signed ? integer_compare(value, true, uint64_t(range.min), true) >= 0 &&
                               integer_compare(value, true, range.max, false) <= 0
                         : integer_compare(value, false, range.max, false) <= 0;
}

// The condition compares the variable with a constant in the loop's direction; the limit is the first value that
// ends it.
bool search_iv_limit_const(a_statement* loop) {
  an_expr_node* condition = loop->expr;
  const an_expr_operator_kind op = condition->operation.kind;
  if (op != eok_lt && op != eok_le && op != eok_gt && op != eok_ge) return false;
  an_expr_node* left = first_operand(condition);
  an_expr_node* right = second_operand(condition);
  if (!is_integral_type(left->type) || !is_integral_type(right->type)) return false;
  bool variable_left;
  if (is_induction_variable(left) && constant_in_variable_type(right, &iv.limit))
    variable_left = true;
  else if (is_induction_variable(right) && constant_in_variable_type(left, &iv.limit))
    variable_left = false;
  else
    return false;
  const bool below = op == eok_lt || op == eok_le;  // the variable stays below the limit
  // Swapping the sides turns the meaning of the operator around. "i < 10" and "10 > i" both pass
  // for an increasing loop; "i > 10" with i++ is refused, because the variable moves away from the
  // limit.
  if (below != (variable_left == iv.increasing)) return false;
  if (op == eok_le || op == eok_ge) {
    const bool is_signed = is_signed_type(iv.variable->type);
    // An inclusive limit moves one further in the loop's direction: "i <= 9" gives 10, and a
    // signed "i >= 0" gives -1. For an unsigned variable there is no value below 0, so that loop
    // gets no count.
    const IntegerResult moved =
        iv.increasing ? integer_add(iv.limit, 1, is_signed) : integer_subtract(iv.limit, 1, is_signed);
    if (!in_variable_range(moved.value, moved.overflow)) return false;
    iv.limit = moved.value;
  }
  return true;
}

uint64_t count_iterations() {
  const bool is_signed = is_signed_type(iv.variable->type);
  const IntegerResult distance = iv.increasing ? integer_subtract(iv.limit, iv.initial, is_signed)
                                               : integer_subtract(iv.initial, iv.limit, is_signed);
  // 0 means that no usable count exists, so a loop that runs zero times is not told apart from one
  // that cannot be counted.
  if (distance.overflow || distance.value == 0) return 0;
  // A negative signed distance means that the start already lies beyond the limit.
  if (is_signed && int64_t(distance.value) < 0) return 0;
  // Adding step - 1 rounds the division up. From 0 to 10 by 3 the distance is 10, then 12, and 12
  // / 3 = 4 iterations: 0, 3, 6 and 9.
  const IntegerResult rounded = integer_add(distance.value, iv.step - 1, is_signed);
  if (rounded.overflow) return 0;
  const IntegerResult count = integer_divide(rounded.value, iv.step, is_signed);
  return count.overflow || count.division_by_zero ? 0 : count.value;
}

bool contains_call(an_expr_node* expression) {
  bool found = false;
  for_each_node(expression, [&](an_expr_node* node) { found |= is_operation(node, eok_call); });
  return found;
}

// Taking an address is left out here, although modifies_first_operand includes it: evaluating "&x"
// changes nothing by itself.
bool modifies_anything(an_expr_node* expression) {
  bool found = false;
  for_each_node(expression, [&](an_expr_node* node) {
    found |= node->kind == enk_operation && modifies_first_operand(node->operation.kind) &&
             node->operation.kind != eok_address_of;
  });
  return found;
}

// ---------------------------------------------------------------------------------------------------------------
// The limit rewrite

bool has_integer_kind(const a_type* type, std::initializer_list<int> kinds) {
  // A bool is refused even if its integer kind is among `kinds`.
  const a_type* bare = skip_typedefs(type);
  if (bare->kind != tk_integer || bare->integer.is_bool) return false;
  for (int kind : kinds)
    if (bare->integer.int_kind == kind) return true;
  return false;
}

// A cast whose operand, below all its casts, is an unsigned int variable.
a_variable* unsigned_index_under_cast(an_expr_node* operand) {
  // The cast is required: it marks a 32-bit index that was converted for the comparison. An index
  // without one is not a case for this rewrite.
  if (!is_operation(operand, eok_cast)) return nullptr;
  an_expr_node* bare = strip_casts(operand);
  return bare->kind == enk_variable && has_integer_kind(bare->type, {ik_unsigned_int}) ? bare->variable : nullptr;
}

// Gives the operator for exchanged operands, "n > i" being "i < n". The strictness stays the same,
// so this is not a negation.
an_expr_operator_kind mirrored(an_expr_operator_kind op) {
  switch (op) {
    case eok_gt: return eok_lt;
    case eok_lt: return eok_gt;
    case eok_ge: return eok_le;
    case eok_le: return eok_ge;
    default: FRONT_END_FAILED("mirrored");
  }
}

a_type* unsigned_int_type() { return integer_type_of_kind(ik_unsigned_int); }

an_expr_node* limit_constant(uint64_t value, a_type* type) { return make_integer_constant_expression(value, type); }

constexpr uint64_t unsigned_int_max = 4294967295u;

// The loops whose original condition holds for no value of the index: i < n for n <= 0, i <= n for n < 0,
// i > n for n >= 4294967295 and i >= n for n > 4294967295. The new limit alone cannot say so, since every index
// is <= or >= some unsigned int, so these keep a test of n. Null where no n runs the loop zero times.
an_expr_node* runs_at_all(an_expr_operator_kind op, an_expr_node* limit) {
  // The limit is copied for every use, because operands are chained through their `next` field and
  // a node can therefore stand in only one operand list.
  a_type* type = limit->type;
  const bool is_signed = is_signed_type(type);
  switch (op) {
    case eok_lt: return make_binary_expression(eok_gt, copy_expression(limit), limit_constant(0, type));
    case eok_le:
      // An unsigned n is never below 0, so "i <= n" holds at least for index 0 and needs no guard.
      return is_signed ? make_binary_expression(eok_ge, copy_expression(limit), limit_constant(0, type)) : nullptr;
    case eok_gt: return make_binary_expression(eok_lt, copy_expression(limit), limit_constant(unsigned_int_max, type));
    case eok_ge: return make_binary_expression(eok_le, copy_expression(limit), limit_constant(unsigned_int_max, type));
    default: FRONT_END_FAILED("runs_at_all");
  }
}

// Each rewritten loop gets a variable of its own, added to the routine's scope rather than to that
// of an inner block.
a_variable* new_limit_variable(a_scope* routine_scope) {
  a_variable* variable = il_new<a_variable>();
  variable->type = unsigned_int_type();
  variable->storage_class = sc_auto;
  variable->referenced = true;
  variable->is_local_to_function = true;
  variable->parent_scope = routine_scope;
  append_to_list(routine_scope->variables, variable);
  return variable;
}

// Gives the loop a 32-bit limit; the loop that stands after the new assignment, or null when it is left alone.
a_statement* rewrite_unsigned_loop_limit(a_statement* loop, a_scope* routine_scope) {
  an_expr_node* condition = loop->expr;
  if (!loop->loop.statement || !condition || condition->kind != enk_operation) return nullptr;
  an_expr_operator_kind op = condition->operation.kind;
  if (op != eok_gt && op != eok_lt && op != eok_ge && op != eok_le) return nullptr;
  an_expr_node* index = first_operand(condition);
  an_expr_node* limit = second_operand(condition);
  bool index_first = true;
  a_variable* variable = unsigned_index_under_cast(index);
  // The index may stand on either side, so the operands are tried the other way round before
  // giving up. `index_first` remembers which way it was for the direction test and the mirroring
  // below.
  if (!variable) {
    std::swap(index, limit);
    index_first = false;
    variable = unsigned_index_under_cast(index);
  }
  // The limit will be copied into both the guard and the assignment, so a call or a modification
  // in it would be carried out a different number of times than before.
  if (!variable || contains_call(condition) || modifies_anything(limit) ||
      !has_integer_kind(limit->type, {ik_long, ik_unsigned_long, ik_long_long, ik_unsigned_long_long}))
    return nullptr;

  // Only the variable is needed to analyse the increment: the start may be unknown and the limit
  // need not be constant, so the full trip count analysis is not used.
  iv = induction{};
  iv.variable = variable;
  const bool stepped = traverse_increment_expr(loop) && normalize_step();
  // "i > n" and "n < i" ask for a decreasing index, "i < n" and "n > i" for an increasing one. A
  // loop stepping the other way is left alone.
  const bool decreasing_wanted = (op == eok_gt || op == eok_ge) == index_first;
  const bool matches = stepped && iv.increasing != decreasing_wanted;
  iv = induction{};
  if (!matches) return nullptr;
  // The loop is changed only from here on, so every earlier return leaves it as it was. The
  // comparison is first put into the form with the index on the left, which runs_at_all and
  // make_statement_to_assign_new_limit expect.
  if (!index_first) op = mirrored(op);
  condition->operation.kind = op;
  condition->operation.operands = index;
  index->next = limit;
  limit->next = nullptr;

  a_variable* new_limit = new_limit_variable(routine_scope);
  an_expr_node* guard = runs_at_all(op, limit);
  // After this call `loop` is the assignment and `moved` is the loop, so the new condition has to
  // be stored in `moved`.
  a_statement* moved = make_statement_to_assign_new_limit(condition, limit, new_limit, loop);
  // The index is taken out from under its casts, which makes the new comparison one of two
  // unsigned int values. Its old link is cleared before it joins another operand list.
  an_expr_node* bare_index = strip_casts(index);
  bare_index->next = nullptr;
  an_expr_node* bound = make_variable_expression(new_limit, condition->position);
  // The strict operators become inclusive because the new limit is already n + 1 or n - 1. For "i
  // < n" with n = 10 the limit is 9 and the condition becomes "n > 0 && i <= 9".
  const an_expr_operator_kind inclusive = op == eok_gt ? eok_ge : op == eok_lt ? eok_le : op;
  an_expr_node* test = make_binary_expression(inclusive, bare_index, bound);
  moved->expr = guard ? make_binary_expression(eok_land, guard, test) : test;
  return moved;
}

}  // namespace

// Reads the induction variable from `iv`, so it gives an answer only while a loop is being
// analysed. The operand is returned with its casts, which constant_in_variable_type then
// evaluates. "c - iv" yields null, since it does not step the variable by a constant.
an_expr_node* get_increment_const(an_expr_node* operation) {
  if (!operation || operation->kind != enk_operation) FRONT_END_FAILED("get_increment_const");
  an_expr_node* left = first_operand(operation);
  an_expr_node* right = second_operand(operation);
  auto is_constant = [](an_expr_node* node) { return strip_casts(node)->kind == enk_constant; };
  if (operation->operation.kind == eok_add) {
    if (is_induction_variable(left) && is_constant(right)) return right;
    if (is_constant(left) && is_induction_variable(right)) return left;
  } else if (operation->operation.kind == eok_subtract) {
    if (is_induction_variable(left) && is_constant(right)) return right;
  }
  return nullptr;
}

uint64_t compute_constant_trip_count(a_statement* statement) {
  iv = induction{};
  uint64_t count = 0;
  // The order of the calls matters: the variable comes first, and the direction must be known
  // before the limit. For "i = 10; i >= 0; i -= 5" with a signed i the limit becomes -1 and the
  // distance 11, and (11 + 4) / 5 = 3 iterations.
  if (statement->kind == stmk_for && statement->loop.statement && find_induction_variable(statement) &&
      search_iv_initial_const(statement) && search_iv_increment_const(statement) && search_iv_limit_const(statement))
    count = count_iterations();
  iv = induction{};
  return count;
}

void recover_unroll_completely(a_statement* statement) {
  if (statement->kind != stmk_for) return;
  loop_directive_set* set = get_own_directive_of_statement(statement);
  if (!set || !set->unroll_completely.on()) return;
  const uint64_t count = compute_constant_trip_count(statement);
  // Besides the unknown count 0, counts that would turn negative in the signed parameter of
  // set_unroll_completely are refused.
  if (count == 0 || int64_t(count) < 0) return;
  // A request by directive is carried out for any known count. The tests inside apply only when
  // the switch was not set by a directive: the count must then be within P1OPT_unroll_completely
  // and no other unrolling may be set.
  if (!set->unroll_completely.has(ON_BY_DIRECTIVE)) {
    const directive_switch chosen_elsewhere[] = {
        set->dependency_test, set->loop_count_test, set->shortloop_reduction, set->collapse,      set->concurrent,
        set->interchange,     set->parallel_for,    set->select_concurrent,   set->select_vector, set->sparse,
        set->split,           set->notransform};
    if (set->unroll_completely != ON_BY_COMPILER || count > uint64_t(P1OPT_unroll_completely) || set->unroll >= 0 ||
        set->outerunroll > 0)
      return;
    // A directive for any of these other transformations takes precedence over the compiler's own
    // choice.
    for (directive_switch given : chosen_elsewhere)
      if (given.has(ON_BY_DIRECTIVE)) return;
  }
  set_unroll_completely(statement, int64_t(count));
}

// Computes the limit in the type of n, brings it into the range of unsigned int where needed, and
// assigns it before the loop. `comparison` must have the index on its left. Where the converted
// value would mislead, as with n = 0 in "i < n", the guard from runs_at_all is false.
a_statement* make_statement_to_assign_new_limit(an_expr_node* comparison, an_expr_node* limit, a_variable* new_limit,
                                                a_statement* loop) {
  a_type* type = limit->type;
  const bool is_signed = is_signed_type(type);
  auto n = [&] { return copy_expression(limit); };
  auto constant = [&](uint64_t value) { return limit_constant(value, type); };
  an_expr_node* value;
  switch (comparison->operation.kind) {
    case eok_gt: {
      // A signed n = -5 gives n + 1 = -4, so the limit is 0 and every index satisfies "i >= 0", as
      // it did "i > -5". For an unsigned n the sum is 0 only when it wraps around, and the largest
      // value is taken instead.
      an_expr_node* next = make_binary_expression(eok_add, n(), constant(1));
      value = make_question_expression(make_binary_expression(eok_gt, next, constant(0)),
                                       make_binary_expression(eok_add, n(), constant(1)),
                                       constant(is_signed ? 0 : ~uint64_t(0)));
      break;
    }
    case eok_lt: {
      // With n = 5000000000, n - 1 exceeds the range of unsigned int, so the limit is 4294967295:
      // every index passes, as it did in the original comparison.
      an_expr_node* previous = make_binary_expression(eok_subtract, n(), constant(1));
      value =
          make_question_expression(make_binary_expression(eok_le, previous, constant(unsigned_int_max)),
                                   make_binary_expression(eok_subtract, n(), constant(1)), constant(unsigned_int_max));
      break;
    }
    case eok_ge:
      // A negative n is raised to 0, which every unsigned index reaches, just as it was at or
      // above n before.
      value = make_question_expression(make_binary_expression(eok_ge, n(), constant(0)), n(), constant(0));
      break;
    case eok_le:
      value = make_question_expression(make_binary_expression(eok_le, n(), constant(unsigned_int_max)), n(),
                                       constant(unsigned_int_max));
      break;
    default: FRONT_END_FAILED("make_statement_to_assign_new_limit");
  }
  an_expr_node* target = make_variable_expression(new_limit, loop->position);
  an_expr_node* assignment = il_new<an_expr_node>();
  assignment->kind = enk_operation;
  assignment->type = new_limit->type;
  assignment->position = loop->position;
  assignment->operation.kind = eok_assign;
  assignment->operation.type_kind = tk_integer;
  assignment->operation.operands = target;
  // The value is computed in the 64-bit type of n and converted to 32 bits only here, after the
  // choice between the two arms.
  target->next = make_conversion(value, new_limit->type);

  // The loop's statement becomes the assignment, so that whatever led to the loop now leads to it.
  a_statement* moved = il_new<a_statement>();
  *moved = *loop;
  for_each_inner_statement(moved, [&](a_statement* inner) { inner->parent = moved; });
  for (a_pragma* pragma = moved->pragmas; pragma; pragma = pragma->next) pragma->statement = moved;
  a_statement* assignment_statement = loop;
  *static_cast<statement_base*>(assignment_statement) = statement_base{};
  assignment_statement->kind = stmk_expr;
  assignment_statement->parent = moved->parent;
  assignment_statement->expr = assignment;
  assignment_statement->pragmas = nullptr;
  // The copy kept the loop's own `next`, so the order is now the assignment, the loop, and then
  // whatever followed the loop.
  assignment_statement->next = moved;
  return moved;
}

void normalize_unsigned_loop_limits_in_all_routines() {
  for_each_routine_scope([](a_scope* scope) {
    // Scopes without a block have no statements to walk, and routines that the compiler generated
    // are left as they are.
    if (scope->routine->compiler_generated || !scope->assoc_block) return;
    std::vector<a_statement*> work{scope->assoc_block};
    while (!work.empty()) {
      a_statement* statement = work.back();
      work.pop_back();
      // After a rewrite the walk continues with the moved loop. The old pointer now names the
      // assignment, and following it would miss the loops nested in the body.
      if (statement->kind == stmk_for)
        if (a_statement* moved = rewrite_unsigned_loop_limit(statement, scope)) statement = moved;
      for_each_inner_statement(statement, [&](a_statement* inner) { work.push_back(inner); });
    }
  });
}
