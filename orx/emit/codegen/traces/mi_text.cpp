// Mis as text.

#include "codegen/machine/mop.h"
#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "codegen/traces/mi.h"
#include "const/temp_set.h"
#include "const/value_text.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Null is allowed here, so a caller can pass a link that may be unset without checking it first.
std::string name_of(const mi* m) { return m ? format_text("mi(%d)", m->number) : "mi(nil)"; }

// Prints the names of the set flags only, in the order given and with nothing between them:
// Emitted and Empty give "(Emitted)(Empty)".
void append_flags(std::string& text, std::initializer_list<std::pair<bool, const char*>> flags) {
  for (const auto& [is_set, name] : flags)
    if (is_set) append_format(text, "(%s)", name);
}

void append_compact(std::string& text, const mi* m) {
  // Both numbers start at -1, so Schedule(-1) means that none has been set yet.
  append_format(text, "(compact)  Schedule(%d) Aregion(%d)", m->schedule_number, m->aregion_number);
  if (m->label) append_format(text, "Label(%s)", m->label);
  append_flags(text, {{m->dummy, "Dummy"},
                      {m->emitted, "Emitted"},
                      {m->aregion_begin, "Aregion_begin"},
                      {m->aregion_end, "Aregion_end"},
                      {m->loop_trace, "Loop_trace"},
                      {m->dfo_visit, "Dfo_visit"},
                      {m->empty, "Empty"},
                      {m->goto_compatible, "Goto_compatible"}});
  if (m->nop_count) append_format(text, "(Nop_count(%d))", m->nop_count);
  if (m->line_number) append_format(text, "(Line_number(%d))", m->line_number);
  text += '\n';
  for (int i = 0; i < m->mops.size(); i++) {
    text += "    ";
    // Null once MI_Drop_Constituents has run; the operations then print without their origin. The
    // stored numbers are printed as they are, since the mis behind them may be freed already.
    if (m->constituents) {
      const int number = m->constituents[i];
      text += number == NO_CONSTITUENT ? "mi(nil)" : format_text("mi(%d)", number);
    }
    text += MOP_Format(m->mops[i]) + '\n';
  }
  // Entry, call and return share the one stat field, so the flag decides whether it is printed and
  // which text stands in when it is null.
  const auto statement = [&](bool is_kind, const char* absent) {
    if (is_kind) text += m->stat ? STAT_Format_Numbered(m->stat) : absent;
  };
  statement(m->is_entry, "(no entry_stat)");
  statement(m->is_call, "(no call_stat)");
  statement(m->is_return, "(no return_stat)");
  // Only the name: formatting the target in full would bring in a second mi's text.
  if (m->split_target) text += name_of(m->split_target);
}

void append_uncompact(std::string& text, const mi* m) {
  // Indexed by MI_COPY_KIND, so the order must follow that enum. The null stands for MI_NO_COPY
  // and is not reached, because MI_Is_Copy is asked first.
  static const char* const copy_names[] = {nullptr, "split_copy", "rejoin_copy", "rejoin_cj_copy"};
  append_flags(text, {{m->is_unstructured_igoto, "Is_Unstructured_Igoto"}});
  if (m->reissued) append_format(text, "(reissued:%d)", m->reissue_id);
  // A split copy of mi 12 with schedule number 3 gives "(split_copy:s(3),mi(12))".
  if (MI_Is_Copy(m))
    append_format(text, "(%s:s(%d),mi(%d))", copy_names[m->copy_kind], m->schedule_number, m->copy_source_number);
  else
    text += "(uncompact) ";
  text += m->stat ? STAT_Format_Numbered(m->stat) : "(no stat)";
}

void append_edges(std::string& text, const char* title, LIST<mi*> edges) {
  // Without edges even the title is left out, so the exit dummy shows no succs line.
  if (edges.empty()) return;
  append_format(text, "\t%s: ", title);
  for (const mi* m : edges) text += name_of(m);
  text += '\n';
}

std::string trace_place(const mi* m) {
  if (!m->on_trace) return "\tNot on trace\n";
  auto number = [](const mi* neighbour) { return neighbour ? std::to_string(neighbour->number) : "NIL"; };
  // The strings made by number() live until the whole call has returned, so their c_str() pointers
  // hold while the text is formatted.
  return format_text("\tmi(%d)Trace(%d)[%d]\tmi(%d)\tpred(%s)\tsucc(%s)\n", m->number, m->trace_number,
                     m->trace_position, m->number, number(m->trace_pred).c_str(), number(m->trace_succ).c_str());
}

}  // namespace

std::string STAT_Format_Numbered(const STAT* stat) {
  return format_text("STAT(%d)      ", stat->number) + OPER_Text(stat->oper);
}

std::string MI_Format(const mi* m) {
  std::string text = format_text("mi(%d)expect(%f)", m->number, m->expect);
  append_flags(text, {{m->is_call, "Is_Call"}, {m->is_return, "Is_Return"}, {m->is_igoto, "Is_Igoto"}});
  if (MI_Has_Tags(m)) text += '\n';
  for (const char* tag : m->tags) append_format(text, "Tag(%s)\n", tag);

  if (MI_Is_Partial(m))
    text += format_text("(partial compact)  Schedule(%d)\n", m->schedule_number) + REACH_Format(m->reach);
  else if (MI_Is_Compact(m))
    append_compact(text, m);
  else
    append_uncompact(text, m);
  text += '\n';

  append_edges(text, "preds", m->preds);
  append_edges(text, "succs", m->succs);
  // The count is that of the probabilities, not of the successors, so a mismatch that
  // MI_Check_Edge_Probs would report can be seen here too.
  if (!m->edge_probs.empty()) {
    append_format(text, "\tedge_count(%d) edge_probs: ", m->edge_probs.size());
    for (float probability : m->edge_probs) append_format(text, "%g ", probability);
    text += '\n';
  }
  if (!MI_Is_Compact(m)) text += trace_place(m);
  // Prints only a set already kept. Asking MI_Live_Before instead could store live info and clear
  // the stale mark, so that a dump would change the graph.
  if (m->live_info) {
    text += "Live_info:\n";
    for (const TEMP* temp : TEMP_Set_Members(m->live_info)) text += "    " + VALUE_Text(temp);
  }
  return text;
}

std::string MI_Expect_Comment(const mi* m) {
  if (!P3OPT_spill_restore_info) return {};
  return format_text("#expect %f, schedule_id %d, aregion %d\n", m->expect, m->schedule_number, m->aregion_number);
}

void MI_Dump(const mi* m) {
  fprintf(info_output_file, "%s\n", MI_Format(m).c_str());
  // Flushed at once, so that the text can be read while the program is halted in a debugger.
  fflush(info_output_file);
}

void MI_Dump_All() {
  for (const mi* m : routine_mis()) MI_Dump(m);
}

void MI_Dump_Edges(LIST<mi*> edges) {
  for (const mi* m : edges) MI_Dump(m);
}

void MI_Dump_Number(int number) {
  // Searches the current routine's list, so an mi that has been unlinked from it is reported as
  // not allocated.
  for (const mi* m : routine_mis())
    if (m->number == number) return MI_Dump(m);
  fprintf(info_output_file, "mi(%d) not currently allocated\n", number);
}
