// The trace scheduler's own flow graph. It starts with one uncompact mi for each statement. Each trace that is
// scheduled turns some into compact mis, one for each cycle, and leaves partial compact mis on the edges that enter
// and leave it, to tell the neighbouring traces what it expects.
#pragma once

#include <cstdint>

#include "util/bit_set.h"
#include "util/list.h"
#include "util/pool_array.h"
#include "util/span.h"

struct MOP;
struct STAT;
struct expect_bucket;
struct location_reach;
struct mi;
struct trace_stat;

enum MI_FORM : uint8_t { MI_UNCOMPACT, MI_PARTIAL_COMPACT, MI_COMPACT };
enum MI_COPY_KIND : uint8_t { MI_NO_COPY, MI_SPLIT_COPY, MI_REJOIN_COPY, MI_REJOIN_CJ_COPY };

using mi_list = pool_array<mi*>;

struct mi {
  MI_FORM form = MI_UNCOMPACT;
  int number = 0;
  mi* next = nullptr;  // in the routine's list, newest first
  mi* previous = nullptr;
  expect_bucket* bucket = nullptr;
  mi* bucket_next = nullptr;
  mi* bucket_previous = nullptr;

  LIST<mi*> preds;
  LIST<mi*> succs;
  Span<float> edge_probs;  // parallel to succs
  float expect = 0;        // how often it runs
  pool_array<const char*> tags;
  bit_set* live_info = nullptr;  // the temps live before it, once they differ from its statement's
  int schedule_number = -1;
  // Uncompact: its statement. Compact: the entry, call or return statement, if it is one.
  STAT* stat = nullptr;

  MI_COPY_KIND copy_kind = MI_NO_COPY;
  bool back_edge_path = false;
  bool moved = false;  // across a branch
  bool is_entry = false;
  bool is_call = false;
  bool is_return = false;
  bool is_igoto = false;
  bool dummy = false;
  bool emitted = false;
  bool aregion_begin = false;
  bool aregion_end = false;
  bool loop_trace = false;
  bool dfo_visit = false;
  bool empty = false;
  bool goto_compatible = false;

  // Uncompact.
  int copy_source_number = -1;
  int reissue_id = -1;
  struct trace_stat* trace_stat = nullptr;
  int compensation_stamp = -1;
  uint8_t placement_mark = 0;
  bool compensation_mark = false;
  bool stale_live_info = false;
  bool is_unstructured_igoto = false;

  // Partial compact.
  location_reach* reach = nullptr;
  int reach_cycle = -1;

  // Uncompact and partial compact.
  bool on_trace = false;
  bool reissued = false;
  mi* trace_pred = nullptr;
  mi* trace_succ = nullptr;
  int trace_position = -1;
  int trace_number = -1;
  int first_cycle = -1;
  int last_cycle = -1;

  // Compact.
  Span<MOP*> mops;
  Span<mi*> constituents;  // parallel to mops, or empty; an entry may be null
  int nop_count = 0;
  int aregion_number = -1;
  const char* label = nullptr;
  int line_number = 0;
  mi* associated = nullptr;
};
