// The directive records of the front end's statements, and the interface through which the high-level optimiser reads
// and changes them.

#pragma once

#include "directive/loop_directives.h"
#include "kit/directive_carriers.h"

// Makes the translation unit's default record from the options, and returns it.
loop_directive_set* create_default_directive_set(schedule_clause_maker make_schedule_clause = nullptr);

// A fresh copy of the default, for a new loop or block. Records live as long as the program.
loop_directive_set* new_statement_directive_set();
void copy_default_directive_set(loop_directive_set* destination);
// Null until it is made.
const loop_directive_set* get_default_directive_set();
inline void copy_directive_set(const loop_directive_set* source, loop_directive_set* destination) {
  *destination = *source;
}

// Of a loop or a block; null when it has none.
loop_directive_set* get_own_directive_of_statement(const kit::statement_base* statement);
// The same, or else the default record.
loop_directive_set* get_directive_of_statement(const kit::statement_base* statement);
// The same for a loop; null for any other statement.
loop_directive_set* get_loop_directive_of_statement(const kit::statement_base* statement);

// Getters answer 0 for a statement that is not a loop, and non-zero for "on". Setters then do nothing; they return the
// loop's record.
#define SWITCH_GETTER(name, field, gate) int name(const kit::statement_base* statement);
#define NUMBER_GETTER(name, field, gate) int64_t name(const kit::statement_base* statement);
#define SETTER(name, effect) loop_directive_set* name(kit::statement_base* statement);
#include "directive/opp_accessors.def"

int opp_get_fusion_disallowed(const kit::statement_base* statement);
int opp_get_lstval(const kit::statement_base* statement);
int opp_get_select_concurrent(const kit::statement_base* statement);
int opp_get_unroll_completely(const kit::statement_base* statement);  // all bits of the switch
int opp_get_vector(const kit::statement_base* statement);
int opp_get_fused(const kit::statement_base* statement);
int64_t opp_get_concurrent_threshold(const kit::statement_base* statement);  // of a concurrent loop only

// With the loop's clauses, or else those of the default record.
int opp_get_concurrent(const kit::statement_base* statement, orx_clause** clauses);
int opp_get_parallel_for(const kit::statement_base* statement, orx_clause** clauses);
int opp_get_for(const kit::statement_base* statement, orx_clause** clauses);

// Regions. The inlining questions are answered by the nearest enclosing statement that has any of the three directives.
int opp_get_atomic(const kit::statement_base* statement);
int opp_get_parallel(const kit::statement_base* statement, orx_clause** clauses);
int opp_get_parallel_sections(const kit::statement_base* statement);
int opp_get_section(const kit::statement_base* statement);
int opp_get_inline(const kit::statement_base* statement);
int opp_get_inline_complete(const kit::statement_base* statement);
int opp_get_noinline(const kit::statement_base* statement);
inline int opp_get_lastprivate_if(const kit::statement_base* statement) { return statement->lastprivate_if; }
inline void opp_set_lastprivate_if(kit::statement_base* statement) { statement->lastprivate_if = true; }

directive_variables get_statement_gather_combine_list(const kit::statement_base* statement);
directive_variables get_statement_retain_list(const kit::statement_base* statement);
loop_directive_set* set_statement_gather_combine_list(kit::statement_base* statement, directive_variables list);
loop_directive_set* set_statement_retain_list(kit::statement_base* statement, directive_variables list);

loop_directive_set* set_unroll_completely(kit::statement_base* statement, int64_t factor);
loop_directive_set* opp_set_rerolled(kit::statement_base* statement, int64_t value);
loop_directive_set* opp_set_unrolled(kit::statement_base* statement, int64_t count, int info);

inline void opp_mark_vreg(kit::variable_base* variable) { variable->vreg = true; }
inline void opp_mark_pvreg(kit::variable_base* variable) { variable->pvreg = true; }
