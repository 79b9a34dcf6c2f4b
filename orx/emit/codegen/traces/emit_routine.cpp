#include "codegen/traces/driver.h"

#include <algorithm>
#include <utility>

#include "codegen/asmwriter/texts.h"
#include "codegen/state.h"
#include "codegen/text_forms.h"
#include "codegen/traces/aregion.h"
#include "source_info/position.h"
#include "symtab/frame.h"
#include "symtab/level.h"
#include "symtab/routine_state.h"
#include "util/fatal.h"
#include "util/numeric.h"
#include "util/prefetch.h"
#include "util/text.h"
#include "vom/directives.h"
#include "vom/linkage.h"

namespace {

struct {
  int routines = 0;
  uint32_t file = 0, line = 0;  // of the last line marker
  int dwarf_label_routine = -1;  // the routine number of the last ".L_<n>.0"
} written;

struct emission_state {
  int labels = 0;
  const mi* previous = nullptr;
  bool branch_needed = false;  // the mi in hand ends its region and leaves it by a branch after its operations
  STAT* listing_stat = nullptr;
  const POSITION* position = nullptr;  // the last one looked at: the operations of a statement share it
} state;

void FRAME_Layout() {
  frame_layout& sizes = CG_Routine().frame_sizes = {};
  if (routine_frame.spill_pack) sizes.spill_area = routine_frame.spill_pack->size;
  if (routine_frame.argument_area) sizes.parameter_area = routine_frame.argument_area->size;
  if (PHASE2_routine_has_calls) sizes.save_area = PHASE2_register_save_area_size;
  sizes.user_data = routine_frame.offset - sizes.spill_area;
  const int64_t used = routine_frame.offset + sizes.parameter_area + sizes.save_area;
  sizes.total = round_up(used, DEFAULT_STACK_ALIGN);
  sizes.others = sizes.total - used;
}

// "L<routine>.<label>"; the lines that name labels are built by hand, as they are many.
const char* LABEL_New() {
  std::string label = "L";
  append_decimal(label, written.routines);
  append_decimal(label += '.', state.labels++);
  return pool_strdup(P3MEM_Work_Pool, label);
}

const char* MI_Ensure_Label(mi* m) { return m->label ? m->label : m->label = LABEL_New(); }

bool falls_into(const mi* from, const mi* to) {
  return from == state.previous && MI_Last_Successor(from) == to &&
         std::count(from->succs.begin(), from->succs.end(), to) == 1;
}

// An mi with tags is reached through them from an indirect goto; any other entry but a fall-through needs a label.
// An mi that nothing enters keeps one too, unless its tags stand for it.
bool MI_Needs_Label(const mi* m) {
  if (m->label) return true;
  if (m->is_entry) return false;
  if (MI_Has_Tags(m))
    return std::any_of(m->preds.begin(), m->preds.end(),
                       [&](const mi* pred) { return !pred->is_igoto && !falls_into(pred, m); });
  const bool one_entry = !m->preds.empty() && !m->preds.head->next;
  return !one_entry || !falls_into(m->preds.front(), m);
}

bool MI_Needs_Branch(const mi* m) {
  const mi* next = MI_Last_Successor(m);
  return !m->is_igoto && next != MI_Routine_Graph().exit_dummy && next != AREGION_Next(m);
}

void EMIT_Loc_Directive(uint32_t file, uint32_t line, int column) { VOM_Loc(file, line, column); }

void EMIT_Line_Directives(const STAT* stat) {
  if (std::exchange(state.position, stat->oper->position) == stat->oper->position) return;
  const uint32_t file = POSITION_Get_File_Id(stat->oper->position), line = POSITION_Get_Line(stat->oper->position);
  if (line == 0 || (line == written.line && file == written.file)) return;
  written.file = file;
  written.line = line;
  std::string marker = "line ";
  append_decimal(marker, line);
  VOM_Comment(marker);
  if (P3OPT_emit_line_numbers) EMIT_Loc_Directive(file, line, 0);
}

void emit_operation(MOP* mop, const mi* m) {
  if (mop->stat) EMIT_Line_Directives(state.listing_stat = mop->stat);
  if (!MOP_Should_Emit(mop)) return;
  if (const std::string comment = MI_Expect_Comment(m); !comment.empty()) VOM_Text(comment);
  VOM_Text(EMIT_Mop_Text(mop));
  mop->emit_stat = state.listing_stat;
  CG_Routine().CG_emitted_mops.push_back(mop);
}

void EMIT_Branch_To(mi* target) { TS_Emit_Long_Branch(MI_Ensure_Label(target)); }

// In the order of the slots, as the operations after a branch in its cycle run only where it is not taken.
void EMIT_Branch_Mop(const MOP* mop, mi* target) { VOM_Text(MOP_Text_With_Label(mop, MI_Ensure_Label(target))); }

void EMIT_Mops(const mi* m) {
  if (GLOB_emit_dwarf_info && written.dwarf_label_routine != PHASE2_module_routine_count) {
    VOM_Local_Label(format_text(".L_%d.0", PHASE2_module_routine_count).c_str());
    written.dwarf_label_routine = PHASE2_module_routine_count;
  }
  const mi* exits = m->split_target ? m->split_target : m;
  auto target = exits->succs.begin();
  // A branch without an edge of its own would jump to whatever lies past the edges; one edge too many, or too few,
  // is a flow graph that the text does not follow. Either is wrong code, so it stops the compilation.
  for (MOP* mop : m->mops) {
    if (MOP_Is_Nop(mop) || mop->kind == MOP_PSEUDO_SLOT) continue;
    if (MOP_Is_If(mop)) {
      require(target != exits->succs.end(), "The branches of a cycle do not match its edges.");
      EMIT_Branch_Mop(mop, *target);
      ++target;
    } else {
      emit_operation(mop, m);
    }
  }
  require(m->is_igoto || std::distance(target, exits->succs.end()) == 1,
          "The branches of a cycle do not match its edges.");
  // A region's last mi with room in its last cycle, or one that may take a branch, branches now; the others once the
  // mi is written.
  if (m->aregion_end && MI_Needs_Branch(m)) {
    if (m->nop_count > 0 || !m->goto_compatible)
      state.branch_needed = true;
    else
      EMIT_Branch_To(MI_Last_Successor(m));
  }
}

void EMIT_Begin_Schedule_Comment(const mi* m) {
  VOM_Comment(format_text("--  MI(%d)  Begin schedule(%d) aregion(%d)", m->number, m->schedule_number, m->aregion_number));
}

void EMIT_End_Schedule_Comment(const mi* m) {
  VOM_Comment(format_text("--           End schedule(%d) aregion(%d)", m->schedule_number, m->aregion_number));
}

void EMIT_Mi_Comment(const mi* m) { VOM_Comment(format_text("--  MI(%d)", m->number)); }

// The exit dummy is never branched to.
void EMIT_Fallthrough_Branch(const mi* m) {
  if (MI_Last_Successor(m) != MI_Routine_Graph().exit_dummy) EMIT_Branch_To(MI_Last_Successor(m));
}

// Under both settings the first mi of a region shows its begin comment twice, once for each.
void EMIT_Compact_Mi(mi* m) {
  state.branch_needed = false;
  if (m->aregion_begin && P3OPT_emit_asm_debug_info) EMIT_Begin_Schedule_Comment(m);
  if (!m->is_entry && m != MI_Routine_Graph().exit_dummy) {
    if (P3OPT_emit_mi_mapping) m->aregion_begin ? EMIT_Begin_Schedule_Comment(m) : EMIT_Mi_Comment(m);
    if (MI_Needs_Label(m)) VOM_Text(std::string(".").append(MI_Ensure_Label(m)).append(":\n"));
    for (const char* tag : m->tags) VOM_Local_Label(tag);
    EMIT_Mops(m);
    if (state.branch_needed) EMIT_Fallthrough_Branch(m);
    if (m->aregion_end && (P3OPT_emit_mi_mapping || P3OPT_emit_asm_debug_info)) EMIT_End_Schedule_Comment(m);
  } else if (m->aregion_end && P3OPT_emit_asm_debug_info) {
    EMIT_End_Schedule_Comment(m);
  }
  m->emitted = true;
  state.previous = m;
}

// About what writing one mi reads: its record, two operations and its statement's records.
constexpr size_t BYTES_PER_WRITTEN_MI = sizeof(mi) + 2 * sizeof(MOP) + 256;

template <class Visit>
void for_each_written_mop(const mi* m, Visit visit) {
  for (MOP* mop : m->mops)
    if (!MOP_Is_Nop(mop)) visit(mop);
}

// The mis of a long routine, their operations and the statements behind them lie scattered over more memory than the
// caches hold, and writing each mi waits for a chain of them: the mi, then its operations and its edges, then the
// operations' statements and their operations. The order of the text is known in advance, so each link is asked for
// some mis ahead, one stage of the chain after the other.
void write_layout(Span<mi* const> layout) {
  walk_ahead(
      outgrows_caches(AREGION_Layout().size(), BYTES_PER_WRITTEN_MI), layout.size(),
      [&](int at) { EMIT_Compact_Mi(layout[at]); }, [&](int ahead) { prefetch(layout[ahead]); },
      [&](int ahead) {
        const mi* m = layout[ahead];
        prefetch(m->mops.data());
        prefetch(m->preds.head);
        prefetch(m->succs.head);
      },
      [&](int ahead) { for_each_written_mop(layout[ahead], [](const MOP* mop) { prefetch(mop); }); },
      [&](int ahead) {
        for_each_written_mop(layout[ahead], [](const MOP* mop) {
          if (mop->stat) prefetch(mop->stat);
        });
      },
      [&](int ahead) {
        for_each_written_mop(layout[ahead], [](const MOP* mop) {
          if (mop->stat) prefetch(mop->stat->oper);
        });
      });
}

void EMIT_Aregion(int number) { write_layout(AREGION_Layout_Of(number)); }

}  // namespace

void EMIT_Process_Begin() { written = {}; }
void EMIT_Process_End() {}

void EMIT_Routine_Begin() { state.labels = 0; }
void EMIT_Routine_Hook() {}

void EMIT_Routine() {
  state.previous = nullptr;
  state.listing_stat = nullptr;
  state.position = nullptr;
  FRAME_Layout();
  CG_Routine().CG_emitted_mops.clear();
  if (P3OPT_emit_line_numbers) written.line = 0;

  VOM_Begin_Routine_Text(MI_Routine_Graph().entry_dummies.front()->stat->oper->routine());
  for (int number = 0; number < MILIST_Get_Count(AREGION_Heads()); number++) EMIT_Aregion(number);
  VOM_End_Routine_Text();
  written.routines++;
}
