/*
 * Keeps for each temp the last passed statement that writes it and the count of statements then,
 * so that comparing counts shows which write came later.
 */
#include "tdu/local_defs.h"

#include "const/const.h"

bool OPER_Same_Length(const OPER* a, const OPER* b) {
  const VALUE *x = a->lanes().length, *y = b->lanes().length;
  return x == y || (CONST_Is_Int(x) && CONST_Is_Int(y, CONST_Int_Value(x)));
}

std::vector<TUSE*> TDEF_Other_Uses(const TDEF* def) {
  std::vector<TUSE*> uses;
  for (TUSE* use : def->reached_uses)
    if (use->slot != def->slot) uses.push_back(use);
  return uses;
}

void LocalDefs::pass(STAT* stat) {
  ++now_;
  if (int(writes_.size()) < TEMP_Count()) writes_.resize(TEMP_Count());
  for (const VALUE* value : stat->oper->defs()) writes_[VALUE_As_Temp(value)->number] = {stat, now_};
}

LocalDefs::Write LocalDefs::write_of(const VALUE* value) const {
  const TEMP* temp = VALUE_As_Temp(value);
  // Taking the current count makes such a value's version move with every statement passed, so an
  // operand of this kind is refused below.
  if (VALUE_Changes_Unseen(temp)) return {nullptr, now_};
  return temp && temp->number < int(writes_.size()) ? writes_[temp->number] : Write{};
}

STAT* LocalDefs::def_of(const STAT* at, const VALUE* value) const {
  STAT* stat = write_of(value).stat;
  // Writes stay recorded across blocks.
  return stat && stat->bblock == at->bblock ? stat : nullptr;
}

STAT* LocalDefs::repeatable_def_of(const STAT* at, const VALUE* value) const {
  STAT* stat = def_of(at, value);
  if (!stat) return nullptr;
  // If t = x + 1 passed at 5, x written at 3 is accepted, at 7 refused; x = x + 1 ties and is
  // refused.
  for (VALUE*& operand : stat->oper->uses())
    if (!OPER_Merges_Into(stat->oper, &operand) && version(operand) >= version(value)) return nullptr;
  return stat;
}
