// What reaches what inside a loop, as if its fences were not there.
#include "p2vec/analysis/flow_through_fences.h"

#include <algorithm>

#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

namespace {

template <class Record>
void add_once(std::vector<Record>& records, Record record) {
  if (!std::count(records.begin(), records.end(), record)) records.push_back(record);
}

}  // namespace

std::vector<STAT*> VEC_Real_Definitions(const QLOOP* loop, const TUSE* use) {
  std::vector<STAT*> definitions;
  std::vector<const TUSE*> uses{use};
  for (size_t i = 0; i < uses.size(); ++i)
    for (const TDEF* def : uses[i]->reaching_defs) {
      if (!loop->contains(def->stat->bblock)) continue;
      if (VEC_Is_Fence(def->stat))
        add_once<const TUSE*>(uses, STAT_Tuse_At(def->stat, def->slot));
      else
        add_once(definitions, def->stat);
    }
  return definitions;
}

std::vector<const TUSE*> VEC_Real_Uses(const QLOOP* loop, const TDEF* def) {
  std::vector<const TUSE*> uses;
  std::vector<const TDEF*> defs{def};
  for (size_t i = 0; i < defs.size(); ++i)
    for (const TUSE* use : defs[i]->reached_uses) {
      const STAT* user = use->stat;
      if (loop->contains(user->bblock) && VEC_Is_Fence(user) && use->slot == &user->oper->dest())
        add_once<const TDEF*>(defs, user->tdefs[0]);
      else
        uses.push_back(use);
    }
  return uses;
}

// A store's address is as much its operand as the value that it stores: the piece that stores needs it.
bool STAT_Uses_As_Data(const STAT* stat, const VALUE* temp) {
  return OPER_Is_Memref(stat->oper) && !VEC_Reads_As_Operand(stat->oper, temp);
}
