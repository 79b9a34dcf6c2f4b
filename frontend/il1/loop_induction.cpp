// Loop markers, and the recognition of `for` loops with one simple induction variable, which are generated as counted
// loops that read their bound once.

#include <array>

#include "directive/statement_directives.h"
#include "il1/emit.h"
#include "il1/generate.h"
#include "kit/operations.h"
#include "oper/construct.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

constexpr int kCandidateSlots = 8;

struct candidate {
  kit::an_expr_node* reference;  // in the loop condition
  bool repeated;
};

// The scratch state of one recognition; the walks' callbacks take no argument.
struct induction_search {
  std::array<candidate, kCandidateSlots> slots;
  int used;
  bool rejected;                  // the walked part holds something that rules the loop out
  const kit::a_variable* variable;  // the one whose updates are counted
  int updates;
  kit::an_expr_node* update;
} search;

kit::a_type* plain(kit::a_type* type) { return type ? kit::skip_typedefs(type) : nullptr; }

bool is_word_integer_kind(int kind) { return kind >= kit::ik_int && kind <= kit::ik_long_long; }

bool is_counter_type(kit::a_type* type) {
  type = plain(type);
  return type && (type->kind == kit::tk_pointer || (type->kind == kit::tk_integer && is_word_integer_kind(type->integer.int_kind)));
}

// Narrow integers and long double would need conversions that keep the loop from being counted.
void check_body_expression(kit::an_expr_node* e) {
  kit::a_type* type = plain(e->type);
  if (!type) return;
  if (type->kind == kit::tk_integer && !is_word_integer_kind(type->integer.int_kind)) search.rejected = true;
  const bool floating = type->kind == kit::tk_float || type->kind == kit::tk_imaginary || type->kind == kit::tk_complex;
  if (floating && type->float_kind >= kit::fk_long_double) search.rejected = true;
}

void check_body_statement(kit::a_statement* statement) {
  if (kit::is_loop(statement->kind)) search.rejected = true;
}

bool is_comparison(kit::an_expr_operator_kind kind) { return kind >= kit::eok_eq && kind <= kit::eok_le; }

void find_call(kit::an_expr_node* e) {
  if (e->kind == kit::enk_operation && e->operation.kind == kit::eok_call) search.rejected = true;
}

void collect_candidate(kit::an_expr_node* e) {
  if (e->kind != kit::enk_variable || !is_counter_type(e->variable->type)) return;
  for (int i = 0; i < search.used; ++i)
    if (search.slots[i].reference->variable == e->variable) {
      search.slots[i].repeated = true;
      return;
    }
  if (search.used < kCandidateSlots) search.slots[search.used++] = {e, false};
}

bool mentions(kit::an_expr_node* e, const kit::a_variable* variable);

void find_mention(kit::an_expr_node* e) {
  if (e->kind == kit::enk_variable && e->variable == search.variable) search.rejected = true;
}

bool mentions(kit::an_expr_node* e, const kit::a_variable* variable) {
  induction_search saved = search;
  search.variable = variable;
  search.rejected = false;
  kit::an_il_walk_control control{};
  kit::il_walk_control_clear(&control);
  control.expr_callback = find_mention;
  kit::traverse_expr(e, &control);
  const bool found = search.rejected;
  search = saved;
  return found;
}

bool names(const kit::an_expr_node* e, const kit::a_variable* variable) {
  return e && e->kind == kit::enk_variable && e->variable == variable;
}

bool is_modification(kit::an_expr_operator_kind kind) {
  return (kind >= kit::eok_post_incr && kind <= kit::eok_pre_decr) ||
         (kind >= kit::eok_assign && kind <= kit::eok_bassign);
}

// v = v + e, v = e + v, v = v - e, ++v and the like, v += e, v -= e; e does not mention v.
bool is_simple_update(kit::an_expr_node* e, const kit::a_variable* v) {
  kit::an_expr_node* target = e->operation.operands;
  if (!names(target, v)) return false;
  kit::an_expr_node* right = target->next;
  switch (e->operation.kind) {
    case kit::eok_post_incr:
    case kit::eok_post_decr:
    case kit::eok_pre_incr:
    case kit::eok_pre_decr: return true;
    case kit::eok_add_assign:
    case kit::eok_subtract_assign:
    case kit::eok_padd_assign:
    case kit::eok_psubtract_assign: return !mentions(right, v);
    case kit::eok_assign: {
      if (right->kind != kit::enk_operation) return false;
      const kit::an_expr_operator_kind op = right->operation.kind;
      kit::an_expr_node* a = right->operation.operands;
      kit::an_expr_node* b = a->next;
      const bool adds = op == kit::eok_add || op == kit::eok_padd;
      const bool subtracts = op == kit::eok_subtract || op == kit::eok_psubtract;
      if ((adds || subtracts) && names(a, v)) return !mentions(b, v);
      if (adds && names(b, v)) return !mentions(a, v);
      return false;
    }
    default: return false;
  }
}

void count_update(kit::an_expr_node* e) {
  if (e->kind != kit::enk_operation) return;
  if (e->operation.kind == kit::eok_call) {
    search.rejected = true;
    return;
  }
  if (!is_modification(e->operation.kind) || !names(e->operation.operands, search.variable)) return;
  if (!is_simple_update(e, search.variable) || !is_counter_type(e->type)) search.rejected = true;
  ++search.updates;
  search.update = e;
}

// Whether the walked expression or statement modifies the variable, and how often.
void walk_updates(kit::a_statement* statement, kit::an_expr_node* e, const kit::a_variable* variable) {
  search.variable = variable;
  search.rejected = false;
  search.updates = 0;
  search.update = nullptr;
  kit::an_il_walk_control control{};
  kit::il_walk_control_clear(&control);
  control.expr_callback = count_update;
  control.walk_nested_statements = true;
  if (statement) kit::traverse_statement(statement, &control);
  if (e) kit::traverse_expr(e, &control);
}

bool loop_asks_for_counting(kit::a_statement* statement) {
  return P1OPT_loop_normalize || get_statement_ivdep_directive(statement) != 0;
}

}  // namespace

// A loop without directives of its own has those that the options give, as every loop has on the other road.
loop_directive_set* IL1_New_Loop_Begin(kit::a_statement* loop, int flag) {
  loop_directive_set* directives = get_directive_of_statement(loop);
  IL1_Emit(OPER_New_Loop_Begin(directives, flag != 0));
  return directives;
}

int IL1_Gen_Loop(kit::a_statement* statement, kit::an_expr_node** variable, kit::an_expr_node** update,
                 kit::an_expr_node** bound) {
  *variable = *update = *bound = nullptr;
  if (statement->kind != kit::stmk_for) {
    internal_check("Not a for statement.");
    return 0;
  }
  kit::an_expr_node* condition = statement->expr;
  kit::an_expr_node* increment = statement->loop.increment;
  kit::a_statement* body = statement->loop.statement;
  if (!body || !condition || !increment || !loop_asks_for_counting(statement)) return 0;

  search = induction_search{};
  kit::an_il_walk_control control{};
  kit::il_walk_control_clear(&control);
  control.expr_callback = check_body_expression;
  control.statement_callback = check_body_statement;
  control.walk_nested_statements = true;
  kit::traverse_statement(body, &control);
  if (search.rejected) return 0;

  if (condition->kind != kit::enk_operation || !is_comparison(condition->operation.kind)) return 0;
  kit::a_type* compared = kit::skip_typedefs(condition->operation.operands->type);
  if (compared->kind != kit::tk_integer && compared->kind != kit::tk_pointer) return 0;
  kit::il_walk_control_clear(&control);
  control.expr_callback = find_call;
  kit::traverse_expr(condition, &control);
  if (search.rejected) return 0;

  kit::il_walk_control_clear(&control);
  control.expr_callback = collect_candidate;
  kit::traverse_expr(condition, &control);

  const candidate* found = nullptr;
  kit::an_expr_node* found_update = nullptr;
  kit::an_expr_node* found_bound = nullptr;
  const int used = search.used;
  // The walks below reuse the search; the candidates are kept apart from it.
  const std::array<candidate, kCandidateSlots> slots = search.slots;
  for (int i = 0; i < used; ++i) {
    const candidate& slot = slots[i];
    if (slot.repeated) continue;
    const kit::a_variable* v = slot.reference->variable;
    kit::an_expr_node* left = condition->operation.operands;
    kit::an_expr_node* right = left->next;
    kit::an_expr_node* other = left == slot.reference ? right : right == slot.reference ? left : nullptr;
    if (!other) continue;
    walk_updates(nullptr, increment, v);
    if (search.rejected || search.updates != 1) continue;
    kit::an_expr_node* slot_update = search.update;
    walk_updates(body, nullptr, v);
    if (search.rejected || search.updates != 0) continue;
    if (found) return 0;
    found = &slot;
    found_update = slot_update;
    found_bound = other;
  }
  if (!found) return 0;
  *variable = found->reference;
  *update = found_update;
  *bound = found_bound;
  return 1;
}
