// The program's additions to the front end's C output.
#pragma once

#include "kit/il.h"

// Fills the C generator's hooks.
void CFEI_Install_C_Output_Hooks();

// A directive block: its lines stand on their own, unindented and never broken by the generator.
void CFEI_Begin_Directive_Block();
void CFEI_End_Directive_Block();
// "#pragma omp" with the directive and its clauses; true, since every OpenMP entry is written.
bool dump_omp_pragma(const kit::a_pragma* pragma);

// A pragma's saved text, under -Zdump_pragma_text.
void dump_orx_pragma_text(const kit::a_pragma* pragma);
// The `#pragma _ORX` lines of a statement's own directives: none when they are the default's.
void dump_orx_directive(const kit::a_statement* statement);
// "#pragma _ORX vreg(x)" or "pvreg(x)" for each marked variable of the scope.
void dump_scope_register_directives(const kit::a_scope* scope);
