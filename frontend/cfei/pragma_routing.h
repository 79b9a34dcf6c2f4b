// The program's pragma kinds inside the front end's pragma machinery: which pending pragmas wait for the next token
// instead of binding to a construct, and where each kind is processed.
#pragma once

#include "kit/pragmas.h"

// A pragma in a template as declared, or in a scope that makes no IL, is not processed there: the template's
// instantiations process their own copies.
bool current_scope_defers_pragmas();

// The first word of a pending pragma: `_ORX intrinsic` and `omp threadprivate` are processed at the next token.
bool is_orx_intrinsic_pragma(const kit::a_pending_pragma* pending);
bool is_omp_threadprivate_pragma(const kit::a_pending_pragma* pending);

// The OpenMP parser's entries.
void process_omp_pragma(kit::a_pragma* pragma);
void process_omp_pragma_next_token(kit::a_pending_pragma* pending);

// Fills the front end's pragma handler table and message table; once, before anything is parsed.
void install_program_pragmas();
