// Tells in constant time whether a value has been written since an earlier statement of a forward walk.
#pragma once

#include <vector>

#include "tdu/tdu.h"

class WriteClock {
 public:
  // Steps over the statement, and returns its time.
  int pass(const STAT* stat) {
    ++now_;
    for (const VALUE* value : stat->oper->defs()) written_at_[VALUE_As_Temp(value)->number] = now_;
    return now_;
  }

  // The time of the statement passed last.
  int now() const { return now_; }

  bool written_after(const VALUE* value, int time) const {
    const TEMP* temp = VALUE_As_Temp(value);
    return temp && (written_at_[temp->number] > time || VALUE_Changes_Unseen(temp));
  }

 private:
  std::vector<int> written_at_ = std::vector<int>(TEMP_Count());
  int now_ = 0;
};
