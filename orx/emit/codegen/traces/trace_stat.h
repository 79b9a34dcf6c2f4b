// What the DAG builder, the scheduler and the printers know about one statement of the trace in hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/bit_set.h"
#include "util/span.h"

struct STAT;
struct VN;
struct mi;

// The bits of trace_stat::flags.
enum TSTAT_FLAG : uint8_t {
  TSTAT_MOVED = 1 << 0,   // across a branch
  TSTAT_JOINED = 1 << 1,  // other code enters the trace here
  TSTAT_EXIT = 1 << 2,    // a branch out of a loop
  TSTAT_FIRST = 1 << 3,
  TSTAT_LAST = 1 << 4,
  TSTAT_MUST_END = 1 << 5,  // nothing may be scheduled after it
  TSTAT_INVERT = 1 << 6,    // a branch whose taken edge stays on the trace
};

struct trace_stat {
  STAT* stat = nullptr;
  struct mi* mi = nullptr;
  uint8_t flags = 0;
  bit_set* off_live = nullptr;  // the temps live on the paths that leave the trace here
  int ots_count = 0;
  int scratch = -1;  // the schedule record's: the last cycle that names the mi
  VN* cg_ptr = nullptr;         // the value node made for the statement
  struct mi* ts_ptr = nullptr;  // set when the trace picker simulates a DAG
};

inline bool TSTAT_Has_Flag(const trace_stat* tstat, TSTAT_FLAG flag) { return tstat->flags & flag; }
inline void TSTAT_Set_Flag(trace_stat* tstat, TSTAT_FLAG flag, bool on) {
  tstat->flags = on ? tstat->flags | flag : tstat->flags & ~flag;
}
inline bool TSTAT_Is_Moved(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_MOVED); }
inline bool TSTAT_Is_Joined(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_JOINED); }
inline bool TSTAT_Is_Exit(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_EXIT); }
inline bool TSTAT_Is_First(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_FIRST); }
inline bool TSTAT_Is_Last(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_LAST); }
inline bool TSTAT_Is_Must_End(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_MUST_END); }
inline bool TSTAT_Is_Invert(const trace_stat* tstat) { return TSTAT_Has_Flag(tstat, TSTAT_INVERT); }
inline void TSTAT_Set_Moved(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_MOVED, on); }
inline void TSTAT_Set_Joined(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_JOINED, on); }
inline void TSTAT_Set_Exit(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_EXIT, on); }
inline void TSTAT_Set_First(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_FIRST, on); }
inline void TSTAT_Set_Last(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_LAST, on); }
inline void TSTAT_Set_Must_End(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_MUST_END, on); }
inline void TSTAT_Set_Invert(trace_stat* tstat, bool on) { TSTAT_Set_Flag(tstat, TSTAT_INVERT, on); }

// In trace order.
using tstat_list = Span<trace_stat* const>;

trace_stat* TSTAT_New(STAT* stat, mi* carrier);
// For an uncompact mi whose neighbours on the trace are known.
trace_stat* TSTAT_Of_Mi(mi* carrier);
// For an operation that is issued once more: a new mi on the trace, and its trace_stat.
trace_stat* TSTAT_Copy_Mi(const trace_stat* original);

// Appends the list's items, in trace order.
std::vector<trace_stat*>& TSTATLIST_To_Vector(std::vector<trace_stat*>& vector, tstat_list list);

std::string TSTAT_Format(const trace_stat* tstat);
std::string LIVESET_Format(const bit_set* temps);
// For a debugger.
void TSTAT_Dump(const trace_stat* tstat);
void TSTATLIST_Dump(tstat_list list);
