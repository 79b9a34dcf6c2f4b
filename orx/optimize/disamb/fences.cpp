// A fence at the top of a loop redefines a temp that the loop carries from one iteration to the next. Uses in the loop
// then have one definition, which stands for the value at the start of the iteration.
//
// The derivations that the fences are for read the records of definitions and uses. Records at hand when the fences
// come or go are edited to match, rather than built again over the whole routine.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "const/temp_set.h"
#include "disamb/deriv.h"
#include "il/qloop.h"
#include "optimize_phases.h"
#include "tdu/block_order.h"
#include "tdu/tdu.h"
#include "util/grouped_lists.h"
#include "util/prefetch.h"

namespace {

void invalidate_all_but_live_temps() {
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_tdu_infos();
}

// Tells from a record's address alone that it is surely not one of a set of a few thousand, with no wait on memory
// for the record itself: one bit stands for each of many classes of addresses. The records come from pools, so the
// low bits of their addresses, past the alignment, already tell neighbours apart.
class AddressFilter {
 public:
  void add(const void* record) { bits_[place(record) / 64] |= uint64_t(1) << place(record) % 64; }
  bool may_hold(const void* record) const { return bits_[place(record) / 64] >> place(record) % 64 & 1; }

 private:
  static constexpr int PLACE_BITS = 16;
  static constexpr int ALIGNMENT_BITS = 3;

  static uint32_t place(const void* record) { return uintptr_t(record) >> ALIGNMENT_BITS & ((1 << PLACE_BITS) - 1); }

  std::vector<uint64_t> bits_ = std::vector<uint64_t>((1 << PLACE_BITS) / 64);
};

// A fence reads its temp and writes it back. Without it, a definition reaches a use where it reached the use before,
// or reached a fence whose definition reached the use, and so on through fences; every such chain is a path that no
// other definition of the temp crosses.
//
// Most uses have no fence among their definitions, and few are a fence's own. Filters tell so for nearly all of them
// without the wait on memory for each definition's record, or for the statement and operation of each use, that a
// long routine's walk over all uses would otherwise have.
void bypass_fences(const std::vector<STAT*>& fences) {
  std::vector<const TUSE*> read_by_fence(TDEF_Set_Size());  // by the number of the fence's definition
  AddressFilter fence_defs, fence_stats;
  for (const STAT* fence : fences) {
    read_by_fence[fence->tdefs[0]->number] = fence->tuses[0];
    fence_defs.add(fence->tdefs[0]);
    fence_stats.add(fence);
  }
  auto is_fence = [&](const TDEF* def) { return fence_defs.may_hold(def) && read_by_fence[def->number]; };
  auto is_read_by_fence = [&](const TUSE* use) {
    return fence_stats.may_hold(use->stat) && use->stat->oper->is(OP_DERIV_FENCE);
  };

  std::vector<int> seen(TDEF_Set_Size());
  std::vector<TDEF*> defs, work;
  int round = 0;
  auto bypass = [&](TUSE* use) {
    const Span<TDEF*> old_defs = use->reaching_defs;
    if (std::none_of(old_defs.begin(), old_defs.end(), is_fence) || is_read_by_fence(use)) return;
    ++round;
    defs.clear();
    work.assign(old_defs.begin(), old_defs.end());
    while (!work.empty()) {
      TDEF* def = work.back();
      work.pop_back();
      if (std::exchange(seen[def->number], round) == round) continue;
      if (!is_fence(def)) defs.push_back(def);
      else for (TDEF* before : read_by_fence[def->number]->reaching_defs) work.push_back(before);
    }
    // As the temp's list of definitions has them, from the last built to the first.
    std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number > b->number; });
    use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
    std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
  };
  // By number, so that the walk can ask for the uses and their definitions ahead.
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), TUSE_Set_Size(),
      [&](int at) {
        if (TUSE* use = TUSE_table[at]) bypass(use);
      },
      [](int ahead) { prefetch(TUSE_table[ahead]); },
      [](int ahead) {
        if (const TUSE* use = TUSE_table[ahead]) prefetch(use->reaching_defs.data());
      });
  for (const STAT* fence : fences) {
    TDEF_Free(fence->tdefs[0]);
    TUSE_Free(fence->tuses[0]);
  }
  TDU_Close_Number_Gaps();
}

// Taking a fence's definition out of its temp's list of definitions leaves the list as collecting it again would.
void drop_from_defining_lists(const std::vector<STAT*>& fences) {
  if (!phase_info_valid(INFO_TDU_Collect_Defining_Tdefs)) return;
  for (const STAT* fence : fences) {
    const TDEF* def = fence->tdefs[0];
    LIST_Filter(VALUE_As_Temp(def->value())->defining_tdefs, [def](const TDEF* member) { return member != def; });
  }
}

// A fence is a definition at the start of its header, before everything there, so inserting fences changes what
// reaches what only for the fenced temps. A use in a fence's header that no definition in the header came before is
// now reached by the fence alone. A use elsewhere that no definition in its block comes before, and each fence's own
// read, is reached by what arrives at the start of its block: that is found again over the blocks in which the temp
// is live, as a build does for every temp, with the fences among the definitions. Every other use keeps what it had.
class FencedReach {
 public:
  // `fences` in the order of their temps.
  explicit FencedReach(Span<STAT* const> fences) : blocks_(BBLOCK_Count()), uses_of_(TEMP_Count()) {
    std::vector<char> fenced(TEMP_Count());
    for (const STAT* fence : fences) fenced[VALUE_As_Temp(fence->oper->dest())->number] = true;
    // A use names its temp through an operand of its operation: the walk asks ahead for the use, the operand and the
    // temp.
    walk_ahead<PREFETCH_SHORT_STEPS>(
        TDU_Walks_Outgrow_Caches(), TUSE_Set_Size(),
        [&](int at) {
          TUSE* use = TUSE_table[at];
          if (!use) return;
          if (const int temp = VALUE_As_Temp(use->value())->number; fenced[temp]) uses_of_.add(temp, use);
        },
        [](int ahead) { prefetch(TUSE_table[ahead]); },
        [](int ahead) {
          if (const TUSE* use = TUSE_table[ahead]) prefetch(use->slot);
        },
        [](int ahead) {
          // Its kind and its number may lie in two lines.
          if (const TUSE* use = TUSE_table[ahead]) {
            prefetch(use->value());
            prefetch(&static_cast<const TEMP*>(use->value())->number);
          }
        });
    uses_of_.group();
  }

  // `fences` are those of the temp. Each use that is given other definitions is noted in `relinked` first.
  void settle(const TEMP* temp, Span<STAT* const> fences, TDU_Relinked_Uses& relinked) {
    ++temp_stamp_;
    for (const STAT* fence : fences) facts_of(fence->bblock).fence = fence->tdefs[0];
    note_last_writers(temp);
    for (TUSE* use : uses_of_[temp->number]) {
      Facts& facts = facts_of(use->stat->bblock);
      const bool fence_read = use->stat->oper->is(OP_DERIV_FENCE);
      if (!fence_read && !was_exposed(use)) continue;
      relinked.note(use);
      if (!fence_read && facts.fence) {
        set_reaching_defs(use, {&facts.fence, 1});
      } else {
        if (!facts.first_use) facts.first_use = use;
        exposed_.push_back(use);
      }
    }
    mark_live_blocks();
    for (const BBLOCK* block : writing_blocks_)
      for (TDEF* def : facts_of(block).last_writer->tdefs)
        if (def->value() == temp) spread(def, block);

    // The first exposed use of a block gathers what arrives there, and the others copy from it.
    for (TUSE* use : exposed_)
      if (const Facts& facts = facts_of(use->stat->bblock); facts.first_use == use)
        use->reaching_defs = TDU_New_Array<TDEF>(facts.arrival_count);
    for (const auto& [facts, def] : arrivals_) facts->first_use->reaching_defs[--facts->arrival_count] = def;
    for (TUSE* use : exposed_)
      if (const TUSE* first = facts_of(use->stat->bblock).first_use; first != use)
        set_reaching_defs(use, first->reaching_defs);
    exposed_.clear();
    arrivals_.clear();
    writing_blocks_.clear();
  }

 private:
  struct Facts {
    int stamp = 0;  // the other fields hold for the temp of this stamp only
    bool live_in = false;
    TDEF* fence = nullptr;
    const STAT* last_writer = nullptr;  // of the temp: its definitions there leave the block
    const TDEF* arrived = nullptr;      // the last definition that the spreading brought
    TUSE* first_use = nullptr;          // exposed
    int arrival_count = 0;
  };

  Facts& facts_of(const BBLOCK* block) {
    Facts& facts = blocks_[block->number];
    if (facts.stamp != temp_stamp_) facts = {temp_stamp_};
    return facts;
  }

  // Most blocks write a temp once; the others are walked only between their writes.
  void note_last_writers(const TEMP* temp) {
    for (const TDEF* def : temp->defining_tdefs) {
      const BBLOCK* block = def->stat->bblock;
      Facts& facts = facts_of(block);
      if (!facts.last_writer) writing_blocks_.push_back(block);
      if (!facts.last_writer || comes_last(facts, def->stat)) facts.last_writer = def->stat;
    }
  }

  // Whether a writer of the temp comes after the last writer of its block found so far. A fence stands before every
  // other statement of its header, so a header that also writes the temp elsewhere is not walked from its fence on.
  static bool comes_last(const Facts& facts, const STAT* writer) {
    const STAT* fence = facts.fence ? facts.fence->stat : nullptr;
    if (writer == fence) return false;
    return facts.last_writer == fence || STAT_Is_After(facts.last_writer, writer);
  }

  // Before the fences, as the use's definitions tell: one that an earlier statement of its block wrote is reached by
  // that statement's definitions alone.
  static bool was_exposed(const TUSE* use) {
    if (use->reaching_defs.empty()) return true;
    const STAT* writer = use->reaching_defs[0]->stat;
    return writer->bblock != use->stat->bblock || !STAT_Is_After(writer, use->stat);
  }

  // The blocks from whose start one with exposed uses is reached without a write of the temp on the way.
  void mark_live_blocks() {
    for (const TUSE* use : exposed_)
      if (Facts& facts = facts_of(use->stat->bblock); !std::exchange(facts.live_in, true))
        work_.push_back(use->stat->bblock);
    while (!work_.empty()) {
      const BBLOCK* block = work_.back();
      work_.pop_back();
      for (const BBLOCK* pred : block->preds) {
        Facts& facts = facts_of(pred);
        if (facts.last_writer || std::exchange(facts.live_in, true)) continue;
        work_.push_back(pred);
      }
    }
  }

  void spread(TDEF* def, const BBLOCK* from) {
    work_.push_back(from);
    while (!work_.empty()) {
      const BBLOCK* block = work_.back();
      work_.pop_back();
      for (const BBLOCK* succ : block->succs) {
        Facts& facts = facts_of(succ);
        if (!facts.live_in || std::exchange(facts.arrived, def) == def) continue;
        if (facts.first_use) {
          arrivals_.emplace_back(&facts, def);
          ++facts.arrival_count;
        }
        if (!facts.last_writer) work_.push_back(succ);
      }
    }
  }

  static void set_reaching_defs(TUSE* use, Span<TDEF* const> defs) {
    use->reaching_defs = TDU_New_Array<TDEF>(defs.size());
    std::copy(defs.begin(), defs.end(), use->reaching_defs.begin());
  }

  std::vector<Facts> blocks_;      // by block number
  GroupedLists<TUSE*> uses_of_;    // by temp number, for the fenced temps
  int temp_stamp_ = 0;
  std::vector<TUSE*> exposed_;     // of the temp in hand
  std::vector<std::pair<Facts*, TDEF*>> arrivals_;
  std::vector<const BBLOCK*> writing_blocks_, work_;
};

STAT* insert_fence(BBLOCK* header, TEMP* temp, const STAT* definer) {
  OPER* fence = OPER_Create_At_Stat(OP_DERIV_FENCE, definer);
  fence->dest() = temp;
  return BBLOCK_Prepend_Stat(header, new_stat(fence));
}

TEMP* fenced_temp(const STAT* fence) { return VALUE_As_Temp(fence->oper->dest()); }

// Gives the fences records, links the uses whose definitions they change, and numbers the records as a build would.
// The uses that each definition reaches are mended too, where they are at hand. A header with two fences of one temp
// is left to a build.
bool add_fences_to_records(std::vector<STAT*> fences) {
  auto place = [](const STAT* fence) { return std::make_pair(fenced_temp(fence)->number, fence->bblock->number); };
  std::sort(fences.begin(), fences.end(), [&](const STAT* a, const STAT* b) { return place(a) < place(b); });
  auto same_place = [&](const STAT* a, const STAT* b) { return place(a) == place(b); };
  if (std::adjacent_find(fences.begin(), fences.end(), same_place) != fences.end()) return false;
  auto by_temp = [](const STAT* a, const STAT* b) { return fenced_temp(a)->number < fenced_temp(b)->number; };

  for (STAT* fence : fences) {
    STAT_Create_Tdefs_And_Tuses(fence);
    LIST_Push(fenced_temp(fence)->defining_tdefs, fence->tdefs[0], TDEF_defining_list_pool);
  }
  FencedReach reach(fences);
  TDU_Relinked_Uses relinked;
  for (auto first = fences.begin(); first != fences.end();) {
    const auto end = std::upper_bound(first, fences.end(), *first, by_temp);
    reach.settle(fenced_temp(*first), {&*first, size_t(end - first)}, relinked);
    first = end;
  }
  TDU_Restore_Build_Order_After_Added(fences, relinked.uses());
  if (phase_info_valid(INFO_TUSE_Compute_Reaching_Tuses)) relinked.mend_reached_uses();

  // A temp's list has its definitions from the last built to the first.
  std::vector<TDEF*> defs;
  for (auto first = fences.begin(); first != fences.end();) {
    LIST<TDEF*>& list = fenced_temp(*first)->defining_tdefs;
    defs.assign(list.begin(), list.end());
    std::sort(defs.begin(), defs.end(), [](const TDEF* a, const TDEF* b) { return a->number < b->number; });
    list = {};
    for (TDEF* def : defs) LIST_Push(list, def, TDEF_defining_list_pool);
    first = std::upper_bound(first, fences.end(), *first, by_temp);
  }
  return true;
}

// The fences of the routine, in the order of a walk over its blocks by number, each block's statements in order. The
// vectoriser copies blocks around them, so a fence may stand anywhere: every statement is looked at, by number, which
// lets the walk ask for statements and operations ahead, where following each block's links would wait on memory at
// nearly every statement. Only the few blocks that hold fences are then walked, for the order. A fence that no block
// holds is none of the routine's.
std::vector<STAT*> routine_fences() {
  std::vector<STAT*> found;
  walk_ahead<PREFETCH_SHORT_STEPS>(
      TDU_Walks_Outgrow_Caches(), STAT_Count(),
      [&](int at) {
        if (STAT* stat = STAT_table[at]; stat && stat->oper->is(OP_DERIV_FENCE)) found.push_back(stat);
      },
      [](int ahead) { prefetch(STAT_table[ahead]); },
      [](int ahead) {
        if (const STAT* stat = STAT_table[ahead]) prefetch(stat->oper);
      });
  auto in_routine_block = [](const STAT* stat) {
    return stat->bblock && BBLOCK_Get(stat->bblock->number) == stat->bblock;
  };
  found.erase(std::remove_if(found.begin(), found.end(), [&](const STAT* stat) { return !in_routine_block(stat); }),
              found.end());
  std::sort(found.begin(), found.end(),
            [](const STAT* a, const STAT* b) { return a->bblock->number < b->bblock->number; });

  std::vector<STAT*> fences;
  for (auto first = found.begin(); first != found.end();) {
    const BBLOCK* block = (*first)->bblock;
    const auto end = std::find_if(first, found.end(), [&](const STAT* stat) { return stat->bblock != block; });
    // A block's fences come first in it, unless the vectoriser has put others before them.
    auto left = end - first;
    for (STAT* stat : block->stats()) {
      if (left == 0) break;
      if (std::find(first, end, stat) == end) continue;
      fences.push_back(stat);
      left--;
    }
    first = end;
  }
  return fences;
}

}  // namespace

void DERIVOP_Insert_Fences() {
  require_phase_info(INFO_QLOOP_Compute);
  require_phase_info(INFO_LT_Compute);

  // Only the loops' blocks can need a fence. Their statements are gathered before the walk, which then asks for
  // memory ahead: following each block's links, it would wait on memory at nearly every statement of a long routine.
  // The blocks of one loop come in number order, one loop after the other, so a block of nested loops comes once for
  // each.
  std::vector<const QLOOP*> loops;
  std::vector<BBLOCK*> blocks;
  std::vector<int> loop_ends;  // in the blocks
  for (const QLOOP* loop : routine_qloops()) {
    for (BBLOCK* block : loop->blocks()) blocks.push_back(block);
    loops.push_back(loop);
    loop_ends.push_back(int(blocks.size()));
  }
  const BlockOrder order(std::move(blocks));

  std::vector<const QLOOP*> last_seen_in(TEMP_Count());
  std::vector<int> fences_put_in(BBLOCK_Count());  // by block number
  std::vector<STAT*> fences;
  int index = 0;
  for (size_t number = 0; number < loops.size(); number++) {
    const QLOOP* loop = loops[number];
    auto look_at = [&](const STAT* stat) {
      for (VALUE* value : stat->oper->defs()) {
        TEMP* temp = VALUE_As_Temp(value);
        if (std::exchange(last_seen_in[temp->number], loop) == loop) continue;
        if (!TEMP_Set_Member(loop->header->live_temps_in, temp)) continue;
        fences.push_back(insert_fence(loop->header, temp, stat));
        fences_put_in[loop->header->number]++;
      }
    };
    for (; index < loop_ends[number]; index++) {
      // A header given fences before the walk reaches it has them in front of its gathered statements.
      const BBLOCK* block = order.block(index);
      const STAT* fence = block->first_stat;
      for (int count = fences_put_in[block->number]; count > 0; count--, fence = fence->next) look_at(fence);
      for (int at = order.begin(index); at < order.end(index); at++) {
        order.ask_ahead(at, false);
        look_at(order.stat(at));
      }
    }
  }
  // What nothing changed stays as it was built.
  if (fences.empty()) return;
  const bool keeping_records =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  if (!keeping_records) return invalidate_all_but_live_temps();
  require_phase_info(INFO_TDU_Collect_Defining_Tdefs);
  if (!add_fences_to_records(fences)) return invalidate_all_but_live_temps();
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
}

void DERIVOP_Remove_Fences() {
  const std::vector<STAT*> fences = routine_fences();
  if (fences.empty()) return;
  if (!DERIVOP_keep_live_temps) invalidate_phase_info(INFO_LT_Compute);

  // Records at hand have the fences in them: inserting the fences either edits the records or drops them. Where the
  // next phase reads them, updating them costs less than building them again.
  const bool keeping_records =
      phase_info_valid(INFO_TDU_Create_Tdefs_And_Tuses) && phase_info_valid(INFO_TDEF_Compute_Reaching_Tdefs);
  if (keeping_records) {
    drop_from_defining_lists(fences);
    bypass_fences(fences);
  }
  for (STAT* fence : fences) STAT_Remove(fence);
  if (!keeping_records) return invalidate_all_but_live_temps();

  // The sets of available definitions are over the numbers that closing the gaps changed.
  invalidate_phase_info(INFO_RTC_Compute);
  invalidate_phase_info(INFO_TDU_Collect_Using_Tdefs);
  invalidate_phase_info(INFO_TUSE_Compute_Reaching_Tuses);
}
