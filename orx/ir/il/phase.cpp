/*
 * Runs phases and keeps one slot for each analysis, which points to its record while the result
 * holds. Requiring an analysis computes it only when its slot is null; dropping one calls its
 * destroy hook, if any, and then clears the slot. No dependences are followed here, so whoever
 * edits the graph must drop what went stale, for which the grouped invalidations serve. The
 * nesting depth indents the trace and tells the outermost phase.
 */
#include "il/phase.h"

#include <sys/resource.h>

#include <vector>

#include "const/value.h"
#include "dump_graph/dump_graph.h"
#include "il/dominators.h"
#include "il/flow_graph.h"
#include "option/settings.h"
#include "util/scoped_value.h"
#include "util/fatal.h"
#include "util/streams.h"
#include "util/text.h"

namespace {

constexpr int trace_indent = 4;

struct Manager {
  int depth = 0;
  bool reset_done[int(reset_id::none)] = {};
  const phase_info* valid[int(info_id::count)] = {};  // null while invalid
} manager;

// One step of the manager: traced, and indented below the step that asked for it.
class Step {
 public:
  Step() : deeper_(manager.depth, manager.depth + 1) {}

  void trace(const char* format, const char* name) const {
    if (P2OPT_show_dependent_invocations) trace_phase_step(format, name);
  }

 private:
  scoped_value<int> deeper_;
};

// A flag set here lasts until reset_phase_infos clears it, which it does only for resets marked
// per_routine; the others run once in the whole process.
void reset_once(const phase_reset_record& record) {
  if (record.id == reset_id::none || manager.reset_done[int(record.id)]) return;
  Step step;
  step.trace("Invoking %s (reset).", record.name);
  record.reset();
  manager.reset_done[int(record.id)] = true;
}

// The slot is still set while the destroy hook runs, so phase_info_valid answers true inside it.
// Dropping an invalid analysis does nothing.
void drop(info_id id) {
  const phase_info* info = manager.valid[int(id)];
  if (!info) return;
  Step step;
  if (info->destroy.destroy) {
    Step destroying;
    destroying.trace("Invoking %s (destroy).", info->destroy.name);
    info->destroy.destroy();
  }
  step.trace("[Lost %s.]", info->name);
  manager.valid[int(id)] = nullptr;
}

void drop(std::initializer_list<info_id> ids) {
  for (info_id id : ids) drop(id);
}

// The depth-first order of the blocks and their dominators, by block number.
std::vector<intptr_t> describe_flow(bool with_dominators, bool with_immediates) {
  auto number_of = [](const BBLOCK* block) { return block ? block->number : -1; };
  std::vector<intptr_t> text = {DFO_has_loop};
  for (const BBLOCK* block : dfo_bblocks()) text.push_back(block->number);
  for (const BBLOCK* block : BBLOCK_table) {
    text.insert(text.end(), {block->number, block->dfo_number, number_of(block->dfo_parent)});
    if (with_dominators) {
      // The count goes first, so that sets of different sizes cannot run together: {0, 3} is
      // written 2, 0, 3.
      text.push_back(BBLOCK_Set_Count(block->dominators));
      for (int member : *block->dominators) text.push_back(member);
    }
    if (with_immediates) text.push_back(number_of(block->dom_parent));
  }
  return text;
}

// With the check of kept analyses, between phases: a kept order is found again on the same graph, so computing it
// adds no block before a loop.
void check_kept_flow(const char* after) {
  if (!phase_info_valid(INFO_DFO_Compute)) return;
  const bool dominators = phase_info_valid(INFO_DOM_Compute);
  const bool immediates = dominators && phase_info_valid(INFO_DOM_Compute_Immediates);
  // Taken as plain numbers before anything is dropped, because the analyses write their results
  // into the blocks' own fields.
  const std::vector<intptr_t> kept = describe_flow(dominators, immediates);
  invalidate_phase_info(INFO_DFO_Compute);
  require_phase_info(INFO_DFO_Compute);
  if (dominators) {
    // Dropping the depth-first order leaves these slots set, and require_phase_info would then
    // return without computing them again.
    invalidate_phase_info(INFO_DOM_Compute);
    invalidate_phase_info(INFO_DOM_Compute_Immediates);
    require_phase_info(INFO_DOM_Compute);
    if (immediates) require_phase_info(INFO_DOM_Compute_Immediates);
  }
  if (describe_flow(dominators, immediates) != kept)
    internal_error(format_text("The order of the blocks kept through %s differs from that found again.", after).c_str());
}

}  // namespace

void reset_phase_infos() {
  manager.depth = 0;
#define RESET(name, per_routine, layer) \
  if (per_routine) manager.reset_done[int(reset_id::name)] = false;
#include "il/phases.def"
  // Unlike drop, this calls no destroy hooks.
  for (const phase_info*& info : manager.valid) info = nullptr;
}

void run_phase(const phase_record& phase) {
  Step step;
  reset_once(phase.reset);
  step.trace("Invoking %s (opt/expand).", phase.name);
  phase.run();
  // The depth is 1 only for a phase run from outside any other step; a nested one sees 2 or more
  // and skips the check.
  if (phase_check_kept_infos && manager.depth == 1) {
    check_kept_flow(phase.name);
    phase_check_kept_infos(phase.name);
  }
  if (P2OPT_show_graph_post_dep_invoke_opt) {
    fprintf(info_output_file, "\nFlow graph (Post %s):\n\n", phase.name);
    dump_flow_graph();
  }
}

void require_phase_info(const phase_info& info) {
  if (phase_info_valid(info)) return;
  Step step;
  reset_once(info.reset);
  step.trace("Invoking %s (info).", info.name);
  info.compute();
  // Set only after compute returns, so a compute that required its own info would call itself
  // without end.
  manager.valid[int(info.id)] = &info;
}

void provide_phase_info(const phase_info& info) {
  Step step;
  step.trace("[Built %s on the way.]", info.name);
  manager.valid[int(info.id)] = &info;
}

bool phase_info_valid(info_id id) { return manager.valid[int(id)]; }

void invalidate_phase_info(const phase_info& info) { drop(info.id); }

void invalidate_flow_infos() {
  drop(info_id::DFO_Compute);
  invalidate_order_infos();
}

// Dominator trees are placed, forward edges told from back edges, and the loop list ordered, by depth-first number.
void invalidate_order_infos() {
  drop({info_id::DOM_Compute, info_id::DOM_Compute_Immediates, info_id::DOM_Reverse_Dominate_Compute,
        info_id::DOM_Compute_Reverse_Dominate_Immediates, info_id::DOM_Reachable_Compute,
        info_id::DOM_All_Reachable_Compute, info_id::QLOOP_Compute});
}

// The loop list itself, QLOOP_Compute, is dropped by invalidate_order_infos instead.
void invalidate_loop_infos() {
  drop({info_id::LT_Compute, info_id::RTC_Compute, info_id::TDU_Collect_Defining_Tdefs,
        info_id::TDU_Collect_Using_Tdefs});
}

void invalidate_loop_infos_but_defining_lists() {
  drop({info_id::LT_Compute, info_id::RTC_Compute, info_id::TDU_Collect_Using_Tdefs});
}

void invalidate_tdu_infos() {
  drop({info_id::TDU_Create_Tdefs_And_Tuses, info_id::TDEF_Compute_Reaching_Tdefs,
        info_id::TUSE_Compute_Reaching_Tuses});
}

void invalidate_data_infos() {
  invalidate_loop_infos();
  invalidate_tdu_infos();
}

// Reaches only the infos named in the groups above; a new info_id that is in none of them would
// stay valid.
void invalidate_all_infos() {
  invalidate_flow_infos();
  invalidate_data_infos();
}

void trace_phase_step(const char* format, const char* name) {
  // On Linux ru_maxrss is in kilobytes, so 1572864 prints as 1.500 GB.
  constexpr float kilobytes_per_gigabyte = 1024 * 1024;
  FILE* out = info_output_file;
  rusage usage;
  const bool measured = getrusage(RUSAGE_SELF, &usage) == 0;

  // Minutes do not roll over into hours: 3725 seconds of user time print as 62:05.
  if (measured)
    fprintf(out, "[%02d:%02d] ", int(usage.ru_utime.tv_sec / 60), int(usage.ru_utime.tv_sec % 60));
  else
    fputs("[--:--] ", out);
  // The step has already raised the depth, so depth 1 gets no indent and depth 3 gets 8 spaces.
  // Without the floor of 0, a negative width would still pad.
  fprintf(out, "%*s", std::max(manager.depth - 1, 0) * trace_indent, "");
  fprintf(out, format, name);

  fprintf(out, "\n%*s <", (manager.depth + 1) * trace_indent, "");
  if (measured)
    fprintf(out, "Max RSS: %.03f GB", float(usage.ru_maxrss) / kilobytes_per_gigabyte);
  else
    fputs("Max RSS: ---", out);
  // The first two are one more than the highest number, so freed numbers below it are counted too.
  fprintf(out, ", STAT: %d, BBLOCK: %d, TEMP: %d>\n", STAT_Count(), BBLOCK_Count(), TEMP_Count());
}
