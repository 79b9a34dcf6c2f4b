// Walks one expression of a lowered routine body so that what it refers to is described: the types it converts to,
// the static locals it uses, the routines it calls that have no DIE of their own, the statements of statement
// expressions. A call also moves the routine's tail-call state.

#include <cstdio>
#include <cstring>
#include <string>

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

// An expression that breaks the shape the lowering promises: it is shown on the error stream, and the compilation
// ends with the message.
[[noreturn]] void expression_failed(const kit::an_expr_node* expr, const char* message) {
  kit::dump_expression(expr);
  kit::kit_internal_error(message);
}

// Messages whose two halves are set apart by a run of spaces.
const std::string& spaced(const char* head, size_t spaces, const char* tail) {
  static std::string text;
  text = std::string(head) + std::string(spaces, ' ') + tail;
  return text;
}

bool is_array(const kit::a_type* type) {
  const kit::a_type* plain = kit::skip_typedefs(type);
  return plain && plain->kind == kit::tk_array;
}

bool is_unknown_bound_array(const kit::a_type* type) {
  const kit::a_type* plain = kit::skip_typedefs(type);
  return plain && plain->kind == kit::tk_array && (plain->array.bound_unknown || plain->is_incomplete);
}

bool name_is_reserved(const kit::a_type* type) {
  return type && type->name && strncmp(type->name, "__", 2) == 0;
}

// The type of a variable node is the variable's: arrays of unknown bound are compared by element, qualifiers do
// not count, and two classes of the implementation's own (named "__...") are accepted as they stand.
void check_type_of_variable_node(kit::an_expr_node* expr) {
  if (expr->kind != kit::enk_variable) dwarf_collector_failed(__LINE__, "check_type_of_variable_node: wrong kind of node");
  const kit::a_type* node_type = expr->type;
  const kit::a_type* variable_type = expr->variable->type;
  if (!node_type || !variable_type) return;
  if (is_unknown_bound_array(node_type) || is_unknown_bound_array(variable_type)) {
    if (is_array(node_type) && is_array(variable_type)) {
      node_type = kit::skip_typedefs(node_type)->type;
      variable_type = kit::skip_typedefs(variable_type)->type;
    }
  }
  if (kit::f_identical_types(node_type, variable_type, kit::ftk_ignore_qualifiers)) return;
  const kit::a_type* plain_node = kit::skip_typedefs(node_type);
  const kit::a_type* plain_variable = kit::skip_typedefs(variable_type);
  if (kit::is_class_struct_union_type(plain_node) && kit::is_class_struct_union_type(plain_variable) &&
      name_is_reserved(plain_node) && name_is_reserved(plain_variable))
    return;
  expression_failed(expr, "check_type_of_variable_node: enk_variable has wrong type");
}

// The object whose address an lvalue names: through member selections, subscripts of an array and lvalue casts to
// the variable or routine at its base; null when the lvalue goes through a pointer.
kit::an_expr_node* lvalue_base(kit::an_expr_node* expr) {
  while (expr && expr->kind == kit::enk_operation) {
    const kit::an_expr_operator_kind op = expr->operation.kind;
    kit::an_expr_node* operand = expr->operation.operands;
    if (op == kit::eok_subscript) {
      if (!operand) return nullptr;
      kit::an_expr_node* pointer = expr->operation.pointer_operand_is_second ? operand->next : operand;
      if (!pointer || pointer->kind != kit::enk_operation || pointer->operation.kind != kit::eok_array_to_pointer)
        return nullptr;
      expr = pointer->operation.operands;
    } else if (op == kit::eok_dot_field || op == kit::eok_lvalue_cast || op == kit::eok_lvalue_adjust) {
      expr = operand;
    } else {
      return nullptr;
    }
  }
  return expr;
}

// A variable or routine whose address the expression takes must be marked address-taken.
void check_address_taken_flag(kit::an_expr_node* expr) {
  kit::an_expr_node* base = lvalue_base(expr);
  if (!base) return;
  const bool unmarked = (base->kind == kit::enk_variable && base->variable && !base->variable->address_taken) ||
                        (base->kind == kit::enk_routine && base->routine && !base->routine->address_taken);
  if (unmarked) expression_failed(expr, "check_address_taken_flag: address_taken is FALSE");
}

bool is_unary_operator(kit::an_expr_operator_kind op) {
  switch (op) {
    case kit::eok_address_of:
    case kit::eok_indirect:
    case kit::eok_cast:
    case kit::eok_lvalue_cast:
    case kit::eok_lvalue_adjust:
    case kit::eok_array_to_pointer:
    case kit::eok_negate:
    case kit::eok_unary_plus:
    case kit::eok_complement:
    case kit::eok_not:
    case kit::eok_vector_not:
    case kit::eok_vector_broadcast:
    case kit::eok_xconj:
    case kit::eok_real_part:
    case kit::eok_imag_part:
    case kit::eok_post_incr:
    case kit::eok_post_decr:
    case kit::eok_pre_incr:
    case kit::eok_pre_decr:
    case kit::eok_va_end:
      return true;
    default: return false;
  }
}

bool is_binary_operator(kit::an_expr_operator_kind op) {
  if (op >= kit::eok_add && op <= kit::eok_vector_lor) return true;
  switch (op) {
    case kit::eok_comma:
    case kit::eok_subscript:
    case kit::eok_vector_subscript:
    case kit::eok_va_start:
    case kit::eok_va_copy:
      return true;
    default: return false;
  }
}

bool is_compound_assignment(kit::an_expr_operator_kind op) {
  return op >= kit::eok_add_assign && op <= kit::eok_psubtract_assign;
}

void check_operand_count(kit::an_expr_node* expr) {
  const kit::an_expr_operator_kind op = expr->operation.kind;
  kit::an_expr_node* second = second_operand(expr);
  if (is_unary_operator(op) && second)
    expression_failed(expr, spaced("dump_expr: unary operator has wrong", 57, "# of operands").c_str());
  if (is_binary_operator(op) && second && second->next)
    expression_failed(expr, spaced("dump_expr: binary operator has wrong", 60, "# of operands").c_str());
}

bool same_type(const kit::a_type* a, const kit::a_type* b) {
  return !a || !b || kit::f_identical_types(a, b, kit::ftk_ignore_qualifiers);
}

// The arguments of a call as the lowering leaves them: arrays decayed where a prototype asks for a pointer, and, in
// an unprototyped call, integers widened to int and floats to double.
void check_call_arguments(kit::an_expr_node* expr, kit::an_expr_node* callee, kit::an_expr_node* arguments) {
  const kit::a_type* pointer = kit::skip_typedefs(callee->type);
  const kit::a_type* routine_type = pointer && pointer->kind == kit::tk_pointer ? kit::skip_typedefs(pointer->type)
                                                                                  : pointer;
  if (!routine_type || routine_type->kind != kit::tk_routine || !routine_type->routine) return;
  const bool builtin = callee->kind == kit::enk_routine && dwarf_is_builtin_routine(callee->routine);
  if (routine_type->routine->prototyped) {
    const kit::a_param_type* parameter = routine_type->routine->param_type_list;
    for (kit::an_expr_node* argument = arguments; argument && parameter;
         argument = argument->next, parameter = parameter->next)
      if (is_array(argument->type) && kit::is_pointer_type(kit::skip_typedefs(parameter->declared_type)))
        expression_failed(expr, spaced("dump_expr: missing array", 53, "to pointer decay").c_str());
    return;
  }
  if (builtin) return;
  const kit::a_type* int_type = kit::integer_type_of_kind(kit::ik_int);
  for (kit::an_expr_node* argument = arguments; argument; argument = argument->next) {
    const kit::a_type* type = kit::skip_typedefs(argument->type);
    if (!type) continue;
    if (type->kind == kit::tk_integer && int_type && type->size < int_type->size)
      expression_failed(expr, spaced("dump_expr: unwidened", 57, "integer argument").c_str());
    if (type->kind == kit::tk_float && type->float_kind == kit::fk_float)
      expression_failed(expr, spaced("dump_expr: unwidened", 59, "float argument").c_str());
  }
}

// Variables that the scope walk of their routine does not reach: a catch clause's parameter, one whose initialiser
// became an assignment, an extern that other routines name, and those of a routine with OpenMP directives, whose
// regions move them.
bool described_where_used(const kit::a_variable* variable) {
  const kit::a_routine* enclosing = variable->parent_scope ? dwarf_enclosing_routine(variable->parent_scope) : nullptr;
  return variable->is_handler_param ||
         (variable->initialization_rewritten_as_assignment && variable->name_linkage == kit::nlk_none) ||
         (variable->referenced_non_locally && variable->storage_class == kit::sc_unspecified) ||
         (enclosing && (enclosing->maker_flags & kit::has_omp_pragma));
}

void describe_variable(kit::an_expr_node* expr) {
  kit::a_variable* variable = expr->variable;
  if (variable->storage_class == kit::sc_static && variable->name_linkage != kit::nlk_internal &&
      !variable->is_anonymous_parent_object && variable->parent_scope)
    dwarf_scope_variables_local(variable->parent_scope, variable);
  if (variable->storage_class == kit::sc_auto &&
      PACK_Symbol_Address_Offset(reinterpret_cast<fe_entity*>(variable)).offset == symbol_location::kUnknown) {
    if (show_dwarf_info && variable->name) dwarf_trace("name: %s <variable optimized out>\n", variable->name);
    return;
  }
  if (described_where_used(variable) && !dwarf_variable_die_of(variable) && variable->parent_scope)
    dwarf_scope_variables_local(variable->parent_scope, variable);
  kit::a_type* plain = kit::skip_typedefs(variable->type);
  const bool closure = plain && plain->class_info && plain->class_info->is_lambda_closure_class;
  if (variable->lowering_generated && plain && !closure &&
      (kit::is_class_struct_union_type(plain) || (plain->kind == kit::tk_integer && plain->integer.is_enum)))
    dwarf_type_decl(nullptr, plain);
  check_type_of_variable_node(expr);
}

}  // namespace

die_record* dwarf_routine_declaration(kit::a_routine* routine, bool external, kit::a_source_position declared_at) {
  die_record* die = dwarf_new_die(DW_TAG_subprogram);
  dwarf_append_child(&dwarf_scope_die, &die);
  dwarf_put_name(&die, routine->name);
  if (external) dwarf_put_value(&die, slot_external, 1);
  dwarf_set_decl_coordinates(&die, declared_at);
  kit::a_type* type = kit::skip_typedefs(routine->type);
  if (dwarf_is_builtin_routine(routine)) {
    dwarf_put_value(&die, slot_prototyped, 1);
    die->built_in = 1;
  } else {
    if (routine->supplement && routine->supplement->asm_name)
      dwarf_put_string(&die, slot_linkage_name, routine->supplement->asm_name);
    if (type && type->routine && type->routine->prototyped) dwarf_put_value(&die, slot_prototyped, 1);
  }
  dwarf_put_value(&die, slot_declaration, 1);
  dwarf_set_return_type(&die, routine->type);
  return die;
}

namespace {

// A string literal passed to a builtin reads as `const char*` in the builtin's declaration: its element type gets its
// const-qualified DIE once.
void describe_const_element(const kit::an_expr_node* literal) {
  kit::a_type* array = kit::skip_typedefs(literal->type);
  if (!array || array->kind != kit::tk_array || !array->type || dwarf_find_const_of(array->type)) return;
  auto* const_element = kit::il_new<kit::a_type>();
  const_element->kind = kit::tk_typeref;
  const_element->type = array->type;
  const_element->qualifiers = kit::tq_const;
  const_element->size = kit::skip_typedefs(array->type)->size;
  const_element->alignment = kit::skip_typedefs(array->type)->alignment;
  // A qualified type is made under the unit and recorded in the type index.
  dwarf_type_decl(nullptr, const_element);
  if (die_record* const_die = dwarf_find_const_of(array->type)) dwarf_add_needed_root(const_die);
}

// The declaration DIE of a routine that is named before it is declared: a call of a routine declared implicitly.
void describe_routine(kit::an_expr_node* expr, kit::an_expr_node* arguments) {
  kit::a_routine* routine = expr->routine;
  if (dwarf_is_handled_entity(routine) || !is_defined_here(routine) || routine->compiler_generated) return;
  // Only an implicit declaration has no end: the call on its line is the one that declared the routine.
  const kit::a_source_position declared_at = routine->implicit_declaration_position;
  if (declared_at.seq == 0) return;
  int64_t file, line, reference_file, reference_line;
  dwarf_decl_place(declared_at, &file, &line);
  dwarf_decl_place(expr->position, &reference_file, &reference_line);
  if (line != reference_line || (routine->name && strncmp(routine->name, "__", 2) == 0)) return;

  const bool external = routine->storage_class == kit::sc_extern || routine->storage_class == kit::sc_unspecified;
  die_record* die = dwarf_routine_declaration(routine, external, declared_at);
  dwarf_mark_die(die);
  dwarf_add_needed_root(die);

  if (die->built_in) {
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
        if (addressing && op == kit::eok_array_to_pointer && first_operand(argument) &&
            first_operand(argument)->kind == kit::enk_constant) {
          describe_const_element(first_operand(argument));
          string_argument = true;
        }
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
    dwarf_add_needed_root(rest);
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

// The variable an lvalue names, for the question whether what it names may still change: the last lvalue variable
// node of array or aggregate type in the expression, or null.
struct lvalue_search {
  kit::a_variable* found;
};
lvalue_search lvalue_search_state;

void note_lvalue_variable(kit::an_expr_node* node) {
  if (node->kind != kit::enk_variable || !node->is_lvalue || !node->variable) return;
  const kit::a_type* plain = kit::skip_typedefs(node->type);
  if (plain && (plain->kind == kit::tk_array || kit::is_class_struct_union_type(plain)))
    lvalue_search_state.found = node->variable;
}

kit::a_variable* variable_referenced_by_lvalue(kit::an_expr_node* expr) {
  if (!expr->is_lvalue) dwarf_collector_failed(__LINE__, "variable_referenced_by_lvalue");
  kit::an_il_walk_control control;
  kit::il_walk_control_clear(&control);
  control.expr_callback = note_lvalue_variable;
  lvalue_search_state.found = nullptr;
  kit::traverse_expr(expr, &control);
  return lvalue_search_state.found;
}

bool is_field_selection(const kit::an_expr_node* expr) {
  return expr && expr->kind == kit::enk_operation &&
         (expr->operation.kind == kit::eok_dot_field || expr->operation.kind == kit::eok_points_to_field);
}

bool is_rvalue_dot_field(const kit::an_expr_node* expr) {
  return expr && expr->kind == kit::enk_operation && expr->operation.kind == kit::eok_dot_field && !expr->is_lvalue;
}

// Whether a member selection of an rvalue can be read in place: its object is a variable, a call's result or such a
// selection itself.
bool optimizable_rvalue_selection(kit::an_expr_node* selection) {
  if (!is_rvalue_dot_field(selection)) dwarf_collector_failed(__LINE__, "optimizable_rvalue_selection");
  for (kit::an_expr_node* object = first_operand(selection);; object = first_operand(object)) {
    if (!object) return false;
    if (object->kind == kit::enk_variable) return true;
    if (object->kind != kit::enk_operation) return false;
    if (object->operation.kind == kit::eok_call) return true;
    if (!is_rvalue_dot_field(object)) return false;
  }
}

// The member a selection names must be a field; a bit-field is only selected through an lvalue.
void check_selected_field(const kit::an_expr_node* selection, const char* function) {
  const kit::an_expr_node* member = second_operand(const_cast<kit::an_expr_node*>(selection));
  if (!member || member->kind != kit::enk_field || !member->field) dwarf_collector_failed(__LINE__, function);
  const kit::an_expr_node* object = first_operand(const_cast<kit::an_expr_node*>(selection));
  if (member->field->is_bit_field && selection->operation.kind == kit::eok_dot_field && object && !object->is_lvalue)
    dwarf_collector_failed(__LINE__, function);
}

void dump_field_selection(kit::an_expr_node* selection) {
  if (!is_field_selection(selection)) dwarf_collector_failed(__LINE__, "dump_field_selection");
  check_selected_field(selection, "dump_field_selection");
  kit::an_expr_node* object = first_operand(selection);
  const kit::a_type* object_type = object ? kit::skip_typedefs(object->type) : nullptr;
  if (selection->operation.kind == kit::eok_points_to_field && object_type && object_type->kind == kit::tk_pointer)
    object_type = kit::skip_typedefs(object_type->type);
  if (object && object->kind == kit::enk_variable && object->variable && object->variable->is_anonymous_parent_object)
    validate_type(const_cast<kit::a_type*>(object_type));
  if (object) dump_expr(object, false);
}

// An lvalue cast (or adjustment) of a member selection, a bit-field's included: the selection is checked, the cast's
// type validated, and the operand walked.
void dump_lvalue_cast(kit::an_expr_node* cast, bool /*flag*/) {
  kit::an_expr_node* operand = first_operand(cast);
  if (is_field_selection(operand)) {
    check_selected_field(operand, "dump_lvalue_cast");
    if (is_rvalue_dot_field(operand)) optimizable_rvalue_selection(operand);
  }
  validate_type(cast->type ? cast->type : operand ? operand->type : nullptr);
  if (operand) dump_expr(operand, false);
}

// A routine named in an expression: its pointer type is that of the routine.
void dump_routine_address(kit::an_expr_node* node) {
  validate_type(node->type);
  if (node->routine) validate_type(node->routine->type);
}

bool has_const_qualifier(const kit::a_type* type) {
  for (; type && type->kind == kit::tk_typeref; type = type->type)
    if (type->qualifiers & kit::tq_const) return true;
  return false;
}

// Whether the object that an address points to may change although its type is const: a class with a mutable
// member (or an array of one), or an object initialised at run time.
bool may_still_change(const kit::a_variable* variable) {
  if (!variable) return false;
  const kit::a_type* type = kit::skip_typedefs(variable->type);
  if (type && type->kind == kit::tk_array) type = kit::skip_typedefs(type->type);
  if (type && type->class_info && type->class_info->any_mutable_member) return true;
  if (variable->initialization_rewritten_as_assignment) return true;
  return variable->init_kind == kit::initk_dynamic && !(variable->dynamic_init && variable->dynamic_init->constant);
}

void dump_address_of(kit::an_expr_node* expr) {
  kit::an_expr_node* operand = first_operand(expr);
  if (!operand) return;
  const kit::a_type* pointer = kit::skip_typedefs(expr->type);
  kit::a_type* pointed = pointer && pointer->kind == kit::tk_pointer ? pointer->type : nullptr;
  const kit::a_type* plain_pointed = kit::skip_typedefs(pointed);
  // A routine designator is no lvalue of this front end's; an object's is.
  kit::a_variable* variable = operand->is_lvalue ? variable_referenced_by_lvalue(operand) : nullptr;
  check_address_taken_flag(operand);
  if (plain_pointed && plain_pointed->kind == kit::tk_routine) {
    dump_expr(operand, false);
    return;
  }
  if (operand->kind == kit::enk_operation &&
      (operand->operation.kind == kit::eok_lvalue_cast || operand->operation.kind == kit::eok_lvalue_adjust)) {
    dump_lvalue_cast(operand, false);
    return;
  }
  const bool const_aggregate = has_const_qualifier(pointed) && plain_pointed &&
                               (plain_pointed->kind == kit::tk_array || pointed->kind == kit::tk_typeref);
  if (!same_type(operand->type, pointed) || (const_aggregate && may_still_change(variable))) validate_type(expr->type);
  if (is_rvalue_dot_field(operand)) optimizable_rvalue_selection(operand);
  dump_expr(operand, false);
}

void dump_call(kit::an_expr_node* expr) {
  kit::an_expr_node* callee = first_operand(expr);
  kit::an_expr_node* arguments = second_operand(expr);
  if (callee && callee->kind == kit::enk_routine) {
    dump_routine_address(callee);
    describe_routine(callee, arguments);
  } else if (callee)
    dump_expr(callee, false);
  dwarf_tail_call_state = 1;
  if (callee && callee->kind == kit::enk_routine &&
      (dwarf_is_builtin_routine(callee->routine) || !is_defined_here(callee->routine)))
    return;
  if (callee) check_call_arguments(expr, callee, arguments);
  for (kit::an_expr_node* argument = arguments; argument; argument = argument->next) dump_expr(argument, false);
}

// A constant that is stored names no type the program needs described.
void dump_assignment(kit::an_expr_node* expr) {
  kit::an_expr_node* target = first_operand(expr);
  kit::an_expr_node* value = second_operand(expr);
  if (target) dump_expr(target, false);
  if (value && value->kind != kit::enk_constant) dump_expr(value, false);
}

void dump_operation(kit::an_expr_node* expr) {
  const kit::an_expr_operator_kind op = expr->operation.kind;
  if (expr->is_lvalue && (op == kit::eok_bassign || is_compound_assignment(op)))
    expression_failed(expr, "dump_expr: lvalue assignment operator");
  kit::check_operation_node_consistency(expr);
  if (op != kit::eok_call) check_operand_count(expr);
  switch (op) {
    case kit::eok_address_of: dump_address_of(expr); return;
    case kit::eok_lvalue_cast:
    case kit::eok_lvalue_adjust: dump_lvalue_cast(expr, false); return;
    case kit::eok_array_to_pointer:
      if (first_operand(expr) && first_operand(expr)->is_lvalue) check_address_taken_flag(first_operand(expr));
      walk_operands(expr);
      return;
    case kit::eok_comma: {
      kit::an_expr_node* second = second_operand(expr);
      if (second && !same_type(second->type, expr->type)) expression_failed(expr, "dump_expr: bad type on eok_comma");
      walk_operands(expr);
      return;
    }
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
      if (!same_type(condition->next->type, expr->type) || !same_type(condition->next->next->type, expr->type))
        expression_failed(expr, "dump_expr: bad type on eok_question");
      dump_boolean_controlling_expression(condition);
      dump_expr(condition->next, false);
      dump_expr(condition->next->next, false);
      return;
    }
    case kit::eok_subscript: {
      kit::an_expr_node* pointer =
          expr->operation.pointer_operand_is_second ? second_operand(expr) : first_operand(expr);
      if (!pointer || !kit::is_pointer_type(kit::skip_typedefs(pointer->type)))
        dwarf_collector_failed(__LINE__, "dump_expr");
      walk_operands(expr);
      return;
    }
    case kit::eok_dot_field:
    case kit::eok_points_to_field: dump_field_selection(expr); return;
    case kit::eok_call: dump_call(expr); return;
    case kit::eok_va_arg: validate_type(expr->type); return;
    default:
      if (op == kit::eok_assign || is_compound_assignment(op)) {
        dump_assignment(expr);
      } else {
        walk_operands(expr);
      }
      return;
  }
}

}  // namespace

void validate_type(kit::a_type* type) {
  const kit::a_type* plain = kit::skip_typedefs(type);
  if (plain && plain->kind == kit::tk_nullptr)
    dwarf_collector_failed(__LINE__, "validate_type: unlowered nullptr type");
  if (plain && plain->kind == kit::tk_array && !plain->is_incomplete && !plain->array.bound_unknown &&
      !plain->array.is_variable_length) {
    const kit::a_type* element = kit::skip_typedefs(plain->type);
    if (element && element->size * plain->array.number_of_elements != plain->size)
      dwarf_collector_failed(__LINE__, "validate_type: incorrect array size");
  }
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
    case kit::enk_routine:
      dump_routine_address(expr);
      describe_routine(expr, nullptr);
      return;
    case kit::enk_operation: dump_operation(expr); return;
    default: return;
  }
}
