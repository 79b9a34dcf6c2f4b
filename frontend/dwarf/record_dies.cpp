// The DIEs of classes, structures, unions and enumerations: the record DIE with its inheritance and member children,
// the enumeration DIE with its enumerators, and what a class's using declarations leave in it.

#include <cstring>

#include "dwarf/namespaces.h"
#include "dwarf/template_names.h"
#include "dwarf/type_dies.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"

using namespace kit;

namespace {

// Builds the DIE of a class, structure, union or enumeration in two stages: an early one makes the
// DIE, registers it for its type and hangs it in the tree, and a collecting one adds attributes,
// bases and members. dwarf_class_type is the way in for classes and decides which stage runs. The
// stages recurse into each other, because a parent asks for its nested types, a nested type asks
// for its parent, and members ask for their types. Registering a class before following such
// links, and flagging it before collecting it, is what ends the recursion. Placement depends on
// shared collector state, mainly dwarf_scope_die, dwarf_unit_die and dwarf_unit_types_started.
bool in_cplusplus() { return il_header().source_language == sl_Cplusplus; }

bool is_routine_die(const die_record* die) { return die && die->tag == DW_TAG_subprogram; }

// A type without class information gets one shared, value-initialised supplement, so callers read
// flags and walk lists without testing for null.
const a_class_type_supplement& class_info_of(const a_type* type) {
  static const a_class_type_supplement none{};
  return type->class_info ? *type->class_info : none;
}

// Declared with the keyword class: its members are private unless said otherwise.
bool has_class_key(const a_type* type) {
  return type->kind == tk_class || (type->kind == tk_struct && class_info_of(type).created_as_class);
}

// The keyword decides, not the kind alone: a tk_struct whose created_as_class is set becomes
// DW_TAG_class_type. The accessibility rules below read this tag back to learn the default access.
uint16_t class_key_tag(const a_type* type) {
  if (has_class_key(type)) return DW_TAG_class_type;
  return type->kind == tk_union ? DW_TAG_union_type : DW_TAG_structure_type;
}

const a_type* enclosing_class(const a_source_correspondence* entity) {
  const a_scope* scope = entity->parent_scope;
  return scope && scope->kind == sck_class ? scope->assoc_class : nullptr;
}

const a_namespace* enclosing_namespace(const a_source_correspondence* entity) {
  const a_scope* scope = entity->parent_scope;
  return scope && scope->kind == sck_namespace ? scope->assoc_namespace : nullptr;
}

// DW_TAG_class_type is left out on purpose: public is the default in structures and unions but has
// to be written inside a class.
bool is_record_die(const die_record* die) {
  return die && (die->tag == DW_TAG_structure_type || die->tag == DW_TAG_union_type);
}

// The accessibility of a nested class or enumeration: public only outside structures and unions, protected always,
// private only outside classes.
void put_nested_accessibility(die_record** die_ref, an_access_kind access, bool write_private) {
  // The parent is read from the DIE, so the DIE must already be attached. A public enumeration in
  // a class gets access + 1, DWARF's code 1 for public, while the same enumeration in a structure
  // gets nothing.
  const die_record* parent = (*die_ref)->parent;
  if ((access == as_public && !is_record_die(parent)) || access == as_protected ||
      (access == as_private && write_private && !(parent && parent->tag == DW_TAG_class_type)))
    dwarf_put_value(die_ref, slot_accessibility, access + 1);
}

// A member's accessibility where it differs from its class's default; protected always.
void put_member_accessibility(die_record** member, const die_record* class_die, an_access_kind access) {
  // A private member of a class and a public member of a structure match neither test, since a
  // debugger assumes those defaults. A union member gets no accessibility from here either.
  if (class_die->tag == DW_TAG_class_type && (access == as_public || access == as_protected))
    dwarf_put_value(member, slot_accessibility, access + 1);
  if (class_die->tag == DW_TAG_structure_type && (access == as_protected || access == as_private))
    dwarf_put_value(member, slot_accessibility, access + 1);
}

// The parent a class or enumeration DIE gets in C++: its enclosing class, or the DIE of its namespace.
die_record* cplusplus_parent(const a_source_correspondence* entity) {
  die_record* parent = nullptr;
  if (const a_type* outer = enclosing_class(entity)) {
    // This may create the enclosing class, which then visits its nested types and can come back to
    // the very type being placed. The parent stays null when dwarf_class_type declines to describe
    // the outer class, so callers need a fallback.
    dwarf_class_type(outer, &parent);
  } else if (const a_namespace* space = enclosing_namespace(entity)) {
    parent = dwarf_namespace_die(nullptr, space);
  }
  return parent;
}

void attach_cplusplus(die_record** die_ref, die_record* parent) {
  // Without a class or namespace around it, a type met while a routine is being described becomes
  // a child of that routine; otherwise it goes under the unit.
  if (!parent) parent = is_routine_die(dwarf_scope_die) ? dwarf_scope_die : dwarf_unit_die;
  dwarf_append_child(&parent, die_ref);
  if (parent->tag == DW_TAG_namespace) dwarf_place_namespace(parent);
}

void put_record_name(die_record** die_ref, const a_type* type) {
  const char* name = dwarf_source_name(type);
  // The name is dropped for a type that had none in the source, or whose name is the placeholder
  // __C1, unless the type carries both a mangled and an unmangled name.
  if (!(type->name_is_mangled && type->unmangled_name_or_mangled_encoding) &&
      (type->originally_unnamed || (name && std::strcmp(name, "__C1") == 0)))
    name = nullptr;
  dwarf_put_name(die_ref, name);
}

void visit_nested_types(const a_type* type) {
  const a_scope* scope = class_info_of(type).assoc_scope;
  for (const a_type* nested = scope ? scope->types : nullptr; nested; nested = nested->next) {
    die_record* ignored = nullptr;
    // Instances of class templates are passed over here; they are attached through the scope of
    // their template in dwarf_make_template_class_die.
    if (is_class_struct_union_type(nested) && !class_info_of(nested).is_template_class) {
      // Making a nested class visits that class's own nested types in turn, so one call covers the
      // nesting below it. The returned DIE is not needed, as it has already been attached.
      dwarf_class_type(nested, &ignored);
    } else if (nested->kind == tk_integer && nested->integer.is_enum) {
      dwarf_enum_info(nested, &ignored);
    } else if (nested->kind == tk_typeref && nested->name && !nested->is_template_alias) {
      const a_type* target = skip_typedefs(nested);
      if (target->kind == tk_ptr_to_member) dwarf_collect_member_pointer_typedef(nested, member_pointer_of_typedef);
      // A typedef is queued together with its class and its DWARF access code instead of being
      // described at once.
      dwarf_queue_nested_typedef(nested, type, nested->access + 1);
    }
  }
}

die_record* dwarf_make_class_die(const a_type* type) {
  die_record* die = dwarf_new_die(class_key_tag(type));
  dwarf_pointer_type_set(die, type, dwarf_qualifier_const, nullptr);
  // Both registrations come before the parent is looked up. If making the parent leads back to
  // this type, dwarf_class_type finds this DIE and does not make a second one.
  dwarf_record_class_die(type, die);
  die_record* parent = in_cplusplus() ? cplusplus_parent(type) : nullptr;
  put_record_name(&die, type);
  if (!in_cplusplus()) {
    // In C a nested structure has no class scope, so the DIE goes into the current scope, without
    // accessibility or a visit to nested types.
    dwarf_append_child(&dwarf_scope_die, &die);
    return die;
  }
  attach_cplusplus(&die, parent);
  if (type->is_class_member) dwarf_put_value(&die, slot_accessibility, type->access + 1);
  // Last, because each nested type asks for this class as its parent and must find a DIE that is
  // registered and in the tree.
  visit_nested_types(type);
  return die;
}

die_record* dwarf_make_template_class_die(const a_type* type) {
  die_record* die = dwarf_new_die(class_key_tag(type));
  dwarf_pointer_type_set(die, type, dwarf_qualifier_const, nullptr);
  dwarf_record_class_die(type, die);
  put_record_name(&die, type);
  const a_template* templ = class_info_of(type).assoc_template;
  const a_scope* scope = templ ? templ->parent_scope : nullptr;
  // A template of a class scope waits under the unit for its class; one of the file scope goes where any class goes.
  die_record* parent = nullptr;
  if (scope && scope->kind == sck_class && scope->assoc_class) {
    dwarf_queue_member_class(type, scope->assoc_class);
    // The unit is named explicitly, since a null parent would let attach_cplusplus pick the
    // routine being described.
    parent = dwarf_unit_die;
  } else if (scope && scope->kind == sck_namespace) {
    parent = dwarf_namespace_die(nullptr, scope->assoc_namespace);
  }
  attach_cplusplus(&die, parent);
  // The access is that of the member template, not of the instance's own type.
  if (templ && templ->is_class_member) dwarf_put_value(&die, slot_accessibility, templ->access + 1);
  return die;
}

void collect_class(const a_type* type, die_record** die_ref) {
  // Bases are put in front of the existing children and members are appended behind them, so
  // inheritance entries lead the list.
  dwarf_class_attributes(type, die_ref);
  dwarf_class_bases(type, die_ref);
  dwarf_class_members(type, die_ref);
}

void collect_once(const a_type* type, die_record** die_ref) {
  // The flag is set before collecting, not after. For struct N { N* next; }, describing next can
  // ask for N again, and that inner request must return here instead of listing the members twice.
  if ((*die_ref)->flags & die_flag_class_collected) return;
  (*die_ref)->flags |= die_flag_class_collected;
  collect_class(type, die_ref);
}

// A template instance's type arguments that need DIEs of their own before its members are described.
void describe_template_arguments(const a_type* type) {
  for (const a_template_arg* arg = class_info_of(type).template_arg_list; arg; arg = arg->next) {
    const a_type* argument = arg->type;
    // Value and template arguments have no type to describe ahead of time.
    if (arg->kind != tak_type || !argument) continue;
    const a_type* pointed = argument->kind == tk_pointer ? argument->type : nullptr;
    // Matches a named typedef or a pointer straight to one: for X<T*> with T a typedef, argument
    // is the pointer and pointed is T. A pointer to a pointer to T does not match.
    if ((argument->kind == tk_typeref && argument->name) || (pointed && pointed->kind == tk_typeref && pointed->name)) {
      dwarf_type_decl(nullptr, argument);
    } else if (is_class_struct_union_type(argument) && argument->is_incomplete) {
      die_record* ignored = nullptr;
      dwarf_class_type(argument, &ignored);
    }
  }
}

// The storage unit a bit-field is read from: the unit of its declared type's size that holds it, or, in a packed
// record where no such unit does, the smallest unit from the field's first byte that holds all its bits.
struct StorageUnit {
  // Both values are in bytes, and offset counts from the start of the record.
  uint64_t offset;
  uint64_t size;
};

StorageUnit bit_field_unit(const a_field* field) {
  // For an int field at byte 5, bit 2, of 3 bits, first_bit is 42. The 4-byte unit holding it
  // starts at 42 / 32 * 4 = 4, and 45 <= 64, so the result is {4, 4}.
  const uint64_t first_bit = 8 * field->offset + field->offset_bit_remainder;
  uint64_t size = field->type ? skip_typedefs(field->type)->size : 0;
  // A missing type, or one larger than 8 bytes, is treated as having 4-byte units; a field too
  // wide for such a unit falls through to the span search below.
  if (size == 0 || size > 8) size = 4;
  const uint64_t unit_offset = first_bit / (8 * size) * size;
  if (first_bit + field->bit_size <= 8 * (unit_offset + size)) return {unit_offset, size};
  // A field across a word of its type, up to 128 bits from any bit of its first byte, fits a unit of 32 bytes.
  uint64_t span = 1;
  while (span < 32 && 8 * span < field->offset_bit_remainder + uint64_t(field->bit_size)) span *= 2;
  // For a packed int field at byte 3, bit 4, of 10 bits, the bits run from 28 to 38 and cross the
  // 4-byte unit's end at 32. Byte 3 onwards needs 4 + 10 = 14 bits, so the span doubles from 1 to
  // 2 and the result is {3, 2}.
  return {field->offset, span};
}

bool describes_field(const a_field* field) {
  const bool is_vptr = field->name && std::strcmp(field->name, "__vptr") == 0;
  // The virtual table pointer is kept although other named compiler-generated fields are dropped.
  // Unnamed bit-fields are mere padding and go too, but other unnamed fields stay, since anonymous
  // structures and unions hold members that a debugger must reach.
  return is_vptr || ((field->name || !field->is_bit_field) && (!field->compiler_generated || !field->name));
}

void collect_field(const a_type* type, die_record** class_die, const a_field* field) {
  die_record* member = dwarf_new_die(DW_TAG_member);
  dwarf_append_child(class_die, &member);
  if (field->name) {
    if (std::strcmp(field->name, "__vptr") == 0) {
      const char* class_name = dwarf_source_name(type);
      std::string name = std::string("__vptr.") + (class_name ? class_name : "");
      // The composed name lives in a local string that ends with this block, so the DIE is given a
      // copy. For a class Foo it reads __vptr.Foo.
      dwarf_put_name(&member, dwarf_copy_text(name.c_str()));
      dwarf_put_value(&member, slot_artificial, 1);
    } else {
      dwarf_put_name(&member, dwarf_source_name(field));
    }
    dwarf_set_decl_coordinates(&member, field->decl_position);
  }
  // Has to run before the test for slot_type below, which asks whether this call managed to give
  // the member a type.
  if (field->type) dwarf_type_decl(&member, field->type);

  uint64_t location = field->offset;
  if (field->is_bit_field) {
    // The bit offset counts from the most significant bit of the storage unit, which lies at the highest address.
    const StorageUnit unit = bit_field_unit(field);
    // For the field at byte 5, bit 2, in unit {4, 4}, this is 8 * (5 - 4) + 2 = 10. With 3 bits,
    // the offset from the top becomes 32 - 10 - 3 = 19.
    const uint64_t bit_in_unit = 8 * (field->offset - unit.offset) + field->offset_bit_remainder;
    dwarf_put_value(&member, slot_byte_size, int64_t(unit.size));
    dwarf_put_value(&member, slot_bit_size, field->bit_size);
    dwarf_put_value(&member, slot_bit_offset, int64_t(8 * unit.size - bit_in_unit - field->bit_size));
    // The member's location is the start of the storage unit, not the field's own first byte,
    // because the bit offset is measured within that unit.
    location = unit.offset;
  } else if (!dwarf_has_attribute(member, slot_type)) {
    const uint64_t size = field->type ? skip_typedefs(field->type)->size : 0;
    // A member left without a type reference still needs an extent: its type's size or, when that
    // is zero or unknown, the size of the whole record.
    dwarf_put_value(&member, slot_byte_size, int64_t(size ? size : type->size));
  }
  // Members of a union all start at its beginning, so the location is left out.
  if ((*class_die)->tag != DW_TAG_union_type) dwarf_put_value(&member, slot_data_member_location, int64_t(location));
  if (in_cplusplus()) put_member_accessibility(&member, *class_die, field->access);
}

bool in_namespace(const a_scope* scope) {
  // Walks through every enclosing scope, so a member of a class nested in another class inside a
  // namespace counts as well.
  for (; scope; scope = scope->parent)
    if (scope->kind == sck_namespace) return true;
  return false;
}

void collect_static_member(die_record** class_die, const a_variable* variable) {
  die_record* member = dwarf_new_die(DW_TAG_member);
  dwarf_append_child(class_die, &member);
  dwarf_record_member_die(variable, member);
  const a_constant* init = variable->initializer;
  // Other constants, such as floating-point ones, leave the member without a value.
  if (init && init->kind == ck_integer) dwarf_put_value(&member, slot_const_value, int64_t(init->integer.value));
  dwarf_set_decl_coordinates(&member, variable->decl_position);
  dwarf_put_name(&member, dwarf_source_name(variable));
  dwarf_type_decl(&member, variable->type);
  // In a class inside a namespace, static const int n = 5; is marked external because its constant
  // value is given in the class, while static int m; is not. Outside namespaces both are.
  const bool external_storage = variable->storage_class == sc_extern || variable->storage_class == sc_unspecified;
  if (external_storage && (!in_namespace(variable->parent_scope) ||
                           (variable->constant_valued && variable->initializer_in_class)))
    dwarf_put_value(&member, slot_external, 1);
  if (in_cplusplus()) {
    put_member_accessibility(&member, *class_die, variable->access);
    // In C++ the member DIE only declares the variable; its storage belongs to a definition
    // outside the class.
    dwarf_put_value(&member, slot_declaration, 1);
  }
}

}  // namespace

// The result stays null for compiler-generated classes, and for template instances requested
// before the unit's types have started, so callers must accept null. A known class is looked up, a
// C record is completed at once, and a C++ class may receive its DIE now and its members on a
// later request.
void dwarf_class_type(const a_type* type, die_record** result) {
  *result = nullptr;
  const a_class_type_supplement& info = class_info_of(type);
  if (info.compiler_generated) return;

  dwarf_find_type_pointer(result, type, dwarf_qualifier_const, nullptr);
  if (*result) {
    // A lookup can therefore do work: the first C++ request after the unit's types have started
    // fills in a DIE that was made bare earlier. Prototype instantiations are left without
    // members.
    if (in_cplusplus() && dwarf_unit_types_started && !info.is_prototype_instantiation) collect_once(type, result);
    return;
  }
  if (!in_cplusplus()) {
    *result = dwarf_make_class_die(type);
    (*result)->flags |= die_flag_class_collected;
    // The flag is already set and the DIE registered, so a record that points to itself finds its
    // DIE through the lookup above.
    collect_class(type, result);
    return;
  }
  if (info.is_template_class) {
    if (!dwarf_unit_types_started) return;
    *result = dwarf_make_template_class_die(type);
    // Comes before collecting, so that DIEs for these arguments exist by the time the members
    // refer to them.
    describe_template_arguments(type);
    if (!info.is_prototype_instantiation) collect_once(type, result);
    if (dwarf_template_naming_started && type->is_incomplete) dwarf_name_class_template(type, *result);
    return;
  }
  *result = dwarf_make_class_die(type);
  // A class local to a routine is completed while that routine is still the current scope. Others
  // keep a bare DIE until the lookup branch collects them.
  if (is_routine_die(dwarf_scope_die)) collect_once(type, result);
  const a_scope* scope = info.assoc_scope;
  for (const a_variable* member = scope ? scope->variables : nullptr; member; member = member->next)
    if (!member->is_template_variable) dwarf_record_promoted_static(member, nullptr, type, member->access + 1);
}

void dwarf_class_attributes(const a_type* type, die_record** die_ref) {
  const a_class_type_supplement& info = class_info_of(type);
  // True when the class itself introduces virtual functions or virtual bases, as opposed to merely
  // inheriting virtual functions.
  const bool own_vtable = info.any_virtual_functions || info.any_virtual_base_classes;
  if (info.any_virtual_base_classes || info.any_virtual_functions_including_in_base_classes || own_vtable) {
    die_record* base = dwarf_vtable_base_die(type);
    // With no base holding the table, a class that needs its own refers to itself. One that just
    // inherits virtual functions gets no reference if no base DIE is found.
    if (!base && own_vtable) base = *die_ref;
    if (base) dwarf_put_reference(*die_ref, slot_containing_type, base);
  }
  if (type->is_incomplete) {
    // An incomplete type is marked as a declaration and gets neither a source place nor a byte
    // size.
    dwarf_put_value(die_ref, slot_declaration, 1);
  } else {
    int64_t file, line;
    dwarf_decl_place(type->decl_position, &file, &line);
    if (file && line) dwarf_set_decl_coordinates(die_ref, type->decl_position);
  }
  if (in_cplusplus() && type->is_class_member)
    put_nested_accessibility(die_ref, type->access, !info.is_template_class);
  if (!type->is_incomplete) dwarf_put_value(die_ref, slot_byte_size, int64_t(type->size));
}

void dwarf_class_bases(const a_type* type, die_record** die_ref) {
  if (!in_cplusplus()) return;
  die_record* class_die = *die_ref;
  for (const a_base_class* base = class_info_of(type).preorder_base_classes; base; base = base->next) {
    // The list also holds indirect bases; those are described by the classes that inherit them
    // directly.
    if (!base->direct) continue;
    die_record* inheritance = dwarf_new_die(DW_TAG_inheritance);
    // Each entry is linked in front of the previous one, so bases end up in reverse: for D : A, B
    // the children begin with B, then A.
    inheritance->next_sibling = class_die->first_child;
    if (class_die->first_child) class_die->first_child->previous_sibling = inheritance;
    class_die->first_child = inheritance;
    inheritance->parent = class_die;
    dwarf_type_decl(&inheritance, base->type);
    // Access is written where it differs from the default: class D : public B gets it and struct D
    // : public B does not. Protected is written in both.
    if (base->access == as_protected || (base->access == as_public && has_class_key(type)) ||
        (base->access == as_private && !has_class_key(type)))
      dwarf_put_value(&inheritance, slot_accessibility, base->access + 1);
    dwarf_put_value(&inheritance, slot_data_member_location, int64_t(base->offset));
    if (base->is_virtual) dwarf_put_value(&inheritance, slot_virtuality, 1);
  }
}

void dwarf_class_members(const a_type* type, die_record** die_ref) {
  for (const a_field* field = class_info_of(type).field_list; field; field = field->next)
    if (describes_field(field)) collect_field(type, die_ref, field);
  const a_scope* scope = class_info_of(type).assoc_scope;
  // Static data members follow all the ordinary fields, whatever their order in the source.
  for (const a_variable* member = scope ? scope->variables : nullptr; member; member = member->next)
    collect_static_member(die_ref, member);
}

void dwarf_enum_info(const a_type* type, die_record** result) {
  if (type->kind != tk_integer || !type->integer.is_enum) dwarf_collector_failed(__LINE__, "dwarf_enum_info: not an enum type");
  const an_enum_supplement* info = type->integer.enum_info;
  const a_constant* enumerators = info ? info->constant_list : nullptr;

  *result = nullptr;
  dwarf_find_type_pointer(result, type, dwarf_qualifier_const, nullptr);
  if (*result) {
    // While nested types are being placed, an enumeration that sits under the unit or a routine
    // moves into the current scope's DIE. One already inside a class or namespace stays, so a
    // second request cannot take it away.
    if (in_cplusplus() && dwarf_placing_nested_types && dwarf_scope_die != dwarf_unit_die &&
        ((*result)->parent == dwarf_unit_die || is_routine_die((*result)->parent))) {
      dwarf_detach_die(*result);
      dwarf_insert_child_by_line(dwarf_scope_die, *result);
    }
    return;
  }

  die_record* die = dwarf_new_die(DW_TAG_enumeration_type);
  bool referenced = false;
  // One referenced enumerator is enough to keep the enumeration, its base type and every
  // enumerator: if only B of { A, B } is used, A is kept too.
  for (const a_constant* enumerator = enumerators; enumerator; enumerator = enumerator->next)
    referenced |= enumerator->referenced;
  die_record* parent = dwarf_scope_die;
  if (in_cplusplus()) {
    parent = cplusplus_parent(type);
    if (!parent) parent = dwarf_unit_die;
  }
  dwarf_append_child(&parent, &die);
  if (parent->tag == DW_TAG_namespace) dwarf_place_namespace(parent);
  // In C++ an unnamed enumeration loses whatever name the front end gave it. This must precede the
  // test of die->name below, which decides whether an underlying type is written.
  if (!(in_cplusplus() && type->originally_unnamed)) dwarf_put_name(&die, dwarf_source_name(type));
  die_record* base = nullptr;
  if (die->name && enumerators) {
    dwarf_put_value(&die, slot_encoding, DW_ATE_unsigned);
    base = dwarf_base_type_die(type);
    dwarf_put_reference(die, slot_type, base);
  }
  if (in_cplusplus() && info && info->is_scoped_enum) dwarf_put_value(&die, slot_enum_class, 1);
  if (type->is_incomplete) dwarf_put_value(&die, slot_declaration, 1);
  dwarf_set_decl_coordinates(&die, type->decl_position);
  if (type->size) dwarf_put_value(&die, slot_byte_size, int64_t(type->size));
  if (in_cplusplus() && type->is_class_member) put_nested_accessibility(&die, type->access, true);
  dwarf_pointer_type_set(die, type, dwarf_qualifier_const, nullptr);

  if (referenced) {
    die->needed = 1;
    if (base) base->needed = 1;
  }
  for (const a_constant* enumerator = enumerators; enumerator; enumerator = enumerator->next) {
    die_record* child = dwarf_new_die(DW_TAG_enumerator);
    dwarf_append_child(&die, &child);
    dwarf_put_name(&child, dwarf_source_name(enumerator));
    dwarf_put_value(&child, slot_const_value, int64_t(enumerator->integer.value));
    if (referenced) child->needed = 1;
  }
  *result = die;
}

void dwarf_class_using_declarations(const a_type* type) {
  die_record* class_die = nullptr;
  dwarf_find_type_pointer(&class_die, type, dwarf_qualifier_const, nullptr);
  const a_scope* scope = class_info_of(type).assoc_scope;
  if (!class_die || !scope) return;
  // The directive list serves when there is no declaration list; directives met on the way are
  // skipped by the loop.
  const a_using_entry* entries = scope->using_declarations ? scope->using_declarations : scope->using_directives;
  for (const a_using_entry* entry = entries; entry; entry = entry->next) {
    if (entry->is_using_directive) continue;
    if (entry->entity_kind == iek_field) {
      const a_field* field = static_cast<const a_field*>(entry->entity);
      die_record* qualifier = nullptr;
      dwarf_find_type_pointer(&qualifier, entry->qualifier_class, dwarf_qualifier_const, nullptr);
      die_record* member = qualifier ? qualifier->first_child : nullptr;
      while (member && member->name && !(field->name && std::strcmp(member->name, field->name) == 0))
        member = member->next_sibling;
      if (!member || !member->name) continue;
      die_record* import = dwarf_new_import_die(DW_TAG_imported_declaration, member, entry->position);
      dwarf_insert_child_by_line(class_die, import);
      dwarf_mark_die(import);
    } else if (entry->entity_kind == iek_type) {
      const a_type* imported = static_cast<const a_type*>(entry->entity);
      die_record* target = nullptr;
      const bool is_typedef = imported->kind == tk_typeref && imported->name;
      // Typedefs are registered under their own qualifier, so looking one up with the const
      // qualifier used for classes would miss it.
      dwarf_find_type_pointer(&target, imported, is_typedef ? dwarf_qualifier_typedef : dwarf_qualifier_const, nullptr);
      die_record* import = dwarf_new_import_die(DW_TAG_imported_declaration, target, entry->position);
      // The import is made without a target and remembered, so that it can be completed once the
      // type has a DIE.
      if (!target) dwarf_add_pending_import(imported, import);
      if (entry->qualifier_class) {
        die_record* qualifier = nullptr;
        dwarf_find_type_pointer(&qualifier, entry->qualifier_class, dwarf_qualifier_const, nullptr);
        if (qualifier) dwarf_append_child(&qualifier, &import);
      } else {
        dwarf_insert_child_by_line(class_die, import);
      }
    }
    // A using declaration of a routine leaves nothing: its DIE would be a second description of the routine's own.
  }
}

void dwarf_class_nested_types(const a_type* type) {
  const a_class_type_supplement& info = class_info_of(type);
  die_record* class_die = nullptr;
  dwarf_find_type_pointer(&class_die, type, dwarf_qualifier_const, nullptr);
  // An explicit specialization is left out because its nested types need not match those of the
  // template. Other instances take theirs from the template's prototype.
  if (info.is_specialized || !class_die || !info.assoc_template || !info.assoc_template->prototype) return;
  const a_type* prototype = info.assoc_template->prototype;
  const a_scope* scope = class_info_of(prototype).assoc_scope;
  die_record* saved = dwarf_scope_die;
  // Nested types are placed by the current scope, so the class stands in for it during the loop.
  // The old value must be restored afterwards, or later DIEs would land in this class.
  dwarf_scope_die = class_die;
  for (const a_type* nested = scope ? scope->types : nullptr; nested; nested = nested->next) {
    if (nested->kind == tk_typeref && nested->name && !nested->is_template_alias) {
      dwarf_type_decl(nullptr, nested);
    } else if (nested->kind == tk_integer && nested->integer.is_enum) {
      die_record* ignored = nullptr;
      dwarf_enum_info(nested, &ignored);
    }
  }
  dwarf_scope_die = saved;
}
