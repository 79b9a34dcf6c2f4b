// What the DAG builder, the scheduler and the printers know about one statement of the trace in hand.
#pragma once

#include <string>

#include "util/bit_set.h"
#include "util/span.h"

struct STAT;
struct VN;
struct mi;

struct trace_stat {
  STAT* stat = nullptr;
  struct mi* mi = nullptr;
  bit_set* off_live = nullptr;  // the temps live on the paths that leave the trace here
  VN* vn = nullptr;

  bool moved = false;   // across a branch
  bool joined = false;  // other code enters the trace here
  bool exit = false;    // a branch out of a loop
  bool first = false;
  bool last = false;
  bool must_end = false;  // nothing may be scheduled after it
  bool invert = false;    // a branch whose taken edge stays on the trace

  int scratch = -1;  // the schedule record's: the last cycle that names the mi
  int ots_count = 0;
  struct mi* ts_ptr = nullptr;  // set when the trace picker simulates a DAG
};

// In trace order.
using tstat_list = Span<trace_stat* const>;

trace_stat* TSTAT_New(STAT* stat, mi* carrier);
// For an uncompact mi whose neighbours on the trace are known.
trace_stat* TSTAT_Of_Mi(mi* carrier);
// For an operation that is issued once more: a new mi on the trace, and its trace_stat.
trace_stat* TSTAT_Copy_Mi(const trace_stat* original);

std::string TSTAT_Format(const trace_stat* tstat);
std::string LIVESET_Format(const bit_set* temps);
// For a debugger.
void TSTAT_Dump(const trace_stat* tstat);
void TSTATLIST_Dump(tstat_list list);
