// What the definitions and uses say of a term of a gather's address, near the gather.

#include "il/dominators.h"
#include "p2vac/gather_address.h"

namespace {

bool defines(const STAT* stat, const VALUE* value) {
  for (const VALUE* def : stat->oper->defs())
    if (def == value) return true;
  return false;
}

}  // namespace

STAT* VAC_Single_Def_Stat(const STAT* stat, const VALUE* value) {
  for (auto use = stat->tuses.end(); use != stat->tuses.begin();) {
    const TUSE* tuse = *--use;
    if (tuse->value() != value) continue;
    if (const TDEF* def = TUSE_Only_Def(tuse)) return def->stat;
  }
  return nullptr;
}

int VAC_Not_Redefined_Between(const STAT* first, const STAT* last, const VALUE* value) {
  for (const STAT* stat = first; stat && stat != last; stat = stat->next)
    if (defines(stat, value)) return 0;
  return 1;
}

// The walk stops at a definition of the value: a use before it reads another value than the one at `stat`.
VALUE* VAC_Resolve_Term_Copy(const STAT* stat, VALUE* value) {
  for (const STAT* x = stat->prev; x && !defines(x, value); x = x->prev) {
    if (!x->oper->is(OP_ADD, OP_VADD)) continue;
    for (const TUSE* use : x->tuses) {
      const TDEF* def = use->value() == value ? TUSE_Only_Def(use) : nullptr;
      if (def && def->stat->oper->is(OP_ASSIGN) && DOM_Dominates(def->stat->bblock, x->bblock))
        return def->stat->oper->src1();
    }
  }
  return value;
}
