#include "codegen/traces/aregion.h"

#include <algorithm>

#include "option/settings.h"
#include "util/prefetch.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

// Those of the routine in hand.
struct {
  mi_list* heads = nullptr;
  mi_vector layout;
  std::vector<int> starts;  // where each region's mis begin in the layout
  // The mis as the walk that finds the heads marks them. A region's mis fall into one another, and the walk goes on
  // where the code falls through, so this is nearly the order of the layout too.
  mi_vector visits;
} regions;

constexpr int NO_TRACE_LIMIT = -1;
constexpr int AREGION_LIST_CAPACITY = 254;
constexpr int LOOP_EXIT_CAPACITY = 62;

void add_head(mi* head) { regions.heads = MILIST_Append(regions.heads, head); }

// Leaves only the start of an exit path next to its loop, so that the other exits stay within a short branch.
void cut_long_tail(mi* exit) {
  mi_vector path;
  for (mi* m : AREGION_Mis(exit)) path.push_back(m);
  const auto cut = std::find_if(path.begin(), path.end(), [](const mi* m) { return m->goto_compatible; });
  if (path.end() - cut - 1 <= std::max(P3OPT_short_branch_loop_exit_aregion_tail_limit, 0)) return;
  cut[0]->aregion_end = cut[1]->aregion_begin = true;
}

// Places the loop and, right behind it, the regions to which it leaves. Returns the mis to walk on from.
mi_vector AREGION_Split_Loop_Trace(mi* head) {
  mi_list* exits = MILIST_New(LOOP_EXIT_CAPACITY);
  int length = 0;
  for (mi* m = head; m && !m->dfo_visit; m = MI_Last_Successor(m), length++) {
    m->dfo_visit = true;
    regions.visits.push_back(m);
    if (m->aregion_begin) add_head(m);
    for (mi* succ : m->succs)
      if (succ != MI_Last_Successor(m)) exits = MILIST_Append(exits, succ);
  }
  const bool may_cut =
      (P3OPT_short_branch_trace_limit == NO_TRACE_LIMIT || head->schedule_number <= P3OPT_short_branch_trace_limit) &&
      length > P3OPT_short_branch_loop_aregion_instr_threshold &&
      MILIST_Get_Count(exits) > P3OPT_short_branch_loop_aregion_exit_threshold;

  mi_vector onward;
  for (mi* exit : *exits) {
    if (MI_Visit(exit)) continue;
    regions.visits.push_back(exit);
    if (exit->aregion_begin) add_head(exit);
    if (exit->aregion_begin && may_cut) cut_long_tail(exit);
    onward.insert(onward.begin(), exit->succs.begin(), exit->succs.end());
  }
  return onward;
}

// Onto the walk's stack in their order, so that the last, to which the code falls through, is walked first.
void AREGION_Walk_Successors(const mi* m, mi_vector& stack) { EDGELIST_Append(stack, m->succs); }

// Depth first, and first where the code falls through.
void AREGION_Walk(mi* entry) {
  for (mi_vector stack = {entry}; !stack.empty();) {
    mi* m = stack.back();
    stack.pop_back();
    if (m->dfo_visit) continue;
    if (m->aregion_begin && m->loop_trace && P3OPT_use_short_branches_for_loop_exits) {
      const mi_vector onward = AREGION_Split_Loop_Trace(m);
      stack.insert(stack.end(), onward.begin(), onward.end());
      continue;
    }
    m->dfo_visit = true;
    regions.visits.push_back(m);
    if (m->aregion_begin) add_head(m);
    AREGION_Walk_Successors(m, stack);
  }
}

// A region's place in the text under debug information: by the first line that its code names, then by the order in
// which it was found.
struct aregion_line_record {
  mi* head;
  int line;
  int sequence;
  bool operator<(const aregion_line_record& other) const {
    return line != other.line ? line < other.line : sequence < other.sequence;
  }
};

struct line_order {
  std::vector<aregion_line_record> entries, regions;
  mi_vector without_line;  // as they are found
  int sequence = 0;
} lines;

// The first line met along the fall-through from the head, before the next region begins.
void AREGION_Line_Record(mi* head) {
  const mi* m = head;
  while (m->line_number == 0 && MI_Last_Successor(m) && !MI_Last_Successor(m)->aregion_begin) m = MI_Last_Successor(m);
  if (m->line_number == 0)
    lines.without_line.push_back(head);
  else
    lines.regions.push_back({head, m->line_number, lines.sequence++});
}

// Depth first from `code`'s successors, in their order.
void AREGION_Line_Walk(const mi* code) {
  mi_vector stack;
  auto push_successors = [&](const mi* m) {
    const size_t first = stack.size();
    EDGELIST_Append(stack, m->succs);
    std::reverse(stack.begin() + first, stack.end());
  };
  for (push_successors(code); !stack.empty();) {
    mi* m = stack.back();
    stack.pop_back();
    if (m->dfo_visit) continue;
    if (m->aregion_begin) AREGION_Line_Record(m);
    m->dfo_visit = true;
    push_successors(m);
  }
}

// Each entry comes with its code after the regions of smaller lines; regions without a line come last, the one found
// last first.
void AREGION_Build_By_Lines() {
  lines = {};
  for (mi* entry : MI_Routine_Graph().entry_dummies) {
    mi* code = entry->succs.front();
    entry->dfo_visit = true;
    lines.entries.push_back({entry, entry->line_number, lines.sequence++});
    code->dfo_visit = true;
    AREGION_Line_Walk(code);
  }
  std::sort(lines.entries.begin(), lines.entries.end());
  std::sort(lines.regions.begin(), lines.regions.end());
  auto region = lines.regions.begin();
  for (const aregion_line_record& entry : lines.entries) {
    for (; region != lines.regions.end() && region->line < entry.line; ++region) add_head(region->head);
    add_head(entry.head);
    add_head(entry.head->succs.front());
  }
  for (; region != lines.regions.end(); ++region) add_head(region->head);
  for (auto head = lines.without_line.rbegin(); head != lines.without_line.rend(); ++head) add_head(*head);
}

}  // namespace

mi_list*& AREGION_Heads() { return regions.heads; }
const mi_vector& AREGION_Layout() { return regions.layout; }

Span<mi* const> AREGION_Layout_Of(int number) {
  const int begin = regions.starts[number];
  const int end = number + 1 < int(regions.starts.size()) ? regions.starts[number + 1] : int(regions.layout.size());
  return {regions.layout.data() + begin, size_t(end - begin)};
}

void AREGION_Init_List() {
  regions.heads = MILIST_New(AREGION_LIST_CAPACITY);
  regions.layout.clear();
  regions.starts.clear();
  regions.visits.clear();
}

void AREGION_Build_All() {
  if (GLOB_emit_debug_info || P3OPT_emit_debug_info)
    AREGION_Build_By_Lines();
  else
    for (mi* entry : MI_Routine_Graph().entry_dummies) AREGION_Walk(entry);
  // The numbering walks the chains in the order of the text, and the writer follows the list that it leaves. Each mi
  // names the next only once it has arrived, so a long routine's walk would wait on memory at every mi: it asks for
  // the mis ahead of it in the order that the walk above met them, which is nearly the order of the text, and for
  // the heads and their first edges, which are known before.
  const mi_list* heads = regions.heads;
  const mi_vector& visits = regions.visits;
  const bool ask = outgrows_caches(MI_Routine_Graph().made, sizeof(mi));
  const int visited = int(visits.size());
  walk_ahead(
      ask, MILIST_Get_Count(heads),
      [&](int at) {
        regions.starts.push_back(int(regions.layout.size()));
        for (mi* m : AREGION_Mis(MILIST_Get(heads, at))) {
          if (ask) {
            prefetch_ahead<PREFETCH_SHORT_STEPS>(
                int(regions.layout.size()), visited, [&](int ahead) { prefetch(visits[ahead]); },
                [&](int ahead) { prefetch(visits[ahead]->succs.head); });
          }
          m->aregion_number = at;
          regions.layout.push_back(m);
        }
      },
      [&](int ahead) { prefetch(MILIST_Get(heads, ahead)); },
      [&](int ahead) { prefetch(MILIST_Get(heads, ahead)->succs.head); });
}

void AREGION_Routine_Fini() {
  regions.heads = nullptr;  // with the routine pool
  regions.layout.clear();
  regions.starts.clear();
  regions.visits.clear();
}

mi* AREGION_Next(const mi* m) {
  const int next = m->aregion_number + 1;
  return next < MILIST_Get_Count(regions.heads) ? MILIST_Get(regions.heads, next) : nullptr;
}

std::string AREGION_Format(int number) {
  constexpr int MIS_PER_LINE = 6;
  std::string text = format_text("AREGION(%d)\n    ", number);
  int index = 0;
  for (const mi* m : AREGION_Mis(MILIST_Get(regions.heads, number)))
    append_format(text, "mi(%d)%s", m->number, index++ % MIS_PER_LINE ? "" : "\n    ");
  return text + '\n';
}

std::string AREGION_Format_All() {
  std::string text;
  for (int i = 0; i < MILIST_Get_Count(regions.heads); i++) text += AREGION_Format(i);
  return text;
}

void AREGION_Dump_All() {
  for (mi* head : *regions.heads) {
    fprintf(info_output_file, "AREGION(%d)\n", head->aregion_number);
    for (const mi* m : AREGION_Mis(head)) MI_Dump(m);
  }
}
