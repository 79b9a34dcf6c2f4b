// Describes the variables of the file scope once every routine is described: global and file-static variables, each
// with the address of its storage when the back end wrote it, and extern declarations that the unit uses.

#include "dwarf/collector.h"
#include "il1/symbol.h"
#include "kit/operations.h"

namespace {

fe_entity* entity_of(kit::a_variable* variable) { return reinterpret_cast<fe_entity*>(variable); }

// Whether the back end wrote the storage of a variable of internal linkage, under its area's name or its own.
bool storage_was_written(kit::a_variable* variable) {
  const char* area = PACK_Symbol_Packet_Name(entity_of(variable));
  if (area) return !dwarf_name_not_emitted(area);
  return variable->name && !dwarf_name_not_emitted(variable->name);
}

// The wrappers of an array whose elements are const or volatile through a typedef, each describing the array.
void type_array(die_record** die_ref, kit::a_type* type) {
  const int qualifiers = kit::type_qualifiers_through_typedefs(kit::array_element_type(kit::skip_typedefs(type)));
  die_record* volatile_die = nullptr;
  die_record* const_die = nullptr;
  if (qualifiers & kit::tq_volatile) {
    volatile_die = dwarf_new_die(DW_TAG_volatile_type);
    dwarf_type_decl(&volatile_die, type);
  }
  if (qualifiers & kit::tq_const) {
    const_die = dwarf_new_die(DW_TAG_const_type);
    dwarf_type_decl(&const_die, type);
  }
  if (!volatile_die && !const_die) {
    dwarf_type_decl(die_ref, type);
    return;
  }
  die_record* outer = volatile_die ? volatile_die : const_die;
  dwarf_append_child(&dwarf_unit_die, &outer);
  dwarf_put_reference(*die_ref, slot_type, outer);
  if (volatile_die && const_die) {
    dwarf_append_child(&dwarf_unit_die, &const_die);
    dwarf_put_reference(volatile_die, slot_type, const_die);
  }
}

void describe_global(kit::a_variable* variable) {
  int64_t file, line;
  dwarf_decl_place(variable->decl_position, &file, &line);
  if (variable->copied_from_secondary_trans_unit || file == 0 || line == 0 || !variable->name) return;
  if (variable->parent_scope && variable->parent_scope->kind != kit::sck_file) return;
  const kit::a_storage_class storage = variable->storage_class;
  die_record* member = dwarf_member_die_of(variable);
  if (!member && !variable->asm_name &&
      ((storage == kit::sc_extern && !variable->referenced) || dwarf_variable_die_of(variable)))
    return;
  if (storage == kit::sc_static && variable->name_linkage != kit::nlk_external && !member &&
      !storage_was_written(variable))
    return;

  die_record* die = member ? member : dwarf_new_die(DW_TAG_variable);
  if (member && dwarf_has_attribute(member, slot_declaration) && storage == kit::sc_extern) return;
  if (die_record* import = dwarf_find_import_die(variable)) dwarf_put_reference(import, slot_import, die);

  // A thread-local variable has no fixed address: its storage is described by nothing the writer can express.
  const bool thread_local_storage = variable->is_thread_local;
  if ((storage == kit::sc_static || storage == kit::sc_unspecified) && !thread_local_storage) {
    if (!variable->alias_target)
      dwarf_put_value(&die, slot_location, DW_OP_addr);
    else
      dwarf_put_value(&die, slot_declaration, 1);
  }

  kit::a_type* plain = kit::skip_typedefs(variable->type);
  const bool array = plain && plain->kind == kit::tk_array;
  if (array) type_array(&die, variable->type);
  if (!member) dwarf_append_child(&dwarf_scope_die, &die);

  dwarf_put_name(&die, dwarf_source_name(variable));
  dwarf_set_decl_coordinates(&die, variable->decl_position);
  if (variable->asm_name) dwarf_put_string(&die, slot_linkage_name, variable->asm_name);

  if (storage == kit::sc_extern || storage == kit::sc_unspecified) dwarf_put_value(&die, slot_external, 1);
  if (storage == kit::sc_extern && variable->init_kind == kit::initk_none) {
    if (variable->alias_target && variable->address_taken)
      dwarf_put_value(&die, slot_location, DW_OP_addr);
    else
      dwarf_put_value(&die, slot_declaration, 1);
  }
  if (variable->is_compiler_generated) dwarf_put_value(&die, slot_artificial, 1);
  if (!array) dwarf_type_decl(&die, variable->type);

  dwarf_record_variable_die(variable, die);
  dwarf_add_needed_root(die);
}

}  // namespace

void dwarf_scope_variables_global(kit::a_scope* scope, bool /*check*/) {
  if (!scope) return;
  for (kit::a_variable* variable = scope->variables; variable; variable = variable->next) describe_global(variable);
}
