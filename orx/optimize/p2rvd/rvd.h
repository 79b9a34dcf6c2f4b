// The pieces of RVD_Find_Register_Variables.
#pragma once

#include <unordered_set>
#include <vector>

#include "il/qloop.h"
#include "symtab/var.h"

// Variables of one packet that share bytes and can live in one temp. Nearly always there is only one.
struct RegisterGroup {
  VAR* widest;  // covers all the others
  bool written = false;
  std::vector<STAT*> accesses;
  std::vector<VAR*> members;  // in the order met, the widest among them
};

// Of two members that share a temp, the one that ranks higher names it and gives it its type.
int RVD_Rank(const VAR* var);

// The variables that code outside a region may reach at any time: those of static packets, and those whose address the
// routine names, with all that lies below them.
struct RVD_Pins {
  std::unordered_set<const VAR*> addressed;
  bool is_pinned(const VAR* var) const;
};
RVD_Pins RVD_Pin_Variables();

// The groups that can stay out of memory in a loop, or with null in the whole routine.
std::vector<RegisterGroup> RVD_Choose_Groups(const QLOOP* loop, const RVD_Pins& pins);

// The temp through which the variable of a template packet is addressed; null for any other variable.
TEMP* RVD_Base_Pointer(const VAR* var);

// Removes the copies from pointer parameters that their producer has declared void.
void RVD_Clean_Up_Parameters();
