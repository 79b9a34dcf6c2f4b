// What the statement exchange prints when P2OPT_vec_debug names one of its dumps.
#pragma once

#include "p2vec/records/qloop_info.h"
#include "util/span.h"

class ExchangeDump {
 public:
  enum Stage : unsigned {
    LOOP_ADDRESS = 1 << 0,
    LOOP_BEFORE = 1 << 1,
    BLOCK_BEFORE = 1 << 2,
    FIXED_ORDER = 1 << 3,
    MOVABLE_ORDER = 1 << 4,
    DISTANCES = 1 << 5,
    BLOCKED_MARKS = 1 << 6,
    BLOCK_AFTER = 1 << 7,
    LOOP_AFTER = 1 << 8,
  };

  // These two open and close the dump of a loop.
  explicit ExchangeDump(const QLOOP* loop);
  ~ExchangeDump();

  // `vstats` are those of one block, in their present order.
  void block(Stage stage, Span<VSTAT* const> vstats) const;

 private:
  const QLOOP* loop_;
  unsigned stages_ = 0;
};
