// Gives every front-end type that a collector meets its DIE, reusing the DIE of an equal type where the type index
// has one, and builds the DIEs the type is made of under the compile-unit DIE.

#include "dwarf/type_dies.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwarf/namespaces.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"
#include "source_info/position.h"

using namespace kit;

// Turns a front-end type into a DIE and points the referrer's type attribute at it.
// dwarf_type_decl picks a describe function by kind, which looks for an existing DIE, makes one if
// needed and calls dwarf_type_decl again for the types inside; link_wrappers then ties in const
// and volatile DIEs. With a referrer the result goes into its attribute, without one it is left in
// dwarf_last_type_die. Pointers, qualifiers and typedefs are registered before their targets are
// described, so a type that leads back to itself finds its own DIE.
die_record* dwarf_last_type_die;
// While false, a typedef's parent is sought through its scope, and typedefs of template instances
// are queued without a type. Once true, a queued typedef that is met again can be completed.
bool dwarf_unit_types_started;
// While true, describe_typedef moves existing DIEs to their scope but creates none.
bool dwarf_placing_nested_types;

namespace {

bool in_cplusplus() { return il_header().source_language == sl_Cplusplus; }

die_record* new_unit_child(uint16_t tag) {
  die_record* die = dwarf_new_die(tag);
  dwarf_append_child(&dwarf_unit_die, &die);
  return die;
}

bool is_routine_scope_die(const die_record* die) { return die && die->tag == DW_TAG_subprogram; }

// A DIE hanging where a type lands before its scope is known: directly under the unit or under a routine.
bool hangs_at_top(const die_record* die) {
  return die->parent == dwarf_unit_die || is_routine_scope_die(die->parent);
}

// Accepts null, and does not look through typedefs: a typedef of an instance is no template
// record.
bool is_template_record(const a_type* type) {
  return type && is_class_struct_union_type(type) && type->class_info && type->class_info->is_template_class;
}

// The type's DIEs while it is described: the result, and the qualifier wrappers that the epilogue links to it.
struct TypeDies {
  die_record* result = nullptr;
  die_record* volatile_wrapper = nullptr;
  // For a C++ reference this wrapper is itself the result, whereas for an array it hangs below the
  // result; link_wrappers tells the two apart.
  die_record* const_wrapper = nullptr;
};

void describe_arithmetic(const a_type* type, TypeDies& dies) {
  if (type->kind == tk_integer && type->integer.is_enum) {
    dwarf_enum_info(type, &dies.result);
    return;
  }
  dies.result = dwarf_base_type_die(type);
}

void describe_pointer(die_record** referrer_ref, const a_type* type, TypeDies& dies) {
  die_record* referrer = referrer_ref ? *referrer_ref : nullptr;
  // A C++ reference is described as const over the reference DIE. A named subprogram and a
  // template type parameter refer to the reference directly.
  if (in_cplusplus() && type->is_reference && referrer &&
      !(referrer->tag == DW_TAG_subprogram && referrer->name) && referrer->tag != DW_TAG_template_type_param)
    dies.const_wrapper = new_unit_child(DW_TAG_const_type);

  const a_type* target = type->type;
  const char* key = nullptr;
  if (target && skip_typedefs(target)->kind == tk_routine) {
    // A routine target is identified by its signature key instead of by type identity alone. The
    // "#r" ending keeps a reference to a routine from being served the DIE of a pointer to it.
    dwarf_get_subroutine_key(skip_typedefs(target), &key);
    if (type->is_reference) key = dwarf_copy_text((std::string(key) + "#r").c_str());
  }
  die_record* pointer = nullptr;
  dwarf_find_type_pointer(&pointer, type, dwarf_qualifier_const, key);
  // Without a referrer this is a mere lookup, and the result may stay null.
  if (!pointer && referrer) {
    uint16_t tag = DW_TAG_pointer_type;
    if (in_cplusplus() && type->is_reference)
      tag = type->is_rvalue_reference ? DW_TAG_rvalue_reference_type : DW_TAG_reference_type;
    pointer = new_unit_child(tag);
    dwarf_put_value(&pointer, slot_byte_size, 8);
    // Registering comes before the target: for a struct that holds a pointer to itself, describing
    // the target meets this pointer again and has to find it.
    dwarf_pointer_type_set(pointer, type, dwarf_qualifier_const, key);
    dwarf_type_decl(&pointer, target);
  }
  dies.result = pointer;
  if (dies.const_wrapper) {
    dwarf_put_reference(dies.const_wrapper, slot_type, pointer);
    dies.result = dies.const_wrapper;
  }
}

void describe_routine(const a_type* type, TypeDies& dies) {
  const char* key = nullptr;
  dwarf_get_subroutine_key(type, &key);
  die_record* routine = dwarf_find_subroutine_type(key);
  if (!routine) {
    const a_routine_type_supplement* info = type->routine;
    routine = new_unit_child(DW_TAG_subroutine_type);
    if (info && info->prototyped) dwarf_put_value(&routine, slot_prototyped, 1);
    if (info) dwarf_type_decl(&routine, info->return_type);
    // An empty parameter list without a prototype, as in C's "int f()", says nothing about the
    // parameters; with a prototype the empty list means there are none and no child is made.
    if ((!info || !info->param_type_list) && (!info || !info->prototyped)) {
      die_record* unspecified = dwarf_new_die(DW_TAG_unspecified_parameters);
      dwarf_append_child(&routine, &unspecified);
    }
    for (const a_param_type* param = info ? info->param_type_list : nullptr; param; param = param->next) {
      die_record* formal = dwarf_new_die(DW_TAG_formal_parameter);
      dwarf_append_child(&routine, &formal);
      dwarf_type_decl(&formal, param->declared_type);
    }
    dwarf_record_subroutine_type(routine, key);
  }
  dies.result = routine;
  // A routine that does not return is shown as volatile over the routine type. The wrapper is
  // separate from the shared DIE, so that the same signature stays unqualified for routines that
  // do return.
  if (type->routine && type->routine->does_not_return) {
    die_record* wrapper = new_unit_child(DW_TAG_volatile_type);
    dwarf_put_reference(wrapper, slot_type, routine);
    dies.result = wrapper;
  }
}

// One dimension of an array: its type (the level of the walk) and its upper bound, or one of the markers below.
struct Dimension {
  const a_type* type;
  int64_t bound;
};
constexpr int64_t bound_unknown = -1;     // no constant bound: zero elements, or a variable-length level
constexpr int64_t bound_incomplete = -2;  // `extern int a[]`

bool is_incomplete_array(const a_type* array) { return array->is_incomplete || array->array.bound_unknown; }

// A static array of no elements is described with upper bound 0, as its storage still has an address.
bool has_static_location(const die_record* referrer) {
  return referrer && dwarf_has_attribute(referrer, slot_location) &&
         dwarf_attribute_value(referrer, slot_location) == DW_OP_addr;
}

// The dimensions, outermost first; an element that is a typedef of an array continues the same array.
std::vector<Dimension> array_dimensions(const a_type* array, const die_record* referrer, const a_type** element) {
  std::vector<Dimension> dimensions;
  const a_type* level = array;
  // For int a[3][4] the walk yields the bounds 2 and 3 and leaves int as the element.
  while (level && level->kind == tk_array && level->type) {
    int64_t bound;
    // Tested first, because an incomplete array may also count zero elements and would then be
    // taken for one of the cases below.
    if (is_incomplete_array(level))
      bound = bound_incomplete;
    else if (level->array.number_of_elements == 0 && !level->array.is_variable_length && has_static_location(referrer))
      bound = 0;
    else
      bound = level->array.number_of_elements ? int64_t(level->array.number_of_elements) - 1 : bound_unknown;
    dimensions.push_back({level, bound});
    const a_type* next = level->type;
    if (next->kind == tk_typeref && skip_typedefs(next)->kind == tk_array) next = skip_typedefs(next);
    level = next;
  }
  *element = level;
  return dimensions;
}

// Every dimension's bound in order, separated, so that no two shapes share a key.
const char* array_key(const std::vector<Dimension>& dimensions) {
  std::string key;
  // The semicolon keeps bounds 1 and 23 ("1;23;") apart from 12 and 3 ("12;3;"). The negative
  // markers enter the key too, so an array of unknown bound does not share a DIE with a sized one.
  for (const Dimension& dimension : dimensions) key += std::to_string(dimension.bound) + ";";
  return dwarf_copy_text(key.c_str());
}

// The element type without the const and volatile typerefs over it.
const a_type* unqualified(const a_type* type) {
  while (type && type->kind == tk_typeref && type->qualifiers && !type->name) type = type->type;
  if (type && type_qualifiers_through_typedefs(type)) type = skip_typedefs(type);
  return type;
}

void describe_array(die_record** referrer_ref, const a_type* type, TypeDies& dies) {
  die_record* referrer = referrer_ref ? *referrer_ref : nullptr;
  const a_type* element = nullptr;
  const std::vector<Dimension> dimensions = array_dimensions(type, referrer, &element);
  const char* key = array_key(dimensions);
  // A DIE that is found is complete, so neither dimensions nor qualifier wrappers are made again.
  if ((dies.result = dwarf_find_array_type(element, key))) return;

  die_record* array = new_unit_child(DW_TAG_array_type);
  for (const Dimension& dimension : dimensions) {
    die_record* subrange = dwarf_new_die(DW_TAG_subrange_type);
    dwarf_append_child(&array, &subrange);
    const bool incomplete = dimension.bound == bound_incomplete;
    // In C++ a dimension of zero elements stays a bare subrange, with neither index type nor
    // bound.
    if (in_cplusplus() && dimension.type->array.number_of_elements == 0) continue;
    // In C an array of unknown bound gets an index type just as a member, which is the case of a
    // flexible array at the end of a struct.
    if (!incomplete || (referrer && referrer->tag == DW_TAG_member)) {
      die_record* index_type = dwarf_base_type_die(integer_type_of_kind(ik_unsigned_int));
      dwarf_put_reference(subrange, slot_type, index_type);
    }
    // Keeps the negative markers out of the output: a bound is written for a dimension with
    // elements, such as 2 for int[3], or for the static array of no elements, which has 0.
    if (!incomplete && (dimension.type->array.number_of_elements != 0 || dimension.bound == 0))
      dwarf_put_value(&subrange, slot_upper_bound, dimension.bound);
  }
  // Has to precede the element, whose description may come back to this array.
  dwarf_record_array_type(array, element, key);
  dies.result = array;

  const int qualifiers = type_qualifiers_through_typedefs(type->type);
  if (qualifiers & (tq_const | tq_volatile)) {
    const a_type* plain = unqualified(element);
    if (qualifiers & tq_volatile) {
      // The wrappers are made without a parent here; link_wrappers appends them and connects the
      // array to them.
      dies.volatile_wrapper = dwarf_new_die(DW_TAG_volatile_type);
      dwarf_type_decl(&dies.volatile_wrapper, plain);
    }
    if (qualifiers & tq_const) {
      dies.const_wrapper = dwarf_new_die(DW_TAG_const_type);
      dwarf_type_decl(&dies.const_wrapper, plain);
    }
  } else {
    dwarf_type_decl(&dies.result, element);
  }
}

die_record* qualified_die(const a_type* type, uint16_t tag, int qualifier) {
  die_record* die = new_unit_child(tag);
  // Registered while the DIE still has no type. The caller fills that in next, and the description
  // of the target may already find this DIE.
  dwarf_pointer_type_set(die, type, qualifier, nullptr);
  return die;
}

// A typedef's parent when it is first described.
die_record* typedef_parent(const a_type* type) {
  die_record* parent = nullptr;
  const a_scope* scope = type->parent_scope;
  if (type->is_template_alias && scope) {
    if (scope->kind == sck_class && scope->assoc_class) {
      // The alias belongs in its class but is queued for later; until then it hangs under the
      // unit.
      dwarf_queue_nested_typedef(type, scope->assoc_class, type->access + 1);
      return dwarf_unit_die;
    }
    if (scope->kind == sck_namespace) parent = dwarf_find_namespace_die(scope->assoc_namespace);
  } else if (!dwarf_unit_types_started && scope) {
    if (scope->kind == sck_class && scope->assoc_class) dwarf_class_type(scope->assoc_class, &parent);
    if (!parent && scope->kind == sck_namespace) parent = dwarf_find_namespace_die(scope->assoc_namespace);
  }
  return parent ? parent : dwarf_scope_die;
}

void type_typedef_target(die_record** typedef_die, const a_type* type) {
  const a_type* target = type->type;
  // The type of a template instance is put off until the unit's types are started, so the typedef
  // DIE stays without a type attribute for now. describe_typedef looks for that state when it
  // meets the typedef again.
  if (in_cplusplus() && !dwarf_unit_types_started && (is_template_record(target) || target->is_template_alias)) {
    dwarf_queue_member_typedef(type, *typedef_die);
    return;
  }
  if (target->kind == tk_typeref && target->is_decltype) target = target->type;
  die_record* member_pointer = dwarf_find_member_pointer_typedef(type);
  // A member pointer DIE prepared for this typedef but not yet placed is attached and used here.
  // Going on to dwarf_type_decl would make a second one, since describe_member_pointer does not
  // look for an existing DIE.
  if (member_pointer && member_pointer->tag == DW_TAG_ptr_to_member_type && !member_pointer->parent) {
    dwarf_append_child(&dwarf_unit_die, &member_pointer);
    dwarf_put_reference(*typedef_die, slot_type, member_pointer);
    return;
  }
  dwarf_type_decl(typedef_die, target);
}

void describe_typedef(const a_type* type, TypeDies& dies) {
  die_record* found = nullptr;
  dwarf_find_type_pointer(&found, type, dwarf_qualifier_typedef, nullptr);
  // A typedef that landed at the top before its scope was known is moved below the current scope,
  // in line order. It must be detached first, as it would otherwise hang in two places.
  if (found && dwarf_placing_nested_types && dwarf_scope_die != dwarf_unit_die && hangs_at_top(found)) {
    dwarf_detach_die(found);
    dwarf_insert_child_by_line(dwarf_scope_die, found);
  }
  if (found && dwarf_unit_types_started && !dwarf_has_attribute(found, slot_type) &&
      dwarf_find_queued_member_typedef(type, found) == found) {
    if (const a_type* equal = dwarf_find_equal_typedef(type)) dwarf_type_decl(&found, equal->type);
  }
  // During placement the result may be null, and the referrer then gets no type.
  if (found || dwarf_placing_nested_types) {
    dies.result = found;
    return;
  }

  die_record* die = dwarf_new_die(DW_TAG_typedef);
  // Registered before typedef_parent, which may describe the enclosing class and reach this same
  // typedef from there.
  dwarf_pointer_type_set(die, type, dwarf_qualifier_typedef, nullptr);
  die_record* parent = typedef_parent(type);
  // An import that was made for this type gets its target as soon as the DIE exists.
  if (die_record* import = dwarf_find_import_die(type)) dwarf_put_reference(import, slot_import, die);
  dwarf_append_child(&parent, &die);
  dwarf_put_name(&die, dwarf_source_name(type));
  dwarf_set_decl_coordinates(&die, type->decl_position);
  const a_type* target = type->type;
  if (type->is_class_member && target && (is_template_record(target) || skip_typedefs(target)->kind == tk_integer))
    dwarf_put_value(&die, slot_accessibility, type->access + 1);
  type_typedef_target(&die, type);
  dies.result = die;
}

// Returns false when the typeref was transparent and the referrer has been served already.
bool describe_typeref(die_record** referrer_ref, const a_type* type, TypeDies& dies) {
  const bool is_const = type->qualifiers & tq_const;
  const bool is_volatile = type->qualifiers & tq_volatile;
  // const volatile int becomes volatile over const over int. Both DIEs are registered for the same
  // typeref under different qualifiers, and a const DIE that already exists is reused.
  if (is_const && is_volatile) {
    die_record* volatile_die = nullptr;
    die_record* const_die = nullptr;
    dwarf_find_type_pointer(&volatile_die, type, dwarf_qualifier_volatile, nullptr);
    dwarf_find_type_pointer(&const_die, type, dwarf_qualifier_const, nullptr);
    if (!volatile_die) {
      volatile_die = qualified_die(type, DW_TAG_volatile_type, dwarf_qualifier_volatile);
      if (!const_die) {
        const_die = qualified_die(type, DW_TAG_const_type, dwarf_qualifier_const);
        dwarf_type_decl(&const_die, type->type);
      }
      dwarf_put_reference(volatile_die, slot_type, const_die);
    }
    dies.result = volatile_die;
  } else if (is_volatile || is_const) {
    const int qualifier = is_volatile ? dwarf_qualifier_volatile : dwarf_qualifier_const;
    dwarf_find_type_pointer(&dies.result, type, qualifier, nullptr);
    if (!dies.result) {
      dies.result = qualified_die(type, is_volatile ? DW_TAG_volatile_type : DW_TAG_const_type, qualifier);
      dwarf_type_decl(&dies.result, type->type);
    }
  } else if ((type->qualifiers & tq_restrict) || type->is_typeof || type->predeclared || !type->name) {
    if (!(type->qualifiers & tq_restrict)) {
      // The target serves the referrer itself. The caller has to return at once after false: its
      // epilogue would see no result and, without a referrer, overwrite the dwarf_last_type_die
      // that this call has just set.
      dwarf_type_decl(referrer_ref, type->type);
      return false;
    }
    dwarf_find_type_pointer(&dies.result, type, dwarf_qualifier_restrict, nullptr);
    if (!dies.result) {
      dies.result = qualified_die(type, DW_TAG_restrict_type, dwarf_qualifier_restrict);
      dwarf_type_decl(&dies.result, type->type);
    }
  } else {
    describe_typedef(type, dies);
  }
  return true;
}

void describe_member_pointer(const a_type* type, TypeDies& dies) {
  die_record* die = dwarf_new_die(DW_TAG_ptr_to_member_type);
  die_record* class_die = nullptr;
  dwarf_find_type_pointer(&class_die, type->class_of_which_a_member, dwarf_qualifier_const, nullptr);
  // The containing type is given if the class already has a DIE; the class is not described on
  // this account.
  if (class_die) dwarf_put_reference(die, slot_containing_type, class_die);
  dwarf_append_child(&dwarf_unit_die, &die);
  dwarf_type_decl(&die, type->type);
  dies.result = die;
}

// Builds the chain below an array: for const volatile elements the array refers to volatile,
// volatile is redirected from the plain type to const, and const keeps the plain type.
void link_wrappers(TypeDies& dies) {
  if (dies.volatile_wrapper) {
    dwarf_append_child(&dwarf_unit_die, &dies.volatile_wrapper);
    dwarf_put_reference(dies.result, slot_type, dies.volatile_wrapper);
    if (dies.const_wrapper) {
      dwarf_append_child(&dwarf_unit_die, &dies.const_wrapper);
      dwarf_put_reference(dies.volatile_wrapper, slot_type, dies.const_wrapper);
    }
  } else if (dies.const_wrapper && dies.const_wrapper != dies.result) {
    dwarf_append_child(&dwarf_unit_die, &dies.const_wrapper);
    dwarf_put_reference(dies.result, slot_type, dies.const_wrapper);
  }
}

}  // namespace

void dwarf_type_decl(die_record** referrer_ref, const a_type* type) {
  // Returns without touching dwarf_last_type_die, which then still holds the result of an earlier
  // call.
  if (!type || type->is_builtin_va_list_from_cstdarg) return;
  if (type->size && type->is_incomplete) dwarf_collector_failed(__LINE__, "dwarf_type_decl");

  TypeDies dies;
  switch (type->kind) {
    // DWARF expresses void by a missing type attribute, so no DIE is made and the referrer stays
    // without one.
    case tk_void:
    case tk_template_param:
      break;
    case tk_integer:
    case tk_float:
    case tk_imaginary:
    case tk_complex:
      describe_arithmetic(type, dies);
      break;
    case tk_pointer:
      describe_pointer(referrer_ref, type, dies);
      break;
    case tk_routine:
      describe_routine(type, dies);
      break;
    case tk_array:
      describe_array(referrer_ref, type, dies);
      break;
    case tk_class:
    case tk_struct:
    case tk_union:
      // A record that stands for a 128-bit integer is described as a base type, not as a class
      // with members.
      if (dwarf_is_int128_words(type))
        describe_arithmetic(type, dies);
      else
        dwarf_class_type(type, &dies.result);
      break;
    case tk_typeref:
      if (!describe_typeref(referrer_ref, type, dies)) return;
      break;
    case tk_ptr_to_member:
      describe_member_pointer(type, dies);
      break;
    case tk_vector:
      // The element type is described; the vector itself has no DIE, so the referrer gets no type.
      dwarf_type_decl(nullptr, type->type);
      break;
    case tk_nullptr:
      dies.result = new_unit_child(DW_TAG_unspecified_type);
      dwarf_put_string(&dies.result, slot_name, "decltype(nullptr)");
      break;
    default:
      dwarf_collector_failed(__LINE__, "dwarf_type_decl: bad type");
  }

  link_wrappers(dies);
  die_record* referrer = referrer_ref ? *referrer_ref : nullptr;
  if (dies.result && referrer) {
    dwarf_put_reference(referrer, slot_type, dies.result);
    // Cleared so that a caller without a referrer cannot mistake an older result for its own.
    dwarf_last_type_die = nullptr;
  } else {
    dwarf_last_type_die = dies.result;
  }
}

// ---------------------------------------------------------------------------------------------------------------

const char* dwarf_source_name(const a_source_correspondence* entity) {
  if (entity->name_is_mangled && entity->unmangled_name_or_mangled_encoding)
    return entity->unmangled_name_or_mangled_encoding;
  return entity->name;
}

// Leaves file and line at 0 when the position is unset or has no source file;
// dwarf_set_decl_coordinates takes 0 as unknown.
void dwarf_decl_place(a_source_position position, int64_t* file, int64_t* line) {
  *file = *line = 0;
  if (!position.seq) return;
  a_source_file* source = nullptr;
  uint32_t source_line = 0;
  conv_seq_to_file_and_line(position.seq, &source, &source_line);
  if (!source) return;
  // The number of the file's .file line, which the line rows of the code use too.
  *file = POSITION_Find_Or_Add_File(source->full_name ? source->full_name : source->file_name)->id;
  *line = source_line;
}

void dwarf_set_decl_coordinates(die_record** die_ref, a_source_position position) {
  int64_t file, line;
  dwarf_decl_place(position, &file, &line);
  // File and line are written together or not at all, as one is of no use without the other; the
  // column is independent of both.
  if (file && line) {
    dwarf_put_value(die_ref, slot_decl_file, file);
    dwarf_put_value(die_ref, slot_decl_line, line);
  }
  if (position.column) dwarf_put_value(die_ref, slot_decl_column, position.column);
}

// Does nothing for a null reference or a null DIE, so callers may pass a parameter DIE that was
// not made. The attribute has to be added before its value can be set.
void dwarf_put_value(die_record** die_ref, int slot, int64_t number) {
  if (!die_ref || !*die_ref) return;
  dwarf_add_attribute(die_ref, slot);
  dwarf_set_attribute_value(die_ref, slot, number);
}

void dwarf_put_string(die_record** die_ref, int slot, const char* text) {
  if (!die_ref || !*die_ref || !text) return;
  dwarf_add_attribute(die_ref, slot);
  dwarf_set_attribute_string(die_ref, slot, text);
}

void dwarf_put_reference(die_record* die, int slot, die_record* other) {
  if (!die) return;
  dwarf_add_attribute(&die, slot);
  dwarf_set_attribute_reference(&die, slot, &other);
}

// Sets the name in two places, the DIE's own field that name building reads and the attribute that
// is put out. An unnamed entity gets neither.
void dwarf_put_name(die_record** die_ref, const char* name) {
  if (!name) return;
  dwarf_set_die_name(die_ref, name);
  dwarf_put_string(die_ref, slot_name, name);
}

die_record* dwarf_base_type_die(const a_type* type) {
  die_record* die = nullptr;
  int made = 0;
  dwarf_find_base_types(type, DW_TAG_base_type, &die, &made);
  if (!die) dwarf_collector_failed(__LINE__, "dwarf_type_decl: Node is NULL");
  // Base types are shared, so the DIE is appended just when the lookup has made it; appending a
  // found one would link it into the unit again.
  if (made) dwarf_append_child(&dwarf_unit_die, &die);
  return die;
}

void dwarf_collector_failed(int line, const char* what) { kit_assertion_failed(__FILE__, line, what); }
