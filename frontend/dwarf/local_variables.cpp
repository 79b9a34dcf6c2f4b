// Describes a variable declared inside a routine: whether it is described at all, where it lives (static storage, a
// frame offset or nowhere), its name and type, and the routine DIE it hangs under.

#include <cstring>
#include <utility>
#include <vector>

#include "dwarf/collector.h"
#include "il1/symbol.h"
#include "kit/operations.h"
#include "option/settings.h"
#include "symtab/data_output.h"

namespace {

fe_entity* entity_of(kit::a_variable* variable) { return reinterpret_cast<fe_entity*>(variable); }

bool is_aggregate(const kit::a_type* type) {
  const kit::a_type* plain = kit::skip_typedefs(type);
  return plain && (plain->kind == kit::tk_array || kit::is_class_struct_union_type(plain));
}

// The name under which the back end wrote a static local's storage.
const char* static_name_of(kit::a_variable* variable) {
  const char* area = PACK_Symbol_Packet_Name(entity_of(variable));
  return area ? kit::il_string(area) : variable->name;
}

// The qualifiers of an array's element type, through its typedefs: a local array of const volatile elements is typed
// variable, volatile, const, array.
void type_qualified_array(die_record** die_ref, kit::a_type* type) {
  const int qualifiers = kit::type_qualifiers_through_typedefs(kit::array_element_type(kit::skip_typedefs(type)));
  die_record* volatile_die = qualifiers & kit::tq_volatile ? dwarf_new_die(DW_TAG_volatile_type) : nullptr;
  die_record* const_die = qualifiers & kit::tq_const ? dwarf_new_die(DW_TAG_const_type) : nullptr;
  if (!volatile_die && !const_die) {
    dwarf_type_decl(die_ref, type);
    return;
  }
  die_record* inner = const_die ? const_die : volatile_die;
  dwarf_type_decl(&inner, type);
  if (volatile_die && const_die) dwarf_put_reference(volatile_die, slot_type, const_die);
  for (die_record* wrapper : {volatile_die, const_die})
    if (wrapper) dwarf_append_child(&dwarf_unit_die, &wrapper);
  dwarf_put_reference(*die_ref, slot_type, volatile_die ? volatile_die : const_die);
}

// The integer of an integer constant, whatever its width up to 64 bits; null for other constants.
const kit::a_constant* integer_constant(const kit::a_constant* constant) {
  if (!constant || constant->kind != kit::ck_integer) return nullptr;
  const kit::a_type* type = kit::skip_typedefs(constant->type);
  if (type && type->kind == kit::tk_integer && type->integer.int_kind == kit::ik_int128) return nullptr;
  return constant;
}

// A static local that its routine's code never names is written with the module's storage, after the routine's
// description: it is described once that storage is written, at the end of the unit.
struct WaitingStatic {
  kit::a_scope* scope;
  kit::a_variable* variable;
};
std::vector<WaitingStatic> waiting_statics;
bool describing_waiting_statics = false;

// Where the variables of a routine stand together: after the last of them.
void join_routine_variables(die_record* routine_die, die_record* die) {
  die_record* last_variable = nullptr;
  for (die_record* child = routine_die->first_child; child; child = child->next_sibling)
    if (child->tag == DW_TAG_variable && child != die) last_variable = child;
  if (!last_variable || last_variable->next_sibling == die) return;
  dwarf_detach_die(die);
  dwarf_insert_after(routine_die, last_variable, die);
}

}  // namespace

void dwarf_describe_waiting_statics() {
  describing_waiting_statics = true;
  for (const WaitingStatic& waiting : std::exchange(waiting_statics, {})) {
    kit::a_routine* enclosing =
        dwarf_enclosing_routine(waiting.variable->parent_scope ? waiting.variable->parent_scope : waiting.scope);
    die_record* routine_die = enclosing ? dwarf_routine_die_of(enclosing) : nullptr;
    if (!routine_die) continue;
    dwarf_scope_variables_local(waiting.scope, waiting.variable);
    if (die_record* die = dwarf_variable_die_of(waiting.variable)) join_routine_variables(routine_die, die);
  }
  describing_waiting_statics = false;
}

void dwarf_forget_waiting_statics() { waiting_statics.clear(); }

bool dwarf_name_not_emitted(const char* name) {
  if (!name) return true;
  for (const std::string& emitted : emitted_pack_names)
    if (emitted == name) return false;
  return true;
}

void dwarf_scope_variables_local(kit::a_scope* scope, kit::a_variable* variable) {
  int64_t file, line;
  dwarf_decl_place(variable->decl_position, &file, &line);
  kit::a_routine* enclosing = dwarf_enclosing_routine(variable->parent_scope ? variable->parent_scope : scope);
  kit::a_type* plain = kit::skip_typedefs(variable->type);
  const bool anonymous_object = variable->is_anonymous_parent_object;
  const bool anonymous_union = anonymous_object && plain && plain->kind == kit::tk_union;
  if (file == 0 || line == 0 || !(variable->name || anonymous_union) || dwarf_variable_die_of(variable) || !enclosing)
    return;
  const bool cplusplus = kit::il_header().source_language == kit::sl_Cplusplus;
  const bool no_linkage = variable->name_linkage == kit::nlk_none;
  // Referenced is any mention, sizeof's too; needed is a use of the value or the address.
  const bool mentioned = variable->referenced || variable->needed;
  const bool used = variable->referenced && variable->needed;
  const kit::a_storage_class storage = variable->storage_class;
  if (plain && kit::is_class_struct_union_type(plain) && plain->class_info && plain->class_info->is_template_class &&
      !variable->needed)
    return;

  const char* static_name = nullptr;
  if (storage == kit::sc_static && no_linkage) {
    static_name = static_name_of(variable);
    if (dwarf_name_not_emitted(static_name)) {
      if (!describing_waiting_statics) waiting_statics.push_back({scope, variable});
      return;
    }
  }

  int64_t frame_offset = symbol_location::kUnknown;
  if (storage == kit::sc_auto || storage == kit::sc_register)
    frame_offset = PACK_Symbol_Address_Offset(entity_of(variable)).offset;
  // A variable-length array lives behind a pointer of its own: what is known is its name, place and element type.
  const bool variable_length = variable->is_vla;
  if (storage == kit::sc_auto && frame_offset == symbol_location::kUnknown && !variable_length) {
    if (show_dwarf_info) dwarf_trace("name: %s <variable optimized out>\n", variable->name);
    return;
  }

  die_record* die = dwarf_new_die(DW_TAG_variable);
  if (anonymous_union && storage == kit::sc_static) dwarf_record_member_die(variable, die);
  if ((storage != kit::sc_extern && storage != kit::sc_unspecified) || variable->is_class_member ||
      variable->referenced_non_locally)
    dwarf_record_variable_die(variable, die);
  const bool typed_by_member_pointer = dwarf_type_member_pointer(&die, variable);

  if (mentioned || storage == kit::sc_static || is_aggregate(variable->type)) {
    switch (storage) {
      case kit::sc_unspecified:
      case kit::sc_extern:
        if (cplusplus &&
            (variable->is_class_member || (variable->name && (anonymous_object || variable->referenced_non_locally)))) {
          dwarf_put_value(&die, slot_location, DW_OP_addr);
          if (variable->name && anonymous_object) dwarf_put_value(&die, slot_external, 1);
        } else if (cplusplus) {
          dwarf_put_value(&die, slot_external, 1);
          dwarf_put_value(&die, slot_declaration, 1);
        }
        break;
      case kit::sc_static:
        if (used || no_linkage)
          dwarf_put_value(&die, slot_location, DW_OP_addr);
        else
          dwarf_put_value(&die, slot_external, 1);
        break;
      case kit::sc_auto:
      case kit::sc_register:
        if (frame_offset != symbol_location::kUnknown && !variable_length) {
          dwarf_put_value(&die, slot_location, DW_OP_fbreg);
          die->location_operand = frame_offset;
        } else {
          die->location_operand = 0;
        }
        if (show_dwarf_info) {
          const long operand = long(die->location_operand);
          if (operand != 0 && operand != 1)
            dwarf_trace("# [auto]  name: %s  offset: %ld\n", variable->name, operand);
          else
            dwarf_trace("#[auto]  name: %s  offset: %ld<variable optimized out>\n", variable->name, operand);
        }
        break;
      default: break;
    }
  }

  if (plain && plain->kind == kit::tk_array) type_qualified_array(&die, variable->type);

  die_record* parent = dwarf_routine_die_of(enclosing);
  dwarf_append_child(parent ? &parent : &dwarf_scope_die, &die);

  // The object of an anonymous union has neither a name nor a place of its own: its members have them.
  if (variable->name && !anonymous_object) {
    const char* name = dwarf_source_name(variable);
    dwarf_set_die_name(&die, name);
    dwarf_add_attribute(&die, slot_name);
    if (static_name)
      dwarf_set_attribute_strings(&die, slot_name, name, static_name);
    else
      dwarf_set_attribute_string(&die, slot_name, name);
    if (name != variable->name) dwarf_put_string(&die, slot_linkage_name, variable->name);
  }
  if (!variable->is_class_member && !anonymous_object)
    dwarf_set_decl_coordinates(&die, variable->decl_position);
  else if (variable->decl_position.column)
    dwarf_put_value(&die, slot_decl_column, variable->decl_position.column);

  const bool no_initializer = variable->init_kind == kit::initk_none;
  if (!cplusplus) {
    if (storage == kit::sc_extern || storage == kit::sc_unspecified) dwarf_put_value(&die, slot_external, 1);
    if (no_initializer && (storage == kit::sc_extern || storage == kit::sc_unspecified ||
                           (storage == kit::sc_static && !no_linkage && !used)))
      dwarf_put_value(&die, slot_declaration, 1);
  }

  if (GLOB_opt_level > 0 && storage != kit::sc_extern && storage != kit::sc_unspecified) {
    kit::an_init_kind kind = kit::initk_none;
    // The whole value of the constant, up to 64 bits. A debugger shows a constant value in place of what the
    // storage holds, so only a variable that cannot change gets one.
    const kit::a_constant* constant = integer_constant(constant_initializer(variable, &kind));
    const int qualifiers = kit::type_qualifiers_through_typedefs(variable->type);
    if (constant && (qualifiers & kit::tq_const) && !(qualifiers & kit::tq_volatile))
      dwarf_put_value(&die, slot_const_value, int64_t(constant->integer.value));
  }

  const kit::an_attribute* first_attribute = variable->attributes;
  if ((first_attribute && first_attribute->name &&
       std::strcmp(first_attribute->name, dwarf_artificial_attribute) == 0) ||
      variable->is_class_member)
    dwarf_put_value(&die, slot_artificial, 1);
  if ((!plain || plain->kind != kit::tk_array) && !typed_by_member_pointer) dwarf_type_decl(&die, variable->type);
  if (scope && scope->kind == kit::sck_file) check_membership_info(variable, variable->name);

  dwarf_add_needed_root(die);
}
