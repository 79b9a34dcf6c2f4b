#include "disamb/alias_group.h"

namespace {

struct Store {
  pool_record pool;
  bool pool_is_set_up = false;
  alias_group* first = nullptr;
  alias_group* last = nullptr;
  int count = 0;  // the next id
} store;

}  // namespace

void ALIAS_Reset_Groups() {
  if (store.pool_is_set_up) pool_release(store.pool);
  pool_init(store.pool, 0);
  pool_reset(store.pool);
  store.pool_is_set_up = true;
  store.first = store.last = nullptr;
  store.count = 0;
}

alias_group* ALIAS_First_Group() { return store.first; }
int ALIAS_Group_Count() { return store.count; }

alias_group* ALIAS_New_Group() {
  for (alias_group* group = store.first; group; group = group->next)
    if (group->members.empty()) return group;
  alias_group* group = pool_new<alias_group>(store.pool, store.count++, nullptr, LIST<sym_info*>{});
  (store.last ? store.last->next : store.first) = group;
  return store.last = group;
}

LIST<sym_info*> ALIAS_New_Member(sym_info* symbol) { return LIST_New(symbol, store.pool); }
