// What a forward walk over a block knows of the definitions that it has passed, and what the phases that clean up
// vector code ask of lanes.
#pragma once

#include <vector>

#include "tdu/tdu.h"

// A merging operation reads its destination, but only to keep the lanes that it does not write.
inline bool OPER_Merges_Into(const OPER* op, VALUE* const* slot) {
  return op->has(OPER_PROP_UPDATES_DEST) && slot == &op->dest();
}
inline bool TUSE_Is_Merge(const TUSE* use) { return OPER_Merges_Into(use->stat->oper, use->slot); }

// Null where all lanes take part.
inline VALUE* OPER_Mask_In_Effect(const OPER* op) { return OPER_Is_Masked(op) ? op->mask() : nullptr; }

bool OPER_Same_Length(const OPER* a, const OPER* b);
inline bool OPER_Same_Lanes(const OPER* a, const OPER* b) {
  return OPER_Mask_In_Effect(a) == OPER_Mask_In_Effect(b) && OPER_Same_Length(a, b);
}

// The uses that the definition reaches, but for the merge of its own operation in the next iteration.
std::vector<TUSE*> TDEF_Other_Uses(const TDEF* def);

class LocalDefs {
 public:
  // Steps over a statement. Those of a block are passed in their order, and none is removed once passed.
  void pass(STAT* stat);

  // The last statement passed in the block of `at` that defines the value; null if there is none.
  STAT* def_of(const STAT* at, const VALUE* value) const;
  // The same, if its operands are still as it found them.
  STAT* repeatable_def_of(const STAT* at, const VALUE* value) const;

  // Differs before and after each definition of the value.
  int version(const VALUE* value) const { return write_of(value).time; }

 private:
  struct Write {
    STAT* stat = nullptr;
    int time = 0;
  };
  Write write_of(const VALUE* value) const;

  std::vector<Write> writes_;  // by temp number
  int now_ = 0;
};
