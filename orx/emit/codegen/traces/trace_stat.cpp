/*
 * Builds the record that goes with each statement of a trace, and prints it. TSTAT_Of_Mi derives
 * the flags and the off-trace live set from the mi's place among its neighbours, while
 * TSTAT_Copy_Mi makes a second mi for a statement and gives it a fresh record. Both start from
 * TSTAT_New, whose off_live is the routine's one shared empty set. That set is recognised by its
 * address and must not be written to.
 */
#include "codegen/traces/trace_stat.h"

#include "codegen/state.h"
#include "codegen/text_forms.h"
#include "codegen/traces/picker.h"
#include "const/temp_set.h"
#include "const/value_text.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Every edge of a branch that ends the trace leaves it, and the branch is not turned round. What leaves the trace is
// the shared empty set when every edge leads to the trace's successor.
void describe_split(trace_stat* tstat, const mi* split) {
  const mi* onward = split->trace_succ;
  // A branch needs inverting when the trace goes on through an edge other than its last. With
  // successors A and B, going on to A sets the flag and going on to B does not; a branch that ends
  // the trace never gets it.
  TSTAT_Set_Invert(tstat, onward && OPER_Is_Branch(split->stat->oper) && onward != MI_Last_Successor(split));
  bit_set* live = nullptr;
  for (mi* succ : split->succs) {
    if (succ != split->trace_succ && MI_Is_Loop_Exit(succ)) TSTAT_Set_Exit(tstat, true);
    if (succ == onward) continue;
    // Allocated at the first edge that leaves the trace. off_live must be replaced before the
    // union below, which would otherwise add temps to the empty set that other records share. The
    // second set is reused for every later edge.
    if (!live) {
      tstat->off_live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
      live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
    }
    BITSET_Unite(tstat->off_live, MI_Live_Before(succ, live));
  }
}

std::string off_live_text(const bit_set* temps) {
  constexpr int TEMPS_PER_LINE = 10;
  if (temps == CG_Routine().CG_Empty_Temp_Set) return "    off_live(NIL)\n";
  std::string text = "    off_live:\n";
  int count = 0;
  // Ten temps to a line: with 12, the break comes after the tenth and the final newline closes the
  // line of two.
  for (const TEMP* temp : TEMP_Set_Members(temps))
    text += ' ' + Format_IL_Value(temp) + (++count % TEMPS_PER_LINE ? "" : "\n");
  return text + '\n';
}

}  // namespace

// Does not set the carrier's own pointer back to the record; the caller stores it.
trace_stat* TSTAT_New(STAT* stat, mi* carrier) {
  trace_stat* tstat = pool_new<trace_stat>(P3MEM_Scheduler_Pool);
  tstat->stat = stat;
  tstat->mi = carrier;
  tstat->off_live = CG_Routine().CG_Empty_Temp_Set;
  return tstat;
}

trace_stat* TSTAT_Of_Mi(mi* carrier) {
  trace_stat* tstat = carrier->trace_stat = TSTAT_New(carrier->stat, carrier);
  TSTAT_Set_Moved(tstat, carrier->moved);
  TSTAT_Set_Joined(tstat, MI_Is_Join(carrier));
  // Reads trace_succ and the successors, so these must be final by now. A mi that is no split
  // keeps the shared empty set.
  if (MI_Is_Split(carrier)) describe_split(tstat, carrier);
  return tstat;
}

trace_stat* TSTAT_Copy_Mi(const trace_stat* original) {
  const mi* source = original->mi;
  mi* copy = MI_New(MI_UNCOMPACT);
  MI_Copy_Edge_Probs(copy, source);
  copy->expect = source->expect;
  copy->copy_kind = source->copy_kind;
  copy->moved = source->moved;
  copy->stat = source->stat;
  MI_Set_Back_Edge(copy, source->is_back_edge);
  copy->loop_mark = source->loop_mark;
  copy->copy_source_number = source->copy_source_number;
  copy->reissued = copy->on_trace = true;
  // Names the first mi of a chain of copies: if mi 7 is copied as 12, and 12 as 15, both copies
  // carry 7.
  copy->reissue_id = source->reissued ? source->reissue_id : source->number;
  copy->trace_position = source->trace_position;
  copy->trace_number = source->trace_number;
  // A reference, so that the list returned by the append is stored back in the current trace.
  mi_list*& reissued = TS_Current_Trace().reissued;
  reissued = MILIST_Append_Trace(reissued, copy);

  // A new record, not a copy of the old one: only the moved flag is carried over, and joined,
  // exit, invert and off_live start afresh.
  copy->trace_stat = TSTAT_New(copy->stat, copy);
  TSTAT_Set_Moved(copy->trace_stat, TSTAT_Is_Moved(original));
  return copy->trace_stat;
}

std::string TSTAT_Format(const trace_stat* tstat) {
  std::string text =
      (tstat->stat ? format_text("STAT(%d)      ", tstat->stat->number) + Format_IL_Operation(tstat->stat->oper)
                   : "STAT(nil)") +
      '\n';
  text += (tstat->mi ? format_text("mi(%d)", tstat->mi->number) : "(MI(nil)") + std::string(15, ' ');
  const std::pair<const char*, TSTAT_FLAG> flags[] = {
      {"moved", TSTAT_MOVED}, {"joined", TSTAT_JOINED},     {"exit", TSTAT_EXIT},    {"first", TSTAT_FIRST},
      {"last", TSTAT_LAST},   {"must_end", TSTAT_MUST_END}, {"invert", TSTAT_INVERT}};
  for (const auto& [name, flag] : flags) append_format(text, "%s(%c) ", name, TSTAT_Has_Flag(tstat, flag) ? 'T' : 'F');
  append_format(text, "scratch(%d) cg_ptr(%#zx) ts_ptr(%#zx) ots_count(%d)\n", tstat->scratch,
                reinterpret_cast<uintptr_t>(tstat->cg_ptr), reinterpret_cast<uintptr_t>(tstat->ts_ptr),
                tstat->ots_count);
  // Other statements print no live set, not even the NIL line.
  if (tstat->stat && OPER_Is_Branch(tstat->stat->oper)) text += off_live_text(tstat->off_live);
  return text;
}

std::string LIVESET_Format(const bit_set* temps) {
  constexpr int TEMPS_PER_LINE = 7;
  std::string text;
  int count = 0;
  // Columns are at least 11 wide, seven to a line. The last line stays open unless it is full: 8
  // temps give one break, after the seventh.
  for (const TEMP* temp : TEMP_Set_Members(temps))
    append_format(text, "%-11s%s", Format_Temp(temp).c_str(), ++count % TEMPS_PER_LINE ? "" : "\n");
  return text;
}

void TSTAT_Dump(const trace_stat* tstat) { fputs(TSTAT_Format(tstat).c_str(), info_output_file); }

std::vector<trace_stat*>& TSTATLIST_To_Vector(std::vector<trace_stat*>& vector, tstat_list list) {
  vector.insert(vector.end(), list.begin(), list.end());
  return vector;
}

void TSTATLIST_Dump(tstat_list list) {
  for (const trace_stat* tstat : list) TSTAT_Dump(tstat);
}
