// Groups of symbols that may refer to the same storage. A group is emptied but never removed, so ids are stable.
#pragma once

#include "util/list.h"

struct sym_info;

struct alias_group {
  int id;
  alias_group* next;
  LIST<sym_info*> members;
};

void ALIAS_Reset_Groups();
alias_group* ALIAS_First_Group();
int ALIAS_Group_Count();  // the empty ones too

// A group without members: the first such, or a new one.
alias_group* ALIAS_New_Group();
// A list of that one symbol.
LIST<sym_info*> ALIAS_New_Member(sym_info* symbol);
