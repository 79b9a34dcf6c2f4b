// The `#pragma _ORX` directives after the parse: carried from their pragma entries into the records of the loops
// that they govern and into statement, routine and variable marks, before anything reads the records.
#pragma once

#include <cstdint>

#include "kit/il.h"
#include "kit/operations.h"

struct loop_directive_set;

// Stops the compilation: a state that the named function cannot be in.
#define FRONT_END_FAILED(function) kit::kit_assertion_failed(__FILE__, __LINE__, function)

// Once per translation unit, after the parse and before the records are read.
void set_directive_information_in_all_routines();
// Once per translation unit, after the high-level optimiser: the variable lists and marks again from the entries.
void post_recover_directives_in_all_routines();

void walk_statement_to_set_directive_information(kit::a_statement* statement);
void apply_orx_directive(kit::a_pragma* pragma, kit::a_statement* statement);
// Into `set`, or into the statement itself when `set` is null.
void set_loop_directive(kit::a_pragma* pragma, kit::a_statement* statement, loop_directive_set* set);
void set_directive_information_to_first_loop_in_block(kit::a_pragma* pragma, kit::a_statement* block);
void adjust_for_loop_directives(kit::a_statement* for_statement);
void set_innermost_loop_unroll_completely(kit::a_statement* for_statement);
int64_t get_integer_in_constant_expression(kit::an_expr_node* expression);

void replace_local_to_function_threadprivate_variables(kit::a_scope* routine_scope);
void rewrite_omp_simd_directive(kit::a_pragma* pragma);
void post_recover_direcitve(void* entry, kit::an_il_entry_kind kind);

// The pragmas of a statement, and the moves of a pragma between scopes and statements.
void attach_pragma_to_statement(kit::a_pragma* pragma, kit::a_statement* statement);
void unlink_pragma(kit::a_pragma** list, kit::a_pragma* pragma);
// A new empty statement at the end of a block.
kit::a_statement* append_empty_statement(kit::a_statement* block);

// Appends to a list linked through `next`.
template <typename T>
void append_to_list(T*& list, T* entry) {
  T** tail = &list;
  while (*tail) tail = &(*tail)->next;
  *tail = entry;
}

// Calls `visit` with each routine scope of the translation unit, its region made current.
template <typename Visit>
void for_each_routine_scope(Visit visit) {
  kit::an_il_header& header = kit::il_header();
  const int previous = kit::current_il_region();
  for (int region = kit::file_scope_region + 1; region <= header.region_count; ++region) {
    kit::a_scope* scope = header.region_scopes[region];
    if (!scope || scope->kind != kit::sck_function || !scope->routine) continue;
    kit::switch_il_region(region);
    visit(scope);
  }
  kit::switch_il_region(previous);
}
