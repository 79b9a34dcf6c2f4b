// While a routine is in IL-1, each temp lists the statements that define it and those that read it. The operations of
// emit.h keep the lists true; a statement is listed once for each operand, the newest first. Only the operations here
// change the list of readers: it keeps an index beside it, so that a reader is taken off without a search.
#pragma once

#include "const/value.h"
#include "util/list.h"

struct STAT;
struct ref_cell;

struct temp_def_ref {
  TEMP* real;  // the parts of a complex temp
  TEMP* imaginary;
  LIST<STAT*> defs;
  LIST<STAT*> refs;  // read it, do not change it
  int defs_listed = 0;  // the temp's il1_single_def follows it
  int refs_listed = 0;
  // Once the list is long, open addressing from a reader to its cell nearest the head. Free slots are null, and those
  // of readers no longer listed hold a tombstone until the index is next rebuilt.
  const STAT** index_keys = nullptr;
  ref_cell** index_cells = nullptr;
  int index_capacity = 0;
  int index_used = 0;  // slots that are not free
};

temp_def_ref* TEMP_New_Def_Ref(TEMP* real, TEMP* imaginary);

// These pass over constants, and over temps that keep no lists. TEMP_Add_Def gives the new cell, null when it made
// none.
list_cell<STAT*>* TEMP_Add_Def(VALUE* value, STAT* stat);
void TEMP_Add_Ref(VALUE* value, STAT* stat);
void TEMP_Remove_Def(VALUE* value, STAT* stat);
void TEMP_Remove_Ref(VALUE* value, STAT* stat);
// Keeps the readers for which `keep(stat)` holds, in their order, asking of each cell in turn from the head.
void TEMP_Filter_Refs(TEMP* temp, bool (*keep)(STAT*, void*), void* context);
template <class Keep>
void TEMP_Filter_Refs(TEMP* temp, Keep keep) {
  TEMP_Filter_Refs(
      temp, [](STAT* stat, void* context) { return (*static_cast<Keep*>(context))(stat); }, &keep);
}
// Empties the list of readers and returns what it held.
LIST<STAT*> TEMP_Take_Refs(TEMP* temp);

// Null unless the value is a temp with exactly one definition.
STAT* TEMP_Single_Def(const VALUE* value);
// True of a temp that keeps no lists, false of a constant.
bool TEMP_May_Be_Referenced(const VALUE* value);

// Once the routine's IL-1 is lowered: its temps keep no lists from then on, and the lists' memory goes back.
void TEMP_Release_Routine_Lists();

void dump_temp_def_refs();
