// The start and the end of a translation unit's description. The start makes the compile-unit DIE and collects what
// the file scope declares; the end describes the file scope's variables, decides from the needed roots which DIEs are
// written, and links siblings.

#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "dwarf/collector.h"
#include "dwarf/template_names.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/data_output.h"

namespace {

constexpr uint8_t DW_LANG_C89 = 0x01;
constexpr uint8_t DW_LANG_C_plus_plus = 0x04;
constexpr const char* c_driver_name = "qxc";
constexpr const char* c_producer = "qxc 3.2.1 (Build 11:42:03 Jun 14 2021)";
constexpr const char* cplusplus_producer = "qxc++ 3.2.1 (Build 11:42:03 Jun 14 2021)";

bool is_scope_die(const die_record* die) { return die->tag == DW_TAG_compile_unit || die->tag == DW_TAG_namespace; }

bool is_type_die(const die_record* die) {
  switch (die->tag) {
    case DW_TAG_structure_type:
    case DW_TAG_class_type:
    case DW_TAG_union_type:
    case DW_TAG_enumeration_type:
    case DW_TAG_typedef: return true;
    default: return false;
  }
}

bool is_template_class(const kit::a_type* type) { return type->class_info && type->class_info->is_template_class; }

die_record* class_die_of(const kit::a_type* type) {
  die_record* die = nullptr;
  dwarf_find_type_pointer(&die, type, dwarf_qualifier_const, nullptr);
  return die;
}

// The C++ unit end's passes over the records of the file scope: their using declarations and members, the nested
// types of template instances, and the names of template classes.
void complete_file_scope_classes(kit::a_scope* unit_scope) {
  auto each_record = [&](auto action) {
    for (kit::a_type* type = unit_scope->types; type; type = type->next)
      if (kit::is_class_struct_union_type(type)) action(type);
  };
  each_record([](kit::a_type* type) {
    if (!type->is_incomplete) dwarf_class_using_declarations(type);
  });
  each_record([](kit::a_type* type) {
    die_record* die = class_die_of(type);
    if (die && !(die->flags & die_flag_class_collected)) dwarf_class_type(type, &die);
  });
  dwarf_placing_nested_types = true;
  each_record([](kit::a_type* type) {
    if (is_template_class(type) && !type->is_incomplete) dwarf_class_nested_types(type);
  });
  dwarf_place_nested_typedefs();
  dwarf_place_member_classes();
  dwarf_placing_nested_types = false;
  each_record([](kit::a_type* type) {
    if (die_record* die = class_die_of(type); die && is_template_class(type)) dwarf_name_class_template(type, die);
  });
  dwarf_place_member_classes();
}

// The ancestor of a DIE that stands directly under the unit (or has no parent).
die_record* outermost_ancestor(die_record* die) {
  while (die->parent && die->parent != dwarf_unit_die) die = die->parent;
  return die;
}

// A namespace that is not yet placed goes among the unit's children.
void place_outermost_namespace(die_record* die) {
  die_record* outer = outermost_ancestor(die);
  if (outer->tag == DW_TAG_namespace && outer->parent != dwarf_unit_die) dwarf_append_child(&dwarf_unit_die, &outer);
}

// The imported entities inside the namespaces described without a parent, and what they import, are written.
void resolve_imported_entities() {
  std::vector<die_record*> pending;
  for (routine_queue_entry* entry = dwarf_queued_namespaces(); entry; entry = entry->next)
    for (die_record* die = entry->die; die; die = die->next_sibling) pending.push_back(die);
  while (!pending.empty()) {
    die_record* die = pending.back();
    pending.pop_back();
    for (die_record* child = die->first_child; child; child = child->next_sibling) pending.push_back(child);
    die_record* target = dwarf_attribute_reference(die, slot_import);
    if (die->tag == DW_TAG_imported_declaration && (target || die->needed)) {
      if (target && target->tag == DW_TAG_namespace) place_outermost_namespace(target);
      if (target) dwarf_add_needed_root(target);
      die_record* outer = outermost_ancestor(die);
      if ((outer->tag == DW_TAG_namespace || outer == die) && outer->parent != dwarf_unit_die)
        dwarf_append_child(&dwarf_unit_die, &outer);
      dwarf_add_needed_root(die);
    } else if (die->tag == DW_TAG_imported_module && target) {
      place_outermost_namespace(die);
      if (target->tag == DW_TAG_namespace) place_outermost_namespace(target);
      dwarf_add_needed_root(die);
      dwarf_add_needed_root(target);
    }
  }
}

// The using directives and declarations of the file scope.
void import_file_scope_entries(kit::a_scope* scope) {
  for (kit::a_using_entry* entry = scope->using_declarations ? scope->using_declarations : scope->using_directives;
       entry; entry = entry->next) {
    die_record* target = nullptr;
    die_record* import = nullptr;
    if (entry->is_using_directive) {
      target = dwarf_find_namespace_die(entry->nspace);
      import = dwarf_new_import_die(DW_TAG_imported_module, target, entry->position);
    } else if (entry->entity_kind == kit::iek_type) {
      dwarf_find_type_pointer(&target, static_cast<const kit::a_type*>(entry->entity), dwarf_qualifier_const, nullptr);
      import = dwarf_new_import_die(DW_TAG_imported_declaration, target, entry->position);
    } else {
      import = dwarf_new_import_die(DW_TAG_imported_declaration, nullptr, entry->position);
      dwarf_add_pending_import(entry->entity, import);
      target = entry->nspace ? dwarf_find_namespace_die(entry->nspace) : nullptr;
    }
    if (target) {
      place_outermost_namespace(target);
      dwarf_add_needed_root(target);
    }
    dwarf_append_child(&dwarf_unit_die, &import);
    dwarf_mark_die(import);
  }
}

// The front end moves a routine's local statics to the file scope; they are still described under their routine.
void record_promoted_statics(const kit::a_scope* scope) {
  for (const kit::a_variable* variable = scope->variables; variable; variable = variable->next) {
    if (variable->copied_from_secondary_trans_unit) continue;
    if (const kit::a_routine* routine = dwarf_enclosing_routine(variable->parent_scope))
      dwarf_record_promoted_static(variable, routine, nullptr, 0);
  }
}

// The pointer-to-member DIEs of the file scope: of the results of the routines defined here, of their parameters and
// variables, and of the file scope's own variables.
void collect_member_pointers(const kit::a_scope* scope) {
  auto each_variable = [](const kit::a_variable* variable) {
    for (; variable; variable = variable->next) dwarf_collect_member_pointer_typedef(variable, member_pointer_of_variable);
  };
  for (const kit::a_routine* routine = scope->routines; routine; routine = routine->next) {
    if (routine->copied_from_secondary_trans_unit || !routine->needed || !routine->defined) continue;
    dwarf_collect_member_pointer_typedef(routine, member_pointer_of_routine_result);
    each_variable(routine->parameters);
    if (routine->assoc_scope) each_variable(routine->assoc_scope->variables);
  }
  each_variable(scope->nonstatic_variables);
  each_variable(scope->variables);
}

const char* working_directory() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? dwarf_copy_text(buffer) : nullptr;
}

}  // namespace

void dwarf_reset_collection() {
  dwarf_reset_routine_collection();
  dwarf_clear_namespace_lists();
  dwarf_clear_routine_queue();
  dwarf_forget_waiting_statics();
}

void dwarf_unit_start() {
  dwarf_reset_collection();
  kit::an_il_header& il = kit::il_header();

  dwarf_unit_header* header = dwarf_get_unit_header();
  header->length = 0;
  header->address_size = dwarf_address_size;
  header->version = dwarf_version;

  die_record* unit = dwarf_new_die(DW_TAG_compile_unit);
  dwarf_mark_die(unit);
  const char* file_name = il.primary_source_file ? il.primary_source_file->file_name : nullptr;
  dwarf_set_die_name(&unit, file_name);
  dwarf_unit_die = dwarf_scope_die = header->root = unit;
  dwarf_put_string(&unit, slot_name, file_name);
  const bool c_driver = GLOB_drv_name && std::string(GLOB_drv_name) == c_driver_name;
  dwarf_put_string(&unit, slot_producer, c_driver ? c_producer : cplusplus_producer);
  dwarf_put_value(&unit, slot_language, il.source_language == kit::sl_c ? DW_LANG_C89 : DW_LANG_C_plus_plus);
  dwarf_put_string(&unit, slot_comp_dir, working_directory());

  kit::a_scope* scope = il.primary_scope;
  if (!scope) return;
  record_promoted_statics(scope);
  dwarf_namespace_scope_pass(scope);
  if (il.source_language != kit::sl_Cplusplus) return;
  dwarf_scope_namespaces(nullptr, scope->namespaces);
  resolve_imported_entities();
  collect_member_pointers(scope);
  import_file_scope_entries(scope);
}

void dwarf_unit_end() {
  kit::a_scope* unit_scope = kit::il_header().primary_scope;
  if (!dwarf_unit_die || !unit_scope) return;
  dwarf_scope_die = dwarf_unit_die;
  const bool cplusplus = kit::il_header().source_language == kit::sl_Cplusplus;
  if (cplusplus) {
    if (!dwarf_unit_types_started) {
      dwarf_unit_types_started = true;
      dwarf_declare_file_scope_types(unit_scope);
    }
    dwarf_place_static_members(unit_scope);
  }
  dwarf_describe_waiting_statics();
  // The file scope's variables, of C units as well as of C++ ones.
  dwarf_scope_variables_global(unit_scope, true);
  dwarf_locate_address_parameters();
  dwarf_place_queued_dies();
  if (cplusplus) complete_file_scope_classes(unit_scope);
  dwarf_mark_needed_roots();
  dwarf_set_sibling_links();
  dwarf_free_unit_texts();
}

// The keys of routine types live in the store and go with it; the names of the written storage are the back end's.
void dwarf_free_unit_texts() { emitted_pack_names.clear(); }

void dwarf_declare_file_scope_types(kit::a_scope* scope) {
  for (kit::a_type* type = scope->types; type; type = type->next) {
    if (dwarf_is_deferred_type(type) || type->is_template_dependent) continue;
    if (kit::is_class_struct_union_type(type)) {
      die_record* die = class_die_of(type);
      if (!die) {
        if (is_template_class(type) && !type->is_incomplete) dwarf_class_type(type, &die);
      } else if (!(die->flags & die_flag_class_collected)) {
        die->flags |= die_flag_class_collected;
        dwarf_class_attributes(type, &die);
        dwarf_class_bases(type, &die);
        dwarf_class_members(type, &die);
      }
    } else if (type->kind == kit::tk_integer && type->integer.is_enum) {
      die_record* die = nullptr;
      dwarf_enum_info(type, &die);
    }
  }
}

bool dwarf_is_unit_child(const die_record* die) { return die && die->parent == dwarf_unit_die; }

void dwarf_mark_needed(die_record* die) {
  if (!die || (die->needed && !dwarf_has_attribute(die, slot_import)) || (die->flags & die_flag_visiting)) return;
  die->flags |= die_flag_visiting;
  for (int slot : {slot_type, slot_containing_type, slot_specification, slot_import})
    if (die_record* target = dwarf_attribute_reference(die, slot)) dwarf_mark_needed(target);
  if (!is_scope_die(die)) {
    for (die_record* child = die->first_child; child; child = child->next_sibling) {
      if (is_type_die(child) || (die->tag != DW_TAG_subprogram && child->tag == DW_TAG_subprogram)) continue;
      dwarf_mark_needed(child);
    }
  }
  for (die_record* ancestor = die->parent; ancestor; ancestor = ancestor->parent) {
    if (is_scope_die(ancestor)) {
      if (!ancestor->needed) ancestor->needed = 1;
    } else {
      dwarf_mark_needed(ancestor);
    }
  }
  die->needed = 1;
  die->flags &= uint8_t(~die_flag_visiting);
}

// A preorder walk over every DIE: children first, then the next sibling, then up.
void dwarf_set_sibling_links() {
  die_record* die = dwarf_unit_die ? dwarf_unit_die->first_child : nullptr;
  while (die) {
    const bool first_child = die->parent && die->parent->first_child == die;
    if (die->first_child && die->needed && die->next_sibling) {
      const bool linked_tag = die->tag == DW_TAG_structure_type || die->tag == DW_TAG_class_type ||
                              die->tag == DW_TAG_union_type || die->tag == DW_TAG_array_type ||
                              die->tag == DW_TAG_enumeration_type;
      if (first_child || (die->tag == DW_TAG_subprogram && die->first_child->needed) || linked_tag)
        dwarf_put_reference(die, slot_sibling, die->next_sibling);
    }
    if (die->first_child && die->built_in && die->needed && first_child && die->parent->next_sibling)
      dwarf_put_reference(die, slot_sibling, die->parent->next_sibling);

    if (die->first_child) {
      die = die->first_child;
      continue;
    }
    if (die->next_sibling) {
      die = die->next_sibling;
      continue;
    }
    // Climb from a leaf to the first ancestor that has a next sibling.
    die_record* leaf = die;
    die_record* ancestor = die->parent;
    while (ancestor && ancestor != dwarf_unit_die && !ancestor->next_sibling) ancestor = ancestor->parent;
    if (!ancestor || ancestor == dwarf_unit_die) break;
    if (leaf->needed && leaf->parent == ancestor && ancestor->first_child == leaf && ancestor->parent &&
        ancestor->parent->first_child == ancestor)
      dwarf_put_reference(leaf, slot_sibling, ancestor->next_sibling);
    die = ancestor->next_sibling;
  }
}
