// The temps that are live at an mi. For one that stands where its statement stood, the optimiser's sets still hold;
// copies and moved statements work theirs out from what follows them, which ends at the next scheduled code.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "codegen/state.h"
#include "codegen/traces/boundary.h"
#include "codegen/traces/mi.h"
#include "const/temp_set.h"
#include "option/settings.h"
#include "util/fatal.h"

namespace {

// A vector operation without a mask keeps nothing of its destination, unless it computes from it.
bool reads_old_destination(const OPER* op) {
  if (!VALUE_Is_Vector_Temp(op->dest()) || !op->has(SLOT_mask) || OPER_Is_Masked(op)) return true;
  int reads = 0;
  for (const VALUE* value : op->uses()) reads += value == op->dest();
  return reads > 1;
}

void step_back(bit_set* live, const OPER* op) {
  for (const VALUE* value : op->defs())
    if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Remove(live, temp);
  const VALUE* unread = op->has(OPER_PROP_UPDATES_DEST) && !reads_old_destination(op) ? op->dest() : nullptr;
  for (const VALUE* value : op->uses())
    if (const TEMP* temp = VALUE_As_Temp(value); temp && value != unread) TEMP_Set_Add(live, temp);
}

void step_back_to(bit_set* live, const STAT* from, const STAT* stat) {
  for (const STAT* later = from; later != stat->prev; later = later->prev) step_back(live, later->oper);
}

// What neither enters the block nor has been defined in it holds no value, even if an operation merges into it.
void statement_live_before_walked(const STAT* stat, bit_set* result) {
  const BBLOCK* block = stat->bblock;
  if (!stat->prev) return BITSET_Assign(result, block->live_temps_in);
  BITSET_Assign(result, block->live_temps_out);
  step_back_to(result, block->last_stat, stat);

  bit_set* defined = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  BITSET_Assign(defined, block->live_temps_in);
  for (const STAT* earlier : stats_back_from(stat->prev))
    for (const VALUE* value : earlier->oper->defs())
      if (const TEMP* temp = VALUE_As_Temp(value)) TEMP_Set_Add(defined, temp);
  BITSET_Intersect(result, defined);
}

}  // namespace

// A long block is asked about once for each trace that ends inside it, and a walk over it for each question would cost
// the square of its length. So its walk back is made once, keeping the live set before every SPACING-th statement, and
// a question walks on from the nearest below it; where each temp is first defined in the block stands for the walk
// forward over what comes before it.
struct mi_block_walks {
  static constexpr int SPACING = 64;

  struct walks {
    std::vector<const STAT*> stats;
    std::vector<const bit_set*> live;                    // [k]: before stats[(k + 1) * SPACING]
    std::vector<std::pair<int, int>> first_definitions;  // temp number and position, by temp number

    bool defined_before(int temp, int at) const {
      auto first = std::lower_bound(first_definitions.begin(), first_definitions.end(), std::pair(temp, 0));
      return first != first_definitions.end() && first->first == temp && first->second < at;
    }
  };
  std::unordered_map<const BBLOCK*, walks> blocks;
  std::vector<int> positions;            // by statement number, in the blocks walked
  std::vector<signed char> long_blocks;  // by block number: 1 when long, 0 when not, -1 until asked

  bool is_long(const BBLOCK* block);
  const walks& of(const BBLOCK* block);
};

bool mi_block_walks::is_long(const BBLOCK* block) {
  if (long_blocks.empty()) long_blocks.assign(BBLOCK_Count(), -1);
  if (block->number >= int(long_blocks.size())) long_blocks.resize(block->number + 1, -1);
  signed char& known = long_blocks[block->number];
  if (known < 0) {
    int count = 0;
    for (const STAT* stat = block->first_stat; stat && count <= 2 * SPACING; stat = stat->next) count++;
    known = count > 2 * SPACING;
  }
  return known;
}

const mi_block_walks::walks& mi_block_walks::of(const BBLOCK* block) {
  auto [found, made] = blocks.try_emplace(block);
  walks& walk = found->second;
  if (!made) return walk;
  if (positions.empty()) positions.assign(STAT_Count(), -1);
  for (const STAT* stat : block->stats()) {
    const int at = int(walk.stats.size());
    positions[stat->number] = at;
    walk.stats.push_back(stat);
    for (const VALUE* value : stat->oper->defs())
      if (const TEMP* temp = VALUE_As_Temp(value)) walk.first_definitions.emplace_back(temp->number, at);
  }
  // Sorted by temp and then position, the first of each temp is where it is first defined.
  std::sort(walk.first_definitions.begin(), walk.first_definitions.end());
  auto same_temp = [](const auto& a, const auto& b) { return a.first == b.first; };
  walk.first_definitions.erase(std::unique(walk.first_definitions.begin(), walk.first_definitions.end(), same_temp),
                               walk.first_definitions.end());

  walk.live.resize((walk.stats.size() - 1) / SPACING);
  bit_set* live = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
  BITSET_Assign(live, block->live_temps_out);
  for (int at = int(walk.stats.size()) - 1; at >= SPACING; at--) {
    step_back(live, walk.stats[at]->oper);
    if (at % SPACING) continue;
    // Few of a long routine's temps are live at once: a dense copy at each mark would cost the square of its length.
    bit_set* kept = TEMP_Set_New_Sparse(P3MEM_Routine_Temp_Set_Pool);
    for (const int number : *live) BITSET_Add(kept, number);
    walk.live[at / SPACING - 1] = kept;
  }
  return walk;
}

namespace {

// The live info that an mi keeps, in a set of its own.
void keep_live_info(mi* m, const bit_set* live) {
  if (!m->live_info) m->live_info = TEMP_Set_New_Empty(P3MEM_Routine_Temp_Set_Pool);
  BITSET_Assign(m->live_info, live);
}

void statement_live_before(const STAT* stat, bit_set* result) {
  const BBLOCK* block = stat->bblock;
  std::shared_ptr<mi_block_walks>& kept = MI_Routine_Graph().block_walks;
  if (!kept) kept = std::make_shared<mi_block_walks>();
  if (!stat->prev || !kept->is_long(block)) return statement_live_before_walked(stat, result);
  const mi_block_walks::walks& walk = kept->of(block);
  const int at = stat->number < int(kept->positions.size()) ? kept->positions[stat->number] : -1;
  if (at < 0 || at >= int(walk.stats.size()) || walk.stats[at] != stat)
    return statement_live_before_walked(stat, result);
  const int mark = (at + mi_block_walks::SPACING - 1) / mi_block_walks::SPACING - 1;
  if (mark < int(walk.live.size())) {
    BITSET_Assign(result, walk.live[mark]);
    step_back_to(result, walk.stats[(mark + 1) * mi_block_walks::SPACING]->prev, stat);
  } else {
    BITSET_Assign(result, block->live_temps_out);
    step_back_to(result, block->last_stat, stat);
  }
  for (const int number : *result)
    if (!BITSET_Member(block->live_temps_in, number) && !walk.defined_before(number, at)) BITSET_Remove(result, number);
  if (P2OPT_verify_kept_analyses) {
    bit_set* walked = TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool);
    statement_live_before_walked(stat, walked);
    if (!BITSET_Equal(walked, result)) internal_error("The live set kept for a long block differs from its walk.");
  }
}

void MI_Partial_Live_Before(bit_set* result, const mi* m) {
  BITSET_Clear(result);
  for (const def_use_entry& entry : m->reach->def_use->entries)
    if (const TEMP* temp = VALUE_As_Temp(entry.value)) TEMP_Set_Add(result, temp);
}

// The statement's own live-after set: what is live before the next statement of its block, or at the block's end.
void statement_live_after(const STAT* stat, bit_set* result) {
  if (stat->next) return statement_live_before(stat->next, result);
  BITSET_Assign(result, stat->bblock->live_temps_out);
}

bool is_single(LIST<mi*> edges) { return !edges.empty() && edges.rest().empty(); }

// Adds the live-before sets of the successors of `m`, but for `except`.
void unite_successors(const mi* m, const mi* except, bit_set* result) {
  for (mi* succ : m->succs)
    if (succ != except) BITSET_Unite(result, MI_Live_Before(succ, TEMP_Set_New_Empty(P3MEM_Trace_Temp_Set_Pool)));
}

// The walk down passes the stale mis whose liveness is still to be made, as far as the first that tells what is live
// below it; the walk back up takes each statement's effect away from that.
void MI_Recompute_Live_Before(mi* m, bit_set* result) {
  BITSET_Clear(result);
  mi* last_stale = m;
  for (mi* at = m;;) {
    if (!(MI_Is_Uncompact(at) && at->stale_live_info)) {
      if (!MI_Is_Compact(at)) MI_Live_Before(at, result);
      // The walk up begins with the move from here to the last stale mi, its trace predecessor; a split there adds its
      // other successors as every other split on the way up does, or what is live only off the trace would be lost
      // above it and its register given away while the value is still wanted there.
      if (at == last_stale->trace_succ && MI_Is_Split(last_stale)) unite_successors(last_stale, at, result);
      break;
    }
    last_stale = at;
    if (at->trace_succ) {
      at = at->trace_succ;
    } else if (is_single(at->succs) && is_single(at->succs.front()->preds)) {
      at = at->succs.front();
    } else {
      unite_successors(at, nullptr, result);
      break;
    }
  }
  for (mi* at = last_stale;;) {
    step_back(result, at->stat->oper);
    if (at == m) return;
    if (mi* pred = at->trace_pred) {
      if (MI_Is_Split(pred)) unite_successors(pred, pred->trace_succ, result);
      at = pred;
    } else {
      at = at->preds.front();
    }
  }
}

}  // namespace

bit_set* MI_Live_Before(mi* m, bit_set* result) {
  BITSET_Clear(result);
  if (MI_Is_Uncompact(m)) {
    if (!m->stale_live_info) {
      if (m->live_info)
        BITSET_Assign(result, m->live_info);
      else
        statement_live_before(m->stat, result);
      return result;
    }
    MI_Recompute_Live_Before(m, result);
    if (!m->on_trace) {
      keep_live_info(m, result);
      m->stale_live_info = false;
    }
  } else if (MI_Is_Partial(m)) {
    if (m->live_info) return BITSET_Assign(result, m->live_info), result;
    MI_Partial_Live_Before(result, m);
    const mi* pred = m->trace_pred;
    if (!m->on_trace || (pred && MI_Is_Uncompact(pred) && pred->stale_live_info)) keep_live_info(m, result);
  }
  return result;
}

bit_set* MI_Live_After(const mi* m, bit_set* result) {
  BITSET_Clear(result);
  if (MI_Is_Uncompact(m) && !MI_Is_Copy(m) && !m->live_info && !m->stale_live_info) {
    statement_live_after(m->stat, result);
    return result;
  }
  if (is_single(m->succs)) return MI_Live_Before(m->succs.front(), result);
  unite_successors(m, nullptr, result);
  return result;
}
