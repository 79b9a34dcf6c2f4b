// Walks the body of a routine that has just been described: its parameters, then every statement, so that its
// locals and whatever its statements refer to get their DIEs. It also finds whether the routine makes a call in
// tail position.

#include "dwarf/collector.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"

namespace {

struct WalkState {
  kit::a_scope* fe_scope = nullptr;  // the scope in which the walk stands
  kit::a_scope* routine_scope = nullptr;
  kit::a_scope* block_scope = nullptr;  // the nested block being walked
};

WalkState walk;

bool is_return(const kit::a_statement* statement) { return statement && statement->kind == kit::stmk_return; }

// The statement's variable and those that follow it in its scope, each within its own scope.
void describe_following_variables(kit::a_variable* variable) {
  for (; variable; variable = variable->next)
    if (variable->parent_scope) dwarf_scope_variables_local(variable->parent_scope, variable);
}

// Every variable of a scope that the statements did not reach: one declared without initialiser before the first
// initialised one is described too.
void describe_scope_variables(kit::a_scope* scope) {
  if (!scope) return;
  for (kit::a_variable* variable = scope->variables; variable; variable = variable->next)
    if (!variable->is_parameter) dwarf_scope_variables_local(scope, variable);
}

// A routine declared inside the body is described there, once for a routine of this unit. A static one counts as
// external unless the unit both refers to it and emits it.
void describe_declared_routine(kit::a_routine* routine) {
  if (dwarf_is_handled_entity(routine) && routine->defined && routine->assoc_scope) return;
  const bool external = routine->storage_class == kit::sc_extern ||
                        routine->storage_class == kit::sc_unspecified ||
                        (routine->storage_class == kit::sc_static && routine->name_linkage != kit::nlk_none &&
                         !(routine->referenced && routine->needed));
  die_record* die = dwarf_routine_declaration(routine, external, routine->decl_position);
  kit::a_type* type = kit::skip_typedefs(routine->type);
  const kit::a_routine_type_supplement* prototype = type ? type->routine : nullptr;
  if (!prototype || (!prototype->param_type_list && !prototype->prototyped && !prototype->has_ellipsis)) {
    die_record* rest = dwarf_new_die(DW_TAG_unspecified_parameters);
    dwarf_append_child(&die, &rest);
  } else {
    for (const kit::a_param_type* parameter = prototype->param_type_list; parameter; parameter = parameter->next) {
      die_record* described = dwarf_new_die(DW_TAG_formal_parameter);
      dwarf_type_decl(&described, parameter->declared_type);
      dwarf_append_child(&die, &described);
    }
  }
  dwarf_mark_handled_entity(routine);
}

void dwarf_declaration(kit::a_statement* statement) {
  kit::a_scope* saved = walk.fe_scope;
  for (uint32_t i = 0; i < statement->decl.count; ++i) {
    kit::a_variable* variable = statement->decl_entities[i];
    if (!variable) continue;
    walk.fe_scope = variable->parent_scope;
    dwarf_scope_variables_local(saved, variable);
  }
  walk.fe_scope = saved;
}

void dwarf_block(kit::a_statement* statement) {
  const bool outermost = walk.routine_scope && statement == walk.routine_scope->assoc_block;
  kit::a_scope* scope = statement->block.assoc_scope;
  if (!outermost && scope && scope->kind == kit::sck_block && scope->parent) walk.block_scope = scope;
  if (scope)
    for (kit::a_block_declaration* declared = scope->block_declarations; declared; declared = declared->next) {
      if (declared->routine) describe_declared_routine(declared->routine);
      if (declared->variable) dwarf_scope_variables_local(scope, declared->variable);
    }
  dwarf_walk_block(statement);
  describe_scope_variables(outermost ? walk.routine_scope : scope);
  walk.block_scope = nullptr;
}

}  // namespace

kit::a_scope* dwarf_current_block_scope() { return walk.block_scope; }
kit::a_scope* dwarf_current_fe_scope() { return walk.fe_scope; }

void dump_func_definition_type(die_record* routine_die, kit::a_routine* routine, kit::a_scope* scope) {
  kit::a_type* type = kit::skip_typedefs(routine->type);
  if (!type || type->kind != kit::tk_routine)
    dwarf_collector_failed(__LINE__, "dump_func_definition_type: type not routine");
  if (scope) dwarf_formal_parameters(routine_die, routine->parameters);
  if (type->routine && type->routine->has_ellipsis) {
    die_record* rest = dwarf_new_die(DW_TAG_unspecified_parameters);
    dwarf_append_child(&routine_die, &rest);
  }
}

void dwarf_walk_routine_body(die_record* routine_die, kit::a_routine* routine) {
  kit::a_scope* scope = kit::scope_for_routine(routine);
  walk.fe_scope = walk.routine_scope = scope;
  dump_func_definition_type(routine_die, routine, scope);
  if (scope && scope->assoc_block) dwarf_statement(scope->assoc_block);
  walk = WalkState{};
  dwarf_clear_handled_entities();
}

void dwarf_walk_block(kit::a_statement* block) {
  kit::a_scope* saved = walk.fe_scope;
  if (block->kind == kit::stmk_block)
    dwarf_statement_list(block->block.statements);
  else
    dwarf_statement(block);
  walk.fe_scope = saved;
}

void dwarf_statement_list(kit::a_statement* first) {
  for (kit::a_statement* statement = first; statement; statement = statement->next) {
    dwarf_statement(statement);
    if (dwarf_tail_call_state == 1 && (is_return(statement) || !statement->next || is_return(statement->next)))
      dwarf_tail_call_state = 2;
  }
}

void dwarf_statement(kit::a_statement* statement) {
  if (!statement) dwarf_collector_failed(__LINE__, "dwarf_statement");
  switch (statement->kind) {
    case kit::stmk_expr:
      if (statement->expr) dump_expr(statement->expr, false);
      return;
    case kit::stmk_if:
      if (statement->expr) dump_boolean_controlling_expression(statement->expr);
      if (statement->if_stmt.then_statement) dwarf_statement(statement->if_stmt.then_statement);
      if (statement->if_stmt.else_statement) dwarf_statement(statement->if_stmt.else_statement);
      return;
    case kit::stmk_while:
      if (statement->expr) dump_boolean_controlling_expression(statement->expr);
      if (statement->loop.statement) dwarf_statement(statement->loop.statement);
      return;
    case kit::stmk_goto:
    case kit::stmk_label:
    case kit::stmk_asm:
    case kit::stmk_empty: return;
    case kit::stmk_return:
      if (statement->expr) dump_expr(statement->expr, false);
      return;
    case kit::stmk_block: dwarf_block(statement); return;
    case kit::stmk_end_test_while:
      if (statement->loop.statement) dwarf_statement(statement->loop.statement);
      if (statement->expr) dump_boolean_controlling_expression(statement->expr);
      return;
    case kit::stmk_for:
      if (statement->loop.init) dwarf_statement(statement->loop.init);
      if (statement->expr) dump_boolean_controlling_expression(statement->expr);
      if (statement->loop.increment) dump_expr(statement->loop.increment, false);
      if (statement->loop.statement) dwarf_statement(statement->loop.statement);
      return;
    case kit::stmk_switch_case: {
      // The statement after the case label, which the enclosing list walks again.
      if (statement->next) dwarf_statement(statement->next);
      return;
    }
    case kit::stmk_switch:
      if (statement->expr) dump_expr(statement->expr, false);
      if (statement->switch_stmt.body) dwarf_statement(statement->switch_stmt.body);
      return;
    case kit::stmk_init:
      dwarf_init_statement(statement);
      if (statement->init && statement->init->variable) describe_following_variables(statement->init->variable);
      return;
    case kit::stmk_decl: dwarf_declaration(statement); return;
    case kit::stmk_vla_decl:
      // A variable-length array: its name, place in the source and element type are known, its bound is not.
      if (statement->vla_variable && statement->vla_variable->parent_scope)
        dwarf_scope_variables_local(statement->vla_variable->parent_scope, statement->vla_variable);
      return;
    case kit::stmk_set_vla_size:
      if (statement->expr) dump_expr(statement->expr, false);
      return;
    case kit::stmk_assigned_goto:
      if (statement->expr) dump_expr(statement->expr, false);
      return;
    case kit::stmk_stmt_expr_result:
      if (statement->next) dwarf_collector_failed(__LINE__, "dwarf_statement");
      if (statement->expr) dump_expr(statement->expr, false);
      return;
    case kit::stmk_constexpr_if:
    case kit::stmk_coroutine:
    case kit::stmk_coroutine_return:
    case kit::stmk_range_based_for:
    case kit::stmk_try_block: break;
  }
  dwarf_collector_failed(__LINE__, "dwarf_statement: bad statement kind");
}
