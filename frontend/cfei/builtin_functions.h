// Front-end routine entries for the builtins that a loop optimiser may call where the source never declared them.
#pragma once

#include <cstdint>

#include "kit/il.h"

// The routine entry for the builtin: the front end's own when the source declared it, else a declaration with the
// builtin's name and prototype. The same entry for the rest of the translation unit, marked as needing a definition.
kit::a_routine* CFEI_Gen_Routine_Builtin_Function(uint16_t builtin);
// A declaration in the file scope, in front of its routines.
kit::a_routine* CFEI_New_Builtin_Routine(kit::a_type* return_type, uint16_t builtin);
// A parameter at `position`, counted from 1, for the caller to link.
kit::a_param_type* CFEI_New_Builtin_Param(kit::a_type* type, int position);

// The optimiser's questions about routines. A library routine is declared in a system header, or is a builtin.
int opp_is_library_routine(const kit::a_routine* routine);
int opp_intrinsic_has_fast_variant(const kit::a_routine* routine);
int opp_intrinsic_is_allocator(const kit::a_routine* routine);
kit::a_routine* opp_gen_builtin_routine(uint16_t builtin);

// An external routine that stands for one of the OpenMP run-time builtins.
bool CFEI_Is_OpenMP_Runtime_Builtin(const kit::a_routine* routine);
