// C++ namespaces, namespace aliases, using directives and declarations, and static data members; the pass over the
// declarations of every namespace scope; and the lists through which the unit end moves nested types, member classes
// and static members into their classes.

#pragma once

#include <cstdint>

#include "dwarf/die_store.h"
#include "kit/il.h"

// The pass over a namespace scope's types (the unit scope and every namespace).
void dwarf_namespace_scope_pass(const kit::a_scope* scope);
// Gives a type used at namespace scope its DIE where it needs one.
void dwarf_global_var_type_match(const kit::a_type* type);
// The DIE of every namespace of the list, under `parent` (or queued for placement without one).
void dwarf_scope_namespaces(die_record* parent, const kit::a_namespace* namespaces);
// The DIE of a namespace or alias, with everything it declares; the existing DIE of a namespace described before.
die_record* dwarf_namespace_die(die_record* parent, const kit::a_namespace* space);
die_record* dwarf_find_namespace_die(const kit::a_namespace* space);

// A static data member's DW_TAG_member DIE, in its class's DIE when `class_type` is given and has one.
die_record* dwarf_static_member_die(const kit::a_variable* variable, const kit::a_type* class_type);
// Moves a static data member template instance into its class DIE.
void dwarf_place_static_member(const kit::a_variable* variable);
// The unit end's static members: template instances into their classes, promoted statics into theirs.
void dwarf_place_static_members(const kit::a_scope* unit_scope);
// The unit end's moves of queued typedefs and of member classes of templates into their class DIEs.
void dwarf_place_nested_typedefs();
void dwarf_place_member_classes();

bool dwarf_find_matching_child(const die_record* parent, const die_record* die);
die_record* dwarf_class_die_for_child(const kit::a_type* class_type, const die_record* die);
// Inserts the DIE among the parent's children by declaration line, never after a template parameter DIE.
void dwarf_insert_child_by_line(die_record* parent, die_record* die);

// An imported-module or imported-declaration DIE importing `target` (when known), with the place of its using entry.
die_record* dwarf_new_import_die(uint16_t tag, die_record* target, kit::a_source_position position);
// Imported-declaration DIEs that wait for the DIE of the entity they import.
void dwarf_add_pending_import(const void* entity, die_record* import);
die_record* dwarf_find_import_die(const void* entity);

// The lists.
void dwarf_record_namespace_die(const kit::a_namespace* space, die_record* die);
void dwarf_record_variable_die(const void* entity, die_record* die);
die_record* dwarf_variable_die_of(const void* entity);
die_record* dwarf_namespace_of_variable(const void* entity);
void dwarf_record_member_die(const kit::a_variable* variable, die_record* die);
die_record* dwarf_member_die_of(const kit::a_variable* variable);
// A static that the front end moved to the file scope: a static data member, described in its class at the unit end
// with its accessibility (0: none), or a routine's local static, described under the routine's DIE.
void dwarf_record_promoted_static(const kit::a_variable* variable, const kit::a_routine* routine,
                                  const kit::a_type* class_type, int accessibility);
// The routine whose local static the variable is, or null.
const kit::a_routine* dwarf_promoted_static_routine(const kit::a_variable* variable);
void dwarf_defer_type(const kit::a_type* type);
bool dwarf_is_deferred_type(const kit::a_type* type);
void dwarf_queue_nested_typedef(const kit::a_type* typedef_type, const kit::a_type* class_type, int accessibility);
void dwarf_queue_member_class(const kit::a_type* class_type, const kit::a_type* enclosing_class);
// The routine queue. Each entry stands for an outermost class or namespace DIE: the routine DIEs queued under it,
// in ascending order of their declaration lines, and the namespace variable definitions queued under it, in order of
// arrival. The namespace entries are the namespaces described without a parent, in creation order.
struct queued_die {
  queued_die* next;
  die_record* die;
  int64_t key;
};
struct routine_queue_entry {
  routine_queue_entry* next;
  routine_queue_entry* previous;
  die_record* die;
  queued_die* routines;
  queued_die* variables;
};
routine_queue_entry* dwarf_queue_namespace(die_record* namespace_die);
routine_queue_entry* dwarf_queued_namespaces();
// Queues a routine's definition DIE under the outermost class or namespace DIE that declares it, keyed by its line.
void dwarf_queue_routine(die_record* outer, die_record* routine_die, int64_t key);
// Queues a namespace variable's definition on its namespace's entry; false when the namespace has none.
bool dwarf_queue_namespace_variable(die_record* namespace_die, die_record* variable_die);
// The unit end: every queued routine among the unit's children by its key, then the namespaces and their variables.
void dwarf_place_queued_dies();
void dwarf_clear_routine_queue();
// Every class, structure and union DIE with its type, in the order they are made.
void dwarf_record_class_die(const kit::a_type* type, die_record* die);
// The front-end type whose DIE a class or union DIE is.
const kit::a_type* dwarf_class_type_of_die(const die_record* die);
// How dwarf_collect_member_pointer_typedef reaches the pointer-to-member type from its entity.
enum dwarf_member_pointer_mode : int {
  member_pointer_of_routine_result = 0,  // a_routine
  member_pointer_of_variable = 1,        // a_variable
  member_pointer_of_constant = 2,        // a_constant
  member_pointer_of_typedef = 3,         // the typedef's a_type
};
// The pointer-to-member DIE of the type reached from the entity, made once per type.
die_record* dwarf_collect_member_pointer_typedef(const void* entity, int mode);
die_record* dwarf_find_member_pointer_typedef(const void* entity);
// Describes the class of every pointer-to-member entry, which becomes the entry's containing type.
void dwarf_describe_member_pointer_classes();
// The DIE of the base class that carries the class's virtual table pointer, or null.
die_record* dwarf_vtable_base_die(const kit::a_type* class_type);

// Empties every list; the unit start calls it.
void dwarf_clear_namespace_lists();
