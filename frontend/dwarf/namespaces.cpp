// Describes C++ namespaces and what they declare, static data members, and the lists through which DIEs that were
// made before their scope's DIE move into it at the unit end.

#include "dwarf/namespaces.h"

#include <cstring>

#include "dwarf/type_dies.h"
#include "dwarf/type_registry.h"
#include "kit/operations.h"

using namespace kit;

namespace {

// A list whose nodes live in the store's memory and go with it; appended at the end, walked from the head.
template <typename T>
struct StoreList {
  // A node is plain data and has no constructor of its own, so whoever allocates one has to set
  // both fields.
  struct Node {
    Node* next;
    T value;
  };
  Node* head = nullptr;
  Node* tail = nullptr;

  // Amortises nothing and moves nothing: a new node is linked behind the tail, or becomes the head
  // of an empty list, so references to earlier values stay good while the list grows.
  void append(const T& value) {
    Node* node = static_cast<Node*>(dwarf_alloc(sizeof(Node)));
    node->next = nullptr;
    node->value = value;
    (tail ? tail->next : head) = node;
    tail = node;
  }

  // Just enough for a range-based for. The next link is read when the loop steps on, so a value
  // appended during a walk is still reached by that walk.
  struct iterator {
    Node* node;
    T& operator*() const { return node->value; }
    iterator& operator++() {
      node = node->next;
      return *this;
    }
    bool operator!=(const iterator& other) const { return node != other.node; }
  };
  iterator begin() const { return {head}; }
  iterator end() const { return {nullptr}; }
};

// The entity is compared by address and its type is forgotten. A reader that casts it back, as the
// class list's readers do, relies on that list holding one kind of entity.
struct EntityDie {
  const void* entity;
  die_record* die;
};

// An accessibility outside access_public to access_private means that no accessibility attribute
// is written for the member.
struct PromotedStatic {
  const a_variable* variable;
  const a_routine* routine;
  const a_type* class_type;
  int accessibility;
};

// One entry for each collected use. Several entities may share one DIE when their types are the
// same pointer-to-member type.
struct MemberPointer {
  const void* entity;
  const a_type* class_type;
  die_record* die;
};

// An accessibility of 0 stands for a typedef that needs no accessibility attribute.
struct NestedTypedef {
  const a_type* typedef_type;
  const a_type* class_type;
  int accessibility;
};

struct MemberClass {
  const a_type* class_type;
  const a_type* enclosing_class;
};

// Filled while types, variables and namespaces are described and read again by the moves at the
// unit end. Everything sits in one struct so that a single assignment of an empty one resets it
// all.
struct Lists {
  StoreList<EntityDie> namespaces;
  StoreList<EntityDie> variables;
  StoreList<EntityDie> namespace_of_entity;
  StoreList<EntityDie> members;
  StoreList<EntityDie> pending_imports;
  StoreList<PromotedStatic> promoted_statics;
  StoreList<const a_type*> deferred_types;
  StoreList<NestedTypedef> nested_typedefs;
  StoreList<MemberClass> member_classes;
  StoreList<EntityDie> classes;  // every class, structure and union DIE with its type
  StoreList<MemberPointer> member_pointers;
  StoreList<EntityDie> member_pointer_types;  // pointer-to-member type, its DIE
};

Lists lists;

// A linear search in which the oldest entry wins: recording a second DIE for the same entity does
// not replace the first. Null means that nothing was recorded, unless a null DIE was.
die_record* find_in(const StoreList<EntityDie>& list, const void* entity) {
  for (const EntityDie& entry : list)
    if (entry.entity == entity) return entry.die;
  return nullptr;
}

bool in_cplusplus() { return il_header().source_language == sl_Cplusplus; }

bool is_template_parameter_die(const die_record* die) {
  return die && (die->tag == DW_TAG_template_type_param || die->tag == DW_TAG_template_value_param);
}

bool has_line(const die_record* die) { return dwarf_has_attribute(die, slot_decl_line); }
int64_t line_of(const die_record* die) { return dwarf_attribute_value(die, slot_decl_line); }

// Types of a namespace scope that the pass leaves to the unit collection.
bool is_template_entity(const a_type* type) {
  // Covers instances of class templates, enumerations that come from templates, and alias
  // templates. Other kinds, ordinary typedefs included, give false.
  if (is_class_struct_union_type(type)) return type->class_info && type->class_info->is_template_class;
  if (type->kind == tk_integer) return type->integer.is_template_enum;
  return type->kind == tk_typeref && type->is_template_alias;
}

// The locals of a class's member functions that point to members get their DIEs.
void collect_member_function_local_pointers(const a_type* type) {
  // Anything that is not a class with a scope gives null here, so the loop below does not run and
  // callers may pass a type of whatever kind.
  const a_scope* class_scope = is_class_struct_union_type(type) && type->class_info ? type->class_info->assoc_scope
                                                                                    : nullptr;
  for (const a_routine* member = class_scope ? class_scope->routines : nullptr; member; member = member->next) {
    const a_scope* body = member->assoc_scope;
    // Only the variables listed in the body's own scope are looked at; there is no descent into
    // scopes nested in it.
    for (const a_variable* local = body ? body->variables : nullptr; local; local = local->next)
      if (local->type && skip_typedefs(local->type)->kind == tk_ptr_to_member)
        dwarf_collect_member_pointer_typedef(local, member_pointer_of_variable);
  }
}

// Searches outwards and stops at the innermost function scope, so a type nested in a local class
// also yields the routine around that class. Null means the type belongs to no routine.
const a_routine* enclosing_routine(const a_type* type) {
  for (const a_scope* scope = type->parent_scope; scope; scope = scope->parent)
    if (scope->kind == sck_function) return scope->routine;
  return nullptr;
}

// The using entries of a namespace become imported modules and declarations among its children.
void describe_using_entries(die_record* space_die, const a_scope* scope) {
  const a_using_entry* entries = scope->using_declarations ? scope->using_declarations : scope->using_directives;
  // The kind of import is read from each entry, not from the list it was taken from.
  for (const a_using_entry* entry = entries; entry; entry = entry->next) {
    die_record* import;
    if (entry->is_using_directive) {
      import = dwarf_new_import_die(DW_TAG_imported_module, dwarf_find_namespace_die(entry->nspace), entry->position);
    } else if (entry->entity_kind == iek_type) {
      // If the lookup finds no DIE for the type, the import is still made, but without a reference
      // to what it imports.
      die_record* target = nullptr;
      dwarf_find_type_pointer(&target, static_cast<const a_type*>(entry->entity), dwarf_qualifier_const, nullptr);
      import = dwarf_new_import_die(DW_TAG_imported_declaration, target, entry->position);
    } else {
      import = dwarf_new_import_die(DW_TAG_imported_declaration, nullptr, entry->position);
      // The DIE of a variable, routine or other entity may not exist yet, so the import goes out
      // without slot_import and is remembered under the entity. That missing attribute is what
      // dwarf_find_import_die looks for later.
      dwarf_mark_die(import);
      dwarf_add_pending_import(entry->entity, import);
    }
    dwarf_insert_child_by_line(space_die, import);
  }
}

// Declarations alone do not count. dwarf_namespace_die asks this when it decides whether to flag a
// namespace as queued.
bool defines_a_routine(const a_scope* scope) {
  for (const a_routine* routine = scope->routines; routine; routine = routine->next)
    if (routine->defined) return true;
  return false;
}

// No DIE is made for the variables here. The entries let dwarf_namespace_of_variable give the
// namespace DIE under which each one belongs.
void record_declared_variables(die_record* space_die, const a_variable* list) {
  for (const a_variable* variable = list; variable; variable = variable->next)
    lists.namespace_of_entity.append({variable, space_die});
}

// The typedefs that a class template instance declares move into its DIE at the unit end, once the instance has one;
// its template must be complete for them to be known.
// A template parameter's own instance counts once it is known; another instance once its template's prototype is
// complete.
void queue_template_typedefs(const a_type* type) {
  const bool parameter = type->kind == tk_template_param;
  // For a template parameter the instance hangs behind it as its type; from here on both cases
  // work on the instance.
  const a_type* instance = parameter ? type->type : type;
  if (!instance || !is_class_struct_union_type(instance) || !instance->class_info) return;
  const a_class_type_supplement& info = *instance->class_info;
  const a_template* templ = info.assoc_template;
  if (!info.is_template_class || !info.assoc_scope || !templ) return;
  const bool known = parameter ? info.is_prototype_instantiation
                               : !instance->is_template_dependent && templ->prototype && !templ->prototype->is_incomplete;
  if (!known) return;
  for (const a_type* nested = info.assoc_scope->types; nested; nested = nested->next) {
    if (nested->kind != tk_typeref || nested->is_template_alias) continue;
    // The attribute's value is the front end's access plus one. A public class member gets
    // access_public, a public typedef that is no class member gets 0, and
    // dwarf_place_nested_typedefs writes nothing for 0.
    const int accessibility =
        nested->access == as_public ? (nested->is_class_member ? access_public : 0) : nested->access + 1;
    dwarf_queue_nested_typedef(nested, instance, accessibility);
  }
}

// The constant arguments of a class template's own instance that point to members get their DIEs.
void collect_member_pointer_arguments(const a_type* type) {
  if (!is_class_struct_union_type(type) || !type->class_info) return;
  // Only the instance that stands for the template itself is examined; an ordinary instance is
  // turned away by the test below.
  const a_class_type_supplement& info = *type->class_info;
  if (!info.is_template_class || !info.is_prototype_instantiation || !info.assoc_template) return;
  for (const a_template_arg* arg = info.template_arg_list; arg; arg = arg->next)
    if (arg->kind == tak_nontype && arg->constant && arg->constant->type &&
        skip_typedefs(arg->constant->type)->kind == tk_ptr_to_member)
      dwarf_collect_member_pointer_typedef(arg->constant, member_pointer_of_constant);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The namespace-scope pass

void dwarf_global_var_type_match(const a_type* type) {
  // Decides by kind whether a type found in a scope is described on its own account. It may call
  // itself for what a pointer, array or vector is made of, and a null type is ignored.
  if (!type) return;
  switch (type->kind) {
    case tk_void:
    case tk_routine:
    case tk_float:
      return;
    case tk_integer:
      // Plain int is passed over, but an enumeration is described even when its underlying kind is
      // int, because the enumeration test comes first.
      if (!type->integer.is_enum && type->integer.int_kind == ik_int) return;
      dwarf_type_decl(nullptr, type);
      return;
    case tk_imaginary:
    case tk_complex:
      dwarf_type_decl(nullptr, type);
      return;
    case tk_pointer: {
      // For a pointer to unsigned long the integer is described and the pointer is not; for a
      // pointer to void the pointer itself is. A pointer to a class does nothing here.
      const a_type* target = type->type;
      if (target && (target->kind == tk_integer || target->kind == tk_float)) dwarf_global_var_type_match(target);
      if (target && target->kind == tk_void) dwarf_type_decl(nullptr, type);
      return;
    }
    case tk_array: {
      // All dimensions are stripped at once. An array of void pointers therefore reaches the
      // pointer case and describes that pointer, while an array of structures adds nothing.
      const a_type* element = innermost_array_element_type(const_cast<a_type*>(type));
      if (element && (element->kind == tk_integer || element->kind == tk_float || element->kind == tk_pointer))
        dwarf_global_var_type_match(element);
      return;
    }
    case tk_class:
    case tk_struct:
    case tk_union:
    case tk_typeref:
      // An incomplete type is left out in C only; in C++ it is passed on and described as it
      // stands.
      if (!in_cplusplus() && type->is_incomplete) return;
      dwarf_type_decl(nullptr, type);
      return;
    case tk_vector:
      dwarf_global_var_type_match(type->type);
      return;
    default:
      // A kind without a case above is reported as a failure, so callers keep such types away: the
      // namespace pass filters out template parameters before it calls.
      dwarf_collector_failed(__LINE__, "dwarf_global_var_type_match: bad type");
  }
}

// Describes the types of one scope and queues work for the unit end. A null scope does nothing,
// and a type copied from a secondary translation unit is skipped before either step.
void dwarf_namespace_scope_pass(const a_scope* scope) {
  for (const a_type* type = scope ? scope->types : nullptr; type; type = type->next) {
    if (type->copied_from_secondary_trans_unit) continue;
    // A dependent type or a template parameter is not described, but it still reaches the typedef
    // and argument steps at the end of the loop, which have their own tests.
    if (!type->is_template_dependent && type->kind != tk_template_param) {
      const a_routine* routine = enclosing_routine(type);
      if (!in_cplusplus()) {
        // In C a type local to a routine is described only while that routine is the current one;
        // a type outside routines is described whenever its scope is walked.
        if (!routine || scope_for_routine(routine) == current_routine_scope()) dwarf_global_var_type_match(type);
      } else if (!is_template_entity(type)) {
        // A type of a routine's own is described with that routine.
        if (routine) {
          // The continue also skips the steps below, so a deferred type queues no typedefs and
          // collects no template arguments in this pass.
          dwarf_defer_type(type);
          continue;
        }
        dwarf_global_var_type_match(type);
        collect_member_function_local_pointers(type);
      }
    }
    // Reached by template instances too, although they were not described above: the queue only
    // notes the pairs, and the DIEs are looked up at the unit end.
    queue_template_typedefs(type);
    if (in_cplusplus()) collect_member_pointer_arguments(type);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Namespace DIEs

die_record* dwarf_namespace_die(die_record* parent, const a_namespace* space) {
  // Returns the DIE that stands for the declaration: for a namespace the one already made, if
  // there is one, and for an alias a new import on each call.
  if (!space) return nullptr;
  int64_t file, line;
  dwarf_decl_place(space->decl_position, &file, &line);
  die_record* die;
  if (space->is_namespace_alias) {
    die = dwarf_new_die(DW_TAG_imported_declaration);
  } else {
    // A namespace that is already known is returned before anything is added, so its scope is not
    // walked a second time.
    if (die_record* existing = dwarf_find_namespace_die(space)) return existing;
    die = dwarf_new_die(DW_TAG_namespace);
    // Recorded before the scope is walked, so that whatever is described during the walk and looks
    // up this namespace, such as a using directive or a nested alias naming it, finds this DIE.
    dwarf_record_namespace_die(space, die);
    if (space->name && std::strncmp(space->name, "std", 3) == 0) die->built_in = 1;
  }
  // A name that begins with _GLOBAL, such as _GLOBAL__N_1, counts as no name, and the DIE is left
  // without one.
  const bool unnamed = !space->name || std::strncmp(space->name, "_GLOBAL", 7) == 0;
  if (!unnamed) dwarf_put_name(&die, space->name);
  // File and line are written together or not at all; a zero in either means that the position is
  // not known.
  if (file && line) {
    dwarf_put_value(&die, slot_decl_file, file);
    dwarf_put_value(&die, slot_decl_line, line);
  }
  if (unnamed && space->is_inline && !space->is_namespace_alias) {
    // The import refers to the namespace DIE just made, which is how the names of an unnamed
    // inline namespace become visible in the unit without being qualified.
    die_record* import = dwarf_new_import_die(DW_TAG_imported_module, die, space->decl_position);
    dwarf_mark_die(die);
    dwarf_mark_die(import);
    dwarf_append_child(&dwarf_unit_die, &die);
    dwarf_append_child(&dwarf_unit_die, &import);
  }
  if (parent) dwarf_set_parent(&parent, &die);

  // Set once the DIE has its place among the parent's children, so that the append at the end does
  // not link it a second time.
  bool inserted = false;
  if (space->is_namespace_alias) {
    // If the aliased namespace has no DIE yet, the alias keeps no slot_import and, given a parent,
    // is appended at the end of its children.
    if (die_record* aliased = dwarf_find_namespace_die(space->aliased)) {
      dwarf_put_reference(die, slot_import, aliased);
      // The alias is recorded with the DIE of the namespace it names, not with its own import. A
      // later lookup of the alias, for instance by an alias of this alias, therefore leads
      // straight to the real namespace.
      dwarf_record_namespace_die(space, aliased);
      if (parent) {
        dwarf_mark_die(parent);
        dwarf_insert_child_by_line(parent, die);
        inserted = true;
      } else {
        dwarf_queue_namespace(die);
      }
    }
  } else {
    if (!parent) dwarf_queue_namespace(die);
    // A namespace without a scope gets its DIE and nothing inside it.
    if (const a_scope* scope = space->assoc_scope) {
      dwarf_namespace_scope_pass(scope);
      record_declared_variables(die, scope->nonstatic_variables);
      record_declared_variables(die, scope->variables);
      // The test comes after the scope's types were described and before nested namespaces and
      // using entries are added, so only children made up to this point earn the place by line.
      if (parent && die->first_child) {
        dwarf_insert_child_by_line(parent, die);
        inserted = true;
      }
      dwarf_scope_namespaces(die, scope->namespaces);
      describe_using_entries(die, scope);
      // The flag is for a namespace that took no place by line, defines no routine and yet
      // declares variables.
      if (!inserted && !defines_a_routine(scope) && scope->variables) die->flags |= die_flag_namespace_queued;
    }
  }
  // One that holds nothing yet goes last; one with children took its place by line above.
  if (parent && !inserted) dwarf_append_child(&parent, &die);
  return die;
}

void dwarf_scope_namespaces(die_record* parent, const a_namespace* namespaces) {
  // A null list is an empty one. The DIEs returned are not needed, since each call links or queues
  // its own.
  for (const a_namespace* space = namespaces; space; space = space->next)
    if (!space->copied_from_secondary_trans_unit) dwarf_namespace_die(parent, space);
}

die_record* dwarf_find_namespace_die(const a_namespace* space) { return find_in(lists.namespaces, space); }

// ---------------------------------------------------------------------------------------------------------------
// Static data members

die_record* dwarf_static_member_die(const a_variable* variable, const a_type* class_type) {
  // Makes a declaration DIE for the member and records it under the variable, so that
  // dwarf_member_die_of finds it. The DIE goes under the class when one is given, otherwise under
  // the current scope.
  die_record* member = dwarf_new_die(DW_TAG_member);
  die_record* parent = dwarf_scope_die;
  if (class_type) {
    // Cleared before the lookup so that a class without a DIE leaves the member unattached instead
    // of letting it fall under the current scope.
    parent = nullptr;
    dwarf_find_type_pointer(&parent, class_type, dwarf_qualifier_const, nullptr);
  }
  if (parent) dwarf_append_child(&parent, &member);
  dwarf_record_member_die(variable, member);
  const a_constant* init = variable->initializer;
  // Only an integer constant is written as a value; a member with another kind of initialiser gets
  // none.
  if (variable->constant_valued && init && init->kind == ck_integer)
    dwarf_put_value(&member, slot_const_value, int64_t(init->integer.value));
  dwarf_set_decl_coordinates(&member, variable->decl_position);
  dwarf_put_name(&member, dwarf_source_name(variable));
  dwarf_type_decl(&member, variable->type);
  // Every enclosing scope is examined, so a member of a class nested in a namespace counts as
  // being in a namespace.
  bool in_namespace = false;
  for (const a_scope* scope = variable->parent_scope; scope; scope = scope->parent)
    in_namespace |= scope->kind == sck_namespace;
  // Within a namespace the external flag is kept for members whose constant value is given in the
  // class; outside one, the storage class alone decides.
  if (!in_namespace || (variable->constant_valued && variable->initializer_in_class)) {
    if (variable->storage_class == sc_extern || variable->storage_class == sc_unspecified)
      dwarf_put_value(&member, slot_external, 1);
  }
  dwarf_put_value(&member, slot_declaration, 1);
  return member;
}

void dwarf_place_static_member(const a_variable* variable) {
  die_record* member = dwarf_member_die_of(variable);
  const a_template* templ = variable->assoc_template;
  const a_scope* scope = templ ? templ->parent_scope : nullptr;
  // The class is found through the scope of the variable's template. A template that does not
  // stand in a class yields null, and the member is then not moved.
  const a_type* class_type = scope && scope->kind == sck_class ? scope->assoc_class : nullptr;
  die_record* class_die = class_type && member ? dwarf_class_die_for_child(class_type, member) : nullptr;
  if (!member) return;
  // Only a member still hanging directly under the unit is moved; one that already has a more
  // precise parent stays there.
  if (member->parent == dwarf_unit_die && class_die) {
    dwarf_detach_die(member);
    dwarf_insert_child_by_line(class_die, member);
  }
  const die_record* parent = member->parent;
  const an_access_kind access = variable->access;
  // DWARF takes members of a class as private and those of a structure as public when nothing is
  // said, so only an access that differs from the default is written. Protected is written for
  // both.
  if (parent && parent->tag == DW_TAG_class_type && (access == as_public || access == as_protected))
    dwarf_put_value(&member, slot_accessibility, access + 1);
  if (parent && parent->tag == DW_TAG_structure_type && (access == as_protected || access == as_private))
    dwarf_put_value(&member, slot_accessibility, access + 1);
}

void dwarf_place_static_members(const a_scope* unit_scope) {
  for (const a_variable* variable = unit_scope ? unit_scope->variables : nullptr; variable; variable = variable->next) {
    const a_template* templ = variable->assoc_template;
    // A template variable of a class or namespace needs no promoted entry: its DIE is made under
    // the current scope and then moved into the class if that can be found.
    if (variable->is_template_variable && templ && templ->parent_scope && templ->parent_scope->kind != sck_file) {
      dwarf_static_member_die(variable, nullptr);
      dwarf_place_static_member(variable);
      continue;
    }
    for (const PromotedStatic& entry : lists.promoted_statics) {
      // An entry without a class is passed over and the search goes on; the first one with a class
      // makes the DIE and ends it, so a variable gets at most one member here.
      if (entry.variable != variable || !entry.class_type) continue;
      die_record* member = dwarf_static_member_die(variable, entry.class_type);
      if (entry.accessibility >= access_public && entry.accessibility <= access_private)
        dwarf_put_value(&member, slot_accessibility, entry.accessibility);
      break;
    }
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Moves at the unit end

void dwarf_place_nested_typedefs() {
  // Runs once the DIEs exist: the queue holds only types, and both DIEs are looked up now.
  for (const NestedTypedef& entry : lists.nested_typedefs) {
    die_record* typedef_die = nullptr;
    die_record* class_die = nullptr;
    dwarf_find_type_pointer(&typedef_die, entry.typedef_type, dwarf_qualifier_typedef, nullptr);
    dwarf_find_type_pointer(&class_die, entry.class_type, dwarf_qualifier_const, nullptr);
    // A class DIE that is a mere declaration takes no typedefs, and a pair with either DIE missing
    // is dropped.
    if (!typedef_die || !class_die || dwarf_has_attribute(class_die, slot_declaration)) continue;
    // Only typedefs directly under the unit or a subprogram are moved. One that already sits in a
    // class or namespace stays, which also makes a pair queued twice harmless.
    if (typedef_die->parent != dwarf_unit_die && !(typedef_die->parent && typedef_die->parent->tag == DW_TAG_subprogram))
      continue;
    dwarf_detach_die(typedef_die);
    dwarf_insert_child_by_line(class_die, typedef_die);
    // An accessibility that the typedef already carries is kept, and 0 falls outside the range and
    // adds none.
    if (!dwarf_has_attribute(typedef_die, slot_accessibility) && entry.accessibility >= access_public &&
        entry.accessibility <= access_private)
      dwarf_put_value(&typedef_die, slot_accessibility, entry.accessibility);
  }
}

void dwarf_place_member_classes() {
  for (const MemberClass& entry : lists.member_classes) {
    die_record* class_die = nullptr;
    dwarf_find_type_pointer(&class_die, entry.class_type, dwarf_qualifier_const, nullptr);
    // A class that has already been placed under something other than the unit is left alone.
    if (!class_die || class_die->parent != dwarf_unit_die) continue;
    // Without a suitable class DIE the member class stays under the unit; it is detached only once
    // its new parent is known.
    if (die_record* target = dwarf_class_die_for_child(entry.enclosing_class, class_die)) {
      dwarf_detach_die(class_die);
      dwarf_insert_child_by_line(target, class_die);
    }
  }
}

// Tells whether the parent already holds a counterpart of the DIE, which itself is not counted if
// it is among the children.
bool dwarf_find_matching_child(const die_record* parent, const die_record* die) {
  for (const die_record* child = parent->first_child; child; child = child->next_sibling) {
    if (child == die) continue;
    // Name and tag both have to agree, so a typedef and a variable of the same name do not match.
    if (child->name && die->name && std::strcmp(child->name, die->name) == 0 && child->tag == die->tag) return true;
    // Unnamed unions have only their line to tell them apart, and both must have one. Other
    // unnamed DIEs match nothing.
    if (!die->name && die->tag == DW_TAG_union_type && !child->name && child->tag == DW_TAG_union_type &&
        has_line(child) && has_line(die) && line_of(child) == line_of(die))
      return true;
  }
  return false;
}

// One type may have several class DIEs that are equal but not identical. The first in order of
// recording that can take the child is chosen, and null means none can.
die_record* dwarf_class_die_for_child(const a_type* class_type, const die_record* die) {
  for (const EntityDie& entry : lists.classes) {
    const a_type* type = static_cast<const a_type*>(entry.entity);
    // A union pairs only with a union, while class and structure may stand for each other.
    if ((type->kind == tk_union) != (class_type->kind == tk_union)) continue;
    // The very same type is accepted outright. A type that is merely equal is accepted only if its
    // DIE does not yet hold such a child, so that repeated members spread over the equal DIEs.
    if (type == class_type || (dwarf_types_equal(type, class_type) && !dwarf_find_matching_child(entry.die, die)))
      return entry.die;
  }
  return nullptr;
}

// Keeps children in line order as far as the existing ones are ordered, and keeps the run of
// template parameters together. The file is not compared.
void dwarf_insert_child_by_line(die_record* parent, die_record* die) {
  // A DIE whose parent link already names this parent is not detached, so it must not yet stand in
  // the parent's child list.
  if (die->parent && die->parent != parent) dwarf_detach_die(die);
  die->parent = nullptr;
  die_record* first = parent->first_child;
  if (!first) {
    dwarf_append_child(&parent, &die);
    return;
  }
  // A single leading base class followed by template parameters keeps its first place; the new
  // child goes between the two, whatever its line.
  if (first->tag == DW_TAG_inheritance && is_template_parameter_die(first->next_sibling)) {
    dwarf_insert_after(parent, first, die);
    return;
  }
  // Template parameters at the front stay behind the new child. Otherwise it goes first only if
  // its line is known and smaller than that of the first child.
  if (is_template_parameter_die(first) || (has_line(die) && has_line(first) && line_of(die) < line_of(first))) {
    dwarf_insert_first(parent, die);
    return;
  }
  die_record* after = first;
  while (after->next_sibling && !is_template_parameter_die(after->next_sibling) &&
         !(has_line(after->next_sibling) && has_line(die) && line_of(after->next_sibling) > line_of(die)))
    after = after->next_sibling;
  dwarf_insert_after(parent, after, die);
}

// ---------------------------------------------------------------------------------------------------------------
// Imports and lists

die_record* dwarf_new_import_die(uint16_t tag, die_record* target, a_source_position position) {
  die_record* import = dwarf_new_die(tag);
  // Without a target the attribute is left off entirely, which marks the import as still open.
  if (target) dwarf_put_reference(import, slot_import, target);
  int64_t file, line;
  dwarf_decl_place(position, &file, &line);
  if (file && line) {
    dwarf_put_value(&import, slot_decl_file, file);
    dwarf_put_value(&import, slot_decl_line, line);
  }
  return import;
}

void dwarf_add_pending_import(const void* entity, die_record* import) { lists.pending_imports.append({entity, import}); }
die_record* dwarf_find_import_die(const void* entity) {
  // Imports that have received their target are passed over. Where several imports name one
  // entity, setting slot_import on the one returned lets the next call give the next.
  for (const EntityDie& entry : lists.pending_imports)
    if (entry.entity == entity && !dwarf_has_attribute(entry.die, slot_import)) return entry.die;
  return nullptr;
}

void dwarf_record_namespace_die(const a_namespace* space, die_record* die) { lists.namespaces.append({space, die}); }
void dwarf_record_variable_die(const void* entity, die_record* die) { lists.variables.append({entity, die}); }
// Null also serves as the sign that a variable is not described yet: dwarf_scope_variables_local
// returns early when it finds a DIE here.
die_record* dwarf_variable_die_of(const void* entity) { return find_in(lists.variables, entity); }
die_record* dwarf_namespace_of_variable(const void* entity) { return find_in(lists.namespace_of_entity, entity); }
void dwarf_record_member_die(const a_variable* variable, die_record* die) { lists.members.append({variable, die}); }
die_record* dwarf_member_die_of(const a_variable* variable) { return find_in(lists.members, variable); }
void dwarf_record_promoted_static(const a_variable* variable, const a_routine* routine, const a_type* class_type,
                                  int accessibility) {
  lists.promoted_statics.append({variable, routine, class_type, accessibility});
}
void dwarf_defer_type(const a_type* type) { lists.deferred_types.append(type); }
// An equal type counts as deferred too, not just the one that was recorded, so a second copy of
// the same declaration is recognised.
bool dwarf_is_deferred_type(const a_type* type) {
  for (const a_type* deferred : lists.deferred_types)
    if (deferred == type || dwarf_types_equal(deferred, type)) return true;
  return false;
}
void dwarf_queue_nested_typedef(const a_type* typedef_type, const a_type* class_type, int accessibility) {
  lists.nested_typedefs.append({typedef_type, class_type, accessibility});
}
void dwarf_queue_member_class(const a_type* class_type, const a_type* enclosing_class) {
  lists.member_classes.append({class_type, enclosing_class});
}
void dwarf_record_class_die(const a_type* type, die_record* die) { lists.classes.append({type, die}); }
// The reverse of the usual lookup, by DIE; a DIE that is not in the class list gives null.
const a_type* dwarf_class_type_of_die(const die_record* die) {
  for (const EntityDie& entry : lists.classes)
    if (entry.die == die) return static_cast<const a_type*>(entry.entity);
  return nullptr;
}


// The mode says what the entity pointer really is and must match it, since the pointer is cast
// without a check. A mode without a case leaves the type null and yields null.
die_record* dwarf_collect_member_pointer_typedef(const void* entity, int mode) {
  const a_type* type = nullptr;
  switch (mode) {
    case member_pointer_of_routine_result: {
      const a_type* routine = static_cast<const a_routine*>(entity)->type;
      type = routine && routine->routine ? routine->routine->return_type : nullptr;
      break;
    }
    case member_pointer_of_variable: type = static_cast<const a_variable*>(entity)->type; break;
    case member_pointer_of_constant: type = static_cast<const a_constant*>(entity)->type; break;
    case member_pointer_of_typedef: type = static_cast<const a_type*>(entity)->type; break;
  }
  // Typedefs are peeled off before the lookup, so entities typed through different typedefs of one
  // pointer-to-member type share its DIE.
  if (type) type = skip_typedefs(type);
  if (!type || type->kind != tk_ptr_to_member) return nullptr;
  die_record* die = find_in(lists.member_pointer_types, type);
  if (!die) {
    const a_type* owner = type->class_of_which_a_member;
    die_record* owner_die = nullptr;
    dwarf_find_type_pointer(&owner_die, owner, dwarf_qualifier_const, nullptr);
    // A class that has no DIE yet is described on the spot. If even that gives none, the pointer
    // type is made without its containing class, which dwarf_describe_member_pointer_classes can
    // add later.
    if (!owner_die && owner && is_class_struct_union_type(owner)) dwarf_class_type(owner, &owner_die);
    // An owner that is no class and has no DIE ends the attempt with nothing recorded.
    if (!owner_die && owner && !is_class_struct_union_type(owner)) return nullptr;
    die = dwarf_new_die(DW_TAG_ptr_to_member_type);
    if (owner_die) dwarf_put_reference(die, slot_containing_type, owner_die);
    // Recorded before the type pointed to is described: if that description comes back to this
    // same pointer type, it finds the DIE instead of making another.
    lists.member_pointer_types.append({type, die});
    dwarf_type_decl(&die, type->type);
  }
  // Added even when the DIE already existed, because dwarf_find_member_pointer_typedef searches by
  // entity and not by type.
  lists.member_pointers.append({entity, type->class_of_which_a_member, die});
  return die;
}

die_record* dwarf_find_member_pointer_typedef(const void* entity) {
  for (const MemberPointer& entry : lists.member_pointers)
    if (entry.entity == entity) return entry.die;
  return nullptr;
}

void dwarf_describe_member_pointer_classes() {
  // Describing a class may collect further pointers to members; they are appended to this list and
  // the same walk reaches them.
  for (const MemberPointer& entry : lists.member_pointers) {
    const a_type* owner = entry.class_type;
    if (!owner || owner->is_template_dependent) continue;
    if (is_class_struct_union_type(owner)) {
      die_record* class_die = nullptr;
      dwarf_class_type(owner, &class_die);
      // A containing type set when the DIE was made is kept; only a missing one is filled in.
      if (class_die && !dwarf_has_attribute(entry.die, slot_containing_type))
        dwarf_put_reference(entry.die, slot_containing_type, class_die);
    } else if (owner->kind == tk_integer && owner->integer.is_enum) {
      die_record* enum_die = nullptr;
      dwarf_enum_info(owner, &enum_die);
    } else if (owner->kind == tk_typeref) {
      dwarf_type_decl(nullptr, owner);
    }
  }
}

// Null means either that the variable was not promoted or that it was recorded without a routine.
const a_routine* dwarf_promoted_static_routine(const a_variable* variable) {
  for (const PromotedStatic& entry : lists.promoted_statics)
    if (entry.variable == variable) return entry.routine;
  return nullptr;
}

die_record* dwarf_vtable_base_die(const a_type* class_type) {
  const a_type* carrier = nullptr;
  const a_class_type_supplement* info = class_type->class_info;
  for (const a_base_class* base = info ? info->preorder_base_classes : nullptr; base; base = base->next) {
    const a_class_type_supplement* base_info = base->type ? base->type->class_info : nullptr;
    if (!base_info) continue;
    // A base with virtual bases of its own settles the search at once. Otherwise the last base
    // with virtual functions wins: of A and B, both with virtual functions, B is taken, but if A
    // has a virtual base, A is taken and B is not looked at.
    if (base_info->any_virtual_base_classes) {
      carrier = base->type;
      break;
    }
    if (base_info->any_virtual_functions) carrier = base->type;
  }
  die_record* die = nullptr;
  dwarf_find_type_pointer(&die, carrier, dwarf_qualifier_const, nullptr);
  return die;
}

// Only the list heads are reset, because the nodes belong to the store's memory. Once that memory
// goes, the old heads would point into it, so the two must be dropped together.
void dwarf_clear_namespace_lists() { lists = Lists{}; }
