// Which temps a loop changes, and the statements that step one.
#pragma once

#include <optional>
#include <vector>

#include "const/value.h"
#include "il/qloop.h"
#include "util/pool_allocator.h"
#include "util/small_vector.h"

// The statements of a loop, its inner loops included, that define each temp.
class LoopDefinitions {
 public:
  explicit LoopDefinitions(const QLOOP* loop);
  // Of the statements that QLOOP_Stats gave, for a caller that walks them too.
  explicit LoopDefinitions(const std::vector<STAT*>& stats);
  LoopDefinitions(const LoopDefinitions&) = delete;

  Span<STAT* const> of(const VALUE* value) const;
  // Whether the value is the same throughout the loop, and at the end of its pre-header.
  bool is_fixed(const VALUE* value) const;

  void add(STAT* stat);
  void remove(STAT* stat);

 private:
  using Definers = SmallVector<STAT*, 2>;  // most temps have one or two in a loop
  using Table = pool_hash_map<const VALUE*, Definers>;

  // The table is made anew for each loop, and its nodes and buckets die with it.
  scoped_pool pool_{FREE_LIST_POOL};
  Table definers_{Table::allocator_type(pool_)};
};

// variable = variable + step, or variable - step.
struct Increment {
  TEMP* variable;
  VALUE* step;
  bool subtracted;
};

// For a plain integer GADD of that shape, with its operands in either order.
std::optional<Increment> OPER_As_Increment(const OPER* op);

// What an integer constant adds to a variable of the given type: in 32 bits, adding 0xffffffff takes one away.
int64_t signed_amount(const VALUE* constant, DTYPE dtype);
// That of an increment, with its sign; none unless the step is a constant.
std::optional<int64_t> constant_step(const Increment& increment);
