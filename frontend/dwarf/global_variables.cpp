// Describes the variables of the file scope once every routine is described: global and file-static variables, each
// with the address of its storage when the back end wrote it, and extern declarations that the unit uses.

#include <cstdio>
#include <optional>
#include <string>

#include "dwarf/collector.h"
#include "dwarf/template_names.h"
#include "il1/symbol.h"
#include "kit/operations.h"

namespace {

fe_entity* entity_of(kit::a_variable* variable) { return reinterpret_cast<fe_entity*>(variable); }

// The wrappers of an array whose elements are const or volatile through a typedef, each describing the array; they
// join the unit, and type the variable, once the variable has its place.
struct array_wrappers {
  die_record* volatile_die = nullptr;
  die_record* const_die = nullptr;
};

array_wrappers type_array(die_record** die_ref, kit::a_type* type) {
  const int qualifiers = kit::type_qualifiers_through_typedefs(kit::array_element_type(kit::skip_typedefs(type)));
  array_wrappers wrappers;
  if (qualifiers & kit::tq_volatile) {
    wrappers.volatile_die = dwarf_new_die(DW_TAG_volatile_type);
    dwarf_type_decl(&wrappers.volatile_die, type);
  }
  if (qualifiers & kit::tq_const) {
    wrappers.const_die = dwarf_new_die(DW_TAG_const_type);
    dwarf_type_decl(&wrappers.const_die, type);
  }
  if (!wrappers.volatile_die && !wrappers.const_die) dwarf_type_decl(die_ref, type);
  return wrappers;
}

void link_array_wrappers(die_record* die, array_wrappers wrappers) {
  die_record* outer = wrappers.volatile_die ? wrappers.volatile_die : wrappers.const_die;
  if (!outer) return;
  dwarf_append_child(&dwarf_unit_die, &outer);
  dwarf_put_reference(die, slot_type, outer);
  if (wrappers.volatile_die && wrappers.const_die) {
    dwarf_append_child(&dwarf_unit_die, &wrappers.const_die);
    dwarf_put_reference(wrappers.volatile_die, slot_type, wrappers.const_die);
  }
}

// A namespace variable's declaration goes under its namespace, before a sub-namespace that waits for its own
// variables (unless that is the first child), or last.
void place_in_namespace(die_record* space, die_record* die) {
  if (space->defining_die) space = space->defining_die;
  die_record* first = space->first_child;
  die_record* before = first ? first->next_sibling : nullptr;
  while (before && !(before->tag == DW_TAG_namespace && (before->flags & die_flag_namespace_queued)))
    before = before->next_sibling;
  if (!before) {
    dwarf_append_child(&space, &die);
    return;
  }
  die->parent = space;
  die->next_sibling = before;
  die->previous_sibling = before->previous_sibling;
  before->previous_sibling->next_sibling = die;
  before->previous_sibling = die;
}

// A definition separate from its declaration waits with the outermost namespace around it, to be placed after the
// namespace when the unit ends; any other stands under the unit at once.
void place_definition(die_record* space, die_record* definition) {
  die_record* outer = space;
  while (outer && outer->parent && outer->parent != dwarf_unit_die) outer = outer->parent;
  if (outer && outer->tag == DW_TAG_namespace && dwarf_queue_namespace_variable(outer, definition)) {
    definition->parent = dwarf_unit_die;
    return;
  }
  dwarf_append_child(&dwarf_unit_die, &definition);
  dwarf_mark_die(definition);
}

// The assembler's name; a thread-local variable without one is named by its offset in the thread's block, which is
// what a location of static storage then holds.
void put_linkage_name(die_record* die, const kit::a_variable* variable) {
  if (variable->asm_name)
    dwarf_put_string(&die, slot_linkage_name, variable->asm_name);
  else if (variable->is_thread_local && variable->name)
    dwarf_put_string(&die, slot_linkage_name, dwarf_copy_text((std::string(variable->name) + "@dtpoff").c_str()));
}

bool has_constant_initializer(const kit::a_variable* variable) {
  return variable->init_kind == kit::initk_static && variable->initializer;
}

bool at_or_before(kit::a_source_position position, kit::a_source_position limit) {
  return position.seq < limit.seq || (position.seq == limit.seq && position.column <= limit.column);
}

// The file scope's asm entries, checked in source order among its variables.
class AsmEntryCheck {
 public:
  explicit AsmEntryCheck(const kit::a_scope* scope) : next(scope->asm_entries) {}

  // Checks the entries up to the variable's position, then the variable.
  void check_through(const kit::a_variable* variable) {
    for (; next && at_or_before(next->position, variable->decl_position); next = next->next) check(next);
    check_membership_info(variable, variable->name);
  }

  void check_rest() {
    for (; next; next = next->next) check(next);
  }

 private:
  static void check(const kit::an_asm_entry* entry) { check_membership_info(entry, entry->asm_string); }

  const kit::an_asm_entry* next;
};

// A template value parameter that stands for the variable's address gets it, unless the variable has no storage
// here, in which case the parameter is not written.
void locate_address_parameters(const kit::a_variable* variable, die_record* die, const die_record* definition) {
  if (!variable->name) return;
  die_record* parameters[2] = {nullptr, nullptr};
  dwarf_address_param_dies_of(variable, &parameters[0], &parameters[1]);
  for (die_record* parameter : parameters) {
    if (!parameter) continue;
    if (!definition && dwarf_has_attribute(die, slot_declaration)) {
      parameter->needed = 0;
      continue;
    }
    dwarf_add_attribute(&parameter, slot_name);
    parameter->slots[slot_name]->second_string = variable->name;
    dwarf_put_value(&parameter, slot_location, DW_OP_addr);
  }
}

// Whether a variable whose storage may lie in a named area of the back end is to be described, and that area's name.
// Storage that the back end never wrote has no address to give, unless the variable is a member its class describes.
bool storage_area_written(kit::a_variable* variable, const die_record* member, const char** area_name) {
  if (const char* area = PACK_Symbol_Packet_Name(entity_of(variable))) {
    *area_name = kit::il_string(area);
    return !dwarf_name_not_emitted(*area_name) || member;
  }
  return variable->name && !dwarf_name_not_emitted(variable->name);
}

bool is_anonymous_union_object(const kit::a_variable* variable) {
  const kit::a_type* plain = kit::skip_typedefs(variable->type);
  return variable->is_anonymous_parent_object && plain && plain->kind == kit::tk_union;
}

// A structured binding names parts of another object; anything else must have been lowered to a type of fixed size
// and have an initialiser that the front end can give.
void check_initializer(kit::a_variable* variable) {
  if (variable->init_kind == kit::initk_binding) return;
  if (variable->is_vla) dwarf_collector_failed(__LINE__, "VLA types should be lowered");
  kit::an_init_kind kind = variable->init_kind;
  constant_initializer(variable, &kind);
}

void describe_global(kit::a_variable* variable, AsmEntryCheck* membership) {
  int64_t file, line;
  dwarf_decl_place(variable->decl_position, &file, &line);
  const bool anonymous_object = variable->is_anonymous_parent_object;
  if (variable->copied_from_secondary_trans_unit || file == 0 || line == 0 ||
      !(variable->name || is_anonymous_union_object(variable)))
    return;
  const bool cplusplus = kit::il_header().source_language == kit::sl_Cplusplus;
  // A C++ routine's local static that the front end moved to the file scope is described under its routine.
  const kit::a_routine* promoted_from = cplusplus ? dwarf_promoted_static_routine(variable) : nullptr;
  const kit::a_scope* parent = variable->parent_scope;
  if (parent && parent->kind != kit::sck_file && parent->kind != kit::sck_namespace && !promoted_from) return;
  const kit::a_storage_class storage = variable->storage_class;
  die_record* member = dwarf_member_die_of(variable);
  if (!member && !variable->asm_name &&
      ((storage == kit::sc_extern && !variable->referenced && !variable->needed) || dwarf_variable_die_of(variable)))
    return;
  if (cplusplus && (storage == kit::sc_static || storage == kit::sc_unspecified) &&
      variable->init_kind == kit::initk_static && dwarf_name_not_emitted(variable->name))
    return;
  const char* area_name = nullptr;
  if (((storage == kit::sc_static && variable->name_linkage != kit::nlk_external) ||
       (member && member->tag == DW_TAG_member) || (anonymous_object && storage == kit::sc_unspecified)) &&
      !storage_area_written(variable, member && member->tag == DW_TAG_member ? member : nullptr, &area_name))
    return;

  die_record* die = member ? member : dwarf_new_die(DW_TAG_variable);
  if (member && dwarf_has_attribute(member, slot_declaration) && (storage == kit::sc_extern || anonymous_object))
    return;
  if (die_record* import = dwarf_find_import_die(variable)) dwarf_put_reference(import, slot_import, die);

  // C++ separates the declaration, in its class or namespace, from the definition under the unit.
  die_record* space = cplusplus ? dwarf_namespace_of_variable(variable) : nullptr;
  die_record* definition = nullptr;
  if (cplusplus && !anonymous_object && (space || member) && storage != kit::sc_extern &&
      (!space || space->tag != DW_TAG_subprogram)) {
    definition = dwarf_new_die(DW_TAG_variable);
    dwarf_put_reference(definition, slot_specification, die);
    place_definition(space, definition);
  }

  // A thread-local variable's address is its offset in the thread's block, through its linkage name below.
  if (storage == kit::sc_static || storage == kit::sc_unspecified) {
    if (variable->aliased_variable) {
      dwarf_put_value(&die, slot_declaration, 1);
    } else if (definition) {
      dwarf_put_value(&definition, slot_location, DW_OP_addr);
      dwarf_put_value(&die, slot_declaration, 1);
    } else {
      dwarf_put_value(&die, slot_location, DW_OP_addr);
    }
  }

  kit::a_type* plain = kit::skip_typedefs(variable->type);
  const bool array = plain && plain->kind == kit::tk_array;
  const array_wrappers wrappers = array ? type_array(&die, variable->type) : array_wrappers{};
  if (!space || (member && !has_constant_initializer(variable))) {
    if (!member) {
      die_record* routine_die = promoted_from ? dwarf_routine_die_of(promoted_from) : nullptr;
      dwarf_append_child(routine_die ? &routine_die : cplusplus ? &dwarf_unit_die : &dwarf_scope_die, &die);
    }
  } else {
    if (definition) dwarf_put_string(&definition, slot_linkage_name, variable->name);
    if (!die->parent) place_in_namespace(space, die);
  }

  if (anonymous_object && area_name) dwarf_put_string(&die, slot_linkage_name, area_name);
  const char* name = variable->name ? dwarf_source_name(variable) : nullptr;
  if (name != variable->name) {
    dwarf_put_string(&die, slot_linkage_name, variable->name);
    if (definition) dwarf_put_string(&definition, slot_linkage_name, variable->name);
  }
  link_array_wrappers(die, wrappers);
  if (name) dwarf_put_name(&die, name);
  if (!anonymous_object && definition && storage == kit::sc_unspecified && die->parent &&
      (die->parent->tag == DW_TAG_structure_type || die->parent->tag == DW_TAG_class_type) &&
      (variable->init_kind == kit::initk_static || variable->init_kind == kit::initk_zero))
    dwarf_put_value(&definition, slot_decl_line, line);
  if (!anonymous_object) dwarf_set_decl_coordinates(&die, variable->decl_position);
  put_linkage_name(die, variable);

  const bool named_space = !space || space->name;
  const bool initialised = variable->init_kind != kit::initk_none;
  if (!cplusplus ? storage == kit::sc_extern || storage == kit::sc_unspecified
                 : named_space &&
                       (storage == kit::sc_extern ||
                        (storage == kit::sc_unspecified && (initialised || !space || space->tag == DW_TAG_subprogram))))
    dwarf_put_value(&die, slot_external, 1);
  if (storage == kit::sc_extern && variable->init_kind == kit::initk_none) {
    if (variable->aliased_variable && variable->address_taken)
      dwarf_put_value(&die, slot_location, DW_OP_addr);
    else
      dwarf_put_value(&die, slot_declaration, 1);
  }
  // The whole value: a constant of a 64-bit type keeps its upper half.
  kit::a_constant* initializer = has_constant_initializer(variable) ? variable->initializer : nullptr;
  if (variable->constant_valued && !member && die->parent != dwarf_unit_die && initializer &&
      initializer->kind == kit::ck_integer)
    dwarf_put_value(&die, slot_const_value, int64_t(initializer->integer.value));
  if (variable->lowering_generated) dwarf_put_value(&die, slot_artificial, 1);
  if (!array) dwarf_type_decl(&die, variable->type);
  locate_address_parameters(variable, die, definition);

  dwarf_record_variable_die(variable, die);
  dwarf_add_needed_root(die);
  if (membership) membership->check_through(variable);
  check_initializer(variable);
}

// A variable of the scope's list of nonstatic variables that nothing else described.
void describe_nonstatic(kit::a_variable* variable) {
  int64_t file, line;
  dwarf_decl_place(variable->decl_position, &file, &line);
  if (!variable->name || file == 0 || line == 0 || dwarf_variable_die_of(variable)) return;
  const kit::a_storage_class storage = variable->storage_class;
  die_record* die = dwarf_new_die(DW_TAG_variable);
  dwarf_append_child(&dwarf_scope_die, &die);
  dwarf_put_name(&die, variable->name);
  dwarf_put_value(&die, slot_decl_file, file);
  dwarf_put_value(&die, slot_decl_line, line);
  put_linkage_name(die, variable);
  const bool declaration = storage == kit::sc_extern && variable->init_kind == kit::initk_none;
  // Nothing at namespace scope lives in a frame: automatic storage has no place to name.
  if (storage == kit::sc_static || storage == kit::sc_unspecified) dwarf_put_value(&die, slot_location, DW_OP_addr);
  if (storage == kit::sc_extern || storage == kit::sc_unspecified) dwarf_put_value(&die, slot_external, 1);
  if (declaration) dwarf_put_value(&die, slot_declaration, 1);
  if (variable->lowering_generated) dwarf_put_value(&die, slot_artificial, 1);
  dwarf_type_decl(&die, variable->type);
  dwarf_record_variable_die(variable, die);
  dwarf_add_needed_root(die);
  check_initializer(variable);
}

// The variables of a scope and of the namespaces it holds.
void describe_scope(kit::a_scope* scope, bool check) {
  std::optional<AsmEntryCheck> membership;
  if (check && scope->kind == kit::sck_file) membership.emplace(scope);
  for (kit::a_variable* variable = scope->variables; variable; variable = variable->next)
    describe_global(variable, membership ? &*membership : nullptr);
  if (membership) membership->check_rest();
  for (kit::a_variable* variable = scope->nonstatic_variables; variable; variable = variable->next)
    describe_nonstatic(variable);
  for (kit::a_namespace* space = scope->namespaces; space; space = space->next)
    if (!space->is_namespace_alias && space->assoc_scope) describe_scope(space->assoc_scope, check);
}

}  // namespace

void dwarf_scope_variables_global(kit::a_scope* scope, bool check) {
  if (scope) describe_scope(scope, check);
}
