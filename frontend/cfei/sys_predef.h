// What every translation unit of the front end starts with besides its source: the typedefs of the vector and mask
// registers, and the macros that identify the compiler, the target and the system.
#pragma once

#include <cstdint>

// Puts the steps below into the front end's start of a translation unit (kit::predefinition_hooks); before
// kit::enter_predefinitions.
void CFEI_Install_Predefinition_Hooks();

// The typedefs vr256p ... vm256 of kit::builtin_vector_types, in the file scope.
void CFEI_Enter_Builtin_Vector_Types();
// C++: the ABI macros.
void CFEI_Enter_ABI_Macros();
// __ORX__ and __ORX_VERSION__.
void CFEI_Enter_Compiler_Macros();
// The target's and the system's macros.
void CFEI_Enter_Target_Macros();
// The report of the predefined macros and the marker where the command line's begin.
void CFEI_End_Predefined_Macros();

// The builtin whose name is "__builtin_" + `name`, among the standard builtins; 0 for none.
uint16_t get_builtin_function_kind(const char* name);
