// What the expansion phases share. The phases themselves are declared in il/phase.h.
#pragma once

#include "rewrite/rewriter.h"

// Applies `expand` to every statement, but not to those that it inserts.
void expand_statements(expander expand);

// Renumbers blocks, statements and temps under P2OPT_univ_compaction.
void compact_routine_if_wanted();

// Sets routine_uses_vector_regs if the statement holds a vector operation.
void IL2_Note_Vector_Use(const STAT* stat);
