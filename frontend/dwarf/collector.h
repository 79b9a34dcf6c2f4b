// The collection of a translation unit's debugging information entries from the front end's IL: the compile unit,
// each routine as its compilation ends, the variables of the file scope and of each routine, and what the statements
// and expressions of a body refer to. Types are described by the type collection; everything lands in the DIE store.
//
// A unit is described in four steps: dwarf_store_init (which starts the unit), dwarf_collect_unit after each routine,
// dwarf_unit_end after the last routine, and dwarf_store_finish, which writes the sections.

#pragma once

#include <cstdint>
#include <cstdio>

#include "dwarf/die_store.h"
#include "dwarf/namespaces.h"
#include "dwarf/type_dies.h"
#include "kit/il.h"

// ---------------------------------------------------------------------------------------------------------------
// Routines

// The routine whose compilation is ending; the driver sets it before end_routine and clears it afterwards.
extern kit::a_routine* dwarf_current_routine;

// The per-routine entry: describes dwarf_current_routine. Without a unit or a routine it does nothing.
void dwarf_collect_unit();
void dwarf_gen_routine_info(kit::a_routine* routine);
// One DW_TAG_formal_parameter under dwarf_scope_die for each parameter of the list.
void dwarf_formal_parameters(die_record* routine_die, kit::a_variable* parameters);
// The parameter-slot size class of a type: how many register slots it takes (4 or less one, 8 and -1 two).
int dwarf_get_type_size(kit::a_type* type);
bool dwarf_is_builtin_routine(const kit::a_routine* routine);
// The DW_AT_type of a routine's, pointer-to-member's or array's result.
void dwarf_set_return_type(die_record** die_ref, kit::a_type* type);

// A DW_TAG_subprogram declaration of the routine under dwarf_scope_die: its name, the place of the declaration,
// prototype, linkage name and return type. The callers add its parameters.
die_record* dwarf_routine_declaration(kit::a_routine* routine, bool external, kit::a_source_position declared_at);

void dwarf_record_routine_die(kit::a_routine* routine, die_record* die);
// The DIE of the routine, or of the routine whose inline partner it is; the two share one description.
die_record* dwarf_routine_die_of(const kit::a_routine* routine);
// The DIE, and what it refers to, is marked needed at the end of the unit.
void dwarf_add_needed_root(die_record* die);
// The needed-marking walk from every root, in the order the roots were added.
void dwarf_mark_needed_roots();
void dwarf_reset_routine_collection();

// 0 before a body is walked, 1 once a call was walked in the current statement list, 2 once such a call ended its
// list or was followed by a return.
extern int dwarf_tail_call_state;

// ---------------------------------------------------------------------------------------------------------------
// Variables

// The attribute that marks a routine or variable as made by the compiler.
constexpr const char* dwarf_artificial_attribute = "artificial";

// Describes one variable of a routine within its parent scope.
void dwarf_scope_variables_local(kit::a_scope* scope, kit::a_variable* variable);
// The static locals whose storage was not yet written when their routine was described, once the module's storage
// is: those written now join their routine's variables.
void dwarf_describe_waiting_statics();
void dwarf_forget_waiting_statics();

// An entity of the file scope, a variable or an asm entry, belongs to no class, namespace or routine; one that does
// ends the compilation, its name on the standard error stream.
template <typename Entity>
void check_membership_info(const Entity* entity, const char* shown) {
  const bool misplaced = entity->is_class_member || entity->is_local_to_function ||
                         (entity->parent_scope && entity->parent_scope->kind == kit::sck_namespace);
  if (!misplaced) return;
  fprintf(stderr, "\nEntity is %s\n", shown ? shown : "<unnamed>");
  dwarf_collector_failed(__LINE__, "check_membership_info: bad membership info");
}
// Describes the variables of the file scope; with `check`, also checks its asm entries.
void dwarf_scope_variables_global(kit::a_scope* scope, bool check);

// The constant with which the variable is initialised in the current scope, or null; *kind gets its init kind.
kit::a_constant* constant_initializer(kit::a_variable* variable, kit::an_init_kind* kind);
kit::a_constant* constant_initializer(kit::a_variable* variable);
// Whether the constant gives every element and field of the type a value: a repeated constant that does not
// stands for more than one element of the array that holds it.
bool constant_fully_initializes_type(const kit::a_constant* constant, const kit::a_type* type);
// Whether the scope holds the constant initialisers of local statics, the only ones a C scope gives.
bool local_static_variable_inits(const kit::a_scope* scope);
// Whether an executable statement of the variable's block comes before its initialisation, so that a jump may pass
// it by and the variable does not always hold the value.
bool follows_an_exec_statement(const kit::a_dynamic_init* init);
// The initialiser walk of one initialisation statement.
void dwarf_init_statement(kit::a_statement* statement);

// The emitted data: whether the back end wrote storage of that name.
bool dwarf_name_not_emitted(const char* name);

// ---------------------------------------------------------------------------------------------------------------
// Statements and expressions

void dwarf_walk_routine_body(die_record* routine_die, kit::a_routine* routine);
// The parameters of a routine's definition under its DIE; its type must be a routine type.
void dump_func_definition_type(die_record* routine_die, kit::a_routine* routine, kit::a_scope* scope);
void dwarf_statement(kit::a_statement* statement);
void dwarf_statement_list(kit::a_statement* first);
void dwarf_walk_block(kit::a_statement* block);

void dump_expr(kit::an_expr_node* expr, bool context);
void dump_boolean_controlling_expression(kit::an_expr_node* expr);
void validate_type(kit::a_type* type);

// The scope in which the initialisers of the routine walk are looked up: the nested block being walked, or null.
kit::a_scope* dwarf_current_block_scope();
kit::a_scope* dwarf_current_fe_scope();

// ---------------------------------------------------------------------------------------------------------------
// The unit

void dwarf_unit_end();
// The records and enumerations of a scope's type list, declared once per unit.
void dwarf_declare_file_scope_types(kit::a_scope* scope);
// Template value parameters that stand for a routine's address get that address.
void dwarf_locate_address_parameters();
void dwarf_mark_needed(die_record* die);
void dwarf_set_sibling_links();
bool dwarf_is_unit_child(const die_record* die);
// Forgets the names of the storage the back end wrote for this unit.
void dwarf_free_unit_texts();

// ---------------------------------------------------------------------------------------------------------------
// Shared helpers of the collectors

// Types the DIE by the pointer-to-member DIE made for the entity (a routine's result, a variable), which goes under the
// unit when it has no place yet; false when the entity has none.
bool dwarf_type_member_pointer(die_record** die_ref, const void* entity);
// The routine whose body holds the scope, or null.
kit::a_routine* dwarf_enclosing_routine(const kit::a_scope* scope);
// The trace of -Zshow_dwarf_info, on standard error.
void dwarf_trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Forgets the routines, variables and roots of the last unit; the unit start calls it.
void dwarf_reset_collection();
