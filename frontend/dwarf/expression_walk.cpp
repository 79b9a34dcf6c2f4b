// Walks one expression of a lowered routine body so that what it refers to is described: the types it converts to,
// the static locals it uses, the routines it calls that have no DIE of their own, the statements of statement
// expressions. A call also moves the routine's tail-call state.

#include <cstring>

#include "dwarf/collector.h"
#include "dwarf/type_registry.h"
#include "il1/symbol.h"
#include "kit/operations.h"
#include "option/settings.h"

namespace {

kit::an_expr_node* first_operand(kit::an_expr_node* expr) { return expr->operation.operands; }
kit::an_expr_node* second_operand(kit::an_expr_node* expr) {
  return expr->operation.operands ? expr->operation.operands->next : nullptr;
}

void walk_operands(kit::an_expr_node* expr) {
  for (kit::an_expr_node* operand = first_operand(expr); operand; operand = operand->next) dump_expr(operand, false);
}

bool is_defined_here(const kit::a_routine* routine) { return routine->defined && routine->assoc_scope; }

void describe_variable(kit::an_expr_node* expr) {
  kit::a_variable* variable = expr->variable;
  if (variable->storage_class == kit::sc_static && variable->name_linkage != kit::nlk_internal &&
      variable->parent_scope)
    dwarf_scope_variables_local(variable->parent_scope, variable);
  if (variable->storage_class == kit::sc_auto &&
      PACK_Symbol_Address_Offset(reinterpret_cast<fe_entity*>(variable)).offset == symbol_location::kUnknown) {
    if (show_dwarf_info && variable->name) dwarf_trace("name: %s <variable optimized out>\n", variable->name);
    return;
  }
  kit::a_type* plain = kit::skip_typedefs(variable->type);
  if (variable->is_compiler_generated && plain &&
      (kit::is_class_struct_union_type(plain) || (plain->kind == kit::tk_integer && plain->integer.is_enum)))
    dwarf_type_decl(nullptr, plain);
}

// The declaration DIE of a routine that is named before it is declared: a call of a routine declared implicitly.
void describe_routine(kit::an_expr_node* expr, kit::an_expr_node* arguments) {
  kit::a_routine* routine = expr->routine;
  if (dwarf_is_handled_entity(routine) || !is_defined_here(routine) || routine->compiler_generated) return;
  int64_t file, line, reference_file, reference_line;
  dwarf_decl_place(routine->decl_position, &file, &line);
  dwarf_decl_place(expr->position, &reference_file, &reference_line);
  if (line != reference_line || (routine->name && strncmp(routine->name, "__", 2) == 0)) return;

  die_record* die = dwarf_new_die(DW_TAG_subprogram);
  dwarf_mark_die(die);
  dwarf_append_child(&dwarf_scope_die, &die);
  dwarf_put_name(&die, routine->name);
  if (routine->storage_class == kit::sc_extern || routine->storage_class == kit::sc_unspecified)
    dwarf_put_value(&die, slot_external, 1);
  dwarf_set_decl_coordinates(&die, routine->decl_position);
  const bool builtin = dwarf_is_builtin_routine(routine);
  kit::a_type* type = kit::skip_typedefs(routine->type);
  if (builtin) {
    dwarf_put_value(&die, slot_prototyped, 1);
    die->built_in = 1;
  } else {
    if (routine->supplement && routine->supplement->asm_name)
      dwarf_put_string(&die, slot_linkage_name, routine->supplement->asm_name);
    if (type && type->routine && type->routine->prototyped) dwarf_put_value(&die, slot_prototyped, 1);
  }
  dwarf_put_value(&die, slot_declaration, 1);
  dwarf_set_return_type(&die, routine->type);
  dwarf_add_needed_root(die);

  if (builtin) {
    bool string_argument = false;
    for (kit::an_expr_node* argument = arguments; argument; argument = argument->next) {
      const bool plain = argument->kind == kit::enk_constant || argument->kind == kit::enk_variable;
      const kit::an_expr_operator_kind op = argument->operation.kind;
      const bool addressing = argument->kind == kit::enk_operation &&
                              (op == kit::eok_address_of || op == kit::eok_indirect || op == kit::eok_array_to_pointer);
      die_record* parameter = nullptr;
      if (plain || addressing) {
        parameter = dwarf_new_die(DW_TAG_formal_parameter);
        dwarf_type_decl(&parameter, argument->type);
        string_argument |= op == kit::eok_array_to_pointer && argument->kind == kit::enk_operation &&
                           first_operand(argument) && first_operand(argument)->kind == kit::enk_constant;
      } else if (argument->kind != kit::enk_operation) {
        parameter = dwarf_new_die(DW_TAG_unspecified_parameters);
      }
      if (!parameter) continue;
      dwarf_append_child(&die, &parameter);
      dwarf_add_needed_root(parameter);
    }
    if (string_argument) {
      die_record* rest = dwarf_new_die(DW_TAG_unspecified_parameters);
      dwarf_append_child(&die, &rest);
      dwarf_add_needed_root(rest);
    }
  } else {
    die_record* rest = dwarf_new_die(DW_TAG_unspecified_parameters);
    dwarf_append_child(&die, &rest);
  }
  dwarf_mark_handled_entity(routine);
  dwarf_add_needed_root(die);
}

// The type a cast describes: for a pointer, the type behind all its pointer levels and typedefs.
kit::a_type* described_cast_type(kit::a_type* type) {
  kit::a_type* plain = kit::skip_typedefs(type);
  while (plain && plain->kind == kit::tk_pointer) plain = kit::skip_typedefs(plain->type);
  return plain;
}

bool points_to_variable_length(kit::a_type* type) {
  for (kit::a_type* level = kit::skip_typedefs(type); level; level = kit::skip_typedefs(level->type)) {
    if (level->kind == kit::tk_array && level->array.is_variable_length) return true;
    if (level->kind != kit::tk_pointer && level->kind != kit::tk_array) return false;
  }
  return false;
}

void dump_call(kit::an_expr_node* expr) {
  kit::an_expr_node* callee = first_operand(expr);
  kit::an_expr_node* arguments = second_operand(expr);
  if (callee && callee->kind == kit::enk_routine)
    describe_routine(callee, arguments);
  else if (callee)
    dump_expr(callee, false);
  dwarf_tail_call_state = 1;
  if (callee && callee->kind == kit::enk_routine &&
      (dwarf_is_builtin_routine(callee->routine) || !is_defined_here(callee->routine)))
    return;
  for (kit::an_expr_node* argument = arguments; argument; argument = argument->next) dump_expr(argument, false);
}

void dump_operation(kit::an_expr_node* expr) {
  switch (expr->operation.kind) {
    case kit::eok_cast:
      if (!(expr->compiler_generated && kit::is_pointer_type(kit::skip_typedefs(expr->type)) &&
            points_to_variable_length(expr->type))) {
        dwarf_type_decl(nullptr, described_cast_type(expr->type));
        dwarf_last_type_die = nullptr;
      }
      walk_operands(expr);
      return;
    case kit::eok_not:
      if (first_operand(expr)) dump_boolean_controlling_expression(first_operand(expr));
      return;
    case kit::eok_land:
    case kit::eok_lor:
      for (kit::an_expr_node* operand = first_operand(expr); operand; operand = operand->next)
        dump_boolean_controlling_expression(operand);
      return;
    case kit::eok_question: {
      kit::an_expr_node* condition = first_operand(expr);
      if (!(condition && condition->next && condition->next->next))
        dwarf_collector_failed(__LINE__, "dump_expr: wrong # of operands for ?");
      dump_boolean_controlling_expression(condition);
      dump_expr(condition->next, false);
      dump_expr(condition->next->next, false);
      return;
    }
    case kit::eok_call: dump_call(expr); return;
    case kit::eok_va_arg: validate_type(expr->type); return;
    default: walk_operands(expr); return;
  }
}

}  // namespace

void validate_type(kit::a_type* type) {
  const kit::a_type* plain = kit::skip_typedefs(type);
  if (plain && plain->kind == kit::tk_nullptr)
    dwarf_collector_failed(__LINE__, "validate_type: unlowered nullptr type");
}

void dump_boolean_controlling_expression(kit::an_expr_node* expr) { dump_expr(expr, false); }

void dump_expr(kit::an_expr_node* expr, bool /*context*/) {
  if (!expr) dwarf_collector_failed(__LINE__, "dump_expr: NULL expression");
  const kit::a_type* type = kit::skip_typedefs(expr->type);
  if (type && type->kind == kit::tk_nullptr) dwarf_collector_failed(__LINE__, "dump_expr: unlowered nullptr type");
  switch (expr->kind) {
    case kit::enk_constant:
      dwarf_type_decl(nullptr, expr->type);
      dwarf_last_type_die = nullptr;
      return;
    case kit::enk_variable: describe_variable(expr); return;
    case kit::enk_statement:
      if (expr->statement) dwarf_walk_block(expr->statement);
      return;
    case kit::enk_routine: describe_routine(expr, nullptr); return;
    case kit::enk_operation: dump_operation(expr); return;
    default: return;
  }
}
