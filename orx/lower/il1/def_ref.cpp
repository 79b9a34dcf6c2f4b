#include "il1/def_ref.h"

#include <cstdio>
#include <string>

#include "const/value_text.h"
#include "il/flow_graph.h"
#include "p2mem/levels.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

temp_def_ref* lists_of(const VALUE* value) {
  const TEMP* temp = VALUE_As_Temp(value);
  return temp ? temp->def_ref : nullptr;
}

void remove_first(LIST<STAT*>& list, const STAT* stat) {
  list_cell<STAT*>** link = &list.head;
  while (*link && (*link)->value != stat) link = &(*link)->next;
  if (*link) *link = (*link)->next;
}

std::string type_text(DTYPE dtype) {
  return DTYPE_Btype(dtype) <= BTYPE_J || DTYPE_Is_Record(dtype) ? DTYPE_Text(dtype) : "ERR";
}

void dump_stats(LIST<STAT*> stats, const char* role) {
  if (stats.empty()) std::fprintf(info_output_file, " (no %s)", role);
  for (const STAT* stat : stats) std::fprintf(info_output_file, " %d(%s)", stat->number, role);
}

}  // namespace

temp_def_ref* TEMP_New_Def_Ref(TEMP* real, TEMP* imaginary) {
  return pool_new<temp_def_ref>(current_level_pool(), real, imaginary, LIST<STAT*>{}, LIST<STAT*>{});
}

void TEMP_Add_Def(VALUE* value, STAT* stat) {
  if (temp_def_ref* lists = lists_of(value)) LIST_Push(lists->defs, stat, current_level_pool());
}

void TEMP_Add_Ref(VALUE* value, STAT* stat) {
  if (temp_def_ref* lists = lists_of(value)) LIST_Push(lists->refs, stat, current_level_pool());
}

void TEMP_Remove_Def(VALUE* value, STAT* stat) {
  if (temp_def_ref* lists = lists_of(value)) remove_first(lists->defs, stat);
}

void TEMP_Remove_Ref(VALUE* value, STAT* stat) {
  if (temp_def_ref* lists = lists_of(value)) remove_first(lists->refs, stat);
}

STAT* TEMP_Single_Def(const VALUE* value) {
  const temp_def_ref* lists = lists_of(value);
  return lists && !lists->defs.empty() && lists->defs.rest().empty() ? lists->defs.front() : nullptr;
}

bool TEMP_May_Be_Referenced(const VALUE* value) {
  if (!VALUE_Is_Temp(value)) return false;
  const temp_def_ref* lists = lists_of(value);
  return !lists || !lists->refs.empty();
}

void dump_temp_def_refs() {
  std::fputs("Number        Define/Refer\n\n", info_output_file);
  for (int number = 0; number < TEMP_Count(); ++number) {
    const TEMP* temp = TEMP_Get(number);
    const temp_def_ref* lists = lists_of(temp);
    if (!lists || (lists->defs.empty() && lists->refs.empty())) continue;
    std::fprintf(info_output_file, "%-16s", format_text("t%d(%s)", number, type_text(temp->dtype).c_str()).c_str());
    dump_stats(lists->defs, "def");
    dump_stats(lists->refs, "ref");
    std::fputc('\n', info_output_file);
  }
}
