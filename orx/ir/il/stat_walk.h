// Walks over every statement of the routine that ask for memory ahead once its records outgrow the caches.
#pragma once

#include "const/value.h"
#include "il/flow_graph.h"
#include "util/prefetch.h"

// For a walk that reaches the operation soon: its operands' records are on their way by then. A temp's number and
// flags often lie in the second line of its record.
inline void OPER_Prefetch_Operands(const OPER* op) {
  for (const VALUE* value : op->values()) {
    prefetch(value);
    prefetch(&static_cast<const TEMP*>(value)->short_lived);
  }
}

// What a walk that reads the operations and their operands reaches of each statement, about.
constexpr size_t STAT_WALK_BYTES = 256;

// What a walk over the statements reads of each beyond its record.
enum class stat_reads { operation, operands };

// Visits the statements that `stat_at` gives for 0 to count - 1, in that order, each with its operation, and its
// operands if it reads them, asked for a few statements ahead: a long routine's records lie scattered over more memory
// than the caches hold, and a walk that follows the links waits for memory at nearly every statement. A null statement
// is passed over. The visit must not add or remove statements.
template <class StatAt, class Visit>
void STAT_Walk_Ahead(int count, const StatAt& stat_at, stat_reads reads, const Visit& visit) {
  walk_ahead(
      outgrows_caches(count, STAT_WALK_BYTES), count,
      [&](int at) {
        if (STAT* stat = stat_at(at)) visit(stat);
      },
      [&](int ahead) { prefetch(stat_at(ahead)); },
      [&](int ahead) {
        if (const STAT* stat = stat_at(ahead)) prefetch(stat->oper);
      },
      [&](int ahead) {
        if (const STAT* stat = stat_at(ahead); stat && reads == stat_reads::operands)
          OPER_Prefetch_Operands(stat->oper);
      });
}

// The statements in the order of their numbers, as `for (STAT* stat : STAT_table)` visits them.
template <class Visit>
void STAT_Table_Walk_Ahead(stat_reads reads, const Visit& visit) {
  STAT_Walk_Ahead(
      STAT_Count(), [](int at) { return STAT_table[at]; }, reads, visit);
}
