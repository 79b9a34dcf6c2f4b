// Loop markers, and the recognition of `for` loops with one simple induction variable, which are generated as counted
// loops that read their bound once.

#include <array>
#include <vector>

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
  bool rejected;                    // the walked part holds something that rules the loop out
  const kit::a_variable* variable;  // the one whose updates are counted
  bool calls_modify;                // whether a call counts as an update of it
  int updates;
  kit::an_expr_node* update;
} search;

// Under type-based aliasing a store of one class reaches only reads of the same class; a character store reaches any.
enum access_class { ACCESS_FLOATING, ACCESS_CHARACTER, ACCESS_OTHER, ACCESS_CLASSES };

// What the loop's statements write, and what its bound reads: a bound that is read once must not change while the
// loop runs, neither by a store to a variable that it names nor by a store through a pointer that may reach it.
struct bound_search {
  std::vector<const kit::a_variable*> written;  // named objects that the body, the increment or the condition modify
  bool stores_through_pointer[ACCESS_CLASSES];  // by the class of the stored type
  bool reads_addressable[ACCESS_CLASSES];       // the bound reads memory that a pointer may reach, by class
  bool rejected;                                // the bound changes, or is itself a modification
} bounds;

kit::a_type* plain(kit::a_type* type) { return type ? kit::skip_typedefs(type) : nullptr; }

bool is_word_integer_kind(int kind) { return kind >= kit::ik_int && kind <= kit::ik_unsigned_long_long; }

bool is_counter_type(kit::a_type* type) {
  type = plain(type);
  return type && (type->kind == kit::tk_pointer ||
                  (type->kind == kit::tk_integer && is_word_integer_kind(type->integer.int_kind)));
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
    if (search.calls_modify) search.rejected = true;
    return;
  }
  if (!is_modification(e->operation.kind) || !names(e->operation.operands, search.variable)) return;
  if (!is_simple_update(e, search.variable) || !is_counter_type(e->type)) search.rejected = true;
  ++search.updates;
  search.update = e;
}

// Whether the walked expression or statement modifies the variable, and how often. Where `calls_modify`, a call
// rules the variable out as well.
void walk_updates(kit::a_statement* statement, kit::an_expr_node* e, const kit::a_variable* variable,
                  bool calls_modify) {
  search.variable = variable;
  search.calls_modify = calls_modify;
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

access_class class_of(kit::a_type* type) {
  type = plain(type);
  if (!type) return ACCESS_CHARACTER;
  if (type->kind == kit::tk_float || type->kind == kit::tk_imaginary || type->kind == kit::tk_complex)
    return ACCESS_FLOATING;
  if (type->kind == kit::tk_integer && type->integer.int_kind <= kit::ik_unsigned_char) return ACCESS_CHARACTER;
  if (type->kind == kit::tk_integer || type->kind == kit::tk_pointer) return ACCESS_OTHER;
  return ACCESS_CHARACTER;
}

kit::an_expr_node* pointer_operand(kit::an_expr_node* e) {
  kit::an_expr_node* first = e->operation.operands;
  return e->operation.pointer_operand_is_second ? first->next : first;
}

// The array whose decay gives the pointer `e`, or null when `e` may point anywhere.
kit::an_expr_node* decayed_array(kit::an_expr_node* e) {
  if (e->kind == kit::enk_operation && (e->operation.kind == kit::eok_padd || e->operation.kind == kit::eok_psubtract))
    e = pointer_operand(e);
  if (e->kind != kit::enk_operation || e->operation.kind != kit::eok_array_to_pointer) return nullptr;
  return e->operation.operands;
}

// The variable whose storage the lvalue `e` lies in when it is reached without a pointer (v, v.f, v[i] of an array
// v), or null.
const kit::a_variable* named_object(kit::an_expr_node* e) {
  while (e) {
    if (e->kind == kit::enk_variable) return e->variable;
    if (e->kind != kit::enk_operation) return nullptr;
    switch (e->operation.kind) {
      case kit::eok_dot_field:
      case kit::eok_lvalue_cast:
      case kit::eok_lvalue_adjust:
      case kit::eok_real_part:
      case kit::eok_imag_part: e = e->operation.operands; break;
      case kit::eok_subscript: e = decayed_array(pointer_operand(e)); break;
      case kit::eok_indirect: e = decayed_array(e->operation.operands); break;
      default: return nullptr;
    }
  }
  return nullptr;
}

void note_write(kit::an_expr_node* e) {
  // A called routine may store to any memory that a pointer reaches, and to every variable that is not automatic.
  if (e->kind == kit::enk_operation && e->operation.kind == kit::eok_call) {
    for (bool& stores : bounds.stores_through_pointer) stores = true;
    return;
  }
  if (e->kind != kit::enk_operation || !is_modification(e->operation.kind)) return;
  kit::an_expr_node* target = e->operation.operands;
  if (const kit::a_variable* variable = named_object(target))
    bounds.written.push_back(variable);
  else
    bounds.stores_through_pointer[class_of(target->type)] = true;
}

bool is_automatic(const kit::a_variable* variable) {
  return !variable->address_taken &&
         (variable->storage_class == kit::sc_auto || variable->storage_class == kit::sc_register);
}

void check_bound_read(kit::an_expr_node* e) {
  if (kit::type_is_volatile(e->type)) bounds.rejected = true;
  if (e->kind == kit::enk_variable) {
    for (const kit::a_variable* written : bounds.written)
      if (written == e->variable) bounds.rejected = true;
    if (!is_automatic(e->variable)) bounds.reads_addressable[class_of(e->type)] = true;
    return;
  }
  if (e->kind != kit::enk_operation) return;
  const kit::an_expr_operator_kind kind = e->operation.kind;
  if (is_modification(kind)) bounds.rejected = true;
  if (kind == kit::eok_indirect || kind == kit::eok_subscript || kind == kit::eok_points_to_field)
    bounds.reads_addressable[class_of(e->type)] = true;
}

bool may_reach(access_class store, access_class read) {
  return !P2OPT_dis_strict_aliasing || store == ACCESS_CHARACTER || store == read;
}

// Whether `bound` has one value for the whole loop.
bool bound_is_invariant(kit::a_statement* statement, kit::an_expr_node* bound) {
  bounds = bound_search{};
  kit::an_il_walk_control control{};
  kit::il_walk_control_clear(&control);
  control.expr_callback = note_write;
  control.walk_nested_statements = true;
  kit::traverse_statement(statement->loop.statement, &control);
  kit::traverse_expr(statement->loop.increment, &control);
  kit::traverse_expr(statement->expr, &control);
  kit::il_walk_control_clear(&control);
  control.expr_callback = check_bound_read;
  kit::traverse_expr(bound, &control);
  if (bounds.rejected) return false;
  for (int store = 0; store < ACCESS_CLASSES; ++store)
    for (int read = 0; read < ACCESS_CLASSES; ++read)
      if (bounds.stores_through_pointer[store] && bounds.reads_addressable[read] &&
          may_reach(access_class(store), access_class(read)))
        return false;
  return true;
}

bool loop_asks_for_counting(kit::a_statement* statement) {
  return P1OPT_loop_normalize || get_statement_ivdep_directive(statement) != 0;
}

}  // namespace

// A loop without a record of its own carries none; the back end then reads the default record. Any other statement
// has no record either.
loop_directive_set* IL1_New_Loop_Begin(kit::a_statement* loop, int flag) {
  loop_directive_set* directives = kit::is_loop(loop->kind) ? get_own_directive_of_statement(loop) : nullptr;
  IL1_Emit(OPER_New_Loop_Begin(directives, flag != 0));
  return directives;
}

int IL1_Find_Loop_Induction(kit::a_statement* statement, kit::an_expr_node** variable, kit::an_expr_node** update,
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
    walk_updates(nullptr, increment, v, /*calls_modify=*/true);
    if (search.rejected || search.updates != 1) continue;
    kit::an_expr_node* slot_update = search.update;
    // A call in the body reaches only what is not automatic, or whose address is taken.
    walk_updates(body, nullptr, v, !is_automatic(v));
    if (search.rejected || search.updates != 0) continue;
    if (found) return 0;
    found = &slot;
    found_update = slot_update;
    found_bound = other;
  }
  if (!found || !bound_is_invariant(statement, found_bound)) return 0;
  *variable = found->reference;
  *update = found_update;
  *bound = found_bound;
  return 1;
}
