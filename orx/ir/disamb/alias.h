// Whether two variables can be the same storage, judging by their symbols and the alias settings.
#pragma once

#include "disamb/disamb.h"
#include "symtab/sym_info.h"

// Raised by the phase sequence. The rules for arguments and named variables hold only in the vectoriser, and during
// code generation all symbols count as one alias group.
inline bool PHASE2_in_vectorizer = false;
inline bool PHASE2_in_phase3 = false;

DIS_ANSWER DIS_Alias_Conflict(const OPER* a, const OPER* b);
// Whether both address memory in the same way, and reach fields that cannot overlap.
bool DIS_Same_Address_Disjoint(const OPER* a, const OPER* b);

constexpr int ALIAS_NO_GROUP = -1;
int ALIAS_Group_Id(const VAR* var);
// Definite for members of one group, otherwise possible.
DIS_ANSWER ALIAS_Same_Group(const VAR* a, const VAR* b);
// By the producer's types, under the rules of strict aliasing.
bool ALIAS_Types_May_Alias(const VAR* a, const VAR* b);
// Whether one is a field of the other, the record right around it.
bool ALIAS_Is_Parent_Field(const VAR* a, const VAR* b);
// The producer's scalar variable that the symbol is, or that it is reached through; or null.
fe_entity* ALIAS_Symbol_Base(const VAR* var);
// Whether the symbol stands for an argument.
bool SYM_Info_Flag1_Of(const VAR* var);

// The producer's own answer to whether a variable of its may be aliased.
using alias_hook = bool (*)(fe_entity* variable);
inline alias_hook ALIAS_hook = nullptr;
inline void ALIAS_Set_Hook(alias_hook hook) { ALIAS_hook = hook; }
