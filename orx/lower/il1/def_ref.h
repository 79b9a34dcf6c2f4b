// While a routine is in IL-1, each temp lists the statements that define it and those that read it. The operations of
// emit.h keep the lists true; a statement is listed once for each operand, the newest first.
#pragma once

#include "const/value.h"
#include "util/list.h"

struct STAT;

struct temp_def_ref {
  TEMP* real;  // the parts of a complex temp
  TEMP* imaginary;
  LIST<STAT*> defs;
  LIST<STAT*> refs;
};

temp_def_ref* TEMP_New_Def_Ref(TEMP* real, TEMP* imaginary);

// These pass over constants, and over temps that keep no lists.
void TEMP_Add_Def(VALUE* value, STAT* stat);
void TEMP_Add_Ref(VALUE* value, STAT* stat);
void TEMP_Remove_Def(VALUE* value, STAT* stat);
void TEMP_Remove_Ref(VALUE* value, STAT* stat);

// Null unless the value is a temp with exactly one definition.
STAT* TEMP_Single_Def(const VALUE* value);
// True of a temp that keeps no lists, false of a constant.
bool TEMP_May_Be_Referenced(const VALUE* value);

void dump_temp_def_refs();
