// Describes each routine as its compilation ends: its DW_TAG_subprogram, its parameters with the places where they
// live, and through the body walk its locals and what its statements refer to.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "dwarf/collector.h"
#include "dwarf/template_names.h"
#include "dwarf/type_registry.h"
#include "il1/symbol.h"
#include "intrin/builtin.h"
#include "kit/operations.h"
#include "option/settings.h"

kit::a_routine* dwarf_current_routine = nullptr;
int dwarf_tail_call_state = 0;

namespace {

// A parameter passed by reference without a frame offset of its own gets the next of these.
constexpr int64_t first_by_reference_offset = 176;
constexpr int64_t by_reference_step = 8;
// Parameters in registers: the first eight slots have a register operation of their own.
constexpr int register_slot_count = 8;
// Builtin names as long as this are never builtin.
constexpr size_t builtin_name_limit = 52;

template <typename Key, typename Value>
struct PairList {
  struct Node {
    Node* next;
    Key key;
    Value value;
  };
  Node* first = nullptr;
  Node* last = nullptr;

  void append(Key key, Value value) {
    auto* node = static_cast<Node*>(dwarf_alloc(sizeof(Node)));
    *node = Node{nullptr, key, value};
    (last ? last->next : first) = node;
    last = node;
  }
};

struct RoutineState {
  bool first_call_done = false;
  int64_t next_by_reference_offset = first_by_reference_offset;
  PairList<kit::a_routine*, die_record*> routines;
  PairList<die_record*, bool> needed_roots;
};

RoutineState state;

bool has_definition(const kit::a_routine* routine) { return routine->defined && routine->assoc_scope; }

// A C++ routine whose `name` is its linkage name carries its source name beside it.
bool has_unmangled_name(const kit::a_routine* routine) {
  return routine->name_is_mangled && routine->unmangled_name_or_mangled_encoding;
}

bool names_a_template_instance(const kit::a_routine* routine) {
  return routine->is_template_function && routine->assoc_template && routine->assoc_template->parameters;
}

// Where a routine is declared: its declaration, or the first of its attributes when the declaration has no place.
kit::a_source_position declared_at(const kit::a_routine* routine) {
  if (routine->decl_position.seq == 0 && routine->attributes) return routine->attributes->position;
  return routine->decl_position;
}

bool has_attribute(const kit::an_attribute* attributes, const char* name) {
  for (const kit::an_attribute* attribute = attributes; attribute; attribute = attribute->next)
    if (attribute->name && strcmp(attribute->name, name) == 0) return true;
  return false;
}

// Every DW_TAG_variable after the first is moved to directly after the one before it, in the order they were met.
void group_variables(die_record* routine_die) {
  die_record* last_variable = nullptr;
  for (die_record* child = routine_die->first_child; child;) {
    die_record* next = child->next_sibling;
    if (child->tag == DW_TAG_variable) {
      if (last_variable && last_variable->next_sibling != child) {
        dwarf_detach_die(child);
        child->parent = routine_die;
        child->next_sibling = last_variable->next_sibling;
        child->previous_sibling = last_variable;
        if (child->next_sibling) child->next_sibling->previous_sibling = child;
        last_variable->next_sibling = child;
      }
      last_variable = child;
    }
    child = next;
  }
}

// The place of a parameter of automatic storage in the frame.
void locate_in_frame(die_record** die_ref, kit::a_variable* parameter, bool in_register_area) {
  die_record* die = *die_ref;
  const int64_t offset = PACK_Symbol_Address_Offset(reinterpret_cast<fe_entity*>(parameter)).offset;
  const bool record = kit::is_class_struct_union_type(kit::skip_typedefs(parameter->type));
  const char* name = parameter->name ? parameter->name : "";
  // Frame offsets below the frame base are negative; only 1 (no place) and 0 (no slot of its own) are not offsets.
  if (offset != symbol_location::kUnknown && offset != 0) {
    dwarf_put_value(die_ref, slot_location, DW_OP_fbreg);
    die->location_operand = offset;
    state.next_by_reference_offset = offset + by_reference_step;
    if (record) die->location_indirection = 1;
  } else if (offset == 0 && record) {
    dwarf_put_value(die_ref, slot_location, DW_OP_fbreg);
    die->location_operand = state.next_by_reference_offset;
    die->location_indirection = 1;
    state.next_by_reference_offset += by_reference_step;
  } else {
    die->location_operand = 0;
  }
  const int64_t operand = die->location_operand;
  if (!show_dwarf_info) return;
  if (in_register_area) {
    if (!dwarf_has_attribute(die, slot_location)) dwarf_trace("name: %s <formal parameter optimized out>\n", name);
  } else if (operand != 0 && operand != 1) {
    dwarf_trace("# [arg]  name: %s  offset: %ld\n", name, long(operand));
  } else {
    dwarf_trace("# [arg]  name: %s  offset: %ld<parameter optimized out>\n", name, long(operand));
  }
}

// The kinds of routine whose definition refers to its declaration.
bool kind_has_specification(kit::a_special_function_kind kind) {
  switch (kind) {
    case kit::sfk_none:
    case kit::sfk_constructor:
    case kit::sfk_destructor:
    case kit::sfk_operator:
    case kit::sfk_conversion:
    case kit::sfk_lambda_entry_point: return true;
  }
  return false;
}

// The DIE of the class or namespace in whose scope the routine's function scope stands, or null.
die_record* enclosing_die(kit::a_routine* routine) {
  const kit::a_scope* scope = kit::scope_for_routine(routine);
  const kit::a_scope* parent = scope ? scope->parent : routine->parent_scope;
  die_record* die = nullptr;
  if (!parent) return nullptr;
  if (parent->kind == kit::sck_class && parent->assoc_class)
    dwarf_class_type(parent->assoc_class, &die);
  else if (parent->kind == kit::sck_namespace && parent->assoc_namespace)
    die = dwarf_namespace_die(nullptr, parent->assoc_namespace);
  return die;
}

// The declaration goes among the class's or namespace's children before its template parameters and before a
// namespace that was queued for its variables.
void place_declaration(die_record* enclosing, die_record* declaration) {
  die_record* first = enclosing->first_child;
  if (!first) {
    dwarf_append_child(&enclosing, &declaration);
    return;
  }
  if (first->tag == DW_TAG_template_type_param) {
    dwarf_insert_first(enclosing, declaration);
    return;
  }
  die_record* after = first;
  while (after->next_sibling) {
    const die_record* next = after->next_sibling;
    if (next->tag == DW_TAG_template_type_param ||
        (next->tag == DW_TAG_namespace && (next->flags & die_flag_namespace_queued)))
      break;
    after = after->next_sibling;
  }
  dwarf_insert_after(enclosing, after, declaration);
}

// The parameters of the declaration, from the routine's type; the leading implicit object parameters are artificial.
void declare_parameters(die_record* declaration, const kit::a_routine* routine) {
  const kit::a_routine_type_supplement* signature = kit::skip_typedefs(routine->type)->routine;
  if (!signature) return;
  bool marking = signature->this_class != nullptr;
  for (kit::a_param_type* param = signature->param_type_list; param; param = param->next) {
    die_record* die = dwarf_new_die(DW_TAG_formal_parameter);
    dwarf_append_child(&declaration, &die);
    dwarf_type_decl(&die, param->declared_type);
    if (!marking) continue;
    dwarf_put_value(&die, slot_artificial, 1);
    const bool at_most_one_more = !param->next || !param->next->next;
    if (routine->special_kind != kit::sfk_constructor || at_most_one_more) marking = false;
  }
}

// Keeps the outermost namespace around a declaration among the unit's children.
void place_outer_namespace(die_record* enclosing) {
  die_record* outer = enclosing;
  while (outer->parent && outer->parent != dwarf_unit_die) outer = outer->parent;
  if (outer->tag == DW_TAG_namespace && outer->parent != dwarf_unit_die) dwarf_place_namespace(outer);
}

// The ancestor of a DIE that stands directly under the unit, or has no parent.
die_record* outermost_ancestor(die_record* die) {
  while (die->parent && die->parent != dwarf_unit_die) die = die->parent;
  return die;
}

// The DIE already made for a parameter's named class or typedef; a namespace that declares it and that no parent
// holds yet joins the unit, so that the parameter's type is written where the namespace is.
die_record* named_parameter_type_die(const kit::a_type* type) {
  if (!type || !type->unmangled_name_or_mangled_encoding) return nullptr;
  int qualifier;
  if (kit::is_class_struct_union_type(type))
    qualifier = dwarf_qualifier_const;
  else if (type->kind == kit::tk_typeref)
    qualifier = dwarf_qualifier_typedef;
  else
    return nullptr;
  die_record* found = nullptr;
  dwarf_find_type_pointer(&found, type, qualifier, nullptr);
  if (!found) return nullptr;
  die_record* outer = outermost_ancestor(found);
  if (outer != found && outer->tag == DW_TAG_namespace && !outer->parent) dwarf_append_child(&dwarf_unit_die, &outer);
  return found;
}

// The kinds of routine that a using declaration met before the routine's description gives a further declaration.
bool kind_redeclared_for_import(kit::a_special_function_kind kind) {
  return kind == kit::sfk_none || kind == kit::sfk_constructor || kind == kit::sfk_destructor ||
         kind == kit::sfk_operator;
}

// The DIE of a type argument, under the routine's DIE: made when the parameter has a name or the argument belongs to a
// pack; a void argument only when the parameter has a name, and without type.
die_record* type_parameter_die(die_record* die, const kit::a_template_arg* arg, const kit::a_template_param* param) {
  const bool described = (param && param->name) || arg->is_pack_element;
  const bool is_void = arg->type && kit::skip_typedefs(arg->type)->kind == kit::tk_void;
  if (is_void ? !(param && param->name) : !described) return nullptr;
  die_record* parameter = dwarf_new_die(DW_TAG_template_type_param);
  dwarf_append_child(&die, &parameter);
  if (!is_void) dwarf_type_decl(&parameter, arg->type);
  return parameter;
}

die_record* value_parameter_die(die_record* die, const kit::a_template_arg* arg, const kit::a_template_param* param) {
  if (!arg->constant || !((param && param->name) || arg->is_pack_element)) return nullptr;
  die_record* parameter = dwarf_new_die(DW_TAG_template_value_param);
  dwarf_append_child(&die, &parameter);
  dwarf_type_decl(&parameter, arg->constant->type);
  return parameter;
}

// The template parameters of a function template instance's declaration. An integer argument is the parameter's
// value; the address of a routine is given to the parameter once the routine is known to have storage.
void declare_template_parameters(die_record* declaration, const kit::a_routine* routine) {
  const kit::a_template_param* param = routine->assoc_template->parameters;
  for (const kit::a_template_arg* arg = routine->template_arg_list; arg; arg = arg->next) {
    die_record* parameter = nullptr;
    if (arg->kind == kit::tak_type) {
      parameter = type_parameter_die(declaration, arg, param);
    } else if (arg->kind == kit::tak_nontype) {
      parameter = value_parameter_die(declaration, arg, param);
      const kit::a_constant* constant = arg->constant;
      if (parameter && constant->kind == kit::ck_integer)
        dwarf_put_value(&parameter, slot_const_value, int64_t(constant->integer.value));
      if (parameter && constant->kind == kit::ck_address && constant->address.kind == kit::abk_routine &&
          constant->address.routine)
        dwarf_record_address_param(constant->address.routine, parameter, false);
    }
    if (param) {
      if (parameter) dwarf_put_string(&parameter, slot_name, param->name);
      param = param->next;
    }
  }
}

// A using declaration that named the routine before it had a DIE now imports it: one inside a routine imports the
// definition; one elsewhere the declaration, through a further declaration in the class or namespace.
void resolve_pending_import(die_record* import, die_record* enclosing, die_record* declaration, die_record* definition,
                            const kit::a_routine* routine) {
  if (import->parent && import->parent->tag == DW_TAG_subprogram) {
    dwarf_put_reference(import, slot_import, definition);
    dwarf_put_reference(definition, slot_specification, declaration);
  } else {
    dwarf_put_reference(import, slot_import, declaration);
    die_record* outer = outermost_ancestor(import);
    if (outer->tag == DW_TAG_namespace && !dwarf_is_unit_child(outer)) dwarf_append_child(&dwarf_unit_die, &outer);
    if (kind_redeclared_for_import(routine->special_kind)) {
      die_record* redeclaration = dwarf_new_die(DW_TAG_subprogram);
      dwarf_put_reference(redeclaration, slot_specification, declaration);
      dwarf_put_value(&redeclaration, slot_declaration, 1);
      dwarf_append_child(&enclosing, &redeclaration);
      dwarf_put_reference(definition, slot_specification, redeclaration);
    }
  }
  dwarf_put_value(&declaration, slot_declaration, 1);
}

// The declaration DIE of a member or namespace routine, in its class or namespace; the definition refers to it.
die_record* declare_in(die_record* enclosing, die_record* definition, kit::a_routine* routine) {
  die_record* declaration = dwarf_new_die(DW_TAG_subprogram);
  declaration->defining_die = definition;
  if (names_a_template_instance(routine)) declare_template_parameters(declaration, routine);
  if (die_record* import = dwarf_find_import_die(routine)) {
    resolve_pending_import(import, enclosing, declaration, definition, routine);
  } else if (kind_has_specification(routine->special_kind)) {
    dwarf_put_reference(definition, slot_specification, declaration);
    dwarf_put_value(&declaration, slot_declaration, 1);
  }
  place_declaration(enclosing, declaration);
  declare_parameters(declaration, routine);
  place_outer_namespace(enclosing);
  return declaration;
}

// Virtuality, accessibility and the implicit object of a member function.
void describe_member_function(die_record* declaration, die_record* definition, const kit::a_routine* routine) {
  if (routine->is_virtual) {
    dwarf_put_value(&declaration, slot_virtuality, 1);
    if (routine->special_kind != kit::sfk_destructor) {
      dwarf_put_value(&declaration, slot_vtable_elem_location, routine->virtual_function_number);
      dwarf_put_reference(declaration, slot_containing_type, declaration->parent);
    } else if (routine->specifiers_position.seq != 0 || routine->address_taken || routine->overrides_base_member) {
      // A destructor declared virtual in its own class, or one that is called through the table.
      dwarf_put_reference(declaration, slot_containing_type, declaration->parent);
    }
  }
  const kit::a_type* owner = kit::skip_typedefs(kit::skip_typedefs(routine->type)->routine->this_class);
  const bool defaults_private =
      owner && (owner->kind == kit::tk_class || (owner->class_info && owner->class_info->created_as_class));
  // A member that an explicit instantiation made has the access of its template's own member; the implicit
  // constructors and destructors of such a class are public without saying so.
  const kit::a_routine* prototype = routine->assoc_template ? routine->assoc_template->prototype_routine : nullptr;
  if (routine->is_template_function && routine->class_explicitly_instantiated && prototype &&
      prototype->is_class_member) {
    const bool structor =
        routine->special_kind == kit::sfk_constructor || routine->special_kind == kit::sfk_destructor;
    switch (prototype->access) {
      case kit::as_public:
        if (!structor) dwarf_put_value(&declaration, slot_accessibility, access_public);
        break;
      case kit::as_protected: dwarf_put_value(&declaration, slot_accessibility, access_protected); break;
      case kit::as_private:
        if (!defaults_private) dwarf_put_value(&declaration, slot_accessibility, access_private);
        break;
    }
  } else {
    switch (routine->access) {
      case kit::as_public:
        if (defaults_private) dwarf_put_value(&declaration, slot_accessibility, access_public);
        break;
      case kit::as_protected: dwarf_put_value(&declaration, slot_accessibility, access_protected); break;
      case kit::as_private:
        if (!defaults_private) dwarf_put_value(&declaration, slot_accessibility, access_private);
        break;
    }
  }
  dwarf_add_attribute(&declaration, slot_object_pointer);
  dwarf_add_attribute(&definition, slot_object_pointer);
  if (routine->is_explicit_constructor || routine->is_lambda_body) dwarf_put_value(&declaration, slot_explicit, 1);
}

// The imported modules and declarations of the using directives and declarations written in a routine.
void import_using_entries(die_record* routine_die, const kit::a_routine* routine) {
  const kit::a_scope* scope = kit::scope_for_routine(routine);
  if (!scope) return;
  for (kit::a_using_entry* entry = scope->using_declarations ? scope->using_declarations : scope->using_directives;
       entry; entry = entry->next) {
    die_record* import = nullptr;
    if (entry->is_using_directive) {
      import = dwarf_new_import_die(DW_TAG_imported_module, dwarf_find_namespace_die(entry->nspace), entry->position);
    } else if (entry->entity_kind == kit::iek_routine) {
      die_record* target = dwarf_routine_die_of(static_cast<kit::a_routine*>(entry->entity));
      import = dwarf_new_import_die(DW_TAG_imported_declaration, target, entry->position);
      if (!target) dwarf_add_pending_import(entry->entity, import);
    } else if (entry->entity_kind == kit::iek_type) {
      const auto* type = static_cast<const kit::a_type*>(entry->entity);
      die_record* target = nullptr;
      dwarf_find_type_pointer(&target, type,
                              type->kind == kit::tk_typeref ? dwarf_qualifier_typedef : dwarf_qualifier_const, nullptr);
      import = dwarf_new_import_die(DW_TAG_imported_declaration, target, entry->position);
      if (target)
        dwarf_add_needed_root(target);
      else
        dwarf_add_pending_import(entry->entity, import);
    } else {
      import = dwarf_new_import_die(DW_TAG_imported_declaration, nullptr, entry->position);
      dwarf_add_pending_import(entry->entity, import);
    }
    dwarf_append_child(&routine_die, &import);
    dwarf_mark_die(import);
  }
}

// The name of a function template instance with its arguments, f<int, 3>; each argument that a named parameter
// stands for, or that belongs to a pack, also gets its template parameter DIE under the routine's DIE.
std::string template_instance_name(die_record* die, const kit::a_routine* routine) {
  std::string text = std::string(dwarf_source_name(routine)) + "<";
  const kit::a_template_param* param = routine->assoc_template->parameters;
  for (const kit::a_template_arg* arg = routine->template_arg_list; arg; arg = arg->next) {
    die_record* parameter = nullptr;
    switch (arg->kind) {
      case kit::tak_type:
        parameter = type_parameter_die(die, arg, param);
        concatenate_name(text, arg->type, 0, false, false);
        break;
      case kit::tak_nontype:
        parameter = value_parameter_die(die, arg, param);
        if (arg->constant) dwarf_value_argument_text(text, parameter, arg->constant);
        break;
      case kit::tak_template:
        if (arg->templ) text += dwarf_source_name(arg->templ) ? dwarf_source_name(arg->templ) : "";
        break;
    }
    // A placeholder for an unexpanded pack takes no separator, except as the first argument.
    const bool current_separates = !arg->is_pack_expansion_placeholder || arg != routine->template_arg_list;
    if (arg->next && current_separates && !arg->next->is_pack_expansion_placeholder) {
      if (text.size() >= 2 && text.compare(text.size() - 2, 2, "> ") == 0) text.pop_back();
      text += ", ";
    }
    if (param) {
      if (parameter) dwarf_put_string(&parameter, slot_name, param->name);
      param = param->next;
    }
  }
  return text + ">";
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Maps

void dwarf_record_routine_die(kit::a_routine* routine, die_record* die) { state.routines.append(routine, die); }

die_record* dwarf_routine_die_of(const kit::a_routine* routine) {
  for (auto* node = state.routines.first; node; node = node->next) {
    const kit::a_routine_supplement* supplement = node->key->supplement;
    if (node->key == routine || (supplement && supplement->inline_partner == routine)) return node->value;
  }
  return nullptr;
}

void dwarf_add_needed_root(die_record* die) { state.needed_roots.append(die, true); }

void dwarf_mark_needed_roots() {
  for (auto* node = state.needed_roots.first; node; node = node->next) dwarf_mark_needed(node->key);
}

void dwarf_reset_routine_collection() { state = RoutineState{}; }

void dwarf_locate_address_parameters() {
  for (auto* node = state.routines.first; node; node = node->next) {
    if (!node->key->name) continue;
    die_record* parameters[2] = {nullptr, nullptr};
    dwarf_address_param_dies_of(node->key, &parameters[0], &parameters[1]);
    for (die_record* parameter : parameters) {
      if (!parameter) continue;
      dwarf_put_value(&parameter, slot_location, DW_OP_addr);
      dwarf_add_attribute(&parameter, slot_name);
      parameter->slots[slot_name]->second_string = node->key->name;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Shared helpers

bool dwarf_type_member_pointer(die_record** die_ref, const void* entity) {
  die_record* member_pointer = dwarf_find_member_pointer_typedef(entity);
  if (!member_pointer) return false;
  if (!member_pointer->parent) dwarf_append_child(&dwarf_unit_die, &member_pointer);
  dwarf_put_reference(*die_ref, slot_type, member_pointer);
  return true;
}

kit::a_routine* dwarf_enclosing_routine(const kit::a_scope* scope) {
  for (; scope; scope = scope->parent)
    if (scope->kind == kit::sck_function) return scope->routine;
  return nullptr;
}

void dwarf_trace(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfprintf(stderr, format, arguments);
  va_end(arguments);
}

// ---------------------------------------------------------------------------------------------------------------
// Queries

bool dwarf_is_builtin_routine(const kit::a_routine* routine) {
  if (!routine->name || strlen(routine->name) >= builtin_name_limit) return false;
  // The standard table holds nothing but the front end's builtins, so any of its rows with the name decides.
  static const std::unordered_set<std::string> names = [] {
    std::unordered_set<std::string> standard;
    for (const builtin_name_row& row : builtin_name_table()) standard.insert(row.name);
    return standard;
  }();
  for (const char* prefix : {"", "__builtin_", "__builtin__", "__builtin___"})
    if (names.count(std::string(prefix) + routine->name)) return true;
  return false;
}

int dwarf_get_type_size(kit::a_type* type) {
  switch (type->kind) {
    case kit::tk_void: return 0;
    case kit::tk_integer:
      if (type->integer.is_enum) return 4;
      switch (type->integer.int_kind) {
        case kit::ik_char:
        case kit::ik_signed_char:
        case kit::ik_unsigned_char: return 1;
        case kit::ik_short:
        case kit::ik_unsigned_short: return 2;
        case kit::ik_int:
        case kit::ik_unsigned_int: return 4;
        case kit::ik_long:
        case kit::ik_unsigned_long:
        case kit::ik_long_long:
        case kit::ik_unsigned_long_long:
        // A 128-bit integer takes two slots like the 8-byte kinds.
        case kit::ik_int128: return 8;
      }
      break;
    case kit::tk_float:
      if (type->float_kind == kit::fk_float || type->float_kind == kit::fk_double) return 4;
      if (type->float_kind == kit::fk_long_double || type->float_kind == kit::fk_float128) return 8;
      break;
    case kit::tk_imaginary:
    case kit::tk_complex: return 8;
    case kit::tk_pointer:
    case kit::tk_routine: return 4;
    case kit::tk_class:
    case kit::tk_struct:
    case kit::tk_union: return 8;
    case kit::tk_typeref: return -1;
    default: break;
  }
  dwarf_collector_failed(__LINE__, "dwarf_get_type_size: bad kind");
}

void dwarf_set_return_type(die_record** die_ref, kit::a_type* type) {
  if (!type) return;
  if (type->kind == kit::tk_pointer) {
    dwarf_type_decl(nullptr, type->type);
    type = type->type;
  }
  kit::a_type* described = type;
  if (type->kind == kit::tk_routine && type->routine)
    described = type->routine->return_type;
  else if (type->kind == kit::tk_array || type->kind == kit::tk_ptr_to_member)
    described = type->type;
  dwarf_type_decl(die_ref, described);
}

// ---------------------------------------------------------------------------------------------------------------
// The entry

void dwarf_collect_unit() {
  kit::a_routine* routine = dwarf_current_routine;
  kit::an_il_header& header = kit::il_header();
  if (!routine || !header.primary_scope || !dwarf_unit_die) return;
  dwarf_unit_types_started = true;
  if (!state.first_call_done && header.source_language == kit::sl_Cplusplus) {
    dwarf_declare_file_scope_types(header.primary_scope);
    dwarf_describe_member_pointer_classes();
  }
  state.first_call_done = true;
  kit::switch_il_region(kit::file_scope_region);

  if (routine->is_prototype_instantiation || routine->copied_from_secondary_trans_unit) return;
  // Routines are compiled as entities of the file scope.
  if (routine->is_class_member || (routine->parent_scope && routine->parent_scope->kind == kit::sck_namespace) ||
      routine->is_local_to_function) {
    fprintf(stderr, "\nEntity is %s\n", routine->name ? routine->name : "<unnamed>");
    dwarf_collector_failed(__LINE__, "check_membership_info: bad membership info");
  }
  if (dwarf_routine_die_of(routine)) return;

  kit::a_source_position position = routine->decl_position;
  if (position.seq == 0 && routine->assoc_scope && routine->assoc_scope->assoc_block)
    position = routine->assoc_scope->assoc_block->position;
  if (!kit::source_file_for_seq(position.seq)) return;
  if (has_definition(routine) && !routine->is_gnu_alias && routine->name) dwarf_gen_routine_info(routine);
}

void dwarf_gen_routine_info(kit::a_routine* routine) {
  dwarf_tail_call_state = 0;
  if (show_dwarf_info) dwarf_trace("#Function: %s [routine@%p]\n", routine->name, static_cast<void*>(routine));
  const bool cplusplus = kit::il_header().source_language == kit::sl_Cplusplus;
  kit::a_type* type = kit::skip_typedefs(routine->type);
  const kit::a_routine_type_supplement* signature = type ? type->routine : nullptr;

  die_record* die = dwarf_new_die(DW_TAG_subprogram);
  const char* name = dwarf_source_name(routine);
  if (cplusplus && names_a_template_instance(routine))
    name = dwarf_copy_text(template_instance_name(die, routine).c_str());
  dwarf_put_name(&die, name);

  // The class or namespace that declares the routine, and the declaration DIE there.
  die_record* enclosing = cplusplus ? enclosing_die(routine) : nullptr;
  die_record* declaration = nullptr;
  int64_t file = 0, line = 0;
  dwarf_decl_place(declared_at(routine), &file, &line);
  if (enclosing && has_unmangled_name(routine)) {
    declaration = declare_in(enclosing, die, routine);
    // The definition takes its place among the unit's children by its line when the unit ends.
    if (kind_has_specification(routine->special_kind))
      dwarf_queue_routine(outermost_ancestor(enclosing), die, line);
    else
      dwarf_append_child(&dwarf_unit_die, &die);
  } else {
    if (die_record* import = dwarf_find_import_die(routine)) dwarf_put_reference(import, slot_import, die);
    dwarf_append_child(&dwarf_unit_die, &die);
  }

  dwarf_record_routine_die(routine, die);
  dwarf_scope_die = die;
  if (cplusplus && has_unmangled_name(routine)) dwarf_put_string(&die, slot_linkage_name, routine->name);

  // An inline body that this unit does not emit leaves a routine without code here; an external definition that a
  // static one superseded is static.
  const bool emitted = has_definition(routine) && !routine->suppress_inline_body;
  kit::a_storage_class storage = routine->storage_class;
  if (storage != kit::sc_static && storage != kit::sc_unspecified && routine->superseded_external)
    storage = kit::sc_static;
  if (routine->use_comdat && routine->storage_class != kit::sc_unspecified)
    dwarf_collector_failed(__LINE__, "dwarf_gen_routine_info: rout without defn in comdat");
  if (routine->superseded_external) validate_type(routine->type);
  if (storage == kit::sc_unspecified || storage == kit::sc_extern) {
    if (declaration && enclosing->name)
      dwarf_put_value(&declaration, slot_external, 1);
    else if (!enclosing) {
      dwarf_put_value(&die, slot_external, 1);
      // A routine defined in a class body that is no member (a friend) has no class DIE: this one only declares it.
      if (routine->inline_in_class_definition) dwarf_put_value(&die, slot_declaration, 1);
    }
  }

  die_record* target = declaration ? declaration : die;
  if (emitted || !dwarf_is_builtin_routine(routine)) {
    dwarf_set_decl_coordinates(&target, declared_at(routine));
    // The definition of a member repeats its line, and its file when it stands in its class's own file.
    if (declaration && file && line && declaration->parent && declaration->parent->tag != DW_TAG_namespace &&
        !routine->is_specialized && !routine->can_be_instantiated && kind_has_specification(routine->special_kind)) {
      dwarf_put_value(&die, slot_decl_line, line);
      if (!routine->defined_outside_of_parent) dwarf_put_value(&die, slot_decl_file, file);
    }
  } else {
    dwarf_put_value(&target, slot_decl_file, file);
    dwarf_put_value(&target, slot_decl_line, 0);
    if (routine->decl_position.column) dwarf_put_value(&target, slot_decl_column, routine->decl_position.column);
    die->built_in = 1;
  }

  if (declaration) {
    dwarf_put_name(&declaration, name);
    const bool structor = routine->special_kind == kit::sfk_constructor || routine->special_kind == kit::sfk_destructor;
    if ((!structor && enclosing->name && storage != kit::sc_static) || routine->is_lambda_body)
      dwarf_put_string(&declaration, slot_linkage_name, routine->name);
    if (signature && signature->this_class)
      describe_member_function(declaration, die, routine);
    else if (routine->inline_in_class_definition)
      dwarf_put_value(&declaration, slot_accessibility, access_public);
    if (routine->compiler_generated || routine->is_lambda_body ||
        (routine->special_kind == kit::sfk_constructor && signature && signature->this_class))
      dwarf_put_value(&declaration, slot_artificial, 1);
  }
  if (routine->supplement && routine->supplement->asm_name)
    dwarf_put_string(&die, slot_linkage_name, routine->supplement->asm_name);

  if (!cplusplus && signature && signature->prototyped) dwarf_put_value(&die, slot_prototyped, 1);
  if (has_attribute(routine->attributes, dwarf_artificial_attribute)) dwarf_put_value(&die, slot_artificial, 1);

  if (!dwarf_type_member_pointer(&target, routine)) dwarf_set_return_type(&target, routine->type);

  dwarf_walk_routine_body(die, routine);
  if (dwarf_tail_call_state == 2)
    die->flags |= die_flag_tail_call;
  else
    die->flags &= uint8_t(~die_flag_tail_call);
  state.next_by_reference_offset = first_by_reference_offset;

  group_variables(die);
  if (declaration) dwarf_add_needed_root(declaration);
  dwarf_scope_die = die;
  import_using_entries(die, routine);
  dwarf_add_needed_root(die);
  dwarf_scope_die = dwarf_unit_die;
}

void dwarf_formal_parameters(die_record* /*routine_die*/, kit::a_variable* parameters) {
  int register_slot = 0;
  for (kit::a_variable* parameter = parameters; parameter; parameter = parameter->next) {
    die_record* die = dwarf_new_die(DW_TAG_formal_parameter);
    dwarf_append_child(&dwarf_scope_die, &die);

    if (parameter->name) {
      dwarf_put_name(&die, parameter->name);
    } else if ((parameter->is_this_parameter && parameter->referenced) || !parameter->is_local_to_function) {
      dwarf_put_name(&die, "this");
      dwarf_put_value(&die, slot_artificial, 1);
    }
    dwarf_set_decl_coordinates(&die, parameter->decl_position);
    if (named_parameter_type_die(parameter->type) || !dwarf_type_member_pointer(&die, parameter))
      dwarf_type_decl(&die, parameter->type);

    switch (parameter->storage_class) {
      case kit::sc_unspecified:
      case kit::sc_static: dwarf_put_value(&die, slot_location, DW_OP_addr); break;
      case kit::sc_auto: locate_in_frame(&die, parameter, false); break;
      case kit::sc_register: {
        if (register_slot < register_slot_count)
          dwarf_put_value(&die, slot_location, DW_OP_reg0 + register_slot);
        else
          locate_in_frame(&die, parameter, true);
        const int size_class = dwarf_get_type_size(parameter->type);
        register_slot += size_class == 0 || size_class == 1 || size_class == 2 || size_class == 4 ? 1 : 2;
        break;
      }
      default: break;
    }
  }
}
