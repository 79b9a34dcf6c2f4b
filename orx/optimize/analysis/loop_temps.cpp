#include "analysis/loop_temps.h"

#include <algorithm>

#include "analysis/loop_nest.h"
#include "const/const.h"
#include "tdu/tdu.h"
#include "util/numeric.h"

LoopDefinitions::LoopDefinitions(const QLOOP* loop) : LoopDefinitions(QLOOP_Stats(loop)) {}

LoopDefinitions::LoopDefinitions(const std::vector<STAT*>& stats) {
  definers_.reserve(stats.size());
  // Gathering the statements brought them into the caches, but not their operations, which in a long routine lie
  // far apart: they are asked for a few statements ahead.
  walk_ahead(
      TDU_Walks_Outgrow_Caches(), stats.size(), [&](int at) { add(stats[at]); },
      [&](int ahead) { prefetch(stats[ahead]->oper); });
}

Span<STAT* const> LoopDefinitions::of(const VALUE* value) const {
  const auto found = definers_.find(value);
  if (found == definers_.end()) return {};
  return found->second;
}

bool LoopDefinitions::is_fixed(const VALUE* value) const { return of(value).empty() && !VALUE_Changes_Unseen(value); }

void LoopDefinitions::add(STAT* stat) {
  for (const VALUE* defined : stat->oper->defs()) definers_[defined].push_back(stat);
}

void LoopDefinitions::remove(STAT* stat) {
  for (const VALUE* defined : stat->oper->defs()) {
    Definers& stats = definers_[defined];
    stats.erase(std::find(stats.begin(), stats.end(), stat));
  }
}

std::optional<Increment> OPER_As_Increment(const OPER* op) {
  if (!op->is(OP_GADD) || OPER_Is_Volatile(op) || !TC_Is_Word_Integer(op->type()) || op->operands().size() != 2)
    return {};
  const int own = op->operands()[0] == op->dest() ? 0 : 1, other = 1 - own;
  if (op->operands()[own] != op->dest() || op->inverted()[own] || op->operands()[other] == op->dest()) return {};
  return Increment{VALUE_As_Temp(op->dest()), op->operands()[other], op->inverted()[other] != 0};
}

int64_t signed_amount(const VALUE* constant, DTYPE dtype) {
  return DTYPE_Width(dtype) == 32 ? int32_t(CONST_Int_Value(constant)) : CONST_Int_Value(constant);
}

std::optional<int64_t> constant_step(const Increment& increment) {
  if (!CONST_Is_Int(increment.step)) return {};
  return wrapping_product(increment.subtracted ? -1 : 1, signed_amount(increment.step, increment.variable->dtype));
}
