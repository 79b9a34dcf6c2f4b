// What a trace is scheduled from, and what has become of it.

#include <set>
#include <vector>

#include "codegen/machine/resources.h"
#include "codegen/state.h"
#include "codegen/text_forms.h"
#include "codegen/traces/bank_tables.h"
#include "codegen/traces/driver.h"
#include "codegen/traces/picker.h"
#include "const/value_text.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// The text is printed as it stands, not as a format, so a percent sign in a dumped value or
// location does no harm.
void write(const std::string& text) { fputs(text.c_str(), info_output_file); }

// The routine's schedule records so far, in record order, in their full form and in the form of the non-empty
// cycles. A record's cycles go back to the pool after its trace, so the dumps keep their texts.
struct record_texts {
  std::string full, nonempty;
};
// Grows from trace to trace until TSCG_Forget_Schedule_Records empties it; both record dumps below
// read it from its first entry.
std::vector<record_texts> routine_records;

std::string DEFUSE_Format_Locations(const def_use_list* list) {
  std::string text;
  for (const def_use_entry& entry : list->entries) {
    // The entry's location is resolved first, and the register tests and both printed forms use
    // the result. Only a register gets the short form and the inverted mark; any other location
    // ends after its long form.
    const LOC location = LOC_Resolve(entry.loc);
    text += Format_IL_Value(entry.value) + ":\t" + LOC_Format(location);
    if (LOC_Is_Register(location))
      text += "\t= " + LOC_Format_Short(location) + (LOC_Is_Inverted(location) ? "\t(inverted)" : "");
    text += '\n';
  }
  return text;
}

// Reads wind_state without a test, so a reach that has a schedule must have a wind state too. The
// caller tests only the schedule.
std::string wind_down_text(const location_reach& reach, bool joined) {
  const wind_list_state* wind = reach.wind_state;
  return "bank-disamb before:\n" + MEMBANK_Dump(wind->bank_disamb) + "\nwind-down list" +
         (joined ? " (is joined)\n" : "") + ":\n\n" + CYCLESEQ_Format(reach.schedule) +
         "resources for wind-down list:\n\n" + RES_Request_Dump(wind->resources) + "\nregister available:\n" +
         LOCLIST_Dump(wind->registers) + "\n\nregister free:\n" + LOCLIST_Dump(wind->free_registers) + '\n';
}

std::string wind_up_text(const location_reach& reach, bool joined) {
  const wind_list_state* wind = reach.wind_state;
  // The explicit std::string is needed: the literal and the chosen suffix are both character
  // pointers, which cannot be added.
  return std::string("\nwind-up list") + (joined ? " (is joined)" : "") + ":\n" + CYCLESEQ_Format(reach.schedule) +
         "resources for wind-up list:\n" + RES_Request_Dump(wind->resources) + "\nregister needed:\n" +
         LOCLIST_Dump(wind->registers) + "\n\nbank-disamb after:\n" + MEMBANK_Dump(wind->bank_disamb);
}

}  // namespace

// Follows the trace from top to bottom: what is handed in from above, the temps live before and
// after, then what is handed on below. A part that the context lacks is left out, heading
// included, and the whole text is written in one go.
void TSCG_Trace_Context_Dump(const trace_context& context) {
  std::string text = "\n";
  if (context.wind_down.schedule) text += wind_down_text(context.wind_down, context.wind_down_joined);
  if (const def_use_list* defs = context.wind_down.def_use)
    text += format_text("\nDEF: trace number %d cycle index %d\n", defs->trace_number, defs->cycle_index) +
            DEFUSE_Format_Locations(defs);
  // Compares addresses, not contents: only the routine's shared empty set is passed over, and
  // another set without members would still print its heading.
  if (context.live_before != CG_Routine().CG_Empty_Temp_Set)
    text += "\nLive before:\n" + LIVESET_Format(context.live_before);
  if (context.live_after != CG_Routine().CG_Empty_Temp_Set)
    text += "\nLive after:\n" + LIVESET_Format(context.live_after);
  if (const def_use_list* uses = context.wind_up.def_use)
    text += format_text("\nUSE: trace number %d cycle index %%%d\n", uses->trace_number, uses->cycle_index) +
            DEFUSE_Format_Locations(uses);
  if (context.wind_up.schedule) text += wind_up_text(context.wind_up, context.wind_up_joined);
  write(text);
}

void TSCG_Forget_Schedule_Records() { routine_records.clear(); }

// The records of the trace just scheduled, through the schedule's own list of them.
void TSCG_Note_Schedule_Record(const SCHEDULE_RECORD* /*schedule*/) {
  // With both switches off no record is kept, and the dumps of the records hold none.
  if (!P3OPT_ts_debug && !P3OPT_trace_dump) return;
  static std::vector<const SCHEDULE_RECORD*> records;
  SCHED_Collect_Records(records);
  for (const SCHEDULE_RECORD* record : records)
    routine_records.push_back({SCHED_Dump(record), SCHED_Dump_Nonempty(record)});
}

std::string TSCG_Schedule_Records_Dump() {
  std::string text(55, '=');
  text += '\n';
  for (const record_texts& record : routine_records) text += record.full;
  return text;
}

std::string TSCG_Schedule_Records_Json() {
  std::string text;
  for (const record_texts& record : routine_records) text += record.nonempty;
  return text;
}

// Leaves its object open. TSCG_Trace_Json_Dump must follow for the same trace, since it writes the
// remaining members and the closing brace.
void TSCG_Trace_Json_Begin(const trace_context& context) {
  write(format_text("\n{\n  \"TSCG_trace_number\": %d,\n", TSCG_Trace().TSCG_trace_number));
  for (const auto& [title, temps] : {std::pair("before", context.live_before), std::pair("after", context.live_after)})
    if (temps != CG_Routine().CG_Empty_Temp_Set)
      write(format_text("  \"Live %s\":\n", title) + LIVESET_Format(temps) + "\n");
}

// The object that the trace's beginning opened: its blocks, its mis one line each, and the schedule records.
void TSCG_Trace_Json_Dump() {
  // A set, since many mis share a block: blocks met as 5, 2, 5 are listed once each in ascending
  // order, as "2, 5".
  std::set<int> blocks;
  std::string numbers, mis;
  mi_vector order;
  for (const mi* m : TS_Trace_Mis(order)) {
    // Must come before the reads of m->stat below, which only uncompact mis are taken to have.
    if (!MI_Is_Uncompact(m)) continue;
    blocks.insert(m->stat->bblock->number);
    mis += "  " + TS_Trace_Mi_Format(m);
  }
  // The separator goes before every number but the first, so a trace without blocks gives an empty
  // list.
  for (int block : blocks) numbers += (numbers.empty() ? "" : ", ") + std::to_string(block);
  write("  \"BBLOCK\": [" + numbers + "],\n" + mis + TSCG_Schedule_Records_Json() + "\n},");
}
