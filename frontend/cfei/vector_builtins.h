// The prototypes of the processor's vector builtins, which the front end declares in every translation unit.
#pragma once

#include <string>

#include "intrin/builtin.h"

// The numbers of the "__builtin_qx_" builtins, which a program calls under the current vector mask and length.
bool CFEI_Is_Vector_Builtin(builtin_kind builtin);

// The declaration of the builtin, as C: "vr256si __builtin_qx_vldsi(const int *, ...);"; empty for a number that is
// no vector builtin.
std::string CFEI_Vector_Builtin_Declaration(builtin_kind builtin);

// Those of every vector builtin, one a line.
std::string CFEI_Vector_Builtin_Declarations();
