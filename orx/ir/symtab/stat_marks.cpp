/*
 * Sets and tests mark bits in the flag word of the position that a statement's operation carries.
 * Where there is no flag word, setting does nothing and testing answers false. Marks are added
 * here, never cleared.
 */
#include "symtab/stat_marks.h"

#include "il/flow_graph.h"
#include "source_info/position.h"

namespace {

void set_mark(const STAT* stat, position_flag mark) {
  if (uint32_t* flags = POSITION_Get_Flags(stat->oper->position)) *flags |= mark;
}

bool has_mark(const STAT* stat, position_flag mark) {
  const uint32_t* flags = POSITION_Get_Flags(stat->oper->position);
  return flags && (*flags & mark);
}

}  // namespace

void STAT_Set_Keep_Flag(STAT* stat) { set_mark(stat, POSITION_KEEP); }
bool STAT_Has_Keep_Flag(const STAT* stat) { return has_mark(stat, POSITION_KEEP); }
void STAT_Set_Vgt_Flag(STAT* stat) { set_mark(stat, POSITION_VGT); }
bool STAT_Has_Vgt_Flag(const STAT* stat) { return has_mark(stat, POSITION_VGT); }
