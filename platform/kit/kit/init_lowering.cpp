// Constructor and destructor calls of lowered C++ initialisation, with the points at which the program is told of
// them.

#include "kit/init_lowering.h"

#include "kit/operations.h"

namespace kit {
namespace {

// Because the new statement takes over whatever `*location` held, two insertions through the same
// location come out in reverse: with S there, inserting A and then B gives B, A, S.
a_statement* insert_call(an_expr_node* call, an_insertion_location location) {
  auto* statement = il_new<a_statement>();
  statement->kind = stmk_expr;
  statement->expr = call;
  statement->position = call->position;
  statement->next = *location;
  *location = statement;
  return statement;
}

// A null variable counts as no array, so the hook still runs for an object without a name.
// Typedefs are skipped first, otherwise a typedef of an array type would pass for a single object.
bool constructs_array(const a_variable* variable) {
  const a_type* plain = variable ? skip_typedefs(variable->type) : nullptr;
  return plain && plain->kind == tk_array;
}

}  // namespace

an_init_lowering_hook_table& init_lowering_hooks() {
  static an_init_lowering_hook_table hooks{};
  return hooks;
}

a_statement* lower_dynamic_init(a_dynamic_init* init, a_variable* variable, an_insertion_location location) {
  if (variable && init->variable != variable) kit_internal_error("lower_dynamic_init: variable mismatch");
  if (init->kind != dik_constructor || !init->expression) return nullptr;
  // The hook gets the same link as the call below, so a statement it puts directly at `*location`
  // ends up after the constructor call.
  if (!constructs_array(variable) && init_lowering_hooks().dynamic_init)
    init_lowering_hooks().dynamic_init(location, variable);
  return insert_call(init->expression, location);
}

a_statement* lower_destructor_dynamic_init(a_dynamic_init* init, a_variable* variable, an_expr_node* destructor_call,
                                           an_insertion_location location) {
  if (variable && init && init->variable != variable)
    kit_internal_error("lower_destructor_dynamic_init: variable mismatch");
  // Unlike the constructor side, this makes no exception for arrays.
  if (init_lowering_hooks().destructor_dynamic_init) init_lowering_hooks().destructor_dynamic_init(location, variable);
  return insert_call(destructor_call, location);
}

}  // namespace kit
