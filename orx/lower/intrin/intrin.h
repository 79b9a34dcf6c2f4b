// The intrinsic catalogue: for each builtin the routine that a call invokes, and its vector forms.
#pragma once

#include "intrin/builtin.h"

struct OPER;
struct RDECL;
struct fe_entity;

// Builds the catalogue from the settings. Runs at start-up, after the options have been read.
void builtin_table_init();

// The front end's own record of a builtin, which the catalogue only keeps.
fe_entity* builtin_table_get_routine(builtin_kind builtin);
void builtin_table_set_routine(builtin_kind builtin, fe_entity* entry);

// The setters that build the catalogue's rows: the name a call invokes, the routine's flags and the vector forms.
// Without fast math the first drops a leading "__fast_" from a scalar routine's name, the second from any name.
void INTRIN_Set_Fast_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed);
void INTRIN_Set_Runtime_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed);
void INTRIN_Set_Library_Name(builtin_kind builtin, const char* name, builtin_kind vector, builtin_kind packed);
// These clear the vector forms; the _Vm forms take a mask, the packed forms a pair of masks.
void INTRIN_Set_Vector_Base(builtin_kind builtin, const char* name);
void INTRIN_Set_Vector(builtin_kind builtin, const char* name);
void INTRIN_Set_Vector_Vm(builtin_kind builtin, const char* name);
void INTRIN_Set_Packed_Base(builtin_kind builtin, const char* name);
void INTRIN_Set_Packed(builtin_kind builtin, const char* name);
void INTRIN_Set_Packed_Vm(builtin_kind builtin, const char* name);
void INTRIN_Set_Name_Only(builtin_kind builtin, const char* name);

// The name of the routine that is called, which may still begin with "__builtin_", and the name in the source.
const char* INTRIN_Name(builtin_kind builtin);
const char* INTRIN_Name_Of_Row(builtin_kind builtin);

// The routine's symbol, made at module level on first use.
RDECL* INTRIN_Routine(builtin_kind builtin);
RDECL* INTRIN_Cached_Routine(builtin_kind builtin);
RDECL* INTRIN_Checked_Routine(builtin_kind builtin);  // its own routine when it has no checked form
RDECL* INTRIN_Checked_Routine2(builtin_kind builtin);

// The builtin that a routine stands for; bfk_none for any other routine, and for null.
builtin_kind INTRIN_Kind(const RDECL* routine);

// The vector and the packed form of a scalar builtin, checked when the options ask for that; null when there is none.
RDECL* INTRIN_Vector_Variant(builtin_kind builtin);
RDECL* INTRIN_Packed_Variant(builtin_kind builtin);

bool INTRIN_Has_Vector_Variant(builtin_kind builtin);
bool INTRIN_Has_Packed_Variant(builtin_kind builtin);
// Whether a program may define a routine of the builtin's name without "__builtin_" that is not the builtin.
bool INTRIN_Leaves_Plain_Name(builtin_kind builtin);
bool INTRIN_Is_Allocator(builtin_kind builtin);
bool INTRIN_Is_Float_Class_Test(builtin_kind builtin);

// A call of sincos, sincosf or sincosl that is made like the model call. It has one argument and two results, whose
// values the caller fills in.
OPER* INTRIN_Gen_Sincos_Call(builtin_kind builtin, const OPER* model);
