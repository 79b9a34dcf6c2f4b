#include "disamb/alias_group.h"

namespace {

struct Store {
  pool_record pool;
  alias_group* first = nullptr;
  int count = 0;
} store;

}  // namespace

void ALIAS_Reset_Groups() {
  pool_release(store.pool);
  store.first = nullptr;
  store.count = 0;
}

alias_group* ALIAS_First_Group() { return store.first; }
int ALIAS_Group_Count() { return store.count; }

alias_group* ALIAS_New_Group() {
  alias_group** link = &store.first;
  while (*link && !(*link)->members.empty()) link = &(*link)->next;
  if (!*link) *link = pool_new<alias_group>(store.pool, store.count++, nullptr, LIST<sym_info*>{});
  return *link;
}

LIST<sym_info*> ALIAS_New_Member(sym_info* symbol) { return LIST_New(symbol, store.pool); }
